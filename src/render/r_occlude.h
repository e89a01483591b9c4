// The one-dimensional occlusion buffer of the BSP walk: the angle ranges,
// relative to the view angle, that solid walls already cover.
#ifndef KRAG_R_OCCLUDE_H
#define KRAG_R_OCCLUDE_H

#include "src/engine/m_math.h"

void RGL_1DOcclusionClear();
// Covers [low, high]; a range with high below low wraps through 0. Spans
// of a half turn or more are an internal error.
void RGL_1DOcclusionSet(angle_t low, angle_t high);
// Whether [low, high] (wrapping as above) is covered as a whole.
bool RGL_1DOcclusionTest(angle_t low, angle_t high);

#endif
