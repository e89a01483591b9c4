// Radius-script output: boss-figure deaths written as triggers into the
// "RSCRIPT" lump for target versions that lack the action.
#ifndef DEH_KRAG_RSCRIPT_H
#define DEH_KRAG_RSCRIPT_H

namespace Deh_Krag
{
namespace Rscript
{
void Startup();
void MarkWunkDie(int mt_num);
void ConvertRAD();
}
}

#endif
