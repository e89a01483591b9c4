// Start and stop of the base library; the engine calls them first and last.
#ifndef PLIB_PLIB_H
#define PLIB_PLIB_H

namespace plib
{
bool Init();
void Shutdown();
}

#endif
