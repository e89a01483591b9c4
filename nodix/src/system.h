// The builder's shared services: the current build's settings, messages,
// fatal errors, memory and small utilities.
#ifndef NODIX_SYSTEM_H
#define NODIX_SYSTEM_H

#include "nodix/src/nodix.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern const buildinfo_t *cur_info;
extern const buildfuncs_t *cur_funcs;
extern buildcomms_t *cur_comms;

void PrintMsg(const char *fmt, ...) NODIX_PRINTF(1, 2);
void PrintVerbose(const char *fmt, ...) NODIX_PRINTF(1, 2);
void PrintWarn(const char *fmt, ...) NODIX_PRINTF(1, 2);
void PrintMiniWarn(const char *fmt, ...) NODIX_PRINTF(1, 2);
[[noreturn]] void FatalError(const char *fmt, ...) NODIX_PRINTF(1, 2);
[[noreturn]] void InternalError(const char *fmt, ...) NODIX_PRINTF(1, 2);
void SetErrorMsg(const char *fmt, ...) NODIX_PRINTF(1, 2);

void *UtilCalloc(size_t size);
// Memory the caller fills itself (not cleared).
void *UtilMalloc(size_t size);
void *UtilRealloc(void *old, size_t size);
void UtilFree(void *data);
char *UtilStrDup(const char *str);
char *UtilStrNDup(const char *str, int size);
char *UtilFormat(const char *fmt, ...) NODIX_PRINTF(1, 2);
int UtilStrCaseCmp(const char *A, const char *B);
int UtilRoundPOW2(int x);
double UtilComputeAngle(double dx, double dy);
char *UtilTimeString();

// Ticker and progress helpers of the callback table.
void Ticker();
void SetBars();

// Tolerances shared by the geometry code.
constexpr double DIST_EPSILON = 1.0 / 128.0;
constexpr double ANG_EPSILON = 1.0 / 1024.0;
constexpr double IFFY_LEN = 4.0;

// Round to the nearest integer, halves away from zero.
int IRound(double x);

// Little-endian records being put together before they go into a lump.
struct byte_buf_t
{
    std::vector<uint8_t> bytes;

    void U8(int v) { bytes.push_back((uint8_t)v); }
    void U16(int v)
    {
        bytes.push_back((uint8_t)(v & 0xFF));
        bytes.push_back((uint8_t)((v >> 8) & 0xFF));
    }
    void U32(uint32_t v)
    {
        U16((int)(v & 0xFFFF));
        U16((int)(v >> 16));
    }
    void Raw(const void *data, size_t len)
    {
        bytes.insert(bytes.end(), (const uint8_t *)data, (const uint8_t *)data + len);
    }
    int Size() const { return (int)bytes.size(); }
};

#endif
