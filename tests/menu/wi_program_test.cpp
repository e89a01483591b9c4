// The end of a level as a player sees it: the program runs freedoom1 with a
// script whose whole-map trigger exits the level at once, and the console's
// screenshots are checked against the test's own decoding of the IWAD's
// pictures: the statistics over the world map, the splat on the finished
// level and the pointer at the next, then the next level; after E1M8 the
// episode's text over its flat and then the title. The screenshots stay in
// wi_shots/ beside the test for a person to look at.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/hud/iwad_pictures.h"
#include "tests/support/program_run.h"
#include "tests/support/screen_shot.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_reader.h"
#include "tests/support/wad_writer.h"
#include "tests/support/x_keys.h"
#include "tests/support/xvfb.h"

using hud_test::picture_s;
using hud_test::rgba_s;
using krag_test::ScreenShotPath;

namespace
{
const char *const FREEDOOM1 = "/usr/share/games/doom/freedoom1.wad";
const char *const FREEDOOM2 = "/usr/share/games/doom/freedoom2.wad";
const char *const TITLE = "KRAG2 v2.0.4 ~Final~";
const char *const PROGRAM = "../../src/krag2";
const int WIDTH = 640, HEIGHT = 480;

// An IWAD's pictures and flats of these screens, decoded through its first
// palette.
struct iwad_s
{
    std::map<std::string, picture_s> pics;
    std::map<std::string, std::vector<rgba_s>> flats;
    std::string palette;

    explicit iwad_s(const char *wad)
    {
        auto lumps = krag_test::ReadWadLumps(wad);
        std::string pal;
        for (const auto &l : lumps)
            if (l.name == "PLAYPAL")
                pal = l.data.substr(0, 768);
        palette = pal;
        for (const auto &l : lumps)
        {
            bool flat = l.name == "FLOOR4_8" || l.name == "MFLR8_4" || l.name == "RROCK19";
            if (flat && l.data.size() >= 4096)
            {
                std::vector<rgba_s> px(4096);
                for (int i = 0; i < 4096; i++)
                {
                    int c = (unsigned char)l.data[i];
                    px[i] = {(unsigned char)pal[c * 3], (unsigned char)pal[c * 3 + 1],
                             (unsigned char)pal[c * 3 + 2], 255};
                }
                flats[l.name] = px;
            }
            else if (l.name.rfind("WI", 0) == 0 || l.name.rfind("PFUB", 0) == 0 ||
                     (l.name.rfind("END", 0) == 0 && l.name.size() == 4) ||
                     l.name == "TITLEPIC" || l.name == "BOSSBACK" || l.name == "HELP2")
                pics[l.name] = hud_test::DecodePatch(l.data, pal);
        }
    }
};

using shot_s = krag_test::screen_shot_s;

int Diff(const unsigned char *a, const rgba_s &b)
{
    return std::abs(a[0] - b.r) + std::abs(a[1] - b.g) + std::abs(a[2] - b.b);
}

// The mean difference per channel between the shot and the picture's
// opaque pixels with its origin at (x, y) (its offsets applied), or drawn
// stretched over the frame.
double PictureDifference(const shot_s &shot, const picture_s &p, int x, int y)
{
    double sum = 0;
    long n = 0;
    for (int j = 0; j < p.h; j++)
        for (int i = 0; i < p.w; i++)
        {
            const rgba_s &c = p.px[(size_t)j * p.w + i];
            if (!c.a)
                continue;
            sum += Diff(shot.AtVirtual((float)(x - p.ox + i), (float)(y - p.oy + j)), c);
            n++;
        }
    return n ? sum / n / 3 : 1e9;
}

// The mean difference per channel between the shot and a full-frame
// picture inside the virtual rectangle.
double RegionDifference(const shot_s &shot, const picture_s &p, int x1, int y1, int x2, int y2)
{
    double sum = 0;
    long n = 0;
    for (int y = y1; y < y2 && y < p.h; y++)
        for (int x = x1; x < x2 && x < p.w; x++)
        {
            sum += Diff(shot.AtVirtual((float)x, (float)y), p.px[(size_t)y * p.w + x]);
            n++;
        }
    return n ? sum / n / 3 : 1e9;
}

// The flat tiled over the frame, over the rows y1 .. y2: the least
// difference over the tiles' vertical phase (the tiling may hang from
// either edge of the frame).
double FlatDifference(const shot_s &shot, const std::vector<rgba_s> &flat, int y1, int y2)
{
    double best = 1e9;
    for (int phase = 0; phase < 64; phase++)
    {
        double sum = 0;
        long n = 0;
        for (int y = y1; y < y2; y++)
            for (int x = 0; x < 320; x++)
            {
                sum += Diff(shot.AtVirtual((float)x, (float)y),
                            flat[(size_t)((y + phase) % 64) * 64 + x % 64]);
                n++;
            }
        best = std::min(best, sum / n / 3);
    }
    return best;
}

// The share of the frame's pixels that show the flat tiled over it (at
// the best vertical phase): high for a text over the flat, wherever the
// text's lines reach.
double FlatShare(const shot_s &shot, const std::vector<rgba_s> &flat)
{
    double best = 0;
    for (int phase = 0; phase < 64; phase++)
    {
        long match = 0, n = 0;
        for (int y = 0; y < 200; y += 2)
            for (int x = 0; x < 320; x += 2)
            {
                match += Diff(shot.AtVirtual((float)x, (float)y),
                              flat[(size_t)((y + phase) % 64) * 64 + x % 64]) < 40;
                n++;
            }
        best = std::max(best, (double)match / n);
    }
    return best;
}

// A solid w x h patch of one palette colour.
std::string SolidPatch(int w, int h, unsigned char colour)
{
    std::string d;
    auto put16 = [&](int v) { d += (char)(v & 0xFF), d += (char)((v >> 8) & 0xFF); };
    auto put32 = [&](int v) { put16(v & 0xFFFF), put16((v >> 16) & 0xFFFF); };
    put16(w), put16(h), put16(0), put16(0);
    int column = 8 + 4 * w;
    for (int x = 0; x < w; x++)
        put32(column + x * (h + 5));
    for (int x = 0; x < w; x++)
    {
        d += (char)0, d += (char)h, d += (char)0;
        d += std::string((size_t)h, (char)colour);
        d += (char)0, d += (char)255;
    }
    return d;
}

// The end of a long text, for failure messages.
std::string Tail(const std::string &text)
{
    return text.size() > 3000 ? text.substr(text.size() - 3000) : text;
}

int Count(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

class wi_program : public testing::Test
{
protected:
    void SetUp() override
    {
        KRAG_REQUIRE_DISPLAY();
        if (access(FREEDOOM1, R_OK) != 0)
            GTEST_SKIP() << "freedoom1.wad is not installed";
        ASSERT_EQ(access(PROGRAM, X_OK), 0) << "the program is not built";
        mkdir("wi_shots", 0755);
    }

    std::string Debug() const { return krag_test::ReadFileText(home.Path() + "/debug.txt"); }

    // How often the program has logged `what`: its debug file and its
    // standard output are each written through their own buffers, so
    // either may be ahead.
    int Logged(krag_test::program_run_c &run, const std::string &what) const
    {
        return std::max(Count(Debug(), what), Count(run.Output(), what));
    }

    // Waits until the program has logged `what` at least `times` times.
    bool WaitFor(krag_test::program_run_c &run, const std::string &what, int times = 1,
                 int seconds = 120)
    {
        krag_test::WaitUntil(seconds * 10,
                             [&] { return Logged(run, what) >= times || run.Ended(0); });
        return Logged(run, what) >= times;
    }

    void Type(const std::string &text)
    {
        std::string why;
        ASSERT_TRUE(krag_test::TypeIntoWindow(TITLE, text, &why)) << why;
    }

    // A press of the use key, and a moment for the game to see it.
    void Press()
    {
        Type(" ");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    // The console's screenshot (the console is closed again), kept as
    // wi_shots/<name>.png.
    void Shoot(krag_test::program_run_c &run, const std::string &name, shot_s *shot)
    {
        int before = Logged(run, "Captured to file");
        ASSERT_NO_FATAL_FAILURE(Type("`screenshot\n`"));
        ASSERT_TRUE(WaitFor(run, "Captured to file", before + 1, 60)) << name << "\n"
                                                                       << run.Errors();
        std::string data = krag_test::ReadFileText(ScreenShotPath(home.Path(), before + 1));
        std::string kept = "wi_shots/" + name + ".png";
        FILE *out = fopen(kept.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        fwrite(data.data(), 1, data.size(), out);
        fclose(out);
        ASSERT_TRUE(shot->Load(kept)) << kept;
    }

    // The program on `map` with a script that exits it at once.
    std::unique_ptr<krag_test::program_run_c> Run(const std::string &map,
                                                  const std::vector<std::string> &extra = {},
                                                  const char *wad = FREEDOOM1)
    {
        std::string script = home.Write("exit.rts", "start_map " + map +
                                                        "\n"
                                                        "  radius_trigger 0 0 -1\n"
                                                        "    exitlevel\n"
                                                        "  end_radius_trigger\n"
                                                        "end_map\n");
        unlink((home.Path() + "/debug.txt").c_str());
        std::vector<std::string> args = {"-iwad", wad, "-warp", map, "-script", script};
        args.insert(args.end(), extra.begin(), extra.end());
        auto run = std::make_unique<krag_test::program_run_c>(args, PROGRAM, home.Path(), WIDTH,
                                                              HEIGHT);
        EXPECT_TRUE(run->WaitForLoop(300)) << run->Errors();
        return run;
    }

    // Presses the use key until a shot satisfies `reached`; the last shot is
    // kept. After a press the screen is watched, without pressing again,
    // for `settle_ms`: a busy machine can see a press late, and a second
    // press while the first is still on its way would skip the screen the
    // test waits for. Only a press that changed nothing in that time (one
    // that fell before the screen takes keys) is repeated.
    template <typename Pred>
    bool PressUntil(krag_test::program_run_c &run, const std::string &name, shot_s *shot,
                    Pred reached, int tries = 8, int settle_ms = 6000)
    {
        int shots = 0;
        for (int i = 0; i < tries; i++)
        {
            Press();
            const auto until =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(settle_ms);
            if (ShootUntil(run, name, shot, reached, INT_MAX, until, &shots))
                return true;
            if (testing::Test::HasFatalFailure())
                return false;
        }
        return false;
    }

    // Shoots, 200 ms apart, until a shot satisfies `reached`, pressing
    // nothing, for a screen that follows by itself: a finale's text moves on
    // a few seconds after it is complete, and a press sent while it does
    // could land on the screen awaited and skip it (the title would open
    // the menu). The limit is in shots, generous: a text left to type takes
    // a minute; no shot is begun after `until`. Shots are kept as
    // <name>_<n>, n counted on in `*named` when given.
    template <typename Pred>
    bool ShootUntil(krag_test::program_run_c &run, const std::string &name, shot_s *shot,
                    Pred reached, int shots = 300,
                    std::chrono::steady_clock::time_point until =
                        std::chrono::steady_clock::time_point::max(),
                    int *named = nullptr)
    {
        int own = 0;
        int &n = named ? *named : own;
        for (int i = 0; i < shots && !run.Ended(0) && std::chrono::steady_clock::now() < until;
             i++)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            Shoot(run, name + "_" + std::to_string(n++), shot);
            if (testing::Test::HasFatalFailure())
                return false;
            if (reached(*shot))
                return true;
        }
        return false;
    }

    // Completes a finale's text with a press while it still types (two shots
    // in a row differ): a text that is complete moves on by itself a few
    // seconds later, and a press then could land on the next screen.
    void CompleteTheText(krag_test::program_run_c &run, const std::string &name)
    {
        shot_s a, b;
        ASSERT_NO_FATAL_FAILURE(Shoot(run, name + "_typing_a", &a));
        ASSERT_NO_FATAL_FAILURE(Shoot(run, name + "_typing_b", &b));
        if (a.rgb != b.rgb)
        {
            ASSERT_NO_FATAL_FAILURE(Press());
        }
    }

    static void Report(const char *what, double value)
    {
        printf("%s: %.1f\n", what, value);
        fflush(stdout);
    }

    krag_test::temp_dir_c home;
    iwad_s iwad{FREEDOOM1};
};

// Whether the picture stands with its origin at (x, y) in the shot.
bool Shows(const shot_s &shot, const picture_s &p, int x, int y)
{
    return PictureDifference(shot, p, x, y) < 12;
}

TEST_F(wi_program, AfterALevelTheStatisticsAndTheWorldMapLeadToTheNextLevel)
{
    // freedoom1's splat and pointer pictures are empty; pictures of our own
    // show where they go: a red splat and a green pointer.
    std::string splat_patch = SolidPatch(9, 9, 176), yah_patch = SolidPatch(14, 6, 112);
    std::string pwad = home.File("marks.wad");
    ASSERT_TRUE(krag_test::wad_writer_c()
                    .Add("WISPLAT", splat_patch)
                    .Add("WIURH0", yah_patch)
                    .Add("WIURH1", yah_patch)
                    .WriteTo(pwad));
    const picture_s splat = hud_test::DecodePatch(splat_patch, iwad.palette);
    const picture_s yah = hud_test::DecodePatch(yah_patch, iwad.palette);
    const picture_s &entering = iwad.pics.at("WIENTER");
    auto world_map = [&](const shot_s &s) {
        return Shows(s, entering, 160 - entering.w / 2 + entering.ox, 6 + entering.oy);
    };

    // Every tic's frame is kept, so the pointer's blinking can be followed
    // frame by frame.
    auto run = Run("E1M1", {"-file", pwad, "-screenshot", "1"});
    // The intermission loads its pictures as it starts.
    ASSERT_TRUE(WaitFor(*run, "WI_LoadData:")) << run->Errors() << Tail(Debug());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // A press shows the final values, the next one the world map: the
    // newest whole frame (the one before the newest file) tells.
    auto newest = [&]() {
        int n = 1;
        while (access(ScreenShotPath(home.Path(), n + 1).c_str(), F_OK) == 0)
            n++;
        return n - 1;
    };
    // As in PressUntil, a press is repeated only once the screen has been
    // watched long enough for a late press to show.
    bool reached = false;
    for (int i = 0; i < 8 && !reached; i++)
    {
        Press();
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(4000);
        while (!reached && std::chrono::steady_clock::now() < until)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            shot_s s;
            reached = s.Load(ScreenShotPath(home.Path(), newest())) && world_map(s);
        }
    }
    ASSERT_TRUE(reached) << "the world map never came";

    // The world map ends by itself; E1M2 starts: its title is announced
    // after E1M1's.
    ASSERT_TRUE(WaitFor(*run, "\nEntering ", 2, 120)) << run->Errors();
    std::string debug = Count(Debug(), "\nEntering ") >= 2 ? Debug() : run->Output();
    std::vector<std::string> entered;
    for (size_t at = debug.find("\nEntering "); at != std::string::npos;
         at = debug.find("\nEntering ", at + 1))
        entered.push_back(debug.substr(at + 1, debug.find('\n', at + 1) - at - 1));
    ASSERT_GE(entered.size(), 2u);
    printf("levels: %s, then %s\n", entered[0].c_str(), entered[1].c_str());
    fflush(stdout);
    EXPECT_NE(entered[0].find("M1"), std::string::npos);
    EXPECT_NE(entered[1].find("M2"), std::string::npos);
    run.reset();

    // The frames: the first statistics screen, then the world map's.
    const picture_s &lname = iwad.pics.at("WILV00");
    const picture_s &wif = iwad.pics.at("WIF");
    const picture_s &kills = iwad.pics.at("WIOSTK");
    int last_stats = 0;  // the last statistics frame: no wipe over it
    std::vector<bool> pointer;  // per world-map frame
    int splat_missing = 0;
    for (int n = 1; access(ScreenShotPath(home.Path(), n).c_str(), F_OK) == 0; n++)
    {
        shot_s s;
        if (!s.Load(ScreenShotPath(home.Path(), n)))
            continue;
        if (pointer.empty() && Shows(s, kills, 50, 50))
            last_stats = n;
        if (!world_map(s))
            continue;
        splat_missing += !Shows(s, splat, 185, 164);
        bool on = Shows(s, yah, 148, 143);
        if (pointer.empty() || pointer.back() != on)
            system(("cp " + ScreenShotPath(home.Path(), n) + " wi_shots/world_map_pointer_" +
                    (on ? "on" : "off") + ".png")
                       .c_str());
        pointer.push_back(on);
    }
    shot_s stats;
    ASSERT_TRUE(last_stats > 0 && stats.Load(ScreenShotPath(home.Path(), last_stats)))
        << "no statistics frame";
    system(("cp " + ScreenShotPath(home.Path(), last_stats) + " wi_shots/statistics.png").c_str());
    double name = PictureDifference(stats, lname, 160 - lname.w / 2 + lname.ox, 6 + lname.oy);
    double finished = PictureDifference(stats, wif, 160 - wif.w / 2 + wif.ox,
                                        (int)(6 + 1.25f * lname.h) + wif.oy);
    Report("statistics: the level's name WILV00 differs by", name);
    Report("statistics: WIF differs by", finished);
    Report("statistics: WIOSTK differs by", PictureDifference(stats, kills, 50, 50));
    EXPECT_LT(name, 12);
    EXPECT_LT(finished, 12);
    EXPECT_EQ(splat_missing, 0);

    // The pointer blinks: 20 frames shown, 12 hidden, as the countdown runs
    // from 139 (its first showing is cut to 12, the last runs into the
    // wait before the next level, where it stays shown).
    std::vector<int> runs;
    for (size_t i = 0; i < pointer.size(); i++)
        if (i == 0 || pointer[i] != pointer[i - 1])
            runs.push_back(pointer[i] ? 1 : -1);
        else
            runs.back() += pointer[i] ? 1 : -1;
    std::string pattern;
    for (int r : runs)
        pattern += (pattern.empty() ? "" : " ") + std::to_string(r);
    printf("world map: %zu frames, the splat on E1M1 in every one %s; pointer runs (shown +, "
           "hidden -): %s\n",
           pointer.size(), splat_missing ? "NO" : "yes", pattern.c_str());
    fflush(stdout);
    ASSERT_GE(runs.size(), 5u);
    size_t first_on = runs[0] > 0 ? 0 : 1;
    EXPECT_LE(runs[first_on], 20);
    for (size_t i = first_on + 1; i + 1 < runs.size(); i++)
        EXPECT_EQ(runs[i], runs[i] > 0 ? 20 : -12) << "run " << i;
}

TEST_F(wi_program, AfterTheEpisodesLastLevelTheFinaleAndThenTheTitle)
{
    auto run = Run("E1M8");
    ASSERT_TRUE(WaitFor(*run, "WI_LoadData:")) << run->Errors() << Tail(Debug());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // No world map after the last level: presses reach the finale, whose
    // text types over its flat.
    const std::vector<rgba_s> &floor = iwad.flats.at("FLOOR4_8");
    shot_s text;
    ASSERT_TRUE(PressUntil(*run, "finale_text", &text, [&](const shot_s &s) {
        return FlatDifference(s, floor, 170, 200) < 12;
    })) << "the finale never came";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_NO_FATAL_FAILURE(Shoot(*run, "finale_text", &text));
    double flat = FlatDifference(text, floor, 170, 200);
    double top = FlatDifference(text, floor, 10, 18);
    Report("finale: FLOOR4_8 below the text differs by", flat);
    Report("finale: the first line's band differs from FLOOR4_8 by", top);
    EXPECT_LT(flat, 12);
    EXPECT_GT(top, flat + 2) << "no text at the top";

    // A key shows the whole text, which then moves on by itself to the
    // closing picture (or, when the picture does not wait, straight on);
    // the picture stays until a key, then the game ends and the title
    // comes. Only the picture is pressed on: nothing moves on from it by
    // itself, so a press repeated there cannot land on the title.
    shot_s title;
    const picture_s &titlepic = iwad.pics.at("TITLEPIC");
    const picture_s &closing = iwad.pics.at("HELP2");
    ASSERT_NO_FATAL_FAILURE(CompleteTheText(*run, "title"));
    ASSERT_TRUE(ShootUntil(*run, "closing", &title, [&](const shot_s &s) {
        return Shows(s, closing, 0, 0) || Shows(s, titlepic, 0, 0);
    })) << "neither the closing picture nor the title came";
    if (!Shows(title, titlepic, 0, 0))
    {
        Report("closing picture: HELP2 differs by", PictureDifference(title, closing, 0, 0));
        EXPECT_TRUE(PressUntil(*run, "title", &title,
                               [&](const shot_s &s) { return Shows(s, titlepic, 0, 0); }, 8,
                               10000))
            << "the title never came";
    }
    Report("title: TITLEPIC differs by", PictureDifference(title, titlepic, 0, 0));
}
TEST_F(wi_program, AfterTheThirdEpisodeTheEndScrollerAndItsLetters)
{
    auto run = Run("E3M8");
    ASSERT_TRUE(WaitFor(*run, "WI_LoadData:")) << run->Errors() << Tail(Debug());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::vector<rgba_s> &floor = iwad.flats.at("MFLR8_4");
    shot_s shot;
    ASSERT_TRUE(PressUntil(*run, "bunny_text", &shot,
                           [&](const shot_s &s) { return FlatShare(s, floor) > 0.6; }))
        << "the finale never came";
    Report("end scroller's text: share of MFLR8_4", FlatShare(shot, floor));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));

    // The text is completed, then moves on: the first picture fills the
    // screen.
    const picture_s &pfub1 = iwad.pics.at("PFUB1");
    ASSERT_NO_FATAL_FAILURE(CompleteTheText(*run, "bunny_start"));
    ASSERT_TRUE(ShootUntil(*run, "bunny_start", &shot,
                           [&](const shot_s &s) { return Shows(s, pfub1, 0, 0); }))
        << "the end scroller never came";
    Report("end scroller: PFUB1 differs by", PictureDifference(shot, pfub1, 0, 0));

    // A key jumps to the scroll's end; the letters come one by one.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    Press();
    std::this_thread::sleep_for(std::chrono::milliseconds(4000));
    ASSERT_NO_FATAL_FAILURE(Shoot(*run, "bunny_end", &shot));
    double pfub2 = RegionDifference(shot, iwad.pics.at("PFUB2"), 0, 150, 320, 200);
    double end6 = PictureDifference(shot, iwad.pics.at("END6"), 108, 68);
    Report("end scroller: PFUB2 below the letters differs by", pfub2);
    Report("end scroller: END6 differs by", end6);
    EXPECT_LT(pfub2, 12);
    EXPECT_LT(end6, 12);
}

TEST_F(wi_program, AfterTheLastMapTheCastCall)
{
    if (access(FREEDOOM2, R_OK) != 0)
        GTEST_SKIP() << "freedoom2.wad is not installed";
    iwad_s doom2(FREEDOOM2);
    auto run = Run("MAP30", {}, FREEDOOM2);
    // The sequel's world has no world map whose pictures would be logged;
    // the level's start is, and the trigger ends it at once.
    ASSERT_TRUE(WaitFor(*run, "\nEntering ")) << run->Errors() << Tail(Debug());
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const std::vector<rgba_s> &floor = doom2.flats.at("RROCK19");
    shot_s shot;
    ASSERT_TRUE(PressUntil(*run, "cast_text", &shot,
                           [&](const shot_s &s) { return FlatShare(s, floor) > 0.6; }))
        << "the finale never came";
    Report("cast's text: share of RROCK19", FlatShare(shot, floor));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));

    const picture_s &back = doom2.pics.at("BOSSBACK");
    ASSERT_TRUE(PressUntil(*run, "cast", &shot, [&](const shot_s &s) {
        return RegionDifference(s, back, 0, 0, 320, 100) < 12;
    })) << "the cast call never came";
    // The member stands in the middle, its title below it.
    double above = RegionDifference(shot, back, 0, 0, 320, 100);
    double member = RegionDifference(shot, back, 140, 120, 180, 170);
    double title = RegionDifference(shot, back, 100, 180, 220, 190);
    Report("cast: BOSSBACK above the member differs by", above);
    Report("cast: the member's place differs from BOSSBACK by", member);
    Report("cast: the title's band differs from BOSSBACK by", title);
    EXPECT_GT(member, above + 10);
    EXPECT_GT(title, above + 5);
}
}  // namespace
