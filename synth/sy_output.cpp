// The output converters: 27-bit mixing sums to signed or unsigned 8- and
// 16-bit samples, byte-swapped 16-bit samples and 8-bit mu-law codes.
#include "synth/sy_output.h"

#include <algorithm>

s32_converter_t s32tobuf = s32tos16;

namespace
{
// The limit is the same on both sides of zero. Shifted right by 12 it gives 32767 and, as the
// shift rounds down, -32768, so the 16-bit range is filled and never exceeded.
constexpr int32_t OUTPUT_LIMIT = (1 << 27) - 1;

int32_t held(int32_t value)
{
    return std::clamp(value, -OUTPUT_LIMIT, OUTPUT_LIMIT);
}

// The cast drops what the left shift pushes above 16 bits: 0x1234 becomes 0x3412.
uint16_t swapped(uint16_t value)
{
    return static_cast<uint16_t>((value << 8) | (value >> 8));
}

// The mu-law code of a signed 14-bit value by the standard segment
// encoding with its bias of 33.
uint8_t ulaw_code(int value)
{
    constexpr int BIAS = 33;
    constexpr int CLIP = 8158;
    int sign = value < 0 ? 0x80 : 0;
    // The clip plus the bias is 8191, which keeps the magnitude in 13 bits and the segment at 7 or
    // less.
    int magnitude = std::min(value < 0 ? -value : value, CLIP) + BIAS;
    int segment = 0;
    for (int v = magnitude >> 6; v; v >>= 1)
        segment++;
    // The shift brings the leading one to bit 4, and the mask removes it, leaving the four bits
    // below it. An input of 0 gives magnitude 33, segment 0, mantissa 0 and the code 0xFF.
    int mantissa = (magnitude >> (segment + 1)) & 15;
    return static_cast<uint8_t>(~(sign | (segment << 4) | mantissa));
}

// Filled by its constructor during static initialisation, so that converting a sample costs one
// lookup.
struct ulaw_table_s
{
    uint8_t code[8192];
    ulaw_table_s()
    {
        for (int i = 0; i < 8192; i++)
            // The 13-bit input spread over the encoding's 14 bits.
            code[i] = ulaw_code((i - 4096) * 2);
    }
} ulaw_table;
}

void s32tos8(void *output, const int32_t *values, int32_t n)
{
    int8_t *out = static_cast<int8_t *>(output);
    for (int32_t i = 0; i < n; i++)
        out[i] = static_cast<int8_t>(held(values[i]) >> 20);
}

void s32tou8(void *output, const int32_t *values, int32_t n)
{
    uint8_t *out = static_cast<uint8_t *>(output);
    // Flipping the top bit moves the signed range up by half: -128 becomes 0 and 0 becomes 128.
    for (int32_t i = 0; i < n; i++)
        out[i] = static_cast<uint8_t>((held(values[i]) >> 20) ^ 0x80);
}

void s32tos16(void *output, const int32_t *values, int32_t n)
{
    int16_t *out = static_cast<int16_t *>(output);
    for (int32_t i = 0; i < n; i++)
        out[i] = static_cast<int16_t>(held(values[i]) >> 12);
}

void s32tou16(void *output, const int32_t *values, int32_t n)
{
    uint16_t *out = static_cast<uint16_t *>(output);
    for (int32_t i = 0; i < n; i++)
        out[i] = static_cast<uint16_t>((held(values[i]) >> 12) ^ 0x8000);
}

void s32tos16x(void *output, const int32_t *values, int32_t n)
{
    uint16_t *out = static_cast<uint16_t *>(output);
    for (int32_t i = 0; i < n; i++)
        out[i] = swapped(static_cast<uint16_t>(held(values[i]) >> 12));
}

void s32tou16x(void *output, const int32_t *values, int32_t n)
{
    uint16_t *out = static_cast<uint16_t *>(output);
    // The sign bit is flipped before the swap, which then moves it into the other byte.
    for (int32_t i = 0; i < n; i++)
        out[i] = swapped(static_cast<uint16_t>((held(values[i]) >> 12) ^ 0x8000));
}

void s32toulaw(void *output, const int32_t *values, int32_t n)
{
    uint8_t *out = static_cast<uint8_t *>(output);
    // The shifted value lies in -4096..4095, so the index covers exactly the table's 8192 entries.
    for (int32_t i = 0; i < n; i++)
        out[i] = ulaw_table.code[(held(values[i]) >> 15) + 4096];
}
