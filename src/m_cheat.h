// Cheat codes and the level-change cheat.
#ifndef KRAG_M_CHEAT_H
#define KRAG_M_CHEAT_H

// Starts a new game on the named level with the current skill, or says
// that it cannot.
void M_ChangeLevelCheat(const char *name);

struct event_t;

// Matches typed keys against the cheat sequences.
bool M_CheatResponder(event_t *ev);

void M_CheatInit();

#endif
