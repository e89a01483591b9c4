// Aiming, line attacks and radius attacks: the traces that attacks fire
// through the level.
#ifndef KRAG_P_SHOOT_H
#define KRAG_P_SHOOT_H

#include "src/m_math.h"

class damage_c;
class mobjtype_c;
struct mobj_s;

// The thing a shot along `angle` within `range` would hit, or null; the
// slope to aim at goes to `slope` when given.
mobj_s *P_AimLineAttack(mobj_s *shooter, angle_t angle, float range, float *slope);
// A hit-scan shot: the first thing or wall in the way gets the damage,
// blood or a puff.
void P_LineAttack(mobj_s *shooter, angle_t angle, float range, float slope, float damage,
                  const damage_c *damtype, const mobjtype_c *puff);
// Everything within `radius` of the spot that it sees is hurt (or only
// pushed), less the farther it is.
void P_RadiusAttack(mobj_s *spot, mobj_s *source, float radius, float damage,
                    const damage_c *damtype, bool thrust_only);
// Where an attack from `source` at `target` (may be null) is aimed.
void P_TargetTheory(mobj_s *source, mobj_s *target, float *x, float *y, float *z);

#endif
