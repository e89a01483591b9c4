// The console: output lines and colours, messages, the input line, history,
// key repeat, scrolling, the slide and tab completion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qsl/language.h"
#include "src/engine/con_main.h"
#include "src/engine/con_var.h"
#include "src/engine/e_input.h"
#include "src/engine/g_game.h"
#include "src/system/i_video.h"
#include "tests/support/console.h"

using krag_test::Printed;
using lines_t = std::vector<std::string>;

// Feeds the console text, keys and tics, then checks its lines and colours, input line, history,
// scroll row and slide position. Keys go in by two ways: Type() and CON_HandleKey edit the line
// directly, even while the console is closed, whereas Press() and Release() send events through
// CON_Responder, which depends on the console being open and lets CON_Ticker repeat held keys.
// Everything lives in one global console, so SetUp and TearDown bring it back to a known state
// around each test. Row 0 of the output is the newest line.
extern cvar_c r_fov;

// Key codes as the console receives them, spelled out as numbers, so a change to the engine's
// codes has to be made here as well.
enum
{
    TAB = 9, ENTER = 13, ESCAPE = 27, BACKSPACE = 127, LEFT = 172, UP = 173, RIGHT = 174,
    DOWN = 175, SHIFT = 182, HOME = 199, PGUP = 201, END = 207, PGDN = 209, DEL = 211,
    WHEEL_UP = 270, WHEEL_DN = 271, CONSOLE_KEY = '`'
};

class ConsoleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        krag_test::ClearConsole();
        CON_Start();
        CON_ResetAllVars(false);
        // Completion lists wrap to the screen width, so the width is fixed before any text is
        // compared.
        SCREENWIDTH = 640;
        // Opening and closing by key is tested with this code, whatever the default binding is.
        key_console = CONSOLE_KEY;
        paused = false;
    }

    void TearDown() override
    {
        // Leave the console closed and its keys released for the next test.
        if (CON_IsVisible())
            CON_HandleKey(ESCAPE, false, false);
        // A test that stops early may leave shift held, which would change what PGUP does in the
        // next one.
        Release(SHIFT);
        // A full slide takes 12 tics, so this many finish closing from any position.
        for (int i = 0; i < 12; i++)
            CON_Ticker();
    }

    static void Type(const std::string &text)
    {
        // The cast keeps a character above 127 from turning into a negative key code.
        for (char c : text)
            CON_HandleKey(static_cast<unsigned char>(c), false, false);
    }

    // Returns whether the console took the event. A character of 0 means the key produced none,
    // and the responder then falls back on the key code.
    static bool Press(int key, int character = 0)
    {
        event_t ev = {ev_keydown, key, character};
        return CON_Responder(&ev);
    }

    static bool Release(int key)
    {
        event_t ev = {ev_keyup, key, 0};
        return CON_Responder(&ev);
    }

    // Runs the slide to its end, so tests start with the console fully open.
    static void Open()
    {
        CON_SetVisible(vs_visible);
        for (int i = 0; i < 12; i++)
            CON_Ticker();
    }

    static std::string Input() { return CON_GetInputLine(); }
};

TEST_F(ConsoleTest, OutputJoinsUnfinishedLines)
{
    CON_Printf("abc");
    CON_Printf("def\n");
    CON_Printf("a\nb");
    // "b" is listed although its line is not finished. The next output goes on from it, and the
    // second line feed then makes an empty line.
    EXPECT_EQ(Printed(), (lines_t{"abcdef", "a", "b"}));
    CON_Printf("c\n\n");
    EXPECT_EQ(Printed(), (lines_t{"abcdef", "a", "bc", ""}));
}

TEST_F(ConsoleTest, OutputKeepsTabsAndDropsControlCharacters)
{
    // The tab stays, while \x01, the carriage return, \x7f and the byte above 127 vanish without
    // leaving a gap.
    CON_Printf("x\ty\x01z\r\n\x7f\xe9!\n");
    EXPECT_EQ(Printed(), (lines_t{"x\tyz", "!"}));
}

TEST_F(ConsoleTest, OldestLineGoesAfter160)
{
    for (int i = 1; i <= 161; i++)
        CON_Printf("line %d\n", i);
    EXPECT_EQ(CON_GetLineCount(), 160);
    EXPECT_STREQ(CON_GetLine(0, nullptr), "line 161");
    EXPECT_STREQ(CON_GetLine(159, nullptr), "line 2");
    EXPECT_EQ(CON_GetLine(160, nullptr), nullptr);
}

TEST_F(ConsoleTest, Colours)
{
    unsigned colour = 0;
    // A colour set this way lasts for one line: "plain" is back to the default. It also wins over
    // the colour that a line starting with "WARNING:" would get.
    CON_MessageColor(0x123456);
    CON_Printf("coloured\n");
    CON_Printf("plain\n");
    CON_Printf("WARNING: default colour\n");
    CON_MessageColor(0x00FF00);
    CON_Printf("WARNING: its own colour\n");
    I_Warning("from the reporting layer\n");

    // Rows count back from the newest, so the first of the five lines printed is row 4.
    CON_GetLine(4, &colour);
    EXPECT_EQ(colour, 0x123456u);
    CON_GetLine(3, &colour);
    EXPECT_EQ(colour, 0xD0D0D0u);
    CON_GetLine(2, &colour);
    EXPECT_EQ(colour, 0xFF4800u);
    CON_GetLine(1, &colour);
    EXPECT_EQ(colour, 0x00FF00u);
    EXPECT_STREQ(CON_GetLine(0, &colour), "WARNING: from the reporting layer");
    EXPECT_EQ(colour, 0xFF4800u);
}

TEST_F(ConsoleTest, LongMessagesArriveWholeOrTruncated)
{
    // With its line feed this makes 4095 characters, which I_Printf passes on whole. The same text
    // is cut to 1023 by CON_Message and to 255 by CON_PlayerMessage.
    std::string longest(4094, 'x');
    I_Printf("%s\n", longest.c_str());
    EXPECT_EQ(Printed(), (lines_t{longest}));

    krag_test::ClearConsole();
    CON_Message("%s", longest.c_str());
    EXPECT_EQ(Printed(), (lines_t{std::string(1023, 'x')}));

    krag_test::ClearConsole();
    // Messages for a player other than this one are dropped, so the line for player 1 must not
    // appear.
    consoleplayer1 = 0;
    CON_PlayerMessage(1, "not mine");
    CON_PlayerMessage(0, "%s", longest.c_str());
    EXPECT_EQ(Printed(), (lines_t{std::string(255, 'x')}));
    consoleplayer1 = -1;
}

TEST_F(ConsoleTest, LanguageFormatsMustFitTheirArguments)
{
    // The text comes from a language entry and the model states the arguments the code really
    // passes. Conversions are compared in order by the kind of argument they read: using fewer is
    // fine, a * reads an int of its own, and %g and %f both read a double. %n, numbered arguments,
    // other sizes such as %ld, unknown letters and a lone % at the end are refused.
    struct
    {
        const char *text;
        const char *model;
        bool fits;
    } cases[] = {
        {"Turbo scale: %i%%", "%d", true},
        {"%5.2d and %-8x", "%d %u", true},
        {"fewer", "%s %d", true},
        {"%s is turbo!", "%s", true},
        {"%d", "%s", false},
        {"%s", "%d", false},
        {"%s %s", "%s", false},
        {"%n", "%n", false},
        {"%1$s", "%s", false},
        {"%*d", "%d", false},
        {"%*d", "%d %d", true},
        {"%ld", "%d", false},
        {"%f", "%d", false},
        {"%g", "%f", true},
        {"100%", "%d", false},
        {"%y", "%d", false},
        {"%c", "%d", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CON_FormatFits(c.text, c.model), c.fits) << c.text << " for " << c.model;
}

// A reference that no language defines is its own text, so these entries
// are the texts given here.
TEST_F(ConsoleTest, LanguageMessagesUseOnlyFittingFormats)
{
    // The second argument is the model the entry is checked against. A fitting entry is formatted;
    // one that does not fit gives a warning and is then printed unformatted, %n and all.
    CON_MessageLDF("Turbo scale: %d%%", "%d", 150);
    CON_MessageLDF("Player %s is here%n", "%s", "one");
    consoleplayer1 = 1;
    CON_PlayerMessageLDF(0, "not mine");
    CON_PlayerMessageLDF(1, "%s gets %d", "%s %d", "Two", 5);
    // With no model the entry may read no arguments, but it is still formatted, so %% becomes a
    // single %. "Crash %s" fails the same check.
    CON_PlayerMessageLDF(1, "100%% sure");
    CON_MessageLDF("Crash %s");
    consoleplayer1 = -1;
    EXPECT_EQ(Printed(), (lines_t{"Turbo scale: 150%",
                                  "WARNING: Language entry Player %s is here%n does not fit its "
                                  "arguments: Player %s is here%n",
                                  "Player %s is here%n", "Two gets 5", "100% sure",
                                  "WARNING: Language entry Crash %s does not fit its arguments: "
                                  "Crash %s",
                                  "Crash %s"}));

}

// Entries of a data file can be long (finale texts): however long one is,
// the warning about it stays within what a printed line may hold.
TEST_F(ConsoleTest, ALongLanguageEntryThatDoesNotFitIsShownAsItStands)
{
    // The leading %n makes the entry unfit for certain, and the 5000 characters after it exceed
    // what a line may hold.
    std::string entry = "%n" + std::string(5000, 'e');
    std::string source = "<LANGUAGES>\n[ENGLISH] LongNote = \"" + entry + "\";\n";
    QSL_LanguageInit();
    ASSERT_TRUE(QSL_ReadLangs(source.data(), (int)source.size()));
    // Reading comes between the init and clean-up calls, and the language is selected after both.
    QSL_LanguageCleanUp();
    ASSERT_TRUE(language.Select("ENGLISH"));
    // The table holds all 5002 characters, so any shortening seen below comes from the printing.
    ASSERT_EQ(std::string(language["LongNote"]), entry);

    CON_MessageLDF("LongNote", "%d", 1);
    QSL_LanguageInit();
    // The warning quotes the first 100 characters of the entry, and the entry itself is cut to
    // 1023.
    EXPECT_EQ(Printed(), (lines_t{"WARNING: Language entry LongNote does not fit its arguments: " +
                                      entry.substr(0, 100),
                                  entry.substr(0, 1023)}));
}

TEST_F(ConsoleTest, MetricsFollowTheScreenWidth)
{
    // There are three sizes, changing at widths 400 and 700. The widths on both sides of each
    // limit are tried: 399 still gives the small font and 400 the middle one.
    struct
    {
        int width, fnsz, xmul, ymul;
    } cases[] = {
        {320, 10, 7, 12}, {399, 10, 7, 12}, {400, 13, 9, 15}, {640, 13, 9, 15},
        {699, 13, 9, 15}, {700, 16, 11, 19}, {1920, 16, 11, 19},
    };
    for (const auto &c : cases)
    {
        SCREENWIDTH = c.width;
        // The metrics are worked out from SCREENWIDTH, so it has to be set before this call.
        CON_SetupMetrics();
        EXPECT_EQ(FNSZ, c.fnsz) << c.width;
        EXPECT_EQ(XMUL, c.xmul) << c.width;
        EXPECT_EQ(YMUL, c.ymul) << c.width;
    }
}

TEST_F(ConsoleTest, EnterRunsTheLineAndEchoesIt)
{
    // Spaces at both ends are trimmed before the line is run, echoed after a ">" and stored.
    Type("  r_fov 100  ");
    CON_HandleKey(ENTER, false, false);
    EXPECT_EQ(r_fov.d, 100);
    EXPECT_EQ(Input(), "");
    EXPECT_EQ(CON_GetInputPos(), 0);
    unsigned colour = 0;
    EXPECT_STREQ(CON_GetLine(0, &colour), ">r_fov 100");
    EXPECT_EQ(colour, 0x8080FFu);
    EXPECT_STREQ(CON_GetHistory(0), "r_fov 100");

    // An empty line is echoed as a bare ">" but not stored, so the history still has one entry.
    CON_HandleKey(ENTER, false, false);
    EXPECT_STREQ(CON_GetLine(0, nullptr), ">");
    EXPECT_EQ(CON_GetHistory(1), nullptr);
}

TEST_F(ConsoleTest, HistoryStoresRepeatsOnceAndBrowses)
{
    // The second "help" directly follows the first and is not stored again, leaving two entries.
    for (const char *line : {"help", "help", "version"})
    {
        Type(line);
        CON_HandleKey(ENTER, false, false);
    }
    EXPECT_STREQ(CON_GetHistory(0), "version");
    EXPECT_STREQ(CON_GetHistory(1), "help");
    EXPECT_EQ(CON_GetHistory(2), nullptr);

    // The unfinished line is kept aside while browsing and comes back when DOWN goes past the
    // newest entry. The cursor lands at the end of each recalled line, 7 for "version" and 5 for
    // "draft".
    Type("draft");
    CON_HandleKey(UP, false, false);
    EXPECT_EQ(Input(), "version");
    EXPECT_EQ(CON_GetInputPos(), 7);
    CON_HandleKey(UP, false, false);
    CON_HandleKey(UP, false, false);  // beyond the oldest: stays on it
    EXPECT_EQ(Input(), "help");
    CON_HandleKey(DOWN, false, false);
    EXPECT_EQ(Input(), "version");
    CON_HandleKey(DOWN, false, false);
    EXPECT_EQ(Input(), "draft");
    EXPECT_EQ(CON_GetInputPos(), 5);

    // Editing a browsed entry edits a copy; the history keeps the original.
    CON_HandleKey(UP, false, false);
    CON_HandleKey(BACKSPACE, false, false);
    EXPECT_EQ(Input(), "versio");
    EXPECT_STREQ(CON_GetHistory(0), "version");
}

TEST_F(ConsoleTest, HistoryKeepsTheLast100)
{
    for (int i = 0; i < 105; i++)
    {
        Type("args " + std::to_string(i));
        CON_HandleKey(ENTER, false, false);
    }
    EXPECT_STREQ(CON_GetHistory(0), "args 104");
    EXPECT_STREQ(CON_GetHistory(99), "args 5");
    EXPECT_EQ(CON_GetHistory(100), nullptr);
}

TEST_F(ConsoleTest, EditingKeys)
{
    Type("abcd");
    // Two steps left put the cursor at 2, between b and c, and the X moves it to 3. DEL then takes
    // the c after the cursor and BACKSPACE the X before it.
    CON_HandleKey(LEFT, false, false);
    CON_HandleKey(LEFT, false, false);
    Type("X");
    EXPECT_EQ(Input(), "abXcd");
    CON_HandleKey(DEL, false, false);
    EXPECT_EQ(Input(), "abXd");
    CON_HandleKey(BACKSPACE, false, false);
    EXPECT_EQ(Input(), "abd");
    CON_HandleKey(HOME, false, false);
    // At the start of the line BACKSPACE and LEFT have nothing to act on; at the end the same goes
    // for RIGHT and DEL.
    CON_HandleKey(BACKSPACE, false, false);
    CON_HandleKey(LEFT, false, false);
    EXPECT_EQ(CON_GetInputPos(), 0);
    CON_HandleKey(END, false, false);
    CON_HandleKey(RIGHT, false, false);
    CON_HandleKey(DEL, false, false);
    EXPECT_EQ(CON_GetInputPos(), 3);
    EXPECT_EQ(Input(), "abd");
    // Neither code is a printable character or an editing key, so the line stays as it is.
    CON_HandleKey(1, false, false);
    CON_HandleKey(200, false, false);
    EXPECT_EQ(Input(), "abd");
}

TEST_F(ConsoleTest, InputLineHolds254Characters)
{
    // The line is full at 254. A character typed at its end is dropped.
    Type(std::string(254, 'a'));
    EXPECT_EQ(CON_GetInputPos(), 254);
    Type("b");
    EXPECT_EQ(Input(), std::string(254, 'a'));

    // Inserting before the end pushes the last character off.
    CON_HandleKey(HOME, false, false);
    Type("c");
    EXPECT_EQ(Input(), "c" + std::string(253, 'a'));
    EXPECT_EQ(CON_GetInputPos(), 1);
}

TEST_F(ConsoleTest, HeldKeysRepeatAfter8TicsThenEvery2)
{
    Open();
    Type("abcdefghij");
    // The press itself deletes j. Tics 1 to 7 do nothing, tic 8 deletes i, tic 9 nothing and tic
    // 10 h. It has to be Press(), because a key given straight to CON_HandleKey is not held.
    EXPECT_TRUE(Press(BACKSPACE));
    EXPECT_EQ(Input(), "abcdefghi");
    for (int i = 0; i < 7; i++)
        CON_Ticker();
    EXPECT_EQ(Input(), "abcdefghi");
    CON_Ticker();
    EXPECT_EQ(Input(), "abcdefgh");
    CON_Ticker();
    EXPECT_EQ(Input(), "abcdefgh");
    CON_Ticker();
    EXPECT_EQ(Input(), "abcdefg");
    EXPECT_TRUE(Release(BACKSPACE));
    // Still held, the key would delete several more letters in these 10 tics.
    for (int i = 0; i < 10; i++)
        CON_Ticker();
    EXPECT_EQ(Input(), "abcdefg");

    // Letters do not repeat.
    EXPECT_TRUE(Press('x'));
    for (int i = 0; i < 20; i++)
        CON_Ticker();
    EXPECT_EQ(Input(), "abcdefgx");
}

TEST_F(ConsoleTest, ResponderChoosesTheKey)
{
    EXPECT_FALSE(Press('a')) << "a closed console takes nothing";
    Open();
    EXPECT_TRUE(Press('a', 'A'));  // the character the key produced
    EXPECT_TRUE(Press('b'));       // no character: the key code
    EXPECT_TRUE(Press(300));       // neither: taken, ignored
    // The key code wins over the character here: no "." is inserted, and DEL has nothing to delete
    // at the end of the line.
    EXPECT_TRUE(Press(DEL, '.'));  // an editing key by its code
    EXPECT_EQ(Input(), "Ab");
    // Mouse motion is not the console's and has to be left for others.
    event_t motion = {ev_mouse, 5, 5};
    EXPECT_FALSE(CON_Responder(&motion));
}

TEST_F(ConsoleTest, KeyReleasesStillReachTheKeyState)
{
    E_ClearInput();
    event_t down = {ev_keydown, 'w', 'w'};
    INP_Responder(&down);  // held before the console opened
    Open();
    // The release is taken by the console and still clears the key state. Otherwise a key held
    // while the console opened would stay down.
    EXPECT_TRUE(Release('w'));
    E_UpdateKeyState();
    EXPECT_FALSE(E_IsKeyPressed('w'));

    // Presses while the console is open never reach it.
    EXPECT_TRUE(Press('s'));
    EXPECT_FALSE(E_IsKeyPressed('s'));
}

TEST_F(ConsoleTest, Scrolling)
{
    Open();
    for (int i = 0; i < 40; i++)
        CON_Printf("line %d\n", i);
    // The limit is worked out from the real count, since starting the console may print lines of
    // its own.
    int used = CON_GetLineCount();

    Press(SHIFT);
    Press(PGUP);
    // With shift held one press jumps as far up as scrolling goes, 10 rows short of the line
    // count, and PGDN jumps back. A bottom row of -1 means the view follows the newest line.
    EXPECT_EQ(CON_GetBottomRow(), used - 10);
    Press(PGDN);
    EXPECT_EQ(CON_GetBottomRow(), -1);
    Release(SHIFT);

    // Without shift the press moves nothing by itself; each tic the key is held moves one row, so
    // three tics lead from -1 to 2.
    Press(PGUP);
    CON_Ticker();
    CON_Ticker();
    CON_Ticker();
    EXPECT_EQ(CON_GetBottomRow(), 2);
    Release(PGUP);
    CON_Ticker();
    EXPECT_EQ(CON_GetBottomRow(), 2);
    Press(PGDN);
    // Three tics are enough to get from 2 back to -1; the other two show that it stops there.
    for (int i = 0; i < 5; i++)
        CON_Ticker();
    EXPECT_EQ(CON_GetBottomRow(), -1);
    Release(PGDN);

    // A wheel step is 4 rows, from -1 to 3. Twenty more would go far past the top, so the row
    // stops at the limit.
    Press(WHEEL_UP);
    EXPECT_EQ(CON_GetBottomRow(), 3);
    for (int i = 0; i < 20; i++)
        Press(WHEEL_UP);
    EXPECT_EQ(CON_GetBottomRow(), used - 10);
    Press(WHEEL_DN);
    EXPECT_EQ(CON_GetBottomRow(), used - 14);
    for (int i = 0; i < 20; i++)
        Press(WHEEL_DN);
    EXPECT_EQ(CON_GetBottomRow(), -1);
}

TEST_F(ConsoleTest, FewLinesNeverScrollAway)
{
    Open();
    // There are too few lines to fill the view, so the row must stay at -1 and not take a value
    // worked out from the line count.
    Press(WHEEL_UP);
    EXPECT_EQ(CON_GetBottomRow(), -1);
    CON_HandleKey(PGUP, true, false);
    EXPECT_EQ(CON_GetBottomRow(), -1);
}

TEST_F(ConsoleTest, OpeningAndClosing)
{
    bool active = false;
    // This key is taken while the console is closed. The game pauses at once, though the slide is
    // still at 0.
    EXPECT_TRUE(Press(CONSOLE_KEY));
    EXPECT_TRUE(CON_IsVisible());
    EXPECT_TRUE(paused);
    EXPECT_EQ(CON_GetWipePos(&active), 0);
    EXPECT_TRUE(active);
    for (int i = 0; i < 12; i++)
        CON_Ticker();
    EXPECT_EQ(CON_GetWipePos(&active), 12);
    EXPECT_FALSE(active);
    EXPECT_TRUE(paused);

    // The console key hides it; the pause ends on the next tic.
    EXPECT_TRUE(Press(CONSOLE_KEY));
    EXPECT_FALSE(CON_IsVisible());
    EXPECT_TRUE(paused);
    CON_Ticker();
    EXPECT_FALSE(paused);
    // One tic into closing, the slide has gone from 12 to 11.
    EXPECT_EQ(CON_GetWipePos(&active), 11);

    // Reopening mid-slide turns the slide round.
    CON_SetVisible(vs_toggle);
    EXPECT_TRUE(CON_IsVisible());
    CON_Ticker();
    EXPECT_EQ(CON_GetWipePos(&active), 12);

    // Escape hides it and ends the pause at once.
    Type("half typed");
    EXPECT_TRUE(Press(ESCAPE));
    EXPECT_FALSE(CON_IsVisible());
    EXPECT_FALSE(paused);
    EXPECT_EQ(Input(), "");

    // Hiding a console that is already hidden changes nothing.
    CON_SetVisible(vs_notvisible);
    EXPECT_FALSE(CON_IsVisible());
}

TEST_F(ConsoleTest, TabCompletesASingleMatch)
{
    Type("showv");
    // A single match is filled in with a space after it, ready for an argument, and nothing is
    // printed.
    CON_HandleKey(TAB, false, false);
    EXPECT_EQ(Input(), "showvars ");
    EXPECT_EQ(CON_GetInputPos(), 9);

    // Completing in front of a space adds none.
    CON_HandleKey(ESCAPE, false, false);
    Type("r_fo 1");
    // Two steps back from position 6 put the cursor at 4, right behind "r_fo". It ends at 5,
    // before the space that was already there.
    for (int i = 0; i < 2; i++)
        CON_HandleKey(LEFT, false, false);
    CON_HandleKey(TAB, false, false);
    EXPECT_EQ(Input(), "r_fov 1");
    EXPECT_EQ(CON_GetInputPos(), 5);
    EXPECT_TRUE(Printed().empty());
}

TEST_F(ConsoleTest, TabListsSeveralMatches)
{
    // The five names share no more than "show", so the line cannot grow. The line is echoed and
    // the names are listed below a count.
    Type("show");
    CON_HandleKey(TAB, false, false);
    EXPECT_EQ(Input(), "show");
    EXPECT_EQ(Printed(), (lines_t{">show", "5 Possible commands:",
                                  "  showfiles showjoysticks showlumps showcmds showvars"}));

    krag_test::ClearConsole();
    CON_HandleKey(ESCAPE, false, false);
    Type("r_dumb");
    CON_HandleKey(TAB, false, false);
    EXPECT_EQ(Input(), "r_dumb");
    unsigned colour = 0;
    EXPECT_EQ(Printed(), (lines_t{">r_dumb", "4 Possible variables:",
                                  "  r_dumbsky r_dumbmulti r_dumbcombine r_dumbclamp"}));
    CON_GetLine(0, &colour);
    EXPECT_EQ(colour, 0x00D048u);

    CON_HandleKey(ESCAPE, false, false);
    // Here the matches share more than was typed, so the line grows to the common part, with no
    // space since no single name is settled.
    Type("r_pre");
    CON_HandleKey(TAB, false, false);
    EXPECT_EQ(Input(), "r_precache_");

    krag_test::ClearConsole();
    CON_HandleKey(ESCAPE, false, false);
    // Completion matches with case, so capitals find nothing even though SHOWVARS would run.
    Type("SHOW");
    CON_HandleKey(TAB, false, false);
    EXPECT_EQ(Printed(), (lines_t{">SHOW", "No matches."}));
}

TEST_F(ConsoleTest, TabLeavesOtherLinesAlone)
{
    // A word starting with a digit, a word with "=" in it and a cursor in the second word are not
    // completed. The console is not cleared in between, so the last check covers these and the
    // empty line.
    for (const char *line : {"1abc", "r_fov=", "a b"})
    {
        CON_HandleKey(ESCAPE, false, false);
        Type(line);
        CON_HandleKey(TAB, false, false);
        EXPECT_EQ(Input(), line);
    }
    CON_HandleKey(ESCAPE, false, false);
    CON_HandleKey(TAB, false, false);
    EXPECT_EQ(Input(), "");
    EXPECT_TRUE(Printed().empty());
}

TEST_F(ConsoleTest, ListingsWrapToTheScreenWidth)
{
    // At 320 pixels a line holds 41 characters; r_ matches many variables.
    SCREENWIDTH = 320;
    Type("r_");
    CON_HandleKey(TAB, false, false);
    lines_t lines = Printed();
    // Stops the test before lines[1] and the loop read past a short listing.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "24 Possible variables:");
    // The 2 added to the limit is the indent in front of the names.
    for (size_t i = 2; i < lines.size(); i++)
        EXPECT_LE(lines[i].size(), 2u + 41u) << lines[i];
    EXPECT_EQ(lines.back(), "  etc...");
    // The echo and the count come first, then 7 rows of names, then "etc..." for the names that
    // found no room.
    EXPECT_EQ(lines.size(), 2u + 7u + 1u);
}
