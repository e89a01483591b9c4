// The finale's stages on freedoom1: their order, the typed text with its
// timing and long lines, the pictures, the end scroller with its closing
// letters and pistol shots, the key rule, and the end of the last stage.
#include "tests/menu/wi_harness.h"

#include <climits>
#include <cmath>

#include "src/engine/e_input.h"
#include "src/menu/f_finale.h"

using wi_test::drawn_s;

namespace
{
class FinaleTest : public wi_test::front_end_test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LoadWorld(krag_test::FREEDOOM1_WAD));
        MakePlayers(1);
        currmap = Level("E1M1");
        gamestate = GS_NONE;
        gameaction = GA_NONE;
        fin.Default();
    }

    void Start(gameaction_e next = GA_LOAD_LEVEL) { F_StartFinale(&fin, next); }

    static void Tics(int n)
    {
        for (int i = 0; i < n && gamestate == GS_FINALE; i++)
            F_Ticker();
    }

    static bool Key(int type = ev_keydown)
    {
        event_t ev = {};
        ev.type = (decltype(ev.type))type;
        ev.value = 'a';
        return F_Responder(&ev);
    }

    // The letters of the text drawn (the background tile left out).
    std::vector<drawn_s> Letters()
    {
        std::vector<drawn_s> out;
        for (const drawn_s &d : DrawFrame(F_Drawer))
            if (d.w < 20)
                out.push_back(d);
        return out;
    }

    map_finaledef_c fin;
};

TEST_F(FinaleTest, StagesComeInOrderAndAnEmptyFinaleStartsItsActionAtOnce)
{
    struct case_s
    {
        bool text, pics, bunny, cast;
        int first;
    };
    const case_s cases[] = {
        {true, true, true, true, f_text},
        {false, true, true, true, f_pic},
        {false, false, true, true, f_bunny},
        {false, false, false, true, f_cast},
    };
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(c.first);
        fin.Default();
        if (c.text)
            fin.text.Set("E1TEXT");
        if (c.pics)
            fin.pics.Insert("HELP2");
        fin.dobunny = c.bunny;
        fin.docast = c.cast;
        gamestate = GS_PLAYING;
        Start();
        EXPECT_EQ(gamestate, GS_FINALE);
        EXPECT_EQ(F_Screen().stage, c.first);
        EXPECT_EQ(gameaction, GA_NONE);
    }

    // Text, then the pictures, then the game action.
    fin.Default();
    fin.text.Set("E1TEXT");
    fin.text_wait = 5;
    fin.pics.Insert("HELP2");
    Start();
    Tics(100000);
    EXPECT_EQ(gameaction, GA_LOAD_LEVEL);
    EXPECT_EQ(gamestate, GS_NONE);

    // Nothing to show: the action at once, the screen as it was.
    fin.Default();
    gamestate = GS_INTERMISSION;
    gameaction = GA_NONE;
    Start(GA_NEXT_MAP);
    EXPECT_EQ(gameaction, GA_NEXT_MAP);
    EXPECT_EQ(gamestate, GS_INTERMISSION);
    gameaction = GA_NONE;
    Start(GA_NONE);
    EXPECT_EQ(gameaction, GA_NONE);
    EXPECT_EQ(gamestate, GS_INTERMISSION);
}

TEST_F(FinaleTest, KeysCountOnlyAfterTheFirst35TicsOfAStage)
{
    fin.pics.Insert("HELP2");
    fin.pics.Insert("CREDIT");
    fin.picwait = 1000;
    Start();
    Tics(35);
    EXPECT_FALSE(Key());
    Tics(1);
    EXPECT_FALSE(Key(ev_keyup));
    EXPECT_TRUE(Key());
    Tics(1);
    EXPECT_EQ(F_Screen().picnum, 1);
    EXPECT_EQ(F_Screen().count, 0);
    // The next picture starts its count afresh.
    Tics(35);
    EXPECT_FALSE(Key());
}

TEST_F(FinaleTest, EachPictureShowsForItsWaitAndOneTic)
{
    fin.pics.Insert("HELP2");
    fin.pics.Insert("CREDIT");
    fin.picwait = 100;
    Start(GA_NEXT_MAP);
    std::vector<std::string> shown;
    for (int t = 0; t < 300 && gamestate == GS_FINALE; t++)
    {
        std::vector<drawn_s> drawn = DrawFrame(F_Drawer);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_NEAR(drawn[0].w, 320, 0.5);
        shown.push_back(drawn[0].name);
        F_Ticker();
    }
    ASSERT_EQ(shown.size(), 202u);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "HELP2"), 101);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "CREDIT"), 101);
    EXPECT_EQ(gameaction, GA_NEXT_MAP);
}

TEST_F(FinaleTest, TheTextTypesAtItsSpeedWaitsAndAKeyFirstCompletesItThenMovesOn)
{
    // Not a language entry: the reference is the text itself.
    fin.text.Set("ABCDEFGHIJ");
    fin.text_flat[0] = 0;
    strcpy(fin.text_flat, "FLOOR4_8");
    fin.text_speed = 3;
    fin.text_wait = 20;
    fin.pics.Insert("HELP2");
    fin.picwait = 1000;
    Start();
    std::vector<drawn_s> all = DrawFrame(F_Drawer);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0].name, "FLOOR4_8");
    EXPECT_EQ(Letters().size(), 0u);

    // One character every 3 tics from tic 10; all 10 by tic 40.
    struct step_s
    {
        int tic, letters;
    };
    for (step_s s : {step_s{10, 0}, {12, 0}, {13, 1}, {15, 1}, {16, 2}, {39, 9}, {40, 10}})
    {
        Tics(s.tic - F_Screen().count);
        EXPECT_EQ(Letters().size(), (size_t)s.letters) << "tic " << s.tic;
    }
    // The wait after the last character, then the next stage.
    Tics(19);
    EXPECT_EQ(F_Screen().stage, f_text);
    Tics(1);
    EXPECT_EQ(F_Screen().stage, f_pic);

    // A key while typing shows the whole text; a key after that moves on.
    Start();
    Tics(36);
    ASSERT_LT(Letters().size(), 10u);
    EXPECT_TRUE(Key());
    Tics(1);
    EXPECT_EQ(F_Screen().stage, f_text);
    EXPECT_EQ(Letters().size(), 10u);
    EXPECT_TRUE(Key());
    Tics(1);
    EXPECT_EQ(F_Screen().stage, f_pic);
}

// Speeds and waits a definition may hold: no speed shows the whole text at
// once; a wait as long as an int can hold never ends by itself.
TEST_F(FinaleTest, TextSpeedsAndWaitsOfAnySize)
{
    struct case_s
    {
        float speed;
        int wait;
        int letters_at_11;
        bool over_at_200;
    };
    const case_s cases[] = {
        {0, 20, 10, true},
        {-3, 20, 10, true},
        {std::nanf(""), 20, 10, true},
        {1e30f, 20, 0, false},
        {1, INT_MAX, 1, false},
    };
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.speed << " " << c.wait);
        fin.Default();
        fin.text.Set("ABCDEFGHIJ");
        fin.text_speed = c.speed;
        fin.text_wait = c.wait;
        Start(GA_NEXT_MAP);
        Tics(11);
        EXPECT_EQ(Letters().size(), (size_t)c.letters_at_11);
        Tics(189);
        EXPECT_EQ(gamestate == GS_NONE, c.over_at_200);
        gamestate = GS_NONE;
        gameaction = GA_NONE;
    }
}

TEST_F(FinaleTest, LinesBreakAtNewlinesAndAfter197CharactersDroppingNothing)
{
    std::string text(200, 'A');
    text += "\nBB";
    fin.text.Set(text.c_str());
    fin.text_speed = 0.5f;
    Start();
    Tics(10 + 203);
    // The first line runs off the screen's right side; only what is on it
    // is drawn.
    std::vector<drawn_s> letters = Letters();
    int rows[3] = {};
    for (const drawn_s &d : letters)
    {
        int row = (int)((d.y - 8) / 11 + 0.5f);
        ASSERT_GE(row, 0);
        ASSERT_LT(row, 3);
        rows[row]++;
        EXPECT_GE(d.x, 9.0f);
    }
    EXPECT_GT(rows[0], 30);
    // Characters 198 to 200 make the second line.
    EXPECT_EQ(rows[1], 3);
    EXPECT_EQ(rows[2], 2);
}

TEST_F(FinaleTest, TheEndScrollerShowsItsLettersWithOnePistolShotEach)
{
    fin.dobunny = true;
    Start();
    krag_test::sound_recorder_c sounds;
    std::vector<std::pair<int, std::string>> changes;  // tic, END picture
    std::string last;
    for (int t = 0; t <= 1300; t++)
    {
        std::vector<drawn_s> drawn = DrawFrame(F_Drawer);
        std::string end;
        for (const drawn_s &d : drawn)
            if (d.name.rfind("END", 0) == 0)
                end = d.name;
        if (end != last)
            changes.emplace_back(F_Screen().count, end);
        last = end;
        if (t == 230)
        {
            // The scroll starts: PFUB1 still covers the screen.
            const drawn_s *p1 = wi_test::FindNamed(drawn, "PFUB1");
            ASSERT_NE(p1, nullptr);
            EXPECT_NEAR(p1->x, 0, 0.5);
        }
        if (t == 900)
        {
            const drawn_s *p2 = wi_test::FindNamed(drawn, "PFUB2");
            ASSERT_NE(p2, nullptr);
            EXPECT_NEAR(p2->x, 0, 0.5);
        }
        F_Ticker();
    }
    std::vector<std::pair<int, std::string>> want = {
        {1130, "END0"}, {1185, "END1"}, {1190, "END2"}, {1195, "END3"},
        {1200, "END4"}, {1205, "END5"}, {1210, "END6"},
    };
    EXPECT_EQ(changes, want);
    EXPECT_EQ(wi_test::Heard(sounds), std::vector<std::string>(6, "PISTOL"));
    EXPECT_EQ(F_Screen().stage, f_bunny) << "the scroller never ends by itself";

    // A key before tic 1100 jumps to the end of the scroll.
    Start();
    Tics(40);
    EXPECT_TRUE(Key());
    Tics(1);
    EXPECT_EQ(F_Screen().count, 1100);
}

TEST_F(FinaleTest, TheLastStageWithoutAnActionEndsTheGame)
{
    fin.pics.Insert("HELP2");
    gamestate = GS_PLAYING;
    Start(GA_NONE);
    Tics(10);
    EXPECT_EQ(gamestate, GS_NONE);
    EXPECT_EQ(gameaction, GA_END_GAME);
}

TEST_F(FinaleTest, AButtonHeldFromTheGameIsCleared)
{
    players[0]->cmd.button_bits = BUTTON_FIRE | BUTTON_USE;
    fin.pics.Insert("HELP2");
    Start();
    EXPECT_EQ(players[0]->cmd.button_bits, 0);
}
}  // namespace
