// The automap: its settings and key bindings.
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
void AM_Ticker();
bool AM_Responder(event_t *ev);
void AM_Stop();

// Fits the map to a newly loaded level.
void AM_InitLevel();

struct mobj_s;

// The automap drawn into a HUD rectangle (virtual units), centred on the
// focus object.
void AM_Drawer(float x, float y, float w, float h, mobj_s *focus);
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
void AM_GetState(int *state, float *zoom);
void AM_SetState(int state, float zoom);

#endif
