// Looking at a loaded level without a test framework, shared by the view
// tests and the renderer's benchmark: a windowed mode set up for the
// renderer, the level started with its sky, and a camera (a body with a
// player whose eye is 41 units above the feet) placed anywhere in it.
#ifndef KRAG_TESTS_VIEW_KIT_H
#define KRAG_TESTS_VIEW_KIT_H

#include <string>
#include <vector>

#include "src/engine/m_math.h"

struct mobj_s;
struct player_s;

namespace krag_test
{
// Opens a windowed mode of that size on the display and sets the renderer
// up in it, with mouse look on; false with the reason when it cannot.
bool OpenViewWindow(int width, int height, const char *title, std::string *why);
void CloseViewWindow();

// Starts the map of the loaded world with what the game sets beside the
// level itself for drawing it: the level's sky.
void StartViewLevel(const std::string &map);

// A camera body with its player: the eye at viewz = prev_viewz above the
// feet, mouse look on.
class view_camera_c
{
public:
    view_camera_c();
    ~view_camera_c();
    view_camera_c(const view_camera_c &) = delete;
    view_camera_c &operator=(const view_camera_c &) = delete;

    // Stands on the floor of the sector at (x, y), facing `yaw` and looking
    // up by `pitch_degrees` (negative down), as it stood at the last tic
    // too: a frame between tics draws the same view.
    void Place(float x, float y, angle_t yaw, float pitch_degrees = 0);

    // The body becomes player 1's thing type and holds the named weapon
    // raised and ready, as a new game leaves it; false when the world has
    // no such weapon.
    bool HoldWeapon(const char *weapon);

    mobj_s *mo;
    player_s *player;
    static constexpr float EYE_HEIGHT = 41.0f;
};

// Every thing type whose first state shows a model, `copies` of each, in
// rows ahead of the camera facing it (types by number, side by side 48
// units apart from 128 ahead, each further copy 48 units farther); what
// was placed.
std::vector<mobj_s *> PlaceModelThings(const view_camera_c &camera, int copies);

// The first weapon whose ready state shows a model, or none.
const char *FirstModelWeapon();

}

#endif
