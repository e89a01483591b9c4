// The play simulation's tic.
#ifndef KRAG_P_TICK_H
#define KRAG_P_TICK_H

// One play tic of the current level, or nothing while the game is frozen;
// when the level time reaches the scheduled exit and no game action is
// pending, the level is completed.
void P_Ticker();
// Lets a level restored from a hub save catch up on its moving parts.
void P_HubFastForward();

// Set while a restored hub level catches up: no sound starts.
extern bool fast_forward_active;

#endif
