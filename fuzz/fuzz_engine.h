// Reporting for fuzz targets that link the engine: its fatal errors (and
// the base library's, which the engine reports) end one input; its printed
// output goes nowhere.
#ifndef KRAG_FUZZ_ENGINE_H
#define KRAG_FUZZ_ENGINE_H

namespace krag_fuzz
{
void InstallEngineReporting();
}

#endif
