// Screen modes: the mode record and the list of modes the video layer offers.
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

#endif
