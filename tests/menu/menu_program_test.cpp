// The program's menus under Xvfb, driven by the X key sender on freedoom1:
// Escape opens the main menu with its title and cursor, New Game lists the
// four episodes and a skill starts E1M1, F2 saves slot 0 under a typed
// description, which the load page shows after a restart and loads; the
// god word shows its message and Tab the automap with the player's arrow.
// Each step keeps a screenshot (build/tests/menu/menu_shots/) and prints
// its check.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/menu/menu_shots.h"
#include "tests/support/program_run.h"
#include "tests/support/x_keys.h"
#include "tests/support/xvfb.h"

using namespace menu_test;

namespace
{
const char *const FREEDOOM1 = "/usr/share/games/doom/freedoom1.wad";
const char *const TITLE = "KRAG2 v2.0.4 ~Final~";
const char *const PROGRAM = "../../src/krag2";
const std::string RESOURCE_WAD = std::string(KRAG_GAME_DIR) + "/KRAG2.wad";
// A picture shown where the menus draw it differs from the screenshot by
// at most this much per channel; elsewhere by far more.
const double SHOWN = 12;

bool Red(const unsigned char *p)
{
    return p[0] > 150 && p[1] < 60 && p[2] < 60;
}

bool White(const unsigned char *p)
{
    return p[0] > 150 && p[1] > 150 && p[2] > 150;
}

// The pixels of a virtual rectangle that pass the test.
int CountPixels(const screen_shot_s &shot, float x1, float y1, float x2, float y2,
                bool (*test)(const unsigned char *))
{
    int n = 0;
    shot.Each(x1, y1, x2, y2, [&](int x, int row, float, float) { n += test(shot.At(x, row)); });
    return n;
}

class menu_program : public testing::Test
{
protected:
    void SetUp() override
    {
        if (access(PROGRAM, X_OK) != 0)
            FAIL() << "the program is not built: " << PROGRAM;
        if (access(FREEDOOM1, R_OK) != 0)
            GTEST_SKIP() << "freedoom1.wad is not installed";
        KRAG_REQUIRE_DISPLAY();
        mkdir("menu_shots", 0755);
    }

    // The program acts on the keys in the order they come, so nothing
    // waits for them: a shot asked for after them shows what they did.
    void Press(const std::vector<std::string> &keys)
    {
        std::string why;
        ASSERT_TRUE(krag_test::PressKeysInWindow(TITLE, keys, &why)) << why;
    }

    // F1 takes a screenshot from inside any menu, from a frame after the
    // keys before it; it is kept under `name`. With `shows`, shots are taken
    // again until one shows what the keys did.
    screen_shot_s Shot(krag_test::program_run_c &run, const std::string &name,
                       const std::function<bool(const screen_shot_s &)> &shows = nullptr)
    {
        screen_shot_s shot;
        const std::string why =
            krag_test::ShootUntil(run, TITLE, &shots, "menu_shots/" + name + ".png", &shot,
                                  [&] { return !shows || shows(shot); });
        EXPECT_EQ(why, "") << name << "\n" << run.Errors();
        return shot;
    }

    // How far the named picture is from what the shot shows at (x, y),
    // printed with the step's name.
    double Check(const screen_shot_s &shot, const wad_pictures_s &wad, const char *step,
                 const char *picture, int x, int y)
    {
        picture_s pic;
        if (!wad.Get(picture, &pic))
        {
            ADD_FAILURE() << picture << " is not in the WAD";
            return 1e9;
        }
        const double d = PictureDifference(shot, pic, x, y);
        printf("%-12s %-9s at (%3d, %3d): difference %.1f per channel\n", step, picture, x, y, d);
        return d;
    }

    int shots = 0;
};

TEST_F(menu_program, NewGameSaveRestartAndLoadThroughTheMenus)
{
    const wad_pictures_s iwad(FREEDOOM1, FREEDOOM1);
    const wad_pictures_s ours(RESOURCE_WAD, FREEDOOM1);
    krag_test::temp_dir_c home_dir;
    const std::string home = home_dir.File("home");
    // Without the wipes of a new game and a load, the first frame after
    // them is the one to shoot, however slowly the frames come; the first
    // run's configuration keeps the setting for the second.
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    FILE *cfg = fopen((home + "/KRAG2.cfg").c_str(), "w");
    ASSERT_NE(cfg, nullptr);
    fprintf(cfg, "wipe_method\t\t0\n");
    fclose(cfg);

    std::string saved;
    screen_shot_s empty_load_page;
    {
        krag_test::program_run_c run({ "-iwad", FREEDOOM1 }, PROGRAM, home, 640, 480);
        ASSERT_TRUE(run.WaitForLoop(120)) << run.Errors();

        Press({ "Escape" });
        screen_shot_s main_menu = Shot(run, "1_main_menu");
        EXPECT_LT(Check(main_menu, ours, "main menu", "M_VORN", 94, 2), SHOWN);
        EXPECT_LT(Check(main_menu, iwad, "main menu", "M_NGAME", 97, 64), SHOWN);
        const double cursor = std::min(Check(main_menu, ours, "main menu", "M_SLCTR1", 73, 59),
                                       Check(main_menu, ours, "main menu", "M_SLCTR2", 73, 59));
        EXPECT_LT(cursor, SHOWN);
        // The same picture one row lower is not what is shown.
        EXPECT_GT(Check(main_menu, iwad, "(control)", "M_NGAME", 97, 79), 2 * SHOWN);

        Press({ "Return" });
        screen_shot_s episodes = Shot(run, "2_episodes");
        EXPECT_LT(Check(episodes, iwad, "episodes", "M_EPISOD", 54, 38), SHOWN);
        const char *const names[] = { "M_EPI1", "M_EPI2", "M_EPI3", "M_EPI4" };
        for (int i = 0; i < 4; i++)
            EXPECT_LT(Check(episodes, iwad, "episodes", names[i], 48, 63 + 15 * i), SHOWN);

        Press({ "Return" });
        screen_shot_s skills = Shot(run, "3_skill");
        EXPECT_LT(Check(skills, iwad, "skill", "M_SKILL", 54, 38), SHOWN);
        EXPECT_LT(Check(skills, iwad, "skill", "M_HURT", 48, 63 + 30), SHOWN);

        Press({ "Return" });
        const std::string spawn = run.WaitForDebugLine("* P_SpawnPlayer");
        printf("new game     %s\n", spawn.c_str());
        ASSERT_FALSE(spawn.empty()) << run.Errors();
        Shot(run, "4_e1m1");
        const std::string log = krag_test::ReadFileText(run.home + "/debug.txt");
        EXPECT_NE(log.find("E1M1"), std::string::npos);

        // On a loaded machine a shot was once taken before the keys ahead of
        // it had turned the page (the save page's shot still showed the
        // load page), so these pages are shot until their titles show.
        Press({ "F3" });
        empty_load_page = Shot(run, "5_load_page_empty", [&](const screen_shot_s &shot) {
            return Check(shot, iwad, "load page", "M_LOADG", 72, 8) < SHOWN;
        });
        EXPECT_LT(Check(empty_load_page, iwad, "load page", "M_LOADG", 72, 8), SHOWN);
        Press({ "Escape" });

        Press({ "F2" });
        screen_shot_s save_page = Shot(run, "6_save_page", [&](const screen_shot_s &shot) {
            return Check(shot, iwad, "save page", "M_SAVEG", 72, 8) < SHOWN;
        });
        EXPECT_LT(Check(save_page, iwad, "save page", "M_SAVEG", 72, 8), SHOWN);
        Press({ "Return", "m", "e", "n", "u", "t", "e", "s", "t" });
        Shot(run, "7_typing");
        Press({ "Return" });
        saved = run.WaitForDebugLine("SAVE-GAME: ");
        printf("saved        %s\n", saved.c_str());
        ASSERT_FALSE(saved.empty()) << run.Errors();
        EXPECT_EQ(access((home + "/savegame/slot000/head.ksg").c_str(), F_OK), 0)
            << "no slot 0 file";

        Press({ "F10" });
        Shot(run, "8_quit_box");
        Press({ "y" });
        ASSERT_TRUE(run.Ended(30));
        EXPECT_EQ(run.ExitCode(), 0) << run.Errors();
        printf("quit         exit code %d\n", run.ExitCode());
    }

    // The first run's debug file must not answer for the second.
    unlink((home + "/debug.txt").c_str());
    krag_test::program_run_c run({ "-iwad", FREEDOOM1 }, PROGRAM, home, 640, 480);
    ASSERT_TRUE(run.WaitForLoop(120)) << run.Errors();
    Press({ "Escape", "Down", "Down", "Return" });
    screen_shot_s load_page = Shot(run, "9_load_page_after_restart");
    // Row 0 now shows the description; row 1 is still the empty slot.
    const double row0 = RegionDifference(load_page, empty_load_page, 40, 34, 220, 41);
    const double row1 = RegionDifference(load_page, empty_load_page, 40, 49, 220, 56);
    printf("load page    row 0 changed by %.1f, row 1 by %.1f per channel\n", row0, row1);
    EXPECT_GT(row0, 4 * row1 + 1);

    Press({ "Return" });
    const std::string loaded = run.WaitForDebugLine("LOAD-GAME: ");
    printf("loaded       %s\n", loaded.c_str());
    ASSERT_FALSE(loaded.empty()) << run.Errors();
    EXPECT_EQ(loaded.substr(loaded.find(':')), saved.substr(saved.find(':')));
    const screen_shot_s view = Shot(run, "10_loaded");

    // The god word puts its message on the message line at the top.
    const int before = CountPixels(view, 0, 0, 320, 10, Red);
    Press({ "z", "q", "v", "k", "t" });
    const screen_shot_s god = Shot(run, "11_god_word", [&](const screen_shot_s &s) {
        return CountPixels(s, 0, 0, 320, 10, Red) > before + 50;
    });
    const int after = CountPixels(god, 0, 0, 320, 10, Red);
    printf("god word     %d message pixels before, %d after\n", before, after);
    EXPECT_GT(after, before + 50);

    // Tab: the map's red walls over the view and the player's white arrow
    // in its middle.
    const int view_walls = CountPixels(view, 0, 12, 320, 168, Red);
    Press({ "Tab" });
    const screen_shot_s map = Shot(run, "12_automap", [&](const screen_shot_s &s) {
        return CountPixels(s, 0, 12, 320, 168, Red) > view_walls + 300;
    });
    const int walls = CountPixels(map, 0, 12, 320, 168, Red);
    const int arrow = CountPixels(map, 150, 74, 170, 94, White);
    printf("automap      %d wall pixels (the view had %d), %d arrow pixels at the middle\n", walls,
           view_walls, arrow);
    EXPECT_GT(walls, view_walls + 300);
    EXPECT_GT(arrow, 3);

    Press({ "F10", "y" });
    EXPECT_TRUE(run.Ended(30));
}
}  // namespace
