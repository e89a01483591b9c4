// The program with a script file of its own (-script): a tip of a whole-map
// trigger stands centred in the shots the program takes of its frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "plib/file.h"
#include "plib/filesys.h"
#include "plib/image_data.h"
#include "plib/image_png.h"
#include "tests/support/program_run.h"
#include "tests/support/xvfb.h"

namespace
{
const char *const FREEDOOM2 = "/usr/share/games/doom/freedoom2.wad";
const char *const PROGRAM = "../../src/krag2";

bool Exists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

// The RGB pixels of a shot, row after row; empty when it cannot be read.
std::vector<unsigned char> Pixels(const std::string &shot, int *w, int *h)
{
    std::vector<unsigned char> rgb;
    plib::file_c *f = plib::FS_Open(shot.c_str(), plib::FS_OPEN_READ);
    if (!f)
        return rgb;
    plib::image_data_c *img = plib::PNG_Load(f, 0);
    delete f;
    if (!img)
        return rgb;
    *w = img->used_w;
    *h = img->used_h;
    for (int y = 0; y < *h; y++)
        for (int x = 0; x < *w; x++)
            for (int c = 0; c < 3; c++)
                rgb.push_back(img->pixels[(y * img->width + x) * img->bpp + c]);
    delete img;
    return rgb;
}

// Runs MAP01 with a shot every 35 tics (one frame a tic, so that two runs
// draw the same frames) and returns its third shot (two seconds in).
std::vector<unsigned char> ThirdShot(const std::vector<std::string> &extra, int *w, int *h)
{
    std::vector<std::string> args = {"-iwad", FREEDOOM2, "-warp", "MAP01", "-screenshot", "35"};
    args.insert(args.end(), extra.begin(), extra.end());
    krag_test::program_run_c run(args, PROGRAM);
    EXPECT_TRUE(run.WaitForLoop(120)) << run.Errors();

    // A shot is whole once the next one was begun.
    const std::string dir = run.home + "/screenshots/";
    krag_test::WaitUntil(600, [&] { return Exists(dir + "shot05.png"); });
    EXPECT_TRUE(Exists(dir + "shot05.png")) << run.Errors();
    if (getenv("KRAG_KEEP_SHOTS"))
        system(("cp " + dir + "shot03.png " + getenv("KRAG_KEEP_SHOTS") + "/" +
                std::to_string(extra.size()) + ".png")
                   .c_str());
    return Pixels(dir + "shot03.png", w, h);
}

TEST(RadProgram, AScriptFileTipShowsInTheMiddle)
{
    if (!Exists(PROGRAM))
        FAIL() << "the program is not built: " << PROGRAM;
    if (!Exists(FREEDOOM2))
        GTEST_SKIP() << "freedoom2.wad is not installed";
    KRAG_REQUIRE_DISPLAY();

    krag_test::temp_dir_c scripts;
    const std::string hello = scripts.Write("hello.rts", "start_map MAP01\n"
                                                         "  radius_trigger 0 0 -1\n"
                                                         "    tip \"Hello from the scripts\"\n"
                                                         "  end_radius_trigger\n"
                                                         "end_map\n");
    int w = 0, h = 0, w2 = 0, h2 = 0;
    const std::vector<unsigned char> plain = ThirdShot({}, &w, &h);
    const std::vector<unsigned char> tipped = ThirdShot({"-script", hello}, &w2, &h2);
    ASSERT_FALSE(plain.empty());
    ASSERT_EQ(plain.size(), tipped.size());

    // Where the two frames differ around the middle: the text, in a band
    // across it (the status bar's face looks about by itself).
    int changed = 0, outside = 0;
    int left = w, right = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
        {
            const size_t i = (size_t(y) * w + x) * 3;
            if (plain[i] == tipped[i] && plain[i + 1] == tipped[i + 1] &&
                plain[i + 2] == tipped[i + 2])
                continue;
            if (std::abs(y - h / 2) <= 12)
            {
                changed++;
                left = std::min(left, x);
                right = std::max(right, x);
            }
            else if (std::abs(y - h / 2) <= h / 4)  // not as far as the face
                outside++;
        }
    EXPECT_GT(changed, 50);
    EXPECT_EQ(outside, 0);
    EXPECT_NEAR((left + right) / 2.0, w / 2.0, 4);
}
}  // namespace
