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

// An integer of a text line, after any blanks: decimal, octal after a 0 or
// hexadecimal after 0x, with a sign. Returns the position after it and any
// blanks that follow, or null when no number starts there. A value beyond
// the int range is limited to it, with a warning naming the current line.
const char *ScanInt(const char *text, int *value);
// The same for flag bits: up to 0xFFFFFFFF a value is kept as its 32-bit
// pattern (so 0x80000000 sets the top flag), beyond that it is limited.
const char *ScanBits(const char *text, int *value);
}
}

#endif
