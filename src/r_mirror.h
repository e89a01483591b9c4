// The mirror-transform stack: while the walk looks through mirrors and
// portals, every map position it uses passes through the active ones,
// innermost first. With no mirror active every transform is the identity.
#ifndef KRAG_R_MIRROR_H
#define KRAG_R_MIRROR_H

#include "src/m_math.h"

// How many mirrors and portals the view is looking through.
extern int num_active_mirrors;

void MIR_Coordinate(float &x, float &y);
void MIR_Height(float &z);
angle_t MIR_Angle(angle_t ang);
// The products of the active mirrors' horizontal and vertical scales.
float MIR_XYScale();
float MIR_ZScale();
// Whether an odd number of the active mirrors reflect (portals do not).
bool MIR_Reflective();

#endif
