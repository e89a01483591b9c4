// The finale screens a level may show before or after itself: a story text
// typed over a flat or picture, full-screen pictures, the scrolling end
// picture with its closing letters, and the cast call.
#ifndef KRAG_F_FINALE_H
#define KRAG_F_FINALE_H

#include "src/engine/g_game.h"

class map_finaledef_c;
class mobjtype_c;
struct event_t;

enum finalestage_e
{
    f_text = 0,
    f_pic = 1,
    f_bunny = 2,
    f_cast = 3,
    f_done = 4
};

// Where the finale stands.
struct finale_screen_s
{
    int stage;  // finalestage_e
    int count;  // tics since the stage (or the current picture) began
    int picnum;
    // The cast call: the member shown, its state and the tics left in it,
    // state changes since it appeared or its last attack, and its mood.
    const mobjtype_c *castorder;
    int caststate;
    int casttics;
    int castframes;
    bool castdeath, castonmelee, castattacking;
};
finale_screen_s F_Screen();

// Starts the finale; one with nothing to show sets `next` as the game
// action at once (unless it is none) and leaves the game state alone.
// `next` follows the finale's last stage.
void F_StartFinale(const map_finaledef_c *f, gameaction_e next);
void F_Ticker();
// A key after the first 35 tics of a stage asks to skip ahead.
bool F_Responder(event_t *ev);
void F_Drawer();

#endif
