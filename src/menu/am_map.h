// The automap: the level drawn from above as coloured lines into a HUD
// rectangle, with the players' arrows, things, a grid and numbered marks;
// its keys, its per-tic panning and zooming, and its settings.
#ifndef KRAG_AM_MAP_H
#define KRAG_AM_MAP_H

// Configuration settings: the map turns with the player; its keys.
extern bool rotatemap;
extern int key_map;
extern int key_am_up, key_am_down, key_am_left, key_am_right;
extern int key_am_zoomin, key_am_zoomout;
extern int key_am_follow, key_am_grid, key_am_mark, key_am_clear;

struct event_t;

// The automap is shown.
extern bool automapactive;
// While open: panning and zooming of the held keys.
void AM_Ticker();
// Opens and closes the map, pans, zooms, toggles following and the grid,
// sets and clears marks; true when the event was used. Other keys go to
// the reveal word and are never used.
bool AM_Responder(event_t *ev);
// Closes the map; the next opening starts afresh on the level.
void AM_Stop();

// Fits the map to a newly loaded level: no marks, centre on the level,
// zoom 4.
void AM_InitLevel();

struct mobj_s;

// The automap drawn into a HUD rectangle (virtual units), centred on the
// focus object while following.
void AM_Drawer(float x, float y, float w, float h, mobj_s *focus);

// The automap's colours, 0xRRGGBB; see AM_SetColor for their meaning.
constexpr int AM_NUM_COLORS = 13;
enum
{
    AMCOL_Grid = 0,
    // Seen only through the all-map view; flat two-sided lines revealed.
    AMCOL_AllMap,
    // One-sided walls, and secret lines not revealed.
    AMCOL_Wall,
    AMCOL_FloorStep,
    AMCOL_FloorCliff,
    AMCOL_Ceiling,
    AMCOL_Secret,
    AMCOL_Player,
    AMCOL_Monster,
    AMCOL_DeadMonster,
    AMCOL_Item,
    AMCOL_Missile,
    AMCOL_Thing
};
extern unsigned am_colors[AM_NUM_COLORS];
// Entry `which` (0 to 12) of the automap's colours.
void AM_SetColor(int which, unsigned rgb);

// The state bits: grid, whole map, walls, things, follow, rotate.
enum
{
    AMST_Grid = 1,
    AMST_AllMap = 2,
    AMST_Walls = 4,
    AMST_Things = 8,
    AMST_Follow = 16,
    AMST_Rotate = 32
};
// The whole-map bit is never reported: it holds only while a drawing that
// asked for it runs.
void AM_GetState(int *state, float *zoom);
void AM_SetState(int state, float zoom);

#endif
