// Reporting, progress and string helpers shared by every converter module;
// everything goes through the caller's callback table, or standard output
// when none was given.
#include "deh_krag/system.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Deh_Krag
{
// Carries messages, warnings, fatal errors and progress from the converter to the caller's
// callbacks, and supplies the string, file name and arithmetic helpers. Warnings pass through
// PrintMsg, while fatal errors bypass it and end the process. A non-fatal error text is stored by
// SetErrorMsg until GetErrorMsg collects it. Several functions return static buffers, so their
// results last only until the next call that writes the same buffer.
int target_version = 128;
bool quiet_mode = false;
// Silences PrintMsg and with it the warnings, whereas quiet_mode stops warnings alone; fatal
// errors ignore both.
bool messages_muted = false;
const dehconvfuncs_s *cur_funcs = nullptr;

static char error_text[1024];
static bool has_error_msg = false;
static char message_buf[1024];

static int progress_low, progress_high, progress_cur;

namespace System
{
void Startup()
{
    has_error_msg = false;
    error_text[0] = 0;
    progress_low = progress_high = progress_cur = 0;

    // The binary patch reader assumes a sane byte order.
    const unsigned char bytes[4] = {'p', 'q', 'r', 's'};
    uint32_t word;
    memcpy(&word, bytes, 4);
    // The four letters read as 0x70717273 on a big-endian machine and 0x73727170 on a
    // little-endian one; a mixed order is refused.
    if (word != 0x70717273 && word != 0x73727170)
        FatalError("Sanity check failed: weird endianness (0x%08x)\n", (unsigned)word);

    if (!cur_funcs)
        setbuf(stdout, nullptr);
}
}

void PrintMsg(const char *fmt, ...)
{
    if (messages_muted)
        return;

    va_list args;
    va_start(args, fmt);
    vsnprintf(message_buf, sizeof(message_buf), fmt, args);
    va_end(args);

    // The finished text goes through "%s" so that a percent sign in it is not taken as a format
    // again.
    if (cur_funcs)
        cur_funcs->print_msg("%s", message_buf);
    else
    {
        printf("%s", message_buf);
        fflush(stdout);
    }
}

void PrintWarn(const char *fmt, ...)
{
    if (quiet_mode)
        return;

    // A separate buffer is needed because PrintMsg formats this text into message_buf, and source
    // and target must not overlap.
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);

    PrintMsg("- Warning: %s", text);
}

[[noreturn]] static void ReportFatal(const char *with_funcs, const char *without,
                                     const char *fmt, va_list args)
{
    char text[1024];
    vsnprintf(text, sizeof(text), fmt, args);

    if (cur_funcs)
        cur_funcs->fatal_error(with_funcs, text);
    else
        fprintf(stderr, without, text);

    // Reached also when the callback returns, so callers can rely on never getting control back.
    exit(5);
}

void FatalError(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    ReportFatal("Error: %s\n", "\nError: %s\n", fmt, args);
}

void InternalError(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    ReportFatal("INTERNAL ERROR: %s\n", "\nINTERNAL ERROR: %s\n", fmt, args);
}

void SetErrorMsg(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vsnprintf(error_text, sizeof(error_text), fmt, args);
    va_end(args);
    has_error_msg = true;
}

// Hands out each error once: a second call gives an empty string until SetErrorMsg runs again.
const char *GetErrorMsg()
{
    if (!has_error_msg)
        return "";
    has_error_msg = false;
    return error_text;
}

void ProgressMajor(int low, int high)
{
    progress_low = low;
    progress_high = high;
    progress_cur = low;
    if (cur_funcs)
        cur_funcs->progress_bar(low);
}

void ProgressMinor(int count, int limit)
{
    if (limit <= 0)
        return;
    // Maps count onto the current phase: from 20 to 60, a count of 5 out of 10 gives 40. The wide
    // type keeps the product from overflowing.
    int value = progress_low + (int)((long long)count * (progress_high - progress_low) / limit);
    // Only a higher value is reported, so the bar never moves back within a phase and is not
    // redrawn needlessly.
    if (value <= progress_cur)
        return;
    progress_cur = value;
    if (cur_funcs)
        cur_funcs->progress_bar(value);
}

void ProgressText(const char *text)
{
    if (cur_funcs)
        cur_funcs->progress_text(text);
}

int StrCaseCmp(const char *a, const char *b)
{
    for (;; a++, b++)
    {
        int ca = toupper((unsigned char)*a);
        int cb = toupper((unsigned char)*b);
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

// Returns 0 when s begins with prefix, ignoring case. If s is shorter, its terminator differs from
// the prefix and ends the loop.
int StrCaseCmpPartial(const char *s, const char *prefix)
{
    for (; *prefix; s++, prefix++)
    {
        int cs = toupper((unsigned char)*s);
        int cp = toupper((unsigned char)*prefix);
        if (cs != cp)
            return cs - cp;
    }
    return 0;
}

// The limit excludes the terminator, so dest needs room for max + 1 characters.
void StrMaxCopy(char *dest, const char *src, int max)
{
    for (; *src && max > 0; max--)
        *dest++ = *src++;
    *dest = 0;
}

// The next call overwrites the result, so two results cannot be used together.
const char *StrUpper(const char *s)
{
    static char buffer[512];
    DEH_ASSERT(strlen(s) < sizeof(buffer) - 1);

    char *d = buffer;
    for (; *s; s++)
        *d++ = (char)toupper((unsigned char)*s);
    *d = 0;
    return buffer;
}

// The size must include the terminator. The memory is zeroed, so the string starts empty, and the
// caller owns it.
char *StringNew(int size)
{
    char *s = (char *)calloc(size, 1);
    if (!s)
        FatalError("Out of memory (%d bytes for string)\n", size);
    return s;
}

char *StringDup(const char *s)
{
    char *copy = strdup(s);
    if (!copy)
        FatalError("Out of memory (copy string)\n");
    return copy;
}

bool FileExists(const char *path)
{
    FILE *fp = fopen(path, "rb");
    if (!fp)
        return false;
    fclose(fp);
    return true;
}

static const char *LastComponent(const char *path)
{
    const char *base = path;
    for (const char *p = path; *p; p++)
        if (*p == '/' || *p == '\\' || *p == ':')
            base = p + 1;
    return base;
}

bool CheckExtension(const char *filename, const char *ext)
{
    if (ext)
    {
        size_t A = strlen(filename);
        size_t B = strlen(ext);
        // Requires a character before the dot: "a.wad" passes for "wad", but ".wad" does not.
        if (A < B + 2)
            return false;
        return filename[A - B - 1] == '.' && StrCaseCmp(filename + A - B, ext) == 0;
    }

    // A null ext asks whether the name has no extension. Only the last component is searched, so
    // "dir.d/file" has none; a trailing dot also counts as none.
    const char *base = LastComponent(filename);
    size_t len = strlen(filename);
    if (len == 0 || filename[len - 1] == '.')
        return true;
    return strchr(base, '.') == nullptr;
}

const char *ReplaceExtension(const char *filename, const char *ext)
{
    static char buffer[1024];
    DEH_ASSERT(filename[0] != 0);

    // Long names are cut to leave room for the dot and a short extension.
    StrMaxCopy(buffer, filename, (int)sizeof(buffer) - 16);

    char *base = (char *)LastComponent(buffer);
    char *dot = strrchr(base, '.');

    if (dot)
    {
        // A null ext removes the old extension together with its dot.
        if (ext)
            strcpy(dot + 1, ext);
        else
            *dot = 0;
        return buffer;
    }

    if (ext)
    {
        size_t len = strlen(buffer);
        snprintf(buffer + len, sizeof(buffer) - len, ".%s", ext);
    }
    return buffer;
}

void AssertFailed(const char *expr, const char *func, const char *file, int line)
{
    fprintf(stderr, "Assertion '%s' failed in %s (%s:%d).\n", expr, func, file, line);
    abort();
}

int SatMul(int a, int b)
{
    // Multiplies in the wider type and then limits: 100000 times 100000 gives INT_MAX rather than
    // an overflow.
    long long product = (long long)a * b;
    if (product > INT_MAX)
        return INT_MAX;
    if (product < INT_MIN)
        return INT_MIN;
    return (int)product;
}

// The result points into path itself and is valid only as long as path is.
const char *FileBaseName(const char *path)
{
    return LastComponent(path);
}
}
