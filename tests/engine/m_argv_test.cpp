// The argument list: lookups, response files, boolean switches.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "src/engine/con_var.h"
#include "src/engine/m_argv.h"
#include "tests/support/args.h"
#include "tests/support/console.h"
#include "tests/support/fatal.h"
#include "tests/support/temp_dir.h"

using krag_test::SetArguments;

static std::vector<std::string> Arguments()
{
    std::vector<std::string> list;
    for (int i = 0; i < M_GetArgCount(); i++)
        list.push_back(M_GetArgument(i));
    return list;
}

TEST(ArgvTest, LookupsIgnoreCaseAndSkipTheProgramName)
{
    // Index 0 is the program's own name, and lookups pass over it even though it reads -file here.
    // The first match is therefore -FILE at 1 and the next one after it is at 4, which leaves 0
    // free to mean not found.
    SetArguments({"-file", "-FILE", "a.wad", "-warp", "-file", "b.wad", "-skill"});

    EXPECT_EQ(M_CheckParm("-file"), 1);
    EXPECT_EQ(M_CheckNextParm("-file", 1), 4);
    EXPECT_EQ(M_CheckNextParm("-file", 4), 0);
    EXPECT_EQ(M_CheckParm("-nomonsters"), 0);

    EXPECT_STREQ(M_GetParm("-file"), "a.wad");
    EXPECT_STREQ(M_GetParm("-WARP"), "-file");  // a value may itself begin with '-'
    EXPECT_EQ(M_GetParm("-skill"), nullptr);     // the last argument has no value
    EXPECT_EQ(M_GetParm("-nomonsters"), nullptr);

    EXPECT_EQ(M_GetArgCount(), 7);
    EXPECT_STREQ(M_GetArgument(0), "-file");
    // An index out of range gives an empty string, while M_GetParm gives null for a missing value,
    // so callers have to test for them differently.
    EXPECT_STREQ(M_GetArgument(-1), "");
    EXPECT_STREQ(M_GetArgument(7), "");
}

TEST(ArgvTest, BooleanSwitches)
{
    struct
    {
        std::initializer_list<const char *> args;
        bool inverted;
        bool start;
        bool expected;
    } cases[] = {
        {{"krag2", "-sound"}, false, false, true},
        {{"krag2", "-nosound"}, false, true, false},
        {{"krag2", "-NoSound", "-SOUND"}, false, false, true},  // the plain form wins
        {{"krag2", "-sound"}, true, true, false},
        {{"krag2", "-nosound"}, true, false, true},
        {{"krag2"}, false, true, true},
        {{"krag2"}, true, false, false},
    };
    // Where a switch is present, the start value is the opposite of the expected one, so a call
    // that did nothing would fail. Without a switch the start value must survive. Inversion swaps
    // the meaning: -sound with inverted set turns a true flag false.
    for (const auto &c : cases)
    {
        SetArguments(c.args);
        bool flag = c.start;
        M_CheckBooleanParm("sound", &flag, c.inverted);
        EXPECT_EQ(flag, c.expected) << M_GetArgument(1) << " inverted " << c.inverted;

        cvar_c var(c.start ? 1 : 0);
        M_CheckBooleanCVar("sound", &var, c.inverted);
        EXPECT_EQ(var.d, c.expected ? 1 : 0);
        // A cvar holds its value as a number and as text, and both have to agree after the change.
        EXPECT_STREQ(var.str, c.expected ? "1" : "0");
    }
}

TEST(ArgvTest, ResponseFileTokens)
{
    krag_test::temp_dir_c dir;
    // Spaces, the tab and line ends separate tokens, except inside quotes. Quotes do not end a
    // token, so x"y z"w becomes xy zw, and an empty pair still counts as an argument.
    std::string path = dir.Write("opts.rsp", "-file \"my maps/a b.wad\"\r\n  plain\t\"\"  x\"y z\"w\n");
    std::string at = "@" + path;
    SetArguments({"krag2", "-first", at.c_str(), "-last"});

    EXPECT_EQ(Arguments(), (std::vector<std::string>{"krag2", "-first", "-file", "my maps/a b.wad",
                                                     "plain", "", "xy zw", "-last"}));
}

TEST(ArgvTest, NestedAndSelfNamingResponseFiles)
{
    krag_test::temp_dir_c dir;
    std::string inner = dir.Write("inner.rsp", "-warp 3");
    // The outer file names itself twice, once through another spelling of
    // its path, and an inner file in the middle of its tokens.
    std::string outer = dir.Write("outer.rsp", "-skill 4 @" + inner + " @" + dir.Path() +
                                                   "/outer.rsp @" + dir.Path() +
                                                   "/./outer.rsp -fast");
    std::string at = "@" + outer;
    SetArguments({"krag2", at.c_str(), "-end"});

    // The inner file's tokens land where its name stood. Both mentions of the outer file vanish
    // instead of being read again without end; the /./ spelling differs as text, so comparing the
    // names alone would not catch it.
    EXPECT_EQ(Arguments(), (std::vector<std::string>{"krag2", "-skill", "4", "-warp", "3",
                                                     "-fast", "-end"}));
}

TEST(ArgvTest, LongTokensAreCut)
{
    krag_test::temp_dir_c dir;
    // Of the 3000 characters the first 1023 are kept and the other 1977 dropped. They must not
    // turn into a further argument, hence the count of 3.
    std::string path = dir.Write("long.rsp", std::string(3000, 'x') + " next");
    std::string at = "@" + path;
    SetArguments({"krag2", at.c_str()});

    ASSERT_EQ(M_GetArgCount(), 3);
    EXPECT_EQ(std::string(M_GetArgument(1)), std::string(1023, 'x'));
    EXPECT_STREQ(M_GetArgument(2), "next");
}

TEST(ArgvTest, CommandFileInTheCurrentDirectoryComesFirst)
{
    krag_test::temp_dir_c dir;
    dir.Write("KRAG2.cmd", "-cmdopt 1");
    char *old_dir = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    // The command file is looked up during this call, so the directory is changed just before it
    // and restored right after, ahead of the checks. Its options go between the program name and
    // the given arguments.
    SetArguments({"krag2", "-mine"});
    EXPECT_EQ(chdir(old_dir), 0);
    free(old_dir);

    EXPECT_EQ(Arguments(), (std::vector<std::string>{"krag2", "-cmdopt", "1", "-mine"}));
}

TEST(ArgvDeathTest, MissingResponseFileIsFatal)
{
    KRAG_EXPECT_FATAL(SetArguments({"krag2", "@/nonexistent/krag2.rsp"}),
                      "Couldn't open \"/nonexistent/krag2.rsp\" for reading!");
}

TEST(ArgvTest, DumpPairsOptionsWithValues)
{
    // An option is paired with the next argument unless that begins with '-': -nomonsters is
    // followed by -warp and is printed alone. Entries without a value keep the space after the
    // name.
    SetArguments({"krag2", "-iwad", "x.wad", "-nomonsters", "-warp", "1", "loose"});
    // Clearing comes after the arguments are set, so only the dump's own lines are compared.
    krag_test::ClearConsole();
    M_DebugDumpArgs();
    EXPECT_EQ(krag_test::Printed(),
              (std::vector<std::string>{"Command-line Options:", "  krag2 ", "  -iwad x.wad",
                                        "  -nomonsters ", "  -warp 1", "  loose "}));
}
