// The intermission screen.
#ifndef KRAG_WI_STUFF_H
#define KRAG_WI_STUFF_H

void WI_Drawer();

#endif
