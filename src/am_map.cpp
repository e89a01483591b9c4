// The automap.
#include "src/am_map.h"

#include "src/con_var.h"

// not built yet: the automap; only its console variables, settings and keys are defined here.
cvar_c am_smoothing;
cvar_c am_gridsize;

bool rotatemap = false;
int key_map = 0x9;
int key_am_up = 0xAD, key_am_down = 0xAF, key_am_left = 0xAC, key_am_right = 0xAE;
int key_am_zoomin = 0x3D, key_am_zoomout = 0x2D;
int key_am_follow = 0x66, key_am_grid = 0x67, key_am_mark = 0x6D, key_am_clear = 0x63;

// not built yet: the automap itself; it never opens.
bool automapactive = false;

void AM_Ticker()
{
}

bool AM_Responder(event_t *)
{
    return false;
}

void AM_Stop()
{
    automapactive = false;
}

// not built yet: the automap's level start.
void AM_InitLevel()
{
}

// not built yet: the automap's drawing and colours; its state and zoom are
// only kept.
static int am_state = AMST_Follow;
static float am_zoom = 1.0f;

void AM_Drawer(float, float, float, float, mobj_s *)
{
}

void AM_SetColor(int, unsigned)
{
}

void AM_GetState(int *state, float *zoom)
{
    *state = am_state & ~AMST_AllMap;
    *zoom = am_zoom;
}

void AM_SetState(int state, float zoom)
{
    am_state = state;
    am_zoom = zoom;
}
