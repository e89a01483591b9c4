// The player's use action: a short trace in front of the body that uses
// the first usable thing or line it meets.
#ifndef KRAG_P_USE_H
#define KRAG_P_USE_H

struct player_s;

// How far a use reaches.
constexpr float USERANGE = 64.0f;

void P_UseLines(player_s *player);

#endif
