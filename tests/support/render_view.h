// Rendering a level's views in tests: a GL window under the tests' X
// display, a camera placed anywhere in the loaded level (a body with a
// player whose eye is 41 units above the feet), one frame rendered over a
// cleared background and read back, and pictures written and compared.
// Load the level through the play world first; open the window before the
// level starts, since starting it builds the sky's textures.
#ifndef KRAG_TESTS_RENDER_VIEW_H
#define KRAG_TESTS_RENDER_VIEW_H

#include <string>
#include <vector>

#include "tests/support/view_kit.h"

namespace krag_test
{
struct pixel_s
{
    int r, g, b;
    bool operator==(const pixel_s &o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const pixel_s &o) const { return !(*this == o); }
};

// A frame read back from GL, bottom row first.
struct view_frame_s
{
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;

    pixel_s At(int x, int y) const;
    int Count(const pixel_s &colour) const;
    // Writes the frame as a PNG (top row first, as it is seen).
    bool WritePng(const std::string &path) const;
    bool ReadPng(const std::string &path);
};

// The bounding box (window pixels, y up, x2 and y2 one past the last) of
// the pixels in which two frames of one size differ, and how many differ.
struct pixel_box_s
{
    float x1, y1, x2, y2;
    float Area() const { return (x2 - x1) * (y2 - y1); }
};
int ChangedPixels(const view_frame_s &a, const view_frame_s &b, pixel_box_s *bound);

// Opens a windowed mode of that size on the tests' display and sets the
// renderer up in it; a test calls it once before any level starts.
void OpenRenderWindow(int width, int height);
void CloseRenderWindow();

// Clears the window to `background`, renders the camera's view over all of
// it and reads it back.
view_frame_s RenderView(view_camera_c &camera, const pixel_s &background);
// What has been drawn into the window so far, read back once drawing ends.
view_frame_s ReadDrawnFrame();

// A colour no palette entry of either IWAD holds; what no surface draws.
constexpr pixel_s SENTINEL = { 255, 0, 254 };

// Spots inside the level's sectors, at least `clearance` units from every
// line, with room for the eye and no untextured gap of the level's tricks
// in sight of the sector: up to `count`, spread over the level, the same
// on every run.
struct view_spot_s
{
    float x, y;
};
std::vector<view_spot_s> FindViewSpots(int count, float clearance);

// Compares a frame with the reference picture: a pixel differs when a
// channel is more than `channel_tolerance` away, and the frame matches
// while at most `pixel_fraction` of its pixels differ. A frame that does
// not match (or a missing reference) is written beside the reference as
// NAME.new.png with NAME.diff.png; `why` says how far off it was.
bool MatchesReference(const view_frame_s &frame, const std::string &reference,
                      int channel_tolerance, double pixel_fraction, std::string *why);
}

#endif
