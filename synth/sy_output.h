// Conversion of the 32-bit mixing buffer into output samples: each value
// is held within 27 bits and shifted into the output's size and form.
#ifndef SYNTH_SY_OUTPUT_H
#define SYNTH_SY_OUTPUT_H

#include <cstdint>

// Each converter writes n output samples from n mixing values.
typedef void (*s32_converter_t)(void *output, const int32_t *values, int32_t n);

void s32tos8(void *output, const int32_t *values, int32_t n);
void s32tou8(void *output, const int32_t *values, int32_t n);
void s32tos16(void *output, const int32_t *values, int32_t n);
void s32tou16(void *output, const int32_t *values, int32_t n);
void s32tos16x(void *output, const int32_t *values, int32_t n);
void s32tou16x(void *output, const int32_t *values, int32_t n);
void s32toulaw(void *output, const int32_t *values, int32_t n);

// The converter the synthesizer writes with; Synth_Init installs s32tos16.
extern s32_converter_t s32tobuf;

#endif
