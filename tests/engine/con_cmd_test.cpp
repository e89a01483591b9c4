// The console's interpreter: words, quotes, dispatch to commands and
// variables, and the commands that read files and the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include <zlib.h>

#include "src/engine/con_cmd.h"
#include "src/engine/con_main.h"
#include "src/engine/con_var.h"
#include "src/engine/w_wad.h"
#include "src/engine/z_zone.h"
#include "tests/support/mount.h"
#include "tests/support/console.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_writer.h"

using krag_test::Printed;
using lines_t = std::vector<std::string>;

// Runs whole lines through CON_TryCommand and compares what the console then holds, read back with
// Printed(), against exact expected lines. Console text and variables are global and outlive a
// test, so the fixture resets both first, and a test clears the console again before a second
// check that must not see the earlier output. Commands that read files get theirs from a temporary
// directory, and the lump commands need WADs mounted before they run. Many expected texts fix
// column widths and table sizes, so changing a printed format or adding a command or variable
// shows up here.
extern cvar_c r_fov, r_lerp;

class ConsoleCommandTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Several tests print r_fov and expect its default text "90", which a value left by an
        // earlier test would spoil.
        CON_ResetAllVars(false);
        krag_test::ClearConsole();
    }

    // The words CON_TryCommand made of a line, as the args command lists
    // them.
    static lines_t Words(const std::string &line)
    {
        // The output has to be empty here, or words listed for an earlier line would be collected
        // as well. Callers lose whatever was printed before.
        krag_test::ClearConsole();
        CON_TryCommand(("args " + line).c_str());
        lines_t words;
        for (const std::string &printed : Printed())
        {
            // A listed word looks like `  1 len:1 text:"x"`. The marker is 6 characters long, and
            // the 7 taken off the length are the marker plus the closing quote: with the marker at
            // 10 in a line of 18, one character is taken from 16. The heading has no marker and is
            // passed over.
            size_t start = printed.find("text:\"");
            if (start != std::string::npos)
                words.push_back(printed.substr(start + 6, printed.size() - start - 7));
        }
        // Word 0 is the command name "args" itself. The check keeps erase() off an empty vector
        // when nothing was listed.
        if (!words.empty())
            words.erase(words.begin());
        return words;
    }
};

TEST_F(ConsoleCommandTest, Tokeniser)
{
    // A quote opens a quoted word only where a word starts, so a"b c" splits at the space and
    // keeps its quotes as plain characters. A closing quote ends the word even with no space after
    // it, an unclosed one runs to the end of the line, and an empty pair counts as a word.
    struct
    {
        const char *line;
        lines_t words;
    } cases[] = {
        {"a b\tc", {"a", "b", "c"}},
        {"  spaced   out\r\n", {"spaced", "out"}},
        {"\"two words\" x", {"two words", "x"}},
        {"\"a\"\"b\"", {"a", "b"}},
        {"a\"b c\"", {"a\"b", "c\""}},
        {"x \"\" y", {"x", "", "y"}},
        {"\"unclosed word", {"unclosed word"}},
        {"end \"\"", {"end", ""}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Words(c.line), c.words) << c.line;

    // The raw listing is compared once in full, because Words() relies on this layout and would
    // return nothing if the marker changed.
    krag_test::ClearConsole();
    CON_TryCommand("args x");
    EXPECT_EQ(Printed(), (lines_t{"Arguments:", "  0 len:4 text:\"args\"",
                                  "  1 len:1 text:\"x\""}));
}

TEST_F(ConsoleCommandTest, EmptyFirstWordIsDroppedAndBlankLinesDoNothing)
{
    // With the empty word gone, "args" moves up to be word 0 and is the command that runs.
    CON_TryCommand("\"\" args");
    EXPECT_EQ(Printed(), (lines_t{"Arguments:", "  0 len:4 text:\"args\""}));

    krag_test::ClearConsole();
    // None of these may reach the lookup, which would answer with an "Unknown console command"
    // line.
    CON_TryCommand("");
    CON_TryCommand(" \t\r\n");
    CON_TryCommand("\"\"");
    EXPECT_TRUE(Printed().empty());
}

TEST_F(ConsoleCommandTest, AtMost64Words)
{
    // The line has 70 words, "args" and w1 to w69. Words 0 to 63 are kept, so the last is w63, and
    // the heading makes 65 printed lines.
    std::string line = "args";
    for (int i = 1; i < 70; i++)
        line += " w" + std::to_string(i);
    CON_TryCommand(line.c_str());
    lines_t lines = Printed();
    ASSERT_EQ(lines.size(), 65u);
    EXPECT_EQ(lines.back(), " 63 len:3 text:\"w63\"");
}

TEST_F(ConsoleCommandTest, CommandsIgnoreCase)
{
    // Only the command name is in capitals. The pattern after it is matched with case, as the
    // listing test shows with FOV.
    CON_TryCommand("SHOWVARS r_fov");
    EXPECT_EQ(Printed(), (lines_t{"Console Variables:", "  r_fov           \"90\""}));
}

TEST_F(ConsoleCommandTest, VariablesShowAndAssign)
{
    // The capture has to exist before the first command, since the log is compared from its first
    // line.
    krag_test::log_capture_c log;
    CON_TryCommand("r_fov");
    CON_TryCommand("R_FOV");
    // Assigning a float rewrites the variable's text, so the same value now prints as "90.00000"
    // where the default was "90".
    r_fov = 90.0f;
    CON_TryCommand("r_fov");
    // The counter is compared with its value just before, because the assignment above may already
    // have moved it. One console assignment adds exactly one.
    int before = r_fov.modified;
    CON_TryCommand("r_fov 100");
    EXPECT_EQ(r_fov.d, 100);
    EXPECT_EQ(r_fov.modified, before + 1);
    // The number in the message counts the values after the name, 2 and then 3. A refused line
    // leaves the variable at 100.
    CON_TryCommand("r_fov 1 2");
    CON_TryCommand("r_fov 1 2 3");
    CON_TryCommand("no_such_thing 1");
    EXPECT_EQ(r_fov.d, 100);
    EXPECT_EQ(Printed(), (lines_t{"r_fov \"90\"", "R_FOV \"90\"", "r_fov \"90.00000\"",
                                  "Can only assign one value (2 given).",
                                  "Can only assign one value (3 given).",
                                  "Unknown console command: no_such_thing"}));
    // What the interpreter says about variables and unknown words is
    // printed, so the log has it too.
    EXPECT_EQ(log.Text(), "r_fov \"90\"\nR_FOV \"90\"\nr_fov \"90.00000\"\n"
                          "Can only assign one value (2 given).\n"
                          "Can only assign one value (3 given).\n"
                          "Unknown console command: no_such_thing\n");
}

TEST_F(ConsoleCommandTest, ListingsOfCommandsAndVariables)
{
    // The expected order is that of the listing itself, which is not alphabetical.
    CON_TryCommand("showcmds show");
    EXPECT_EQ(Printed(), (lines_t{"Console Commands:", "  showfiles      ",
                                  "  showjoysticks  ", "  showlumps      ",
                                  "  showcmds       ", "  showvars       "}));

    krag_test::ClearConsole();
    CON_TryCommand("showcmds zzz");
    EXPECT_EQ(Printed(), (lines_t{"Console Commands:", "Nothing matched."}));

    krag_test::ClearConsole();
    // One heading and 19 commands. A command added to the table changes this count and the one in
    // the completion test.
    CON_TryCommand("showcmds");
    EXPECT_EQ(Printed().size(), 1u + 19u);

    krag_test::ClearConsole();
    // The -L option adds the flag letters in brackets, with empty brackets for a variable that has
    // none. Names are padded to 15 characters, so the 16 of debug_fullbright push its value one
    // column right.
    CON_TryCommand("showvars -L debug_");
    EXPECT_EQ(Printed(), (lines_t{"Console Variables:",
                                  "  debug_fullbright \"0\" (h)",
                                  "  debug_hom       \"0\" (h)",
                                  "  debug_joyaxis   \"0\" ()",
                                  "  debug_mouse     \"0\" ()",
                                  "  debug_pos       \"0\" (h)",
                                  "  debug_fps       \"0\" (c)"}));

    krag_test::ClearConsole();
    // r_fov exists, but the pattern is matched with case, so FOV finds nothing.
    CON_TryCommand("showvars FOV");
    EXPECT_EQ(Printed(), (lines_t{"Console Variables:", "Nothing matched."}));

    krag_test::ClearConsole();
    // One heading and 49 variables; a new variable changes the count.
    CON_TryCommand("showvars");
    EXPECT_EQ(Printed().size(), 1u + 49u);
}

TEST_F(ConsoleCommandTest, CompletionFindsCommandsByPrefix)
{
    // The same vector serves several calls, so each search has to start by emptying it: after "EX"
    // finds nothing, the two names from "ex" must be gone.
    std::vector<const char *> list;
    EXPECT_EQ(CON_MatchAllCmds(list, "ex"), 2);
    EXPECT_STREQ(list[0], "exec");
    EXPECT_STREQ(list[1], "exit");
    // Completion matches with case, although running a command ignores it.
    EXPECT_EQ(CON_MatchAllCmds(list, "EX"), 0);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(CON_MatchAllCmds(list, ""), 19);
}

TEST_F(ConsoleCommandTest, UsageMessages)
{
    // Eight lines give eight usage messages, for too few words and, where a command takes exactly
    // one, for too many. crc is tried only without a name, because it accepts several.
    for (const char *line : {"crc", "exec", "exec a b", "map", "playsound", "playsound a b",
                             "type", "type a b"})
        CON_TryCommand(line);
    EXPECT_EQ(Printed(), (lines_t{"Usage: crc <lump>", "Usage: exec <script.cfg>",
                                  "Usage: exec <script.cfg>", "Usage: map <level>",
                                  "Usage: playsound <name>", "Usage: playsound <name>",
                                  "Usage: type <filename.txt>", "Usage: type <filename.txt>"}));
}

TEST_F(ConsoleCommandTest, FixedTexts)
{
    CON_TryCommand("version");
    CON_TryCommand("help");
    lines_t lines = Printed();
    // One line from version and 14 from help, so help runs from index 1 to 14.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], "KRAG2 v2.0.4 ~Final~");
    EXPECT_EQ(lines[1], "Welcome to the KRAG2 Console.");
    EXPECT_EQ(lines[14], "Have a nice day!");
}

TEST_F(ConsoleCommandTest, MissingLumpsAndSounds)
{
    // Both messages repeat the name as it was typed.
    CON_TryCommand("crc NOSUCHLU");
    CON_TryCommand("playsound NOSUCHSOUND");
    EXPECT_EQ(Printed(), (lines_t{"No such lump: NOSUCHLU", "No such sound: NOSUCHSOUND"}));
}

TEST_F(ConsoleCommandTest, CrcOfFreedoomLumps)
{
    if (!krag_test::HaveFile(krag_test::FREEDOOM2))
        GTEST_SKIP() << "freedoom2.wad is not installed";
    krag_test::temp_dir_c cache;
    krag_test::Mount({{krag_test::FREEDOOM2, FILEKIND_IWAD}}, cache.Path());

    // The expected lines are worked out from the lump bytes, not written down, so the test holds
    // for differing releases of the WAD as long as PLAYPAL keeps its size.
    std::vector<std::string> expected;
    for (const char *name : {"PLAYPAL", "COLORMAP"})
    {
        int lump = W_CheckNumForName2(name);
        ASSERT_GE(lump, 0) << name;
        int length = W_LumpLength(lump);
        unsigned char *data = static_cast<unsigned char *>(W_LoadLumpNum(lump));
        // The value printed as "crc" is an Adler-32 checksum, whose starting value is 1, shown as
        // eight hex digits.
        char line[100];
        snprintf(line, sizeof(line), "  %s  %d bytes  crc = %08lx", name, length,
                 adler32(1, data, length));
        // The loaded lump belongs to the caller, who frees it once the checksum is taken.
        Z_Free(data);
        expected.push_back(line);
    }
    // PLAYPAL holds 14 palettes of 256 colours at 3 bytes, 10752 in all. The comparison stops
    // after 25 characters, before the checksum.
    EXPECT_EQ(expected[0].substr(0, 25), "  PLAYPAL  10752 bytes  c");

    krag_test::ClearConsole();
    // A missing name in the middle is reported in its place and does not stop the names after it.
    CON_TryCommand("crc PLAYPAL NOSUCHLU COLORMAP");
    EXPECT_EQ(Printed(), (lines_t{expected[0], "No such lump: NOSUCHLU", expected[1]}));
}

TEST_F(ConsoleCommandTest, ShowLumpsTakesAFileNumberAndAPattern)
{
    krag_test::temp_dir_c dir;
    std::string iwad = dir.File("base.wad");
    std::string pwad = dir.File("addon.wad");
    krag_test::wad_writer_c(true).Add("PLAYPAL", "12").Add("OTHER", "1").WriteTo(iwad);
    krag_test::wad_writer_c().Add("PLAYA1", "123").Add("SPLAYX", "1").WriteTo(pwad);
    krag_test::Mount({{iwad, FILEKIND_IWAD}, {pwad, FILEKIND_PWAD}}, dir.Path());

    // Lump lines start with a space and have the name at column 6, ending at the next space. The
    // other conditions skip the heading and the total.
    auto names = [](const std::string &line) {
        krag_test::ClearConsole();
        CON_TryCommand(line.c_str());
        lines_t found;
        for (const std::string &printed : Printed())
            if (printed.size() > 15 && printed[0] == ' ')
                found.push_back(printed.substr(6, printed.find(' ', 6) - 6));
        return found;
    };
    // File 2 is the add-on here and file 1 the base. The pattern ignores case and matches anywhere
    // in the name, so "play" finds SPLAYX too.
    EXPECT_EQ(names("showlumps 2 play"), (lines_t{"PLAYA1", "SPLAYX"}));
    EXPECT_EQ(names("showlumps 1 play"), (lines_t{"PLAYPAL"}));
    // A first argument that is not a number stands for every file.
    EXPECT_EQ(names("showlumps x play"), (lines_t{"PLAYPAL", "PLAYA1", "SPLAYX"}));
    // A lone word is taken as the file argument, not as a pattern: all 4 lumps are listed, where
    // the pattern "play" would give 3.
    EXPECT_EQ(names("showlumps play").size(), 4u);
    EXPECT_EQ(names("showlumps 2").size(), 2u);
    // Reads the output of the last names() call, which is still in the console.
    EXPECT_EQ(Printed().back(), "Total: 2");
}

TEST_F(ConsoleCommandTest, ResetVarsGivesDefaults)
{
    // The reset has to bring back the default's own text, "90", not a number formatted again as
    // "90.00000".
    r_fov = 120;
    CON_TryCommand("resetvars");
    EXPECT_STREQ(r_fov.str, "90");
}

TEST_F(ConsoleCommandTest, ExecRunsEveryLineWhole)
{
    krag_test::temp_dir_c dir;
    std::string long_word(300, 'w');
    // The script mixes a CR LF end, an empty line, a 300-character word and a last line with no
    // line feed. Its file name holds a space, so the exec line needs quotes.
    std::string script = dir.Write("my script.cfg", "r_fov 105\r\n\nargs " + long_word +
                                                        "\nr_lerp 0");
    CON_TryCommand(("exec \"" + script + "\"").c_str());
    EXPECT_EQ(r_fov.d, 105);
    EXPECT_EQ(r_lerp.d, 0);
    EXPECT_EQ(Printed(), (lines_t{"Arguments:", "  0 len:4 text:\"args\"",
                                  "  1 len:300 text:\"" + long_word + "\""}));

    krag_test::ClearConsole();
    CON_TryCommand(("exec " + dir.File("missing.cfg")).c_str());
    EXPECT_EQ(Printed(), (lines_t{"Unable to open file: " + dir.File("missing.cfg") +
                                 ": No such file or directory"}));
}

// Words are printed by the commands, and a printed line has a limit: a
// script line far beyond anything typed is refused, the next one runs.
TEST_F(ConsoleCommandTest, ExecSkipsLinesTooLongForACommand)
{
    krag_test::temp_dir_c dir;
    // "args " takes 5 characters, so the first line is 1023 long and still runs, its carriage
    // return not counted in the word. The second has 5004 and is refused by number, and r_fov 99
    // shows that the third still runs.
    std::string longest(1023 - 5, 'k');
    std::string script = dir.Write("long.cfg", "args " + longest + "\r\ncrc " +
                                                   std::string(5000, 'c') + "\nr_fov 99\n");
    CON_TryCommand(("exec " + script).c_str());
    EXPECT_EQ(r_fov.d, 99);
    EXPECT_EQ(Printed(), (lines_t{"Arguments:", "  0 len:4 text:\"args\"",
                                  "  1 len:1018 text:\"" + longest + "\"",
                                  "Line 2 of " + script + " is too long and was skipped."}));
}

TEST_F(ConsoleCommandTest, ExecOfAScriptThatExecsItself)
{
    krag_test::temp_dir_c dir;
    // The path is needed before the file exists, because the script has to name itself.
    std::string path = dir.File("loop.cfg");
    dir.Write("loop.cfg", "args deeper\nexec " + path + "\n");
    CON_TryCommand(("exec " + path).c_str());

    lines_t lines = Printed();
    int deeper = 0;
    for (const std::string &line : lines)
        if (line == "  1 len:6 text:\"deeper\"")
            deeper++;
    // Sixteen nested runs each print the word; the seventeenth exec is refused. That message comes
    // last because no run has anything left after its exec line.
    EXPECT_EQ(deeper, 16);
    EXPECT_EQ(lines.back(), "Scripts nested too deeply: " + path);

    // The limit is left behind: another exec runs again.
    krag_test::ClearConsole();
    dir.Write("once.cfg", "r_fov 77\n");
    CON_TryCommand(("exec " + dir.File("once.cfg")).c_str());
    EXPECT_EQ(r_fov.d, 77);
}

TEST_F(ConsoleCommandTest, TypePrintsAFile)
{
    krag_test::temp_dir_c dir;
    // A line of 450 characters must come out as one line, and the last line prints although no
    // line feed ends it.
    std::string long_line(450, 'L');
    std::string path = dir.Write("notes.txt", "first line\n" + long_line + "\nlast");
    CON_TryCommand(("type " + path).c_str());
    EXPECT_EQ(Printed(), (lines_t{"first line", long_line, "last"}));

    krag_test::ClearConsole();
    CON_TryCommand(("type " + dir.File("none.txt")).c_str());
    EXPECT_EQ(Printed(), (lines_t{"Unable to open '" + dir.File("none.txt") +
                                 "'! (No such file or directory)"}));
}

TEST_F(ConsoleCommandTest, DirListsADirectory)
{
    krag_test::temp_dir_c dir;
    dir.Write("maps.wad", "12345");
    dir.Write("readme.txt", "");
    // The pattern ignores case, so *.WAD finds maps.wad and leaves readme.txt out.
    CON_TryCommand(("dir " + dir.Path() + " *.WAD").c_str());
    EXPECT_EQ(Printed(), (lines_t{"Directory contents matching *.WAD",
                                  "   1:          5     'maps.wad'"}));

    krag_test::ClearConsole();
    std::filesystem::create_directory(dir.File("sub.wad"));
    CON_TryCommand(("dir " + dir.Path()).c_str());
    lines_t lines = Printed();
    // The heading and three entries: "." and ".." are not listed.
    ASSERT_EQ(lines.size(), 4u);
    // The system returns entries in no fixed order, so they are sorted before comparing. Column 16
    // comes after the number and size, where a directory has " DIR " and a file has spaces, which
    // puts files first. The checks then start at column 4, past the running number.
    std::sort(lines.begin() + 1, lines.end(), [](const std::string &a, const std::string &b) {
        return a.substr(16) < b.substr(16);
    });
    EXPECT_EQ(lines[1].substr(4), ":          5     'maps.wad'");
    EXPECT_EQ(lines[2].substr(4), ":          0     'readme.txt'");
    EXPECT_EQ(lines[3].substr(4), ":          0 DIR 'sub.wad'");

    krag_test::ClearConsole();
    // With no pattern the heading shows *.*, and it is printed before the directory is found to be
    // unreadable.
    CON_TryCommand(("dir " + dir.Path() + "/nonexistent").c_str());
    EXPECT_EQ(Printed(), (lines_t{"Directory contents matching *.*",
                                  "Failed to read dir: " + dir.Path() + "/nonexistent"}));
}
