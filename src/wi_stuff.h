// The intermission screen.
#ifndef KRAG_WI_STUFF_H
#define KRAG_WI_STUFF_H

class mapdef_c;
struct mobj_s;

// Filled by the game when a level is completed.
struct wi_stats_s
{
    // The finished level and the next one (null: none).
    mapdef_c *cur;
    mapdef_c *next;
    // The level's countable monsters, items and secrets.
    int total_kills;
    int total_items;
    int total_secrets;
    // The par time in tics, copied from `cur` by WI_Start; 0 for none.
    int partime;
};
extern wi_stats_s wi_stats;

// The object from which the intermission draws its background view.
extern mobj_s *background_camera_mo;

// Starts the intermission for the levels of wi_stats; when it ends, the
// finished level's end finale follows.
void WI_Start();
void WI_Ticker();

void WI_Drawer();

// Forgets the world-map state, so that a new game starts it afresh.
void WI_Clear();

#endif
