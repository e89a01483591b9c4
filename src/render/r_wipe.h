// Screen wipes: when the game's screen changes, the last frame of the old
// screen is kept as a texture and drawn over each new frame, vanishing in
// one of ten ways, for 40 tics of the renderer's clock.
#ifndef KRAG_R_WIPE_H
#define KRAG_R_WIPE_H

enum wipetype_e
{
    WIPE_None = 0,
    // Columns of the old screen slide down at random speeds.
    WIPE_Melt = 1,
    WIPE_Crossfade = 2,
    // The old screen's pixels vanish in random order.
    WIPE_Pixelfade = 3,
    WIPE_Crossfade2 = 4,
    WIPE_Top = 5,
    WIPE_Bottom = 6,
    WIPE_Left = 7,
    WIPE_Right = 8,
    // Growing round holes.
    WIPE_Spooky = 9,
    // Two halves swinging open.
    WIPE_Doors = 10
};

// The declarations of RGL_InitWipe, RGL_DoWipe and RGL_StopWipe, which the
// frame drawer calls, are in r_main.h.

// The melt's columns after `tics` tics: one still waiting above (negative)
// comes down by one a tic, one moving doubles its fall up to 16, then 8 a
// tic.
void R_AdvanceMelt(int *offsets, int count, int tics);

// Column offsets of the running melt, in 200ths of the screen height.
constexpr int MELT_COLUMNS = 129;
const int *R_MeltOffsets();

#endif
