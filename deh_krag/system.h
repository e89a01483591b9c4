// The converter's reporting (messages, warnings, fatal and internal errors,
// the pending error text), progress, settings and small string helpers.
#ifndef DEH_KRAG_SYSTEM_H
#define DEH_KRAG_SYSTEM_H

#include "deh_krag/deh_krag.h"

#define DEH_PRINTF(f, a) __attribute__((format(printf, f, a)))

namespace Deh_Krag
{
extern int target_version;
extern bool quiet_mode;
// While set, messages and warnings are not printed (an earlier patch read
// again has said everything once).
extern bool messages_muted;
extern const dehconvfuncs_s *cur_funcs;

namespace System
{
void Startup();
}

void PrintMsg(const char *fmt, ...) DEH_PRINTF(1, 2);
void PrintWarn(const char *fmt, ...) DEH_PRINTF(1, 2);
[[noreturn]] void FatalError(const char *fmt, ...) DEH_PRINTF(1, 2);
[[noreturn]] void InternalError(const char *fmt, ...) DEH_PRINTF(1, 2);
void SetErrorMsg(const char *fmt, ...) DEH_PRINTF(1, 2);
const char *GetErrorMsg();

void ProgressMajor(int low, int high);
void ProgressMinor(int count, int limit);
void ProgressText(const char *text);

int StrCaseCmp(const char *a, const char *b);
int StrCaseCmpPartial(const char *s, const char *prefix);
void StrMaxCopy(char *dest, const char *src, int max);
const char *StrUpper(const char *s);
char *StringNew(int size);
char *StringDup(const char *s);
bool FileExists(const char *path);
bool CheckExtension(const char *filename, const char *ext);
const char *ReplaceExtension(const char *filename, const char *ext);
const char *FileBaseName(const char *path);

// a * b limited to the int range: patch values are not trusted.
int SatMul(int a, int b);
}

namespace Deh_Krag
{
// An internal invariant failed: the assertion report (expression, function,
// source, line) on standard error, then abort. Kept in every build type.
[[noreturn]] void AssertFailed(const char *expr, const char *func, const char *file, int line);
}

#define DEH_ASSERT(cond) \
    ((cond) ? (void)0 : ::Deh_Krag::AssertFailed(#cond, __func__, __FILE__, __LINE__))

#endif
