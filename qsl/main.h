// The QSL definition reader: the text syntax every definition kind is
// written in, the reader's context and its reporting, and the start and
// finish of the whole definition system.
#ifndef KRAG_QSL_MAIN_H
#define KRAG_QSL_MAIN_H

#include <string>

#include "qsl/host.h"

// How one kind is read: which text, which top tag, and the kind's callbacks.
struct readinfo_s
{
    const char *message;   // name of the reading step for a file; unused here
    const char *filename;  // relative to the definitions directory; null for a lump
    const char *lumpname;  // null when reading a file
    const char *tag;       // top tag the text must open with, any case

    // The text when it is already in memory (a lump, owned by the caller);
    // null means: read `filename`.
    const char *text_data;
    int text_size;

    void (*entry_begin)(const char *name, bool extend);
    void (*field_value)(const char *field, const char *contents, int index, bool is_last);
    void (*entry_end)();
    void (*clear_kind)();
};

// The reader's context while a text is read; every message carries it.
extern std::string cur_qsl_filename;
extern int cur_qsl_line_num;
extern std::string cur_qsl_linedata;
extern std::string cur_qsl_entryname;

// The highest definition version accepted, and where the external
// definition files live.
extern int engine_version;
extern std::string qsl_where;

// Reads one text completely; false only when the file cannot be opened.
bool QSL_MainReadFile(readinfo_s *readinfo);

// Reads one source of the kind that `kind` describes with all its names:
// the text `data` of `size` bytes when given (a lump), else the kind's
// external file.
bool QSL_ReadKind(const readinfo_s &kind, const void *data, int size);

[[noreturn]] void QSL_Error(const char *fmt, ...) PLIB_PRINTF(1, 2);
void QSL_Warning(const char *fmt, ...) PLIB_PRINTF(1, 2);
// A problem the reader can step over: fatal under strict_errors.
void QSL_WarnError(const char *fmt, ...) PLIB_PRINTF(1, 2);

void QSL_Init(int version);
void QSL_SetWhere(const std::string &dir);
void QSL_CleanUp();

// The definition lump that a loose file stands for, from its top tag;
// `lumpname` holds at least 9 bytes.
void QSL_GetLumpNameForFile(const char *path, char *lumpname);

// The number rule of every integer a definition gives: an optional sign
// and digits in `base` (0: decimal, "0x" hexadecimal or octal with a
// leading 0), after optional blanks. A value beyond the int range is held
// at the nearest limit with a warning quoting the text, never wrapped.
// False when no digit was read; `end` (when not null) gets where the
// number stopped.
bool QSL_ReadInt(const char *text, int *result, int base = 0, const char **end = nullptr);

// Name comparison of every lookup by name: case ignored, '_' and blanks
// skipped. Returns 0 when equal, otherwise ordered like strcmp.
int QSL_CompareName(const char *a, const char *b);
// The form of a name that QSL_CompareName compares: two names match
// exactly when their keys are equal.
std::string QSL_NameKey(const char *name);

#endif
