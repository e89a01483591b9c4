// The builder's shared services: messages through the host's callbacks,
// checked memory, string and angle helpers.
#include "nodix/src/system.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/time.h>

// Formats the builder's messages and hands them to the host, and supplies the checked allocators
// and small helpers the rest of the builder uses. The print and error functions build their text
// in one shared buffer, then pass it to a callback in cur_funcs, while warnings are also counted
// in cur_comms. The allocators end in FatalError when memory runs out, so callers need no null
// check. The three cur_ pointers are dereferenced unchecked, so they must be set before a message
// is printed.
const buildinfo_t *cur_info = nullptr;
const buildfuncs_t *cur_funcs = nullptr;
buildcomms_t *cur_comms = nullptr;

// Shared by the message functions, so each message overwrites the last, and text beyond 3999
// characters is cut off.
static char message_buf[4000];

#define FORMAT_MESSAGE(fmt)                                      \
    do                                                           \
    {                                                            \
        va_list args;                                            \
        va_start(args, fmt);                                     \
        vsnprintf(message_buf, sizeof(message_buf), fmt, args);  \
        va_end(args);                                            \
    } while (0)

void PrintMsg(const char *fmt, ...)
{
    FORMAT_MESSAGE(fmt);
    cur_funcs->print_msg("%s", message_buf);
}

void PrintVerbose(const char *fmt, ...)
{
    if (cur_info->quiet)
        return;
    FORMAT_MESSAGE(fmt);
    cur_funcs->print_msg("%s", message_buf);
}

void PrintWarn(const char *fmt, ...)
{
    FORMAT_MESSAGE(fmt);
    cur_funcs->print_msg("Warning: %s", message_buf);
    cur_comms->total_big_warn++;
}

void PrintMiniWarn(const char *fmt, ...)
{
    // The count below rises even when the text is not shown, so the total includes hidden
    // warnings.
    if (cur_info->mini_warnings)
    {
        FORMAT_MESSAGE(fmt);
        cur_funcs->print_msg("Warning: %s", message_buf);
    }
    cur_comms->total_small_warn++;
}

void FatalError(const char *fmt, ...)
{
    FORMAT_MESSAGE(fmt);
    cur_funcs->fatal_error("\nError: *** %s ***\n\n", message_buf);
    // the host's handler must not return; stop here if it does
    abort();
}

void InternalError(const char *fmt, ...)
{
    FORMAT_MESSAGE(fmt);
    cur_funcs->fatal_error("\nINTERNAL ERROR: *** %s ***\n\n", message_buf);
    abort();
}

void SetErrorMsg(const char *fmt, ...)
{
    // Formatting comes before the free, so an argument may still point into the old message.
    FORMAT_MESSAGE(fmt);
    NodixFree(cur_comms->message);
    cur_comms->message = NodixStrDup(message_buf);
}

void *UtilCalloc(size_t size)
{
    void *p = calloc(1, size);
    if (!p)
        FatalError("Out of memory (cannot allocate %d bytes)", (int)size);
    return p;
}

void *UtilMalloc(size_t size)
{
    // malloc(0) may return null, which would look like a lack of memory, so one byte is requested
    // instead.
    void *p = malloc(size ? size : 1);
    if (!p)
        FatalError("Out of memory (cannot allocate %d bytes)", (int)size);
    return p;
}

void *UtilRealloc(void *old, size_t size)
{
    void *p = realloc(old, size);
    if (!p)
        FatalError("Out of memory (cannot reallocate %d bytes)", (int)size);
    return p;
}

void UtilFree(void *data)
{
    if (!data)
        InternalError("Trying to free a NULL pointer");
    free(data);
}

// Doubling keeps a lump of unknown size from being copied once per few
// records as it grows.
void byte_buf_t::Grow(size_t need)
{
    // From a capacity of 256, a need of 300 gives 512, while a need of 1000 exceeds the doubled
    // size and is taken exactly.
    size_t grown = capacity < 128 ? 256 : 2 * capacity;
    capacity = need > grown ? need : grown;
    data = (uint8_t *)UtilRealloc(data, capacity);
}

char *UtilStrDup(const char *str)
{
    size_t len = strlen(str);
    char *result = (char *)UtilCalloc(len + 1);
    memcpy(result, str, len);
    return result;
}

char *UtilStrNDup(const char *str, int size)
{
    int len = 0;
    // Stops at `size` characters, so the source needs no terminator, as with the 8-byte names of a
    // wad directory.
    while (len < size && str[len])
        len++;
    char *result = (char *)UtilCalloc(len + 1);
    memcpy(result, str, len);
    return result;
}

char *UtilFormat(const char *fmt, ...)
{
    size_t size = 256;
    for (;;)
    {
        char *buf = (char *)malloc(size);
        if (!buf)
            FatalError("Out of memory (formatting string)");
        va_list args;
        // vsnprintf uses up the argument list, so each attempt starts it afresh. A text of 300
        // characters fails at 256 and fits at 512. The caller frees the result.
        va_start(args, fmt);
        int len = vsnprintf(buf, size, fmt, args);
        va_end(args);
        if (len >= 0 && (size_t)len < size)
            return buf;
        free(buf);
        size *= 2;
    }
}

int UtilStrCaseCmp(const char *A, const char *B)
{
    // Runs until both strings end, so a shorter string compares its terminator with the other's
    // next character and sorts first.
    for (; *A || *B; A++, B++)
    {
        int a = toupper((unsigned char)*A);
        int b = toupper((unsigned char)*B);
        if (a != b)
            return a - b;
    }
    return 0;
}

int UtilRoundPOW2(int x)
{
    if (x <= 2)
        return x;
    int tmp = 1;
    // Doubles until x is reached: 5 goes through 1, 2, 4 and gives 8, while 8 stays 8.
    while (tmp < x)
        tmp <<= 1;
    return tmp;
}

double UtilComputeAngle(double dx, double dy)
{
    if (dx == 0)
        return (dy > 0) ? 90.0 : 270.0;
    // Horizontal directions, common in maps, without the arc tangent: it
    // gives +-0 (so the result is dy itself) and +-pi, which both come
    // out as exactly 180 below.
    if (dy == 0)
        return (dx > 0) ? dy : 180.0;
    double angle = atan2(dy, dx) * 57.29577951308232;
    // atan2 gives -180 to 180 degrees; negative angles move up a turn, so dx 1, dy -1 gives -45
    // and then 315.
    if (angle < 0)
        angle += 360.0;
    return angle;
}

char *UtilTimeString()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm calend;
    time_t secs = tv.tv_sec;
    gmtime_r(&secs, &calend);
    return UtilFormat("%04d-%02d-%02d %02d:%02d:%02d.%04d", calend.tm_year + 1900,
                      calend.tm_mon + 1, calend.tm_mday, calend.tm_hour, calend.tm_min,
                      calend.tm_sec, (int)(tv.tv_usec / 1000) * 10);
}

void Ticker()
{
    cur_funcs->ticker();
}

void SetBars()
{
    cur_funcs->display_setBar(1, cur_comms->build_pos);
    cur_funcs->display_setBar(2, cur_comms->file_pos + cur_comms->build_pos / 100);
}

int IRound(double x)
{
    // The cast drops the fraction towards zero, so the half is added away from zero: -2.5 becomes
    // -3.0 and gives -3.
    return (int)((x < 0) ? (x - 0.5) : (x + 0.5));
}
