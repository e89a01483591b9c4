// A screenshot the program wrote (a PNG in its home's screenshots folder)
// as RGB rows from the top, and where the HUD's 320 x 200 frame lies in it
// on the tests' virtual display.
#ifndef KRAG_TESTS_SCREEN_SHOT_H
#define KRAG_TESTS_SCREEN_SHOT_H

#include <string>
#include <vector>

namespace krag_test
{
struct screen_shot_s
{
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    // The frame's left side, its top measured upward from the bottom, its
    // width and height, in window pixels.
    float area_x = 0, area_y = 0, area_w = 0, area_h = 0;

    // False when the file is not a readable true-colour PNG; the area is
    // that of the whole window.
    bool Load(const std::string &path);
    // The frame of the whole window (0) or of a split-screen half (1, 2).
    void SetArea(int split);

    // The pixel at a column and a row from the top.
    const unsigned char *At(int x, int row) const { return &rgb[((size_t)row * w + x) * 3]; }
    // The pixel showing the centre of the virtual point, held to the shot.
    const unsigned char *AtVirtual(float vx, float vy) const;
};
}

#endif
