// The script reader on texts written here: logical lines, tokens and
// comments, definitions, the argument conventions, blocks and headers,
// WAIT and LABEL states, replacement across texts, and the checksum that
// saved games find scripts by.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qsl/host.h"
#include "src/rad/rad_defs.h"
#include "src/rad/rad_local.h"
#include "src/rad/rad_main.h"
#include "tests/support/fatal.h"
#include "tests/support/log_capture.h"

namespace
{

// The length is passed along with the text, and the text is read as a lump, which is why the error
// messages speak of "RSCRIPT LUMP".
void Read(const std::string &text)
{
    RAD_ReadScript(text.data(), static_cast<int>(text.size()));
}

// This empties the list of scripts but leaves words set by #define in force, as
// DefinesStandForAnyToken shows.
void ClearScripts()
{
    Read("#CLEARALL\n");
}

// A text holding one trigger on MAP01 with the given body lines.
std::string Trigger(const std::string &body, const std::string &head = "radius_trigger 0 0 64\n")
{
    return "start_map MAP01\n" + head + body + "end_radius_trigger\nend_map\n";
}

// The states come in the order they run in, so an index follows the order of the script's action
// lines. WAIT and LABEL can shift it, as WaitAndLabelMakeStates shows.
std::vector<rad_state_s *> States(const rad_script_s *scr)
{
    std::vector<rad_state_s *> list;
    for (rad_state_s *st = scr->first_state; st; st = st->next)
        list.push_back(st);
    return list;
}

int CountScripts()
{
    int n = 0;
    for (rad_script_s *scr = r_scripts; scr; scr = scr->next)
        n++;
    return n;
}

// The fatal message of a script error on a line of the lump.
std::string ScriptError(const std::string &message, int line, const std::string &contents)
{
    // The message brings its own line end. Empty contents stand for errors that quote no line,
    // such as a block still open at the end of the text.
    std::string text = message + "Error occurred near line " + std::to_string(line) +
                       " of RSCRIPT LUMP\n";
    if (!contents.empty())
        text += "Line contents: " + contents + "\n";
    return text;
}

// A text, the message its reading ends with, and the line it names.
struct error_row_s
{
    std::string text;
    std::string message;
    int line;
    std::string contents;
};

// A row passes when reading its text ends in exactly the message built from its other three
// fields.
void ExpectScriptErrors(const std::vector<error_row_s> &rows)
{
    for (const error_row_s &row : rows)
    {
        SCOPED_TRACE(row.text);
        KRAG_EXPECT_FATAL(Read(row.text), ScriptError(row.message, row.line, row.contents));
    }
}

// The scripts and the two flags are globals. SetUp puts them back to a known state, so a test may
// switch on strict_errors and leave it so; the next test of this fixture starts lenient again.
class RadReader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        strict_errors = false;
        no_warnings = false;
        ClearScripts();
    }
    void TearDown() override { ClearScripts(); }
};

// The cast is unchecked: the state must come from a TIP line, or the parameter is read as the
// wrong type.
const char *TipText(const rad_state_s *st)
{
    return static_cast<const s_tip_s *>(st->param)->tip_text;
}

// Each row's body is read as the only trigger on MAP01, and its check then looks at the finished
// script to see how the line was cut into tokens.
TEST_F(RadReader, TokensCommentsAndLogicalLines)
{
    struct row_s
    {
        const char *what;
        std::string body;
        std::function<void(const rad_script_s *)> check;
    };
    const std::vector<row_s> rows = {
        {"a quoted semicolon stays, a semicolon comment goes",
         "tip \"a;b // c\" ; the rest\n",
         [](const rad_script_s *s) { EXPECT_STREQ(TipText(States(s)[0]), "a;b // c"); }},
        {"two slashes start a comment, one slash is a character",
         "name a/b//c\n// tip \"never\"\n",
         [](const rad_script_s *s) {
             // The first "//" ends the name, though a single slash was kept just before it. The
             // TIP on the next line is all comment, so the script has no state.
             EXPECT_STREQ(s->name, "a/b");
             EXPECT_EQ(s->first_state, nullptr);
         }},
        {"a token ends after its closing quote",
         "show_menu \"abc\"def\n",
         [](const rad_script_s *s) {
             auto *m = static_cast<const s_show_menu_s *>(States(s)[0]->param);
             // The closing quote ends the title even without a blank, so `def` becomes the first
             // option and not a part of the title.
             EXPECT_STREQ(m->title, "abc");
             EXPECT_STREQ(m->options[0], "def");
         }},
        {"an expression keeps its blanks and nested brackets",
         "name (a (b c) d)\n",
         [](const rad_script_s *s) { EXPECT_STREQ(s->name, "(a (b c) d)"); }},
        {"quotes and brackets inside a plain token are characters",
         "name ab\"c(d\n",
         [](const rad_script_s *s) { EXPECT_STREQ(s->name, "ab\"c(d"); }},
        {"backslash-n in a string is a line feed, other backslashes stay",
         "tip \"one\\ntwo\\N\\x\"\n",
         [](const rad_script_s *s) { EXPECT_STREQ(TipText(States(s)[0]), "one\ntwo\n\\x"); }},
        {"a backslash joins lines; carriage returns vanish",
         "tip \\\r\n\"joined\"\r\nname \\\nx\n",
         [](const rad_script_s *s) {
             // The join puts the string on the keyword's own line. Were the carriage returns kept,
             // the backslash would not stand directly before the line feed.
             EXPECT_STREQ(TipText(States(s)[0]), "joined");
             EXPECT_STREQ(s->name, "x");
         }},
        {"a keyword is found without regard to case and underscores",
         "Tagged_Use\ntaggeddisabled\nT_I_P \"x\"\n",
         [](const rad_script_s *s) {
             EXPECT_TRUE(s->tagged_use);
             EXPECT_TRUE(s->tagged_disabled);
             // The two tagged lines set header fields and make no state, so the one state is the
             // tip's.
             EXPECT_EQ(States(s).size(), 1u);
         }},
        {"16 tokens on a line are taken",
         "spawnthing IMP 1 2 90 3 45 0 0 0 0 0 0 0 0 0\n",
         [](const rad_script_s *s) {
             // Keyword, name, five numbers and nine zeros make 16 tokens. The fourth number, after
             // x, y and the angle, is z; the fifth is a slope in degrees, and the tangent of 45
             // degrees is 1.
             auto *t = static_cast<const s_spawn_thing_s *>(States(s)[0]->param);
             EXPECT_EQ(t->x, 1);
             EXPECT_EQ(t->z, 3);
             EXPECT_EQ(t->slope, 1);
         }},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.what);
        ClearScripts();
        Read(Trigger(row.body));
        // This guards the checks, which use r_scripts without looking for null.
        ASSERT_EQ(CountScripts(), 1);
        row.check(r_scripts);
    }
}

TEST_F(RadReader, DefinesStandForAnyToken)
{
    // Keywords, numbers and strings can all be replaced, and the name is matched without regard to
    // case: `boss_time` finds BOSS_TIME.
    Read("#define BOSS_TIME 10\n#define SAY tip\n#define WORDS \"hello\"\n" +
         Trigger("wait boss_time\nSAY WORDS\n"));
    auto st = States(r_scripts);
    ASSERT_EQ(st.size(), 1u);
    // Ten seconds at 35 tics each.
    EXPECT_EQ(st[0]->tics, 350);
    EXPECT_STREQ(TipText(st[0]), "hello");

    // Definitions outlive their text; a definition's own name is
    // substituted too, so this one names "10", not BOSS_TIME.
    Read("#define BOSS_TIME 2\n");
    // The scripts go, but both definitions stay: BOSS_TIME still means 10, and 10 now means 2.
    ClearScripts();
    Read(Trigger("wait BOSS_TIME\nwait 10\ntip \"x\"\n"));
    // A replaced word is not looked up again. BOSS_TIME becomes 10 and waits 350 tics; the written
    // 10 becomes 2 and waits 70. With repeated lookup both would wait 70 and the sum would be 140.
    // Both waits add up on the tip's state.
    EXPECT_EQ(States(r_scripts)[0]->tics, 350 + 70);
}

TEST_F(RadReader, LineLimits)
{
    // 2046 characters fit in a logical line, also across a join.
    std::string name(2046 - 5, 'n');
    // The five characters of "name " and 2041 letters fill the line to its limit.
    Read(Trigger("name " + name + "\n"));
    EXPECT_EQ(std::string(r_scripts->name), name);
    ClearScripts();
    // The backslash and the line feed of the join do not count: 1005 characters before it and 1041
    // after it are again 2046.
    Read(Trigger("name " + name.substr(0, 1000) + "\\\n" + name.substr(1000) + "\n"));
    EXPECT_EQ(std::string(r_scripts->name), name);

    // One more letter makes 2047. The message for a line that is too long names the line without
    // quoting it.
    KRAG_EXPECT_FATAL(Read(Trigger("name " + name + "x\n")),
                      ScriptError("RTS script: line 3 too long !!\n", 3, ""));
    // The line is the one of 16 tokens from the test before with one more zero, the seventeenth
    // token.
    KRAG_EXPECT_FATAL(Read(Trigger("spawnthing IMP 1 2 90 3 45 0 0 0 0 0 0 0 0 0 0\n")),
                      ScriptError("Too many tokens on line\n", 3,
                                  "spawnthing IMP 1 2 90 3 45 0 0 0 0 0 0 0 0 0 0"));
}

TEST_F(RadReader, TokenErrorsNameTheirLine)
{
    // A semicolon starts a comment even inside an open bracket, so "(a ; b)" is never closed. An
    // error on a joined line names the line it began on and quotes it as joined: the blank before
    // the backslash and the two after the line feed give "name   )". A keyword in the wrong place
    // is told both the area it was found in and the one it belongs to.
    ExpectScriptErrors({
        {Trigger("tip \"open\n"), "Nonterminated string found.\n", 3, "tip \"open"},
        {Trigger("name (a (b)\n"), "Nonterminated expression found.\n", 3, "name (a (b)"},
        {Trigger("name (a ; b)\n"), "Nonterminated expression found.\n", 3, "name (a ; b)"},
        {Trigger("name a )\n"), "Unmatched ')' bracket found\n", 3, "name a )"},
        {Trigger("name \\\n  )\n"), "Unmatched ')' bracket found\n", 3, "name   )"},
        // After a joined line the next line's number counts both.
        {Trigger("name \\\n x\nname y\n"), "Script already has a name: 'x'\n", 5, "name y"},
        {"start_map MAP01\ntip \"x\"\n",
         "RTS command 'tip' used in wrong place (found in map area, should be in trigger "
         "area).\n",
         2, "tip \"x\""},
        {"#clearall\nstart_map MAP01\n#version 1.5\n",
         "RTS command '#version' used in wrong place (found in map area, should be in outer "
         "area).\n",
         3, "#version 1.5"},
        {Trigger("giveArmour green\n"), "GIVEARMOUR: Not enough parameters.\n", 3,
         "giveArmour green"},
    });
}

TEST_F(RadReader, UnknownKeywordsAndExtraParameters)
{
    // The capture begins before the reading, so the warnings of both lines are in it.
    krag_test::log_capture_c log;
    Read(Trigger("wobble 1 2\ntagged_use extra\n"));
    EXPECT_NE(log.Text().find("Unknown primitive: wobble\n"), std::string::npos);
    EXPECT_NE(log.Text().find("Found problem near line 3 of RSCRIPT LUMP\n"), std::string::npos);
    EXPECT_NE(log.Text().find("with line contents: wobble 1 2\n"), std::string::npos);
    EXPECT_NE(log.Text().find("TAGGED_USE: Too many parameters.\n"), std::string::npos);
    // The line with too many parameters is still carried out.
    EXPECT_TRUE(r_scripts->tagged_use);

    // Strict checking turns the same unknown keyword from a warning into a fatal error. It is
    // switched on only now, because the lines above must get through with warnings.
    strict_errors = true;
    KRAG_EXPECT_FATAL(Read(Trigger("wobble\n")),
                      ScriptError("Unknown primitive: wobble\n", 3, "wobble"));
}

// This goes through times, percentages, numbers and booleans: first the values that are taken,
// then the messages for those that are not.
TEST_F(RadReader, ArgumentConventions)
{
    struct time_row_s
    {
        const char *text;
        int tics;
    };
    // WAIT takes the time convention; tics land on the next state.
    const std::vector<time_row_s> times = {
        {"35T", 35},   {"35t", 35},  {"0.5", 18},    {"2", 70},
        {"0.1", 4},    {"1e1", 350}, {"maxt", RAD_MAX_TICS}, {"MAXT", RAD_MAX_TICS},
        {"99999999999T", RAD_MAX_TICS}, {"1e12", RAD_MAX_TICS},
    };
    // A plain number is seconds and a T marks tics. Halves round up: 0.5 seconds are 17.5 tics and
    // give 18, 0.1 seconds are 3.5 and give 4. A time too large for an int ends at RAD_MAX_TICS
    // and does not overflow.
    for (const time_row_s &row : times)
    {
        SCOPED_TRACE(row.text);
        ClearScripts();
        // WAIT needs the TIP after it: the tip's state is the first one and carries the tics.
        Read(Trigger(std::string("wait ") + row.text + "\ntip \"x\"\n"));
        EXPECT_EQ(States(r_scripts)[0]->tics, row.tics);
    }

    // A time that is no number warns and keeps the keyword's default.
    {
        ClearScripts();
        krag_test::log_capture_c log;
        Read(Trigger("tip \"x\" soon\n"));
        EXPECT_NE(log.Text().find("WARNING: Bad time value 'soon'.\n"), std::string::npos);
        // The default is three seconds, 3 * 35 tics.
        EXPECT_EQ(static_cast<const s_tip_s *>(r_scripts->first_state->param)->display_time, 105);
    }

    // Percentages and booleans.
    ClearScripts();
    Read(Trigger("jump a 25%\nlabel a\ntip \"x\" 1 TRUE\ntip \"y\" 1 0\ntip_set_pos 150% 0%\n"));
    auto st = States(r_scripts);
    // LABEL makes no state of its own here, as no wait is pending; it goes on the tip after it. So
    // the states are the jump, two tips and the tip's position.
    EXPECT_FLOAT_EQ(static_cast<const s_jump_s *>(st[0]->param)->random_chance, 0.25f);
    EXPECT_TRUE(static_cast<const s_tip_s *>(st[1]->param)->playsound);
    EXPECT_FALSE(static_cast<const s_tip_s *>(st[2]->param)->playsound);
    // A position may go past 100%, whereas the chance of a JUMP may not: 101% is an error below.
    EXPECT_FLOAT_EQ(static_cast<const s_tip_props_s *>(st[3]->param)->x_pos, 1.5f);

    struct bad_row_s
    {
        std::string line;
        std::string message;
    };
    // An integer takes no plus sign, no trailing letter and no value past 32 bits, and "nan" is no
    // number either. A wait must be at least one tic; its message shows the value in tics, so
    // "-3T" gives -3.
    const std::vector<bad_row_s> bad = {
        {"tag 5%", "Parameter '5%' should not be a percentage.\n"},
        {"tag 5x", "Parameter '5x' is not of numeric type.\n"},
        {"tag +5", "Parameter '+5' is not of numeric type.\n"},
        {"tag 3000000000", "Parameter '3000000000' is not of numeric type.\n"},
        {"wait xT", "Parameter 'xT' is not of numeric type.\n"},
        {"wait 0", "wait: Invalid time: 0\n"},
        {"wait -3T", "wait: Invalid time: -3\n"},
        {"jump a 50", "Parameter '50' is not of percent type.\n"},
        {"jump a 101%", "Percentage out of range: 101%\n"},
        {"tip \"x\" 1 maybe", "Bad boolean value (should be TRUE or FALSE): maybe\n"},
        {"damageplayer nan", "Parameter 'nan' is not of numeric type.\n"},
        {"spawnthing IMP 0 0 x", "Parameter 'x' is not of numeric type.\n"},
    };
    for (const bad_row_s &row : bad)
    {
        SCOPED_TRACE(row.line);
        KRAG_EXPECT_FATAL(Read(Trigger(row.line + "\n")), ScriptError(row.message, 3, row.line));
    }
}

TEST_F(RadReader, BlocksAndTheirErrors)
{
    // A block left open is found at the end of the text, so the error names the line after the
    // last one and quotes nothing. When a trigger and its map are both open, the trigger is
    // reported. A #VERSION is refused once a script block has been read, even if that block was
    // closed.
    ExpectScriptErrors({
        {"start_map MAP01\nstart_map MAP02\n", "start_map found, but previous END_MAP missing !\n",
         2, "start_map MAP02"},
        {"radius_trigger 0 0 1\n", "radius_trigger found, but without any START_MAP !\n", 1,
         "radius_trigger 0 0 1"},
        {"start_map A\nrect_trigger 0 0 1 1\nrect_trigger 0 0 1 1\n",
         "rect_trigger found, but previous END_RADIUS_TRIGGER missing !\n", 3,
         "rect_trigger 0 0 1 1"},
        {"start_map A\nradius_trigger 0 0 1 5\n", "radius_trigger: Wrong number of parameters.\n",
         2, "radius_trigger 0 0 1 5"},
        {"start_map A\nrect_trigger 0 0 1 1 5\n", "rect_trigger: Wrong number of parameters.\n", 2,
         "rect_trigger 0 0 1 1 5"},
        {"start_map A\nend_radius_trigger\n",
         "end_radius_trigger found, but without any RADIUS_TRIGGER !\n", 2, "end_radius_trigger"},
        {"end_map\n", "end_map found, but without any START_MAP !\n", 1, "end_map"},
        {"start_map A\nradius_trigger 0 0 1\nend_map\n",
         "end_map found, but previous END_RADIUS_TRIGGER missing !\n", 3, "end_map"},
        {"start_map A\nradius_trigger 0 0 1\n", "RADIUS_TRIGGER: block not terminated !\n", 3, ""},
        {"start_map A\n", "START_MAP: block not terminated !\n", 2, ""},
        {"start_map A\nend_map\n#version 1.5\n",
         "The #VERSION directive must appear before all scripts.\n", 3, "#version 1.5"},
        {"#version 0.5\n", "Illegal #VERSION number.\n", 1, "#version 0.5"},
        {"#version 2.05\n", "This version of TOLV cannot handle this RTS script\n", 1,
         "#version 2.05"},
    });

    // Accepted versions; the version is not kept.
    Read("#version 2.04\n#version 0.99\n");
    // 2.04 passes where 2.05 above is refused, and a lower number may follow a higher one. Neither
    // line makes a script.
    EXPECT_EQ(CountScripts(), 0);
}

TEST_F(RadReader, AreasOfBothTriggerForms)
{
    struct row_s
    {
        std::string head;
        float x, y, z, hx, hy, hz;
        bool warns;
    };
    // An area is kept as a centre and half sizes, and a half size of -1 means no limit along that
    // axis. The corners 0 0 and 10 20 give centre (5, 10) and halves 5 and 10; heights 0 to 100
    // give z 50 and half 50. A radius is already a half size. Ends in the wrong order warn and are
    // swapped, so the result is the same.
    const std::vector<row_s> rows = {
        {"radius_trigger 10 20 64", 10, 20, 0, 64, 64, -1, false},
        {"radius_trigger 0 0 64 0 100", 0, 0, 50, 64, 64, 50, false},
        {"radius_trigger 0 0 64 100 0", 0, 0, 50, 64, 64, 50, true},
        {"radiustrigger 0 0 -1", 0, 0, 0, -1, -1, -1, false},
        {"rect_trigger 0 0 10 20", 5, 10, 0, 5, 10, -1, false},
        {"rect_trigger 10 0 0 10", 5, 5, 0, 5, 5, -1, true},
        {"rect_trigger 0 0 10 10 0.5 0", 5, 5, 0.25f, 5, 5, 0.25f, false},
        {"rect_trigger 0 0 10 10 2 0", 5, 5, 1, 5, 5, 1, true},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.head);
        ClearScripts();
        // A new capture for each row keeps one row's warning from counting for the next.
        krag_test::log_capture_c log;
        Read(Trigger("", row.head + "\n"));
        const rad_script_s *s = r_scripts;
        EXPECT_FLOAT_EQ(s->x, row.x);
        EXPECT_FLOAT_EQ(s->y, row.y);
        EXPECT_FLOAT_EQ(s->z, row.z);
        EXPECT_FLOAT_EQ(s->half_x, row.hx);
        EXPECT_FLOAT_EQ(s->half_y, row.hy);
        EXPECT_FLOAT_EQ(s->half_z, row.hz);
        // The row fails both when an expected warning is missing and when an unexpected one
        // appears; the log is then printed.
        EXPECT_EQ(log.Text().find("bad ") != std::string::npos, row.warns) << log.Text();
    }

    KRAG_EXPECT_FATAL(
        {
            strict_errors = true;
            Read(Trigger("", "radius_trigger 0 0 64 100 0\n"));
        },
        ScriptError("radius_trigger: bad height range 100.0 to 0.0\n", 2,
                    "radius_trigger 0 0 64 100 0"));
}

TEST_F(RadReader, HeaderKeywords)
{
    // The text sets each header field once, and uses the keywords that build lists twice to show
    // their order.
    Read(Trigger("name boss\ntag 7\nwhen_player_num 2 4\nnet_mode single\n"
                 "tagged_repeatable 3 2\ntagged_use\ntagged_independent\ntagged_immediate\n"
                 "tagged_player_specific\ntagged_disabled\ntagged_path p1\ntagged_path p2\n"
                 "path_event PAIN:3\nondeath IMP\nondeath 3004 2\nonheight 0 64\n"
                 "onceilingheight 10 20 5\nwhen_appear 1:2\n"));
    const rad_script_s *s = r_scripts;
    EXPECT_STREQ(s->name, "boss");
    EXPECT_STREQ(s->map_name, "MAP01");
    EXPECT_EQ(s->tag, 7);
    EXPECT_EQ(s->min_players, 2);
    EXPECT_EQ(s->max_players, 4);
    EXPECT_EQ(s->repeat_count, 3);
    // The delay takes the time convention: 2 is seconds, so 70 tics.
    EXPECT_EQ(s->repeat_delay, 70);
    EXPECT_TRUE(s->tagged_use && s->tagged_independent && s->tagged_immediate &&
                s->tagged_disabled);
    ASSERT_EQ(s->path_count, 2);
    // New entries go to the front of the list, so the path written last comes first. The death and
    // height lists below are in the same order.
    EXPECT_STREQ(s->path_list->name, "p2");
    EXPECT_STREQ(s->path_event_label, "PAIN");
    // Scripts count the states after a label from 1 and the field counts from 0, so PAIN:3 is
    // stored as 2.
    EXPECT_EQ(s->path_event_offset, 2);
    ASSERT_NE(s->ondeath_list, nullptr);
    // A thing given by number has its type set and no name; one given by name keeps the name.
    EXPECT_EQ(s->ondeath_list->thing_name, nullptr);
    EXPECT_EQ(s->ondeath_list->thing_type, 3004);
    EXPECT_EQ(s->ondeath_list->threshold, 2);
    EXPECT_STREQ(s->ondeath_list->next->thing_name, "IMP");
    ASSERT_NE(s->onheight_list, nullptr);
    EXPECT_TRUE(s->onheight_list->is_ceil);
    EXPECT_EQ(s->onheight_list->sec_num, 5);
    EXPECT_FALSE(s->onheight_list->next->is_ceil);
    // A height condition without a sector number is stored with -1.
    EXPECT_EQ(s->onheight_list->next->sec_num, -1);
    // Skills 1 and 2 are the two lowest bits. The mask leaves out the bits that are not about
    // skill.
    EXPECT_EQ(s->appear & 0x1F, 0x3);

    ClearScripts();
    Read(Trigger("tagged_repeatable\npath_event LOOK\n"));
    // Without arguments the count is 0 and the delay a single tic; a count alone, as in the next
    // script, keeps that delay.
    EXPECT_EQ(r_scripts->repeat_count, 0);
    EXPECT_EQ(r_scripts->repeat_delay, 1);
    EXPECT_EQ(r_scripts->path_event_offset, 0);
    ClearScripts();
    Read(Trigger("tagged_repeatable 4\n"));
    EXPECT_EQ(r_scripts->repeat_delay, 1);

    ExpectScriptErrors({
        {Trigger("name a\nname b\n"), "Script already has a name: 'a'\n", 4,
         "name b"},
        {Trigger("tag 2\ntag 3\n"), "Script already has a tag: '2'\n", 4,
         "tag 3"},
        {Trigger("when_player_num -1\n"), "when_player_num: Illegal range: -1..16\n", 3,
         "when_player_num -1"},
        {Trigger("when_player_num 4 2\n"), "when_player_num: Illegal range: 4..2\n", 3,
         "when_player_num 4 2"},
        {Trigger("tagged_repeatable\ntagged_repeatable\n"), "tagged_repeatable: can only be used once.\n", 4,
         "tagged_repeatable"},
        {Trigger("path_event a\npath_event b\n"), "path_event: Can only be used once per trigger.\n", 4,
         "path_event b"},
        {Trigger("path_event :2\n"), "path_event: Bad label ':2'.\n", 3,
         "path_event :2"},
        {Trigger("onheight 64 0\n"), "onheight: bad height range 64.0..0.0\n", 3,
         "onheight 64 0"},
        {Trigger("retrigger\n"), "retrigger can only be used with TAGGED_INDEPENDENT.\n", 3,
         "retrigger"},
    });
}

TEST_F(RadReader, WaitAndLabelMakeStates)
{
    struct row_s
    {
        const char *body;
        // (tics, label or "") of each state.
        std::vector<std::pair<int, std::string>> states;
    };
    // A wait collects tics for the next state. A label that meets a pending wait first closes it
    // in an empty state, so that a jump to the label skips the wait. In the fourth row 35 + 35
    // tics become a state of their own, and the single tic after the label goes to the labelled
    // state. A wait or label at the end also gets an empty state, and a sum stops at RAD_MAX_TICS.
    const std::vector<row_s> rows = {
        {"wait 1\nlabel a\ntip \"x\"\n", {{35, ""}, {0, "a"}}},
        {"tip \"x\"\nwait 2\n", {{0, ""}, {70, ""}}},
        {"label a\n", {{0, "a"}}},
        {"wait 1\nwait 35T\nlabel a\nwait 1T\ntip \"x\"\n", {{70, ""}, {1, "a"}}},
        {"wait maxt\nwait 5\ntip \"x\"\n", {{RAD_MAX_TICS, ""}}},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.body);
        ClearScripts();
        Read(Trigger(row.body));
        auto st = States(r_scripts);
        ASSERT_EQ(st.size(), row.states.size());
        for (size_t i = 0; i < st.size(); i++)
        {
            // The streamed index tells which state of the row was wrong.
            EXPECT_EQ(st[i]->tics, row.states[i].first) << i;
            EXPECT_EQ(st[i]->label ? st[i]->label : "", row.states[i].second) << i;
        }
    }

    // Nothing stands between the two labels, so both would fall on one state, which can hold one
    // label only.
    KRAG_EXPECT_FATAL(Read(Trigger("label b\nlabel a\n")),
                      ScriptError("State already has a label: 'b'\n", 4, "label a"));
}

TEST_F(RadReader, MapBlocksReplaceAndAccumulate)
{
    Read("start_map map01\nradius_trigger 0 0 1\nname first\nend_radius_trigger\n"
         "radius_trigger 0 0 1\nname second\nend_radius_trigger\nend_map\n"
         "start_map ALL\nradius_trigger 0 0 1\nname all1\nend_radius_trigger\nend_map\n");
    Read("start_map MAP02\nradius_trigger 0 0 1\nname other\nend_radius_trigger\nend_map\n"
         "start_map All\nradius_trigger 0 0 1\nname all2\nend_radius_trigger\nend_map\n");
    // The second ALL block adds to the first and does not replace it: two scripts for MAP01, one
    // for MAP02 and two for ALL.
    EXPECT_EQ(CountScripts(), 5);

    // A later block for a map replaces every earlier one, whatever the case.
    Read("start_map Map01\nradius_trigger 0 0 1\nname third\nend_radius_trigger\nend_map\n");
    std::vector<std::string> names;
    // Each trigger in these texts has a name, which building the string relies on.
    for (rad_script_s *s = r_scripts; s; s = s->next)
        names.push_back(std::string(s->map_name) + ":" + s->name);
    // The newest script comes first. Both old MAP01 scripts are gone, the others keep their order,
    // and the map names are stored in capitals.
    EXPECT_EQ(names, (std::vector<std::string>{"MAP01:third", "ALL:all2", "MAP02:other",
                                               "ALL:all1"}));

    Read("#clearall\n");
    EXPECT_EQ(CountScripts(), 0);
}

TEST_F(RadReader, ActionKeywordsAndTheirErrors)
{
    // The trigger's heights of 16 to 48 are there for the things spawned without a z of their own.
    Read(Trigger("spawnthing IMP 64 64 45 ANGLE=180\nspawnthing_ambush 3001 90\n"
                 "spawnthing_flash IMP 10 20 -90 30 45 TAG=3 Z=5 WHEN=2\n"
                 "spawnthing IMP ANGLE=360\nspawnthing IMP 720\n"
                 "damage_monsters ANY 1000\nthing_event IMP PAIN:2 tag=4\n"
                 "move_sector 5 -8 floor absolute\nsectorv 3 16 false\nlight_sector 2 -20\n"
                 "sectorl 4 10\nchange_tex left_middle STARTAN3 1 2\nexitlevel 2\nsecretexit\n"
                 "gotomap MAP07 skip_all\nhub_exit MAP02 3\nskill 3 true false\n"
                 "enable_tagged 4\ndisable_script foo\nhealplayer 50\ngivearmour blue 50 150\n"
                 "wait_until_dead IMP DEMON\nshow_menu \"Pick\" \"A\" B\njump_on menu x y\n",
                 "radius_trigger 0 0 64 16 48\n"));
    auto st = States(r_scripts);
    // Each of the 24 action lines makes one state, so the checks below find their line by its
    // index. A keyword added in the middle shifts all later indices.
    ASSERT_EQ(st.size(), 24u);

    auto *s0 = static_cast<const s_spawn_thing_s *>(st[0]->param);
    EXPECT_EQ(s0->x, 64);
    EXPECT_EQ(s0->y, 64);
    // The positional angle is read after ANGLE= and wins over it: 45, not 180.
    EXPECT_EQ(s0->angle, RAD_IntegerAngle(45));
    EXPECT_EQ(s0->z, 16);  // the bottom of the area
    auto *s1 = static_cast<const s_spawn_thing_s *>(st[1]->param);
    EXPECT_TRUE(s1->ambush);
    // A number names the thing by type, and the one argument left after it is the angle.
    EXPECT_EQ(s1->thing_type, 3001);
    EXPECT_EQ(s1->thing_name, nullptr);
    // A full turn is 2 to the 32nd, so one degree is 11930465 units, rounded.
    EXPECT_EQ(s1->angle, 90u * 11930465u);
    auto *s2 = static_cast<const s_spawn_thing_s *>(st[2]->param);
    EXPECT_TRUE(s2->spawn_effect);
    EXPECT_EQ(s2->tag, 3);
    EXPECT_EQ(s2->z, 30);  // the positional z is read after Z=
    EXPECT_EQ(s2->slope, 1);
    // A negative angle counts back from a full turn: -90 is 270.
    EXPECT_EQ(s2->angle, RAD_IntegerAngle(270));
    EXPECT_EQ(static_cast<const s_spawn_thing_s *>(st[3]->param)->angle, 0u);
    // 360 wraps to 0 in the line before, but 720 is past a full turn and is not read as degrees:
    // it goes into the upper 16 bits as it stands.
    EXPECT_EQ(static_cast<const s_spawn_thing_s *>(st[4]->param)->angle, 720u << 16);

    auto *dm = static_cast<const s_damage_monsters_s *>(st[5]->param);
    // ANY is stored as type -1 without a name.
    EXPECT_EQ(dm->thing_type, -1);
    EXPECT_EQ(dm->thing_name, nullptr);
    auto *te = static_cast<const s_thing_event_s *>(st[6]->param);
    EXPECT_STREQ(te->label, "PAIN");
    EXPECT_EQ(te->offset, 1);
    EXPECT_EQ(te->thing_tag, 4);
    // MOVE_SECTOR finds its sectors by tag and SECTORV by sector number. In SECTORV a plain
    // `false` for the floor means the ceiling, and without a further word the move is relative.
    auto *ms = static_cast<const s_move_sector_s *>(st[7]->param);
    EXPECT_EQ(ms->tag, 5);
    EXPECT_FALSE(ms->is_ceiling);
    EXPECT_FALSE(ms->relative);
    auto *sv = static_cast<const s_move_sector_s *>(st[8]->param);
    EXPECT_EQ(sv->secnum, 3);
    EXPECT_TRUE(sv->is_ceiling);
    EXPECT_TRUE(sv->relative);
    EXPECT_EQ(static_cast<const s_light_sector_s *>(st[9]->param)->value, -20);
    EXPECT_EQ(static_cast<const s_light_sector_s *>(st[10]->param)->secnum, 4);
    auto *ct = static_cast<const s_change_tex_s *>(st[11]->param);
    EXPECT_EQ(ct->what, CHTEX_LEFT_MIDDLE);
    EXPECT_STREQ(ct->texname, "STARTAN3");
    EXPECT_EQ(ct->subtag, 2);
    EXPECT_EQ(static_cast<const s_exit_level_s *>(st[12]->param)->exittime, 70);
    EXPECT_TRUE(static_cast<const s_exit_level_s *>(st[13]->param)->is_secret);
    // An exit without a time waits 10 tics; the 2 of EXITLEVEL above was seconds.
    EXPECT_EQ(static_cast<const s_exit_level_s *>(st[13]->param)->exittime, 10);
    EXPECT_TRUE(static_cast<const s_goto_map_s *>(st[14]->param)->skip_all);
    EXPECT_TRUE(static_cast<const s_goto_map_s *>(st[15]->param)->is_hub);
    // Scripts count skills from 1, the field from 0.
    EXPECT_EQ(static_cast<const s_skill_s *>(st[16]->param)->skill, 2);
    EXPECT_EQ(static_cast<const s_enable_script_s *>(st[17]->param)->tag, 4);
    EXPECT_TRUE(static_cast<const s_enable_script_s *>(st[18]->param)->new_disabled);
    // Without a limit of its own, healing stops at 200.
    EXPECT_EQ(static_cast<const s_heal_player_s *>(st[19]->param)->limit, 200);
    EXPECT_EQ(static_cast<const s_give_armour_s *>(st[20]->param)->type, 1);
    auto *wud = static_cast<const s_wait_until_dead_s *>(st[21]->param);
    // The line gives no tag, so the reader makes one up, from 70000 on.
    EXPECT_GE(wud->tag, 70000);
    EXPECT_STREQ(wud->mon_names[1], "DEMON");
    auto *menu = static_cast<const s_show_menu_s *>(st[22]->param);
    EXPECT_STREQ(menu->title, "Pick");
    EXPECT_STREQ(menu->options[1], "B");
    EXPECT_STREQ(static_cast<const s_jump_on_s *>(st[23]->param)->labels[1], "y");

    struct bad_row_s
    {
        std::string line;
        std::string message;
    };
    // Several rows stand just past a limit: armour 201 over 200, slot 46 of 45, a texture name of
    // nine letters, ten options or labels where nine fit, eleven monsters where ten do. An amount
    // may not pass the limit given beside it either, as in "healplayer 60 50". Sector and script
    // tags start at 1.
    const std::vector<bad_row_s> bad = {
        {"spawnthing IMP HUE=3", "SPAWN_THING: unknown keyword parameter: HUE=3\n"},
        {"playsound DSPISTOL 5", "playsound: Wrong number of parameters.\n"},
        {"healplayer 10 300", "Health limit out of range: 300.0\n"},
        {"healplayer 60 50", "Health value out of range: 60.0\n"},
        {"givearmour pink 5", "Unknown armour type: pink\n"},
        {"givearmour red 5 201", "Armour limit out of range: 201.0\n"},
        {"givearmour red 50 20", "Armour value out of range: 50.0\n"},
        {"damage_monsters IMP 5 4", "damage_monsters: Bad keyword parameter: 4\n"},
        {"thing_event IMP :3", "thing_event: Bad label ':3'.\n"},
        {"move_sector 0 8 floor", "move_sector: Invalid tag number: 0\n"},
        {"light_sector 0 8", "light_sector: Invalid tag number: 0\n"},
        {"move_sector 1 8 sideways", "Bad boolean value (should be TRUE or FALSE): sideways\n"},
        {"change_tex floor LONGNAME9", "change_tex: Texture name too long: LONGNAME9\n"},
        {"change_tex middle X", "Unknown ChangeTex type 'middle'\n"},
        {"enable_tagged 0", "Bad tag value: 0\n"},
        {"tip_slot 46", "Bad tip slot '46' -- must be between 1-45\n"},
        {"tip noquotes", "Needed string for TIP command.\n"},
        {"tip \"x\" 1 false 2", "tip: scale value only works with TIP_GRAPHIC.\n"},
        {"show_menu t 1 2 3 4 5 6 7 8 9 10", "show_menu: too many option strings (limit is 9)\n"},
        {"jump_on menu 1 2 3 4 5 6 7 8 9 10", "jump_on: too many labels (limit is 9)\n"},
        {"jump_on choice a", "jump_on: Unknown variable 'choice' (should be MENU)\n"},
        {"wait_until_dead a b c d e f g h i j k", "wait_until_dead: too many monsters (limit is 10)\n"},
    };
    for (const bad_row_s &row : bad)
    {
        SCOPED_TRACE(row.line);
        KRAG_EXPECT_FATAL(Read(Trigger(row.line + "\n")), ScriptError(row.message, 3, row.line));
    }

    // Soft problems warn and the line still counts.
    ClearScripts();
    krag_test::log_capture_c log;
    // Each of these three lines has one word its keyword does not know. In lenient mode that costs
    // a warning, and all three states are still made.
    Read(Trigger("gotomap MAP02 quickly\nmove_sector 1 8 ceiling relative\ntip_set_align up\n"));
    EXPECT_NE(log.Text().find("gotomap: unknown flag 'quickly'.\n"), std::string::npos);
    EXPECT_NE(log.Text().find("move_sector: expected 'ABSOLUTE' but got 'relative'.\n"),
              std::string::npos);
    EXPECT_NE(log.Text().find("TIP_POS: unknown justify method 'up'\n"), std::string::npos);
    EXPECT_EQ(States(r_scripts).size(), 3u);
}

// Adler-32 over the documented bytes: the name, then each int most
// significant byte first.
unsigned Adler(const std::string &name, const std::vector<int> &ints)
{
    // The two running sums start at 1 and 0 and are kept below 65521, the largest prime under
    // 65536.
    unsigned s1 = 1, s2 = 0;
    auto add = [&](unsigned char b) {
        s1 = (s1 + b) % 65521;
        s2 = (s2 + s1) % 65521;
    };
    for (unsigned char c : name)
        add(c);
    // The cast to unsigned comes before the shift, so a negative number gives its two's complement
    // bytes: -1 adds four bytes of 0xFF.
    for (int v : ints)
        for (int shift = 24; shift >= 0; shift -= 8)
            add(static_cast<unsigned char>(static_cast<unsigned>(v) >> shift));
    return (s2 << 16) | s1;
}

TEST_F(RadReader, ChecksumsFollowTheDocumentedBytes)
{
    struct row_s
    {
        std::string head, body;
        std::string name;
        std::vector<int> ints;
    };
    // The numbers are the tag, the appear bits, the least and most players, the repeat count, the
    // centre, the half sizes and the flags. Fractions round away from zero at the half: 10.5 gives
    // 11, -20.5 gives -21, and the height middle 16.5 gives 17. In the last row the eight lines
    // before WHEN_PLAYER_NUM set one flag bit each, which makes 255.
    const std::vector<row_s> rows = {
        {"radius_trigger 0 0 -1", "", "", {0, 0xFFFF, 0, 16, -1, 0, 0, 0, -1, -1, -1, 0}},
        {"radius_trigger 10.5 -20.5 64 0 33", "name Boss\ntag 3\ntagged_repeatable 2\n",
         "Boss", {3, 0xFFFF, 0, 16, 2, 11, -21, 17, 64, 64, 17, 0}},
        {"rect_trigger -100 -100 100 300", "tagged_disabled\ntagged_use\ntagged_independent\n"
                                          "tagged_immediate\nondeath IMP\nonheight 0 1\n"
                                          "oncondition HEALTH(50)\ntagged_path p\n"
                                          "when_player_num 1 4\n",
         "", {0, 0xFFFF, 1, 4, -1, 0, 100, 0, 100, 200, -1, 255}},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.head);
        ClearScripts();
        Read(Trigger(row.body, row.head + "\n"));
        // The expected sum is worked out from the row alone, so a change in the order, width or
        // rounding of the summed fields shows up as a mismatch.
        EXPECT_EQ(r_scripts->checksum.crc, Adler(row.name, row.ints));
    }

    // Two scripts alike in every summed field sum alike.
    ClearScripts();
    Read(Trigger("tip \"one\"\n") + Trigger("wait 5\ntip \"two\"\n"));
    ASSERT_EQ(CountScripts(), 1);  // the second MAP01 block replaced the first
    ClearScripts();
    Read("start_map MAP01\nradius_trigger 0 0 5\ntip \"a\"\nend_radius_trigger\n"
         "radius_trigger 0 0 5\nwait 2\ntip \"b\"\nend_radius_trigger\nend_map\n");
    // Both triggers stand in one block, so neither replaces the other. They differ in their waits
    // and tips, which are not summed.
    EXPECT_EQ(r_scripts->checksum.crc, r_scripts->next->checksum.crc);
}

TEST(RadNames, StringHash)
{
    struct row_s
    {
        const char *name;
        int hash;
    };
    // A name is read as a number in base 36: letters of either case are 0 to 25 and digits 26 to
    // 35, so "Ab0" is (0 * 36 + 1) * 36 + 26 = 62. Other characters count as their code modulo 36.
    // Different names can share a hash, as "" and "a" do with 0.
    const std::vector<row_s> rows = {
        {"", 0},
        {"a", 0},
        {"B", 1},
        {"ba", 36},
        {"z9", 25 * 36 + 35},
        {"_", '_' % 36},
        {"Ab0", (0 * 36 + 1) * 36 + 26},
    };
    for (const row_s &row : rows)
        EXPECT_EQ(RAD_StringHashFunc(row.name), row.hash) << row.name;
}

}  // namespace
