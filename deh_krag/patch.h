// The patch reader: recognises the really-old, binary, text and BEX formats
// and turns every value into a remembered modification or a replacement.
#ifndef DEH_KRAG_PATCH_H
#define DEH_KRAG_PATCH_H

#include "deh_krag/buffer.h"

namespace Deh_Krag
{
namespace Patch
{
constexpr int MAX_LINE = 4096;

// The reader's state that the section handlers read.
extern int patch_fmt;
extern int line_num;
extern int active_obj;
extern char line_buf[MAX_LINE + 1];

// 0 on success, 4 when the patch is rejected (error text set).
int Load(parse_buffer_api *buf);
}
}

#endif
