// Screen modes: the list of modes the video layer offers.
#include "src/r_modes.h"

std::vector<std::unique_ptr<scrmode_c>> screen_modes;

bool R_DepthIsEquivalent(int depth1, int depth2)
{
    if (depth1 == depth2)
        return true;
    if ((depth1 == 15 && depth2 == 16) || (depth1 == 16 && depth2 == 15))
        return true;
    return (depth1 == 24 && depth2 == 32) || (depth1 == 32 && depth2 == 24);
}

// not built yet: the rest of the mode list (choosing, stepping, dumping) comes with the renderer.
void R_AddResolution(const scrmode_c *mode)
{
    for (const std::unique_ptr<scrmode_c> &known : screen_modes)
    {
        if (known->width == mode->width && known->height == mode->height &&
            known->full == mode->full && R_DepthIsEquivalent(known->depth, mode->depth))
        {
            if (known->depth != mode->depth && (mode->depth == 16 || mode->depth == 32))
                known->depth = mode->depth;
            return;
        }
    }
    screen_modes.push_back(std::make_unique<scrmode_c>(*mode));
}
