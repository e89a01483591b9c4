// Screen modes: the mode record, the list of modes the video layer offers,
// choosing the start-up mode with its fallbacks, switching modes at run
// time and stepping through the list.
#ifndef KRAG_R_MODES_H
#define KRAG_R_MODES_H

#include <memory>
#include <vector>

class scrmode_c
{
public:
    int width;
    int height;
    int depth;
    bool full;

    scrmode_c(int w = 0, int h = 0, int d = 0, bool f = false)
        : width(w), height(h), depth(d), full(f)
    {
    }
};

// Every known mode, in the order they were added; the list owns them.
extern std::vector<std::unique_ptr<scrmode_c>> screen_modes;

// True when the depths are equal, or are 15 and 16, or are 24 and 32.
bool R_DepthIsEquivalent(int depth1, int depth2);

// Adds a copy of the mode unless one of the same size, full-screen flag
// and an equivalent depth is listed; that one then takes the new depth
// when it is 16 or 32.
void R_AddResolution(const scrmode_c *mode);

// The first listed mode of that size, an equivalent depth and that
// full-screen flag; null when there is none.
scrmode_c *R_FindResolution(int width, int height, int depth, bool full);

// Writes the list to the console, three modes a line.
void R_DumpResList();

// What R_IncrementResolution steps.
enum
{
    RESINC_Size = 0,
    RESINC_Depth = 1,
    RESINC_Full = 2
};

// Moves `mode` to the nearest listed mode in the size order (dir 1 or -1),
// to the other depth class, or to the other window kind; false, with the
// mode unchanged, when there is none.
bool R_IncrementResolution(scrmode_c *mode, int what, int dir);

// Sets the configured mode, else the listed mode closest to it; fatal when
// none can be set.
void R_InitialResolution();

// Switches to `mode`, going back to the current one when it is refused;
// fatal when that fails too.
bool R_ChangeResolution(const scrmode_c *mode);

// The renderer's state for the mode just set.
void R_SoftInitResolution();

// The platform services that setting a mode uses; tests replace them to
// refuse chosen modes and to skip or count the settling pauses, which
// follow a full-screen mode only.
struct mode_platform_t
{
    bool (*set_screen_size)(const scrmode_c *mode);
    void (*sleep)(int milliseconds);
};
void R_SetModePlatform(const mode_platform_t &platform);
void R_ResetModePlatform();

#endif
