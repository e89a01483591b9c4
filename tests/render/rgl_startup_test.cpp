// The program's start-up progress on the real IWAD, seen as a person sees
// it: the program runs on freedoom2.wad with a fresh home (so its GL nodes
// are built) and its window is grabbed from the display while they are;
// the start-up bar and the node-building bar must be where the progress
// screen puts them. With KRAG_RENDER_DUMP naming a directory, the grabbed
// frame is written there as a PNG for a person to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "tests/render/gl_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/x_grab.h"
#include "tests/support/xvfb.h"

using krag_test::rgb_t;

namespace
{
const char *const FREEDOOM2 = "/usr/share/games/doom/freedoom2.wad";
const char *const TITLE = "KRAG2 v2.0.4 ~Final~";
const char *const PROGRAM = "../../src/krag2";

TEST(rgl_startup, TheProgressBarsShowWhileGLNodesAreBuilt)
{
    KRAG_REQUIRE_DISPLAY();
    if (access(FREEDOOM2, R_OK) != 0)
        GTEST_SKIP() << "freedoom2.wad is not installed";
    ASSERT_EQ(access(PROGRAM, X_OK), 0) << "the program is not built";

    const int W = 640, H = 480;
    krag_test::program_run_c run({ "-iwad", FREEDOOM2 }, PROGRAM, "", W, H);

    // The bars' middle rows counted from the top: the start-up bar below
    // the logo and caption, the node bar below the second section's
    // pictures (see the progress screen's layout).
    const int main_row = (H - 1) - (H - 132);
    const int node_row = (H - 1) - (H - 297);
    const rgb_t blue = { 102, 153, 255 }, red = { 255, 51, 25 }, grey = { 153, 153, 153 };

    krag_test::shown_frame_s frame;
    bool seen = false;
    for (int i = 0; i < 2400 && !seen && !run.Ended(0); i++)
    {
        std::string why;
        krag_test::shown_frame_s grab;
        if (krag_test::GrabWindow(TITLE, &grab.rgb, &grab.w, &grab.h, &why) && grab.w == W &&
            grab.h == H)
        {
            auto at = [&](int x, int row) { return grab.At(x, H - 1 - row); };
            bool node_bar = Near(at(25, node_row), red, 8) && Near(at(21, node_row), grey, 8);
            bool main_bar = Near(at(21, main_row), grey, 8) && Near(at(25, main_row), blue, 8);
            if (node_bar && main_bar)
            {
                frame = grab;
                seen = true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(seen) << "no frame showed both bars\n" << run.Errors();

    // Both bars run from x = 20 to W - 60 in their grey frames; the node
    // bar is red from 24 to where its percentage reached.
    auto at = [&](int x, int row) { return frame.At(x, H - 1 - row); };
    EXPECT_TRUE(Near(at(W - 61, main_row), grey, 8)) << at(W - 61, main_row);
    EXPECT_TRUE(Near(at(W - 59, main_row), { 0, 0, 0 }, 8));
    EXPECT_TRUE(Near(at(W - 61, node_row), grey, 8));
    EXPECT_TRUE(Near(at(23, node_row), { 0, 0, 0 }, 8));
    EXPECT_TRUE(Near(at(100, node_row + 30), { 0, 0, 0 }, 8)) << "nothing between the bars";

    const char *dump = getenv("KRAG_RENDER_DUMP");
    if (dump && dump[0])
    {
        std::string path = std::string(dump) + "/startup_progress.png";
        EXPECT_TRUE(krag_test::SaveGrabPNG(path, frame.rgb, frame.w, frame.h));
        printf("Wrote %s\n", path.c_str());
    }
}
}
