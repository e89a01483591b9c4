// Monster behaviour: the steps and searches the chase, meander and look
// actions share. The actions themselves are declared in p_action.h.
#ifndef KRAG_P_ENEMY_H
#define KRAG_P_ENEMY_H

#include "src/engine/m_math.h"

class cvar_c;
struct mobj_s;

// Monsters of different kinds fight each other.
extern cvar_c g_aggression;

// The boss brain's spit toggle, shared by every brain and kept across
// levels.
extern int brain_spit_easy;

// One step in `movedir`, or along `angle` when following a path.
bool P_Move(mobj_s *mo, bool path);
// Chooses a new `movedir` toward the target or the supported friend.
void P_NewChaseDir(mobj_s *mo);
// Targets a visible player within `range` either side of the facing (a
// negative range as a signed value looks all around).
bool P_LookForPlayers(mobj_s *mo, angle_t range);
// Targets an enemy, or adopts a friend to support.
bool P_ActLookForTargets(mobj_s *mo);

#endif
