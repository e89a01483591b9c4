// The intermission screen: the finished level's statistics counting up,
// then the world map with the finished levels marked and a pointer at the
// next one, then the finished level's end finale.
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

// Rows of the multiplayer tables.
constexpr int WI_MAX_ROWS = 10;

// What the screen shows and where it stands.
struct wi_screen_s
{
    // 0 counting statistics, 1 showing the next location, -1 waiting before
    // the finale.
    int state;
    bool acceleratestage;
    int bcnt;  // tics since WI_Start
    int cnt;   // countdown of the current state
    bool snl_pointeron;
    int sp_state, ng_state, dm_state;
    int cnt_pause;
    // Values shown so far per row (single player uses row 0); -1 hidden.
    int cnt_kills[WI_MAX_ROWS], cnt_items[WI_MAX_ROWS], cnt_secrets[WI_MAX_ROWS];
    int cnt_frags[WI_MAX_ROWS], cnt_totals[WI_MAX_ROWS];
    int cnt_time, cnt_par;  // seconds
    // Player numbers in display order, -1 after the last.
    int dm_rank[WI_MAX_ROWS];
    int dm_frags[WI_MAX_ROWS], dm_totals[WI_MAX_ROWS];
    // Frags and total frags of the cooperative rows together; the frag
    // columns show only when it is not 0.
    int dofrags;
};
const wi_screen_s &WI_Screen();

// Starts the intermission for the levels of wi_stats; when it ends, the
// finished level's end finale follows.
void WI_Start();
void WI_Ticker();
void WI_Drawer();
// Forgets the world map (a new game starts): the marks of finished levels
// start afresh at the next WI_Start.
void WI_Clear();
// True when a present player newly pressed attack or use.
bool WI_CheckForAccelerate();

#endif
