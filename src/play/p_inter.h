// Damage, death and pick-ups: every hurt a map object takes, the kills and
// what items give.
#ifndef KRAG_P_INTER_H
#define KRAG_P_INTER_H

#include <string>

struct mobj_s;
class damage_c;

// The damage a record gives: its value, spread by its error through
// P_RandomNegPos or toward its maximum through P_Random; never below 0.
float P_DrawDamage(const damage_c *damage);

// True when the attack classes are all within `set`; an attack without a
// class is in no set.
bool P_ClassesWithin(int classes, int set);

// Hurts `target` by `damage`: `inflictor` is what hit it, `source` who is
// to blame (either may be null); `weak` marks a hit on a weak spot.
void P_DamageMobj(mobj_s *target, mobj_s *inflictor, mobj_s *source, float damage,
                  const damage_c *damtype, bool weak);
// The target dies: credits, obituary, death or overkill state, dropped
// item. `source` may be null.
void P_KillMobj(mobj_s *source, mobj_s *target, const damage_c *damtype, bool weak);
// Kills outright, as a teleport landing on the victim does.
void P_TelefragMobj(mobj_s *victim, mobj_s *killer, const damage_c *damtype);
// Pushes the target away from the inflictor by an amount weighed against
// its mass.
void P_ThrustMobj(mobj_s *target, mobj_s *inflictor, float amount);
// The toucher walked onto a pick-up item.
void P_TouchSpecialThing(mobj_s *item, mobj_s *toucher);

// An obituary text with its %o and %k filled in and other % sequences
// dropped or unescaped.
std::string P_FormatObituary(const char *text);

#endif
