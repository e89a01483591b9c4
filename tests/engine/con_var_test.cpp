// Console variables: the assignment forms, text storage, the table and its
// lookups, and values from the command line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/engine/con_var.h"
#include "tests/support/args.h"
#include "tests/support/console.h"
#include "tests/support/fatal.h"

// Exercises the console variable type and the CON_ functions that work on the table of variables.
// A cvar_c holds one value as text (str), integer (d) and float (f), which an assignment updates
// together while it raises the modified counter. The earlier tests use local variables, but those
// for resetting, setting and the command line change the program's own globals, so they call
// CON_ResetAllVars before relying on a default. Command-line tests must install their arguments
// before CON_HandleProgramArgs reads them.
extern cvar_c r_fov, r_farclip, r_lerp, r_md5scale, m_language, m_goobers, joy_tuning, joy_peak;

// Whether the text lives inside the variable (no allocation).
static bool Inline(const cvar_c &var)
{
    const char *begin = reinterpret_cast<const char *>(&var);
    // The end is exclusive: a pointer just past the object belongs to something else.
    return var.str >= begin && var.str < begin + sizeof(var);
}

TEST(CvarTest, TextAssignment)
{
    struct
    {
        const char *text;
        int d;
        float f;
    } cases[] = {
        {"0.15", 0, 0.15f}, {"90", 90, 90.0f},   {"-7.9", -7, -7.9f},
        {"ENGLISH", 0, 0},  {"12abc", 12, 12.0f}, {"", 0, 0},
    };
    // The numbers come from the leading numeric part of the text: "12abc" gives 12, "ENGLISH"
    // gives 0. The integer is cut toward zero here, so "-7.9" gives -7, while assigning a float
    // rounds.
    for (const auto &c : cases)
    {
        // A new variable for each case, so that one assignment must leave modified at exactly 1.
        cvar_c var;
        var = c.text;
        EXPECT_STREQ(var.str, c.text);
        EXPECT_EQ(var.d, c.d) << c.text;
        EXPECT_FLOAT_EQ(var.f, c.f) << c.text;
        EXPECT_EQ(var.modified, 1);
    }

    cvar_c var;
    var = std::string("64");
    EXPECT_EQ(var.d, 64);
}

TEST(CvarTest, IntAndFloatAssignment)
{
    cvar_c var;
    EXPECT_STREQ(var.str, "0");
    var = 42;
    EXPECT_EQ(var.d, 42);
    EXPECT_FLOAT_EQ(var.f, 42.0f);
    EXPECT_STREQ(var.str, "42");

    struct
    {
        float value;
        // Floats round to the nearest integer with halves going away from zero (2.5 to 3, -2.5 to
        // -3). Values beyond the int range stop at its ends, so 1e10 gives 2147483647.
        int d;
        const char *text;
    } cases[] = {
        {2.5f, 3, "2.50000"},          {-2.5f, -3, "-2.50000"},     {0.5f, 1, "0.5000000"},
        {90.0f, 90, "90.00000"},       {64000.0f, 64000, "64000.000"}, {-0.25f, 0, "-0.2500000"},
        {123456.0f, 123456, "123456.0"}, {1e10f, 2147483647, "1.00000e+10"},
        {-3e38f, -2147483647 - 1, "-3.00000e+38"},
    };
    for (const auto &c : cases)
    {
        var = c.value;
        EXPECT_EQ(var.d, c.d) << c.value;
        // An exact comparison: f keeps the assigned value itself, not one read back from the
        // shortened text.
        EXPECT_EQ(var.f, c.value);
        EXPECT_STREQ(var.str, c.text);
        EXPECT_TRUE(Inline(var));
    }
}

TEST(CvarTest, InlineAndHeapTexts)
{
    // With its terminator, a text of 23 characters takes 24 bytes and still fits inside the
    // variable; one more character moves it to the heap.
    std::string fits(23, 'a');
    std::string spills(24, 'b');
    cvar_c var;

    var = fits.c_str();
    EXPECT_TRUE(Inline(var));
    EXPECT_EQ(var.str, fits);

    var = spills.c_str();
    EXPECT_FALSE(Inline(var));
    EXPECT_EQ(var.str, spills);

    // The heap text is freed by the next assignment (the leak checker of the
    // sanitizer build would see it otherwise) whatever its form.
    var = 5;
    EXPECT_TRUE(Inline(var));
    var = spills.c_str();
    var = 1.5f;
    EXPECT_STREQ(var.str, "1.50000");
    // Leaves a heap text in place at the end of the test, so the destructor has to free one too.
    var = spills.c_str();
}

TEST(CvarTest, AssigningItsOwnText)
{
    std::string long_text(40, 'z');
    // One text is short enough to stay inline and the other, at 40 characters, is on the heap, so
    // both kinds of storage go through the same steps.
    for (const std::string &text : {std::string("r_fov 90"), long_text})
    {
        cvar_c var(text.c_str());
        // The source is the very storage being replaced, so it must not be freed or overwritten
        // before it has been read.
        var = var.str;
        EXPECT_EQ(var.str, text);
        var = var.str + 3;  // overlapping the current text
        EXPECT_EQ(var.str, text.substr(3));
        var = var;
        EXPECT_EQ(var.str, text.substr(3));
        // Three assignments, the self-assignment included; constructing from text adds nothing.
        EXPECT_EQ(var.modified, 3);
    }
}

TEST(CvarTest, CopiesAreDeep)
{
    std::string long_text(30, 'q');
    cvar_c original(long_text.c_str());
    original = "7.5";
    cvar_c copy(original);
    // A copy starts its own count at 0, although the original has been assigned once.
    EXPECT_EQ(copy.modified, 0);
    EXPECT_EQ(copy.d, 7);
    EXPECT_FLOAT_EQ(copy.f, 7.5f);

    original = long_text.c_str();
    cvar_c heap_copy(original);
    EXPECT_NE(heap_copy.str, original.str);
    // Replaces the original's heap text. A copy that shared the pointer would now be left with
    // freed memory.
    original = 1;
    EXPECT_EQ(heap_copy.str, long_text);

    copy = heap_copy;
    EXPECT_EQ(copy.str, long_text);
    EXPECT_NE(copy.str, heap_copy.str);
    EXPECT_EQ(copy.modified, 1);

    cvar_c from_float(0.5f);
    EXPECT_STREQ(from_float.str, "0.5000000");
    EXPECT_EQ(from_float.modified, 0);
}

TEST(CvarTest, ResetAndFind)
{
    CON_ResetAllVars(false);
    EXPECT_STREQ(r_fov.str, "90");
    EXPECT_STREQ(m_language.str, "ENGLISH");
    EXPECT_GT(r_fov.modified, 0);
    // The count depends on which tests ran before, so only the difference is checked. Passing
    // false counts the reset as a change; passing true sets the counters to 0.
    int before = r_fov.modified;
    CON_ResetAllVars(false);
    EXPECT_EQ(r_fov.modified, before + 1);
    CON_ResetAllVars(true);
    EXPECT_EQ(r_fov.modified, 0);
    EXPECT_EQ(r_farclip.d, 64000);

    ASSERT_NE(CON_FindVar("R_FOV"), nullptr);
    EXPECT_EQ(CON_FindVar("R_FOV")->var, &r_fov);
    EXPECT_EQ(CON_FindVar("goobers")->var, &m_goobers);
    EXPECT_EQ(CON_FindVar("joy_tuning")->var, &joy_tuning);
    EXPECT_EQ(CON_FindVar("joy_peak")->var, &joy_peak);
    // Lookup goes by the table's name, "goobers", not by the C++ identifier, and needs the whole
    // name, so "r_fo" finds nothing either.
    EXPECT_EQ(CON_FindVar("m_goobers"), nullptr);
    EXPECT_EQ(CON_FindVar("r_fo"), nullptr);

    // Every name is unique and every row has its own variable.
    for (const cvar_entry_t *a = all_cvars; a->name; a++)
        for (const cvar_entry_t *b = a + 1; b->name; b++)
        {
            // Compared without case because CON_FindVar ignores it: two names differing only in
            // case could not both be found.
            EXPECT_STRCASENE(a->name, b->name);
            EXPECT_NE(a->var, b->var) << a->name;
        }
}

TEST(CvarTest, PatternsAndFlagFilters)
{
    struct
    {
        const char *name;
        const char *pattern;
        bool match;
    } patterns[] = {
        {"r_fov", "r_", true}, {"r_fov", "R_", false}, {"r_fov", "", true},
        {"", "", true},        {"", "r", false},       {"r_fov", "r_fov2", false},
    };
    // A pattern is a case-sensitive prefix, unlike the name in CON_FindVar, and an empty one
    // matches every name.
    for (const auto &p : patterns)
        EXPECT_EQ(CON_MatchPattern(p.name, p.pattern), p.match) << p.name << " " << p.pattern;

    using names = std::vector<std::string>;
    struct
    {
        const char *pattern;
        // The two cases of a letter select opposite halves: "h" and "H" split the six debug_
        // variables three and three. An empty string filters nothing.
        const char *flags;
        names expected;
    } filters[] = {
        {"debug_", "H", {"debug_joyaxis", "debug_mouse", "debug_fps"}},
        {"debug_", "h", {"debug_fullbright", "debug_hom", "debug_pos"}},
        {"debug_", "", {"debug_fullbright", "debug_hom", "debug_joyaxis", "debug_mouse",
                        "debug_pos", "debug_fps"}},
        {"r_dumb", "", {"r_dumbsky", "r_dumbmulti", "r_dumbcombine", "r_dumbclamp"}},
        {"r_dumb", "c", {}},
        {"r_pre", "cH", {"r_precache_tex", "r_precache_sprite", "r_precache_model"}},
        {"in_", "C", {}},
        {"goo", "C", {"goobers"}},
        {"Debug_", "", {}},
    };
    for (const auto &f : filters)
    {
        // The old entry must be gone afterwards: the call replaces the list instead of adding to
        // it.
        std::vector<const char *> list = {"stale"};
        int count = CON_MatchAllVars(list, f.pattern, f.flags);
        EXPECT_EQ(names(list.begin(), list.end()), f.expected) << f.pattern << " " << f.flags;
        EXPECT_EQ(count, static_cast<int>(f.expected.size()));
    }
}

TEST(CvarTest, SetVarChecksNameAndFlags)
{
    CON_ResetAllVars(false);
    // The printed lines are compared as a whole below, so earlier output has to go first. That
    // also shows that successful calls print nothing.
    krag_test::ClearConsole();
    EXPECT_TRUE(CON_SetVar("language", "c", "GERMAN"));
    EXPECT_STREQ(m_language.str, "GERMAN");
    EXPECT_TRUE(CON_SetVar("LANGUAGE", "Ac", "ENGLISH"));
    EXPECT_STREQ(m_language.str, "ENGLISH");

    // A flag mismatch refuses the change and leaves the value as it was.
    EXPECT_FALSE(CON_SetVar("goobers", "c", "1"));
    EXPECT_EQ(m_goobers.d, 0);
    EXPECT_TRUE(CON_SetVar("goobers", "A", "1"));
    EXPECT_EQ(m_goobers.d, 1);
    EXPECT_FALSE(CON_SetVar("no_such_var", "", "1"));
    EXPECT_EQ(krag_test::Printed(),
              (std::vector<std::string>{"Cannot set cvar: goobers", "No such cvar: no_such_var"}));
}

TEST(CvarTest, ValuesFromTheCommandLine)
{
    CON_ResetAllVars(false);
    // Names ignore case and the last value wins, so r_fov ends at 110, not 100. The unknown -warp
    // is passed over, and "-r_md5scale" is still recognised after -file.
    krag_test::SetArguments({"krag2", "-R_FOV", "100", "-warp", "-r_farclip", "5x", "-r_fov",
                             "110", "r_lerp", "0", "-file", "-r_md5scale", "2"});
    CON_HandleProgramArgs();
    EXPECT_EQ(r_fov.d, 110);
    EXPECT_STREQ(r_farclip.str, "5x");
    EXPECT_EQ(r_lerp.d, 1) << "only options made of a dash and a name count";
    EXPECT_EQ(r_md5scale.d, 2);
}

TEST(CvarDeathTest, MissingCommandLineValueIsFatal)
{
    KRAG_EXPECT_FATAL(
        {
            krag_test::SetArguments({"krag2", "-r_fov"});
            CON_HandleProgramArgs();
        },
        "Missing value for option: -r_fov");
    // A following word that starts with a dash is not taken as the value, so this fails just like
    // an option at the end of the line.
    KRAG_EXPECT_FATAL(
        {
            krag_test::SetArguments({"krag2", "-r_fov", "-warp", "3"});
            CON_HandleProgramArgs();
        },
        "Missing value for option: -r_fov");
}
