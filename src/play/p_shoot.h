// Traces fired through the level by attacks: finding what to aim at and at
// what slope, hit-scan shots with their blood, puffs and shot lines, and an
// explosion's area damage.
#ifndef KRAG_P_SHOOT_H
#define KRAG_P_SHOOT_H

#include "src/engine/m_math.h"

struct mobj_s;
class damage_c;
class mobjtype_c;

// The first shootable thing within the shooter's aiming window along the
// angle, or null; `slope` (when given) receives the slope to its middle
// of what can be seen of it.
mobj_s *P_AimLineAttack(mobj_s *shooter, angle_t angle, float range, float *slope);

// The aim of an attack fired that way: a player's shot without `force`
// finds nothing while auto-aim is off; `force` aims at allies too. With
// auto-aim 2 a player's view turns to what was found.
mobj_s *DoMapTargetAutoAim(mobj_s *shooter, angle_t angle, float range, bool force);
// The same, trying a little to either side for a player with nothing
// straight ahead, the first side by the tic's parity.
mobj_s *P_MapTargetAutoAim(mobj_s *shooter, angle_t angle, float range, bool force);

// Where an attack goes: the target's middle, or a point far ahead along
// the shooter's view.
void P_TargetTheory(mobj_s *shooter, mobj_s *target, float *x, float *y, float *z);

// A hit-scan shot: the first thing or wall it meets takes the damage,
// bleeds or gets a puff; lines with a type are shot on the way.
void P_LineAttack(mobj_s *shooter, angle_t angle, float range, float slope, float damage,
                  const damage_c *damtype, const mobjtype_c *puff);

// Hurts (or with `push_only` only pushes) every shootable thing in sight
// within radius of the spot, the more the nearer; a radius of 0 or less
// reaches nothing.
void P_RadiusAttack(mobj_s *spot, mobj_s *source, float radius, float damage,
                    const damage_c *damtype, bool push_only);

// The height a shot of the object starts at.
float P_ShotHeight(const mobj_s *mo);

#endif
