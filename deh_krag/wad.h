// The output writer: text lumps built in memory, written as one PWAD.
#ifndef DEH_KRAG_WAD_H
#define DEH_KRAG_WAD_H

#include "deh_krag/system.h"

namespace Deh_Krag
{
namespace WAD
{
void Startup();
void NewLump(const char *name);
void AddData(const void *data, int count);
void Printf(const char *fmt, ...) DEH_PRINTF(1, 2);
void FinishLump();
// 0 on success, 3 when the file cannot be written (error text set).
int WriteFile(const char *path);
void Shutdown();
}
}

#endif
