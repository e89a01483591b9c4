// The intermission on freedoom1's first episode: the counters tic by tic
// with their sounds, acceleration, the three modes and their rankings, the
// figures as pictures, the world map with its splats, pointer and
// animations, a camera background, and the way on after the last level.
#include "tests/menu/wi_harness.h"

#include <map>

#include "qsl/games.h"
#include "qsl/things.h"
#include "src/engine/e_input.h"
#include "src/menu/f_finale.h"
#include "src/play/p_mobj.h"
#include "src/menu/wi_stuff.h"

using wi_test::drawn_s;

namespace
{
class WiTest : public wi_test::front_end_test
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(LoadWorld(krag_test::FREEDOOM1_WAD)); }

    void TearDown() override
    {
        for (auto &saved : partimes)
            saved.first->partime = saved.second;
        front_end_test::TearDown();
    }

    // The intermission after `cur` (next `next`, none for null) with the
    // level's totals.
    void Begin(const char *cur, const char *next, int kills = 0, int items = 0,
               int secrets = 0)
    {
        wi_stats = wi_stats_s{};
        wi_stats.cur = Level(cur);
        wi_stats.next = Level(next);
        wi_stats.total_kills = kills;
        wi_stats.total_items = items;
        wi_stats.total_secrets = secrets;
        currmap = wi_stats.cur;
        nextmap = wi_stats.next;
        gamestate = GS_INTERMISSION;
        gameaction = GA_NONE;
        WI_Start();
    }

    void SetPar(const char *level, int seconds)
    {
        mapdef_c *map = Level(level);
        partimes.emplace_back(map, map->partime);
        map->partime = seconds * 35;
    }

    static void Tic(int buttons = 0)
    {
        Buttons(buttons);
        WI_Ticker();
    }

    // Tics without a press until the single-player step changes.
    static int TicsUntilStep(int step)
    {
        int n = 0;
        while (WI_Screen().sp_state != step && n < 2000)
            Tic(), n++;
        return n;
    }

    // A press and its release.
    static void Press()
    {
        Tic(BUTTON_FIRE);
        Tic(0);
    }

    std::vector<std::pair<mapdef_c *, int>> partimes;
};

player_s *Player(int slot)
{
    return players[slot];
}

TEST_F(WiTest, SinglePlayerCountsUpTicByTicWithItsSounds)
{
    MakePlayers(1);
    SetPar("E1M1", 90);
    Player(0)->killcount = 3;
    Player(0)->itemcount = 1;
    Player(0)->level_time = 95 * 35;
    Begin("E1M1", "E1M2", 4, 2, 0);
    krag_test::sound_recorder_c sounds;

    // Totals of 0 count as 1; the par time comes from the level.
    EXPECT_EQ(wi_stats.total_secrets, 1);
    EXPECT_EQ(wi_stats.partime, 90 * 35);
    EXPECT_EQ(WI_Screen().state, 0);

    // The first pause: kills hidden for 35 tics.
    for (int t = 0; t < 35; t++)
    {
        EXPECT_EQ(WI_Screen().cnt_kills[0], -1);
        Tic();
    }
    EXPECT_EQ(WI_Screen().sp_state, 2);

    std::vector<int> kills;
    std::map<int, std::vector<std::string>> heard;  // bcnt -> sounds
    while (WI_Screen().sp_state == 2)
    {
        size_t before = sounds.started.size();
        Tic();
        kills.push_back(WI_Screen().cnt_kills[0]);
        heard[WI_Screen().bcnt] = wi_test::Heard(sounds, before);
    }
    std::vector<int> expected;
    for (int v = 1; v < 75; v += 2)
        expected.push_back(v);
    expected.push_back(75);
    EXPECT_EQ(kills, expected);
    // The counting ticks every fourth tic; the last one ends with the done sound.
    for (auto &h : heard)
    {
        bool tick = h.first % 4 == 0;
        bool last = &h == &*heard.rbegin();
        std::vector<std::string> want;
        if (tick)
            want.push_back("PISTOL");
        if (last)
            want.push_back("BAREXP");
        EXPECT_EQ(h.second, want) << "tic " << h.first;
    }

    TicsUntilStep(8);
    EXPECT_EQ(WI_Screen().cnt_items[0], 50);
    EXPECT_EQ(WI_Screen().cnt_secrets[0], 0);
    EXPECT_EQ(WI_Screen().cnt_time, -1);

    // Time and par count 3 seconds a tic and stop at their values.
    std::vector<std::pair<int, int>> times;
    while (WI_Screen().sp_state == 8)
    {
        Tic();
        times.emplace_back(WI_Screen().cnt_time, WI_Screen().cnt_par);
    }
    ASSERT_GE(times.size(), 3u);
    EXPECT_EQ(times[0], std::make_pair(2, 2));
    EXPECT_EQ(times[1], std::make_pair(5, 5));
    EXPECT_EQ(times.back(), std::make_pair(95, 90));
    EXPECT_EQ(times.size(), 32u);
    EXPECT_EQ(wi_test::Heard(sounds).back(), "BAREXP");

    // After the last pause the screen waits for a press.
    TicsUntilStep(10);
    for (int t = 0; t < 300; t++)
        Tic();
    EXPECT_EQ(WI_Screen().sp_state, 10);
    EXPECT_EQ(WI_Screen().state, 0);
    size_t before = sounds.started.size();
    Tic(BUTTON_FIRE);
    EXPECT_EQ(wi_test::Heard(sounds, before), std::vector<std::string>{"SGCOCK"});
    EXPECT_EQ(WI_Screen().state, 1);
    EXPECT_EQ(WI_Screen().cnt, 140);
}

TEST_F(WiTest, APressShowsTheFinalValuesAndTheNextMovesOnButHoldingIsNoPress)
{
    MakePlayers(1);
    Player(0)->killcount = 3;
    Player(0)->level_time = 40 * 35;
    Begin("E1M1", "E1M2", 4);
    krag_test::sound_recorder_c sounds;

    for (int t = 0; t < 40; t++)
        Tic();
    ASSERT_EQ(WI_Screen().sp_state, 2);
    EXPECT_LT(WI_Screen().cnt_kills[0], 75);

    size_t before = sounds.started.size();
    Tic(BUTTON_FIRE);
    EXPECT_EQ(WI_Screen().sp_state, 10);
    EXPECT_EQ(WI_Screen().cnt_kills[0], 75);
    EXPECT_EQ(WI_Screen().cnt_items[0], 0);
    EXPECT_EQ(WI_Screen().cnt_time, 40);
    EXPECT_FALSE(WI_Screen().acceleratestage);
    EXPECT_EQ(wi_test::Heard(sounds, before).back(), "BAREXP");

    // Held: no new press.
    for (int t = 0; t < 100; t++)
        Tic(BUTTON_FIRE);
    EXPECT_EQ(WI_Screen().state, 0);
    // Use counts as well as attack, once released and pressed again.
    Tic(0);
    Tic(BUTTON_USE);
    EXPECT_EQ(WI_Screen().state, 1);

    // A press on the world map goes on to the short wait, then the end
    // finale (none here), and the game moves on to the next level.
    Tic(0);
    Tic(BUTTON_FIRE);
    EXPECT_EQ(WI_Screen().state, -1);
    EXPECT_EQ(WI_Screen().cnt, 10);
    for (int t = 0; t < 9; t++)
        Tic();
    EXPECT_EQ(gameaction, GA_NONE);
    Tic();
    EXPECT_EQ(gameaction, GA_NEXT_MAP);
}

TEST_F(WiTest, CooperativeRowsCountFromZeroAndSkipFragsWhenNobodyHasAny)
{
    struct case_s
    {
        int frags;
        std::vector<int> steps;  // the ng_state values passed through
    };
    const case_s cases[] = {
        {0, {1, 2, 3, 4, 5, 6, 9, 10}},
        {5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(c.frags);
        P_DestroyAllPlayers();
        MakePlayers(3);
        Player(0)->killcount = 1;
        Player(1)->killcount = 4;
        Player(1)->secretcount = 1;
        Player(2)->killcount = 2;
        Player(2)->frags = c.frags;
        Begin("E1M1", "E1M2", 4, 0, 1);

        // Ranked by secrets x 200 + items x 100 + kills x 400 (per total).
        const wi_screen_s &s = WI_Screen();
        EXPECT_EQ(s.dm_rank[0], 1);
        EXPECT_EQ(s.dm_rank[1], c.frags ? 0 : 2);
        EXPECT_EQ(s.dm_rank[2], c.frags ? 2 : 0);
        for (int r = 3; r < WI_MAX_ROWS; r++)
            EXPECT_EQ(s.dm_rank[r], -1);
        EXPECT_EQ(s.dofrags, c.frags);

        std::vector<int> steps{s.ng_state};
        std::vector<int> best_kills;
        for (int t = 0; t < 3000 && s.ng_state != 10; t++)
        {
            bool counting_kills = s.ng_state == 2;
            Tic();
            if (s.ng_state != steps.back())
                steps.push_back(s.ng_state);
            if (counting_kills)
                best_kills.push_back(s.cnt_kills[0]);
        }
        EXPECT_EQ(steps, c.steps);
        ASSERT_GE(best_kills.size(), 3u);
        EXPECT_EQ(best_kills[0], 2);
        EXPECT_EQ(best_kills[1], 4);
        EXPECT_EQ(best_kills[2], 6);
        EXPECT_EQ(s.cnt_kills[0], 100);
        EXPECT_EQ(s.cnt_secrets[0], 100);
        if (c.frags)
        {
            EXPECT_EQ(s.cnt_frags[2], c.frags);
        }

        // The end waits for a press as in the other modes.
        for (int t = 0; t < 300; t++)
            Tic();
        EXPECT_EQ(s.state, 0);
        Tic(BUTTON_FIRE);
        EXPECT_EQ(s.state, 1);

        std::vector<drawn_s> drawn = DrawFrame(WI_Drawer);
        EXPECT_GT(drawn.size(), 10u);
    }
}

TEST_F(WiTest, DeathmatchRanksThePresentPlayersOnlyAndShowsTheBestTen)
{
    struct case_s
    {
        std::vector<int> slots;
        std::vector<int> frags;  // per slot listed
        std::vector<int> rank;   // expected, then -1
    };
    const case_s cases[] = {
        {{0, 1}, {1, 3}, {1, 0}},
        // Scores of -999 and below still rank, and above no empty slot.
        {{0, 5}, {-999, -1200}, {0, 5}},
        // Equal scores keep slot order.
        {{2, 3, 7}, {4, 4, 4}, {2, 3, 7}},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         {1, 12, 3, 11, 5, 10, 7, 9, 8, 2, 6, 4},
         {1, 3, 5, 7, 8, 6, 10, 4, 11, 2}},
    };
    deathmatch = 1;
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.slots.size() << " players");
        P_DestroyAllPlayers();
        MakePlayers(c.slots);
        for (size_t i = 0; i < c.slots.size(); i++)
            Player(c.slots[i])->frags = c.frags[i];
        Begin("E1M1", "E1M2");
        const wi_screen_s &s = WI_Screen();
        for (int r = 0; r < WI_MAX_ROWS; r++)
            EXPECT_EQ(s.dm_rank[r], r < (int)c.rank.size() ? c.rank[r] : -1) << "row " << r;

        // Counting, drawing and the way on reach only present players.
        for (int t = 0; t < 200; t++)
        {
            Tic();
            DrawFrame(WI_Drawer);
        }
        EXPECT_EQ(s.dm_state, 4);
        for (size_t r = 0; r < c.rank.size(); r++)
            EXPECT_EQ(s.dm_frags[r], Player(c.rank[r])->frags);
        krag_test::sound_recorder_c sounds;
        Tic(BUTTON_FIRE);
        EXPECT_EQ(wi_test::Heard(sounds), std::vector<std::string>{"SGCOCK"});
        EXPECT_EQ(s.state, 1);
    }
    deathmatch = 0;
}

// The pictures of the time figure right of WITIME, or of a percentage,
// left to right.
std::string Figure(const std::vector<drawn_s> &drawn, float x1, float x2, float y1, float y2)
{
    std::vector<drawn_s> in;
    for (const drawn_s &d : drawn)
        if (d.x >= x1 && d.x < x2 && d.y >= y1 && d.y < y2 && d.name != "WITIME" &&
            d.name != "WIPAR")
            in.push_back(d);
    std::sort(in.begin(), in.end(), [](const drawn_s &a, const drawn_s &b) { return a.x < b.x; });
    std::string out;
    for (const drawn_s &d : in)
        out += (out.empty() ? "" : " ") + d.name;
    return out;
}

TEST_F(WiTest, TimesAndPercentagesAsPictures)
{
    struct case_s
    {
        int seconds;
        int kills;  // of 100
        const char *time;
        const char *percent;
    };
    const case_s cases[] = {
        {30, 0, "WICOLON WINUM3 WINUM0", "WINUM0 WIPCNT"},
        {75, 75, "WINUM0 WINUM1 WICOLON WINUM1 WINUM5", "WINUM7 WINUM5 WIPCNT"},
        {3599, 100, "WINUM5 WINUM9 WICOLON WINUM5 WINUM9", "WINUM1 WINUM0 WINUM0 WIPCNT"},
        {3600, 1994, "WISUCKS", "WIPCNT"},
    };
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(c.seconds);
        P_DestroyAllPlayers();
        MakePlayers(1);
        Player(0)->level_time = c.seconds * 35;
        Player(0)->killcount = c.kills;
        Begin("E1M1", "E1M2", 100);

        // Before its step a figure is hidden.
        std::vector<drawn_s> drawn = DrawFrame(WI_Drawer);
        EXPECT_EQ(Figure(drawn, 60, 160, 160, 200), "");
        EXPECT_EQ(Figure(drawn, 120, 300, 45, 60), "");

        Tic(BUTTON_FIRE);
        drawn = DrawFrame(WI_Drawer);
        EXPECT_EQ(Figure(drawn, 60, 160, 160, 200), c.time);
        EXPECT_EQ(Figure(drawn, 120, 300, 45, 60), c.percent);

        // Right sides: the time ends at 144 (digits step by the width of
        // WINUM0), the percent sign starts at 270.
        const drawn_s *last = nullptr;
        for (const drawn_s &d : drawn)
            if (d.x >= 60 && d.x < 160 && d.y >= 160 && d.name != "WITIME" &&
                (!last || d.x > last->x))
                last = &d;
        ASSERT_NE(last, nullptr);
        const image_c *last_image = W_ImageLookup(last->name.c_str());
        const image_c *step = last->name == "WISUCKS" ? last_image : W_ImageLookup("WINUM0");
        EXPECT_NEAR(last->x + last_image->offset_x + step->actual_w, 144, 0.6);
        const drawn_s *pc = wi_test::FindNamed(drawn, "WIPCNT");
        ASSERT_NE(pc, nullptr);
        const image_c *pct = W_ImageLookup("WIPCNT");
        EXPECT_NEAR(pc->x, 270 - pct->offset_x, 1.0);
        // The par of E1M1 (30 s) at its place right of WIPAR.
        EXPECT_EQ(Figure(drawn, 200, 320, 160, 200), "WICOLON WINUM3 WINUM0");
    }
}

// Which images the next-location view drew at a map position.
int DrawnAt(const std::vector<drawn_s> &drawn, const std::string &name, const wi_mapposdef_c &pos)
{
    const image_c *image = W_ImageLookup(name.c_str());
    int n = 0;
    for (const drawn_s &d : drawn)
        if (d.name == name && std::abs(d.x - (pos.x - image->offset_x)) < 1 &&
            std::abs(d.y - (pos.y - image->offset_y)) < 1)
            n++;
    return n;
}

const wi_mapposdef_c &MapPos(const char *level)
{
    const gamedef_c *gd = gamedefs.Lookup("E1");
    for (int i = 0; i < gd->mappos.GetSize(); i++)
        if (strcmp(gd->mappos[i]->name, level) == 0)
            return *gd->mappos[i];
    static wi_mapposdef_c none;
    ADD_FAILURE() << level;
    return none;
}

TEST_F(WiTest, TheWorldMapKeepsItsSplatsUntilClearedAndThePointerBlinks)
{
    MakePlayers(1);
    struct visit_s
    {
        const char *cur, *next;
        bool clear_first;
        std::vector<const char *> splats;
    };
    const visit_s visits[] = {
        {"E1M1", "E1M2", false, {"E1M1"}},
        {"E1M2", "E1M3", false, {"E1M1", "E1M2"}},
        {"E1M3", "E1M4", true, {"E1M3"}},
    };
    for (const visit_s &v : visits)
    {
        SCOPED_TRACE(v.cur);
        if (v.clear_first)
            WI_Clear();
        Begin(v.cur, v.next);
        Tic(BUTTON_FIRE);
        Tic(0);
        Tic(BUTTON_FIRE);
        ASSERT_EQ(WI_Screen().state, 1);

        // The pointer: shown while cnt mod 32 is below 20.
        std::vector<bool> pointer;
        for (int t = 0; t < 64; t++)
        {
            Tic();
            pointer.push_back(WI_Screen().snl_pointeron);
            std::vector<drawn_s> drawn = DrawFrame(WI_Drawer);
            for (const char *level : {"E1M1", "E1M2", "E1M3", "E1M4"})
            {
                bool want = std::find_if(v.splats.begin(), v.splats.end(), [&](const char *s) {
                                return strcmp(s, level) == 0;
                            }) != v.splats.end();
                EXPECT_EQ(DrawnAt(drawn, "WISPLAT", MapPos(level)), want ? 1 : 0) << level;
            }
            int yah = DrawnAt(drawn, "WIURH0", MapPos(v.next)) +
                      DrawnAt(drawn, "WIURH1", MapPos(v.next));
            EXPECT_EQ(yah, WI_Screen().snl_pointeron ? 1 : 0) << "tic " << t;
            EXPECT_EQ(wi_test::CountNamed(drawn, "WIENTER"), 1);
            EXPECT_EQ(drawn[0].name, "WIMAP0");
        }
        int cnt_first = 139;
        for (int t = 0; t < 64; t++)
            EXPECT_EQ(pointer[t], ((cnt_first - t) % 32) < 20) << t;
    }
}

TEST_F(WiTest, TheEpisodesAnimationsRunOverTheMapPicture)
{
    MakePlayers(1);
    Begin("E1M1", "E1M2");
    std::vector<drawn_s> drawn = DrawFrame(WI_Drawer);
    EXPECT_EQ(wi_test::CountNamed(drawn, "WIA00000"), 0) << "no frame before the first tic";

    // Three frames of 11 tics each, in a cycle.
    std::vector<std::string> frames;
    for (int t = 0; t < 34; t++)
    {
        Tic();
        drawn = DrawFrame(WI_Drawer);
        for (const drawn_s &d : drawn)
            if (d.name.rfind("WIA000", 0) == 0)
                frames.push_back(d.name);
    }
    ASSERT_EQ(frames.size(), 34u);
    EXPECT_EQ(frames[0], "WIA00000");
    EXPECT_EQ(frames[10], "WIA00000");
    EXPECT_EQ(frames[11], "WIA00001");
    EXPECT_EQ(frames[22], "WIA00002");
    EXPECT_EQ(frames[33], "WIA00000");
}

TEST_F(WiTest, ACameraThingShowsTheLevelWithThePlayersHidden)
{
    ASSERT_TRUE(krag_test::StartNewGame("E1M1", 2));
    gamedef_c *gd = gamedefs.Lookup("E1");
    std::string old_camera = (const char *)gd->bg_camera ? (const char *)gd->bg_camera : "";
    // The first object of some type other than the player's.
    mobj_s *camera = nullptr;
    for (mobj_s *mo = mobjlisthead; mo && !camera; mo = mo->next)
        if (mo->info && !mo->player)
            camera = mo;
    ASSERT_NE(camera, nullptr);
    gd->bg_camera.Set(camera->info->name.c_str());

    Begin("E1M1", "E1M2");
    EXPECT_NE(background_camera_mo, nullptr);
    EXPECT_EQ(background_camera_mo->info, camera->info);
    EXPECT_EQ(Player(0)->mo->visibility, 0);
    EXPECT_EQ(Player(0)->mo->vis_target, 0);

    hud_test::Rec().ops.clear();
    HUD_FrameSetup(0);
    WI_Drawer();
    auto views = hud_test::Rec().Of(hud_test::OP_World);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].camera, background_camera_mo);
    EXPECT_EQ(wi_test::CountNamed(wi_test::Drawn(), "WIMAP0"), 0);

    // A camera type with no object in the level leaves the map picture.
    gd->bg_camera.Set("NO_SUCH_THING_HERE");
    Begin("E1M1", "E1M2");
    EXPECT_EQ(background_camera_mo, nullptr);
    gd->bg_camera.Set(old_camera.c_str());
}

TEST_F(WiTest, AfterTheLastLevelTheGameEnds)
{
    MakePlayers(1);
    // The last level without an end finale: the intermission's end ends the
    // game instead of staying up.
    Begin("E1M1", nullptr);
    Tic(BUTTON_FIRE);
    Tic(0);
    Tic(BUTTON_FIRE);
    EXPECT_EQ(WI_Screen().state, -1) << "no world map without a next level";
    for (int t = 0; t < 10; t++)
        Tic();
    EXPECT_EQ(gameaction, GA_END_GAME);
    EXPECT_EQ(gamestate, GS_INTERMISSION);

    // E1M8: its end finale runs, its closing picture stays until a key is
    // pressed, then the game ends.
    Begin("E1M8", nullptr);
    Tic(BUTTON_FIRE);
    Tic(0);
    Tic(BUTTON_FIRE);
    for (int t = 0; t < 10; t++)
        Tic();
    ASSERT_EQ(gamestate, GS_FINALE);
    EXPECT_EQ(gameaction, GA_NONE);
    for (int t = 0; t < 100000; t++)
        F_Ticker();
    ASSERT_EQ(gamestate, GS_FINALE);
    EXPECT_EQ(gameaction, GA_NONE);
    event_t key = {};
    key.type = ev_keydown;
    key.value = 'a';
    EXPECT_TRUE(F_Responder(&key));
    F_Ticker();
    EXPECT_EQ(gameaction, GA_END_GAME);
}

TEST_F(WiTest, ALevelWithoutANameGraphicShowsItsDescription)
{
    MakePlayers(1);
    mapdef_c *map = Level("E1M1");
    std::string old = map->namegraphic;
    map->namegraphic[0] = 0;
    Begin("E1M1", "E1M2");
    std::vector<drawn_s> drawn = DrawFrame(WI_Drawer);
    strcpy(map->namegraphic, old.c_str());
    EXPECT_EQ(wi_test::CountNamed(drawn, "WILV00"), 0);
    // The title's letters above WIF.
    const drawn_s *finished = wi_test::FindNamed(drawn, "WIF");
    ASSERT_NE(finished, nullptr);
    int letters = 0;
    for (const drawn_s &d : drawn)
        if (d.y < finished->y && d.y >= 5 && d.name != "WIMAP0" && d.name.rfind("WIA", 0) != 0)
            letters++;
    EXPECT_GT(letters, 3);
}
}  // namespace
