// The builder's shared services: the current build's settings, messages,
// fatal errors, memory and small utilities.
#ifndef NODIX_SYSTEM_H
#define NODIX_SYSTEM_H

#include "nodix/src/nodix.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>
#include <utility>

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

// Little-endian values stored at `p`.
inline void StoreU16(uint8_t *p, int v)
{
    p[0] = (uint8_t)(v & 0xFF);
    p[1] = (uint8_t)((v >> 8) & 0xFF);
}

inline void StoreU32(uint8_t *p, uint32_t v)
{
    StoreU16(p, (int)(v & 0xFFFF));
    StoreU16(p + 2, (int)(v >> 16));
}

// Clears a record with plain vector stores, one statement each. For a
// record of a hundred bytes or more the compiler otherwise picks its
// string-store instruction (even for a loop of stores), whose start-up
// costs more than the stores themselves, on records taken by the hundred
// thousand in a build.
template <size_t... BLOCK>
inline void ClearBlocks(uint8_t *bytes, std::index_sequence<BLOCK...>)
{
    [[maybe_unused]] const __m128i zero = _mm_setzero_si128();
    (_mm_storeu_si128((__m128i *)(bytes + 16 * BLOCK), zero), ...);
}

template <typename T>
inline void ClearRecord(T *rec)
{
    uint8_t *bytes = (uint8_t *)rec;
    ClearBlocks(bytes, std::make_index_sequence<sizeof(T) / 16>());
    if (sizeof(T) % 16)
        memset(bytes + sizeof(T) / 16 * 16, 0, sizeof(T) % 16);
}

// Little-endian records being put together for a lump; the lump takes the
// bytes over when they are complete (Release).
struct byte_buf_t
{
    byte_buf_t() = default;
    byte_buf_t(const byte_buf_t &) = delete;
    byte_buf_t &operator=(const byte_buf_t &) = delete;
    ~byte_buf_t() { free(data); }

    // Makes room for `total` bytes in all, where the size is known ahead.
    void Reserve(size_t total)
    {
        if (total > capacity)
            Grow(total);
    }
    // The first `total` bytes, those beyond the old size for the caller
    // to fill.
    void Resize(size_t total)
    {
        if (total > capacity)
            Grow(total);
        size = total;
    }
    // `n` more bytes at the end, for the caller to fill.
    uint8_t *Room(size_t n)
    {
        if (size + n > capacity)
            Grow(size + n);
        uint8_t *p = data + size;
        size += n;
        return p;
    }
    void U8(int v) { *Room(1) = (uint8_t)v; }
    void U16(int v) { StoreU16(Room(2), v); }
    void U32(uint32_t v) { StoreU32(Room(4), v); }
    void Raw(const void *src, size_t len) { memcpy(Room(len), src, len); }

    uint8_t *Data() { return data; }
    const uint8_t *Data() const { return data; }
    int Size() const { return (int)size; }
    // Hands the bytes (from UtilRealloc, or null when empty) to the caller.
    uint8_t *Release()
    {
        uint8_t *out = data;
        data = nullptr;
        size = capacity = 0;
        return out;
    }

private:
    void Grow(size_t need);

    uint8_t *data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
};

#endif
