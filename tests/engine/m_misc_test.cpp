// The configuration file (every row and the console-variable lines), the
// command-line hq2x switches, the whole-file helper and screenshots.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "src/engine/con_main.h"
#include "src/engine/con_var.h"
#include "src/engine/e_dirs.h"
#include "src/engine/e_input.h"
#include "src/engine/g_game.h"
#include "src/system/i_video.h"
#include "src/engine/m_misc.h"
#include "src/render/w_image.h"
#include "plib/file.h"
#include "plib/image_data.h"
#include "plib/image_png.h"
#include "tests/render/gl_fixture.h"
#include "tests/support/args.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

using krag_test::log_capture_c;
using krag_test::ReadFile;
using krag_test::SetArguments;
using krag_test::temp_dir_c;

// Checks settings, file and screenshot code by giving it real files in temporary directories and
// then reading back globals, log text or directory contents. The ConfigTest cases share the global
// cfgfile: SetUp points it into the fixture's directory, Load writes a text there and parses it,
// and Save writes the current settings and returns the text. The screenshot cases need an OpenGL
// window, paint it in one colour and decode the PNG that was written. Log messages are seen only
// while a log_capture_c is alive, so it is created before the call under test.
extern cvar_c r_maxfps;
extern cvar_c r_vsync;

namespace
{
// One line of the written file. The name keeps the leading '/' of a console-variable line and the
// value keeps its quotes, so both can be compared with the text as written.
struct cfg_line_s
{
    std::string name;
    std::string value;
};

// The written file split into its lines: name, then value.
std::vector<cfg_line_s> SplitConfig(const std::string &text)
{
    std::vector<cfg_line_s> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        // Console-variable lines have one tab after the name and the other rows two, so the value
        // starts at the first character past the whole run of tabs. A line with no tab or no value
        // makes substr throw std::out_of_range, which fails the test.
        size_t tab = line.find('\t');
        size_t value = line.find_first_not_of('\t', tab);
        lines.push_back({line.substr(0, tab), line.substr(value)});
    }
    return lines;
}

class ConfigTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Console variables are reset separately, because a load without their '/' lines can leave
        // their strings as an earlier test set them. cfgfile has to be set before M_LoadDefaults,
        // which finds no file yet and so falls back to the defaults.
        CON_ResetAllVars(false);
        cfgfile = dir.File("KRAG2.cfg");
        M_LoadDefaults();
    }

    std::string Save()
    {
        M_SaveDefaults();
        return ReadFile(cfgfile);
    }

    // Replaces the whole file before reading it, so rows the text leaves out go back to their
    // defaults. The version and screen rows are the exception: they keep their present values.
    void Load(const std::string &text)
    {
        dir.Write("KRAG2.cfg", text);
        M_LoadDefaults();
    }

    temp_dir_c dir;
};
}  // namespace

TEST_F(ConfigTest, MissingFileGivesTheDefaultsWithTwoWarnings)
{
    key_right = 1;
    global_flags.grav = 3;
    log_capture_c log;
    Load("");
    // Load("") has just created an empty file. It must be gone before the next load, since only a
    // missing file gives the "No such file or directory" text expected below.
    std::remove(cfgfile.c_str());
    M_LoadDefaults();

    EXPECT_NE(log.Text().find("Couldn't open config file " + cfgfile +
                                  " for reading: No such file or directory\n"),
              std::string::npos);
    EXPECT_NE(log.Text().find("Resetting config to RECOMMENDED values..."), std::string::npos);
    EXPECT_EQ(key_right, 0xAE);
    EXPECT_EQ(global_flags.grav, 8);
    EXPECT_EQ(key_console, 0x60);
}

TEST_F(ConfigTest, WritesCvarLinesThenAll121RowsInOrder)
{
    std::vector<cfg_line_s> lines = SplitConfig(Save());

    size_t cvars = 0;
    for (cvar_entry_t *e = all_cvars; e->name; e++)
    {
        // Only variables with the 'c' flag are saved. They come first in the file, in the order of
        // all_cvars, so cvars is both the index of the next expected line and, after the loop, the
        // place where the numbered rows begin.
        if (strchr(e->flags, 'c'))
        {
            ASSERT_LT(cvars, lines.size());
            EXPECT_EQ(lines[cvars].name, std::string("/") + e->name);
            EXPECT_EQ(lines[cvars].value, std::string("\"") + e->var->str + "\"");
            cvars++;
        }
    }
    ASSERT_EQ(lines.size(), cvars + 121);

    // Each pair is a row number, counted from 0 after the console-variable lines, and its text.
    // The samples pin the order as well as the formats: booleans as 0 or 1, keys as upper-case
    // hexadecimal, and an unset key as 0x0.
    const std::vector<std::pair<int, std::string>> samples = {
        { 0, "krag_version 204" }, { 1, "screenwidth 640" }, { 4, "fullscreen 1" },
        { 48, "save_page 0" }, { 49, "directx 0" }, { 68, "r_vsync 1" },
        { 70, "png_scrshots 1" }, { 72, "key_right 0xAE" }, { 74, "key_up 0x7700AD" },
        { 84, "key_fire 0x100009D" }, { 91, "key_180 0x0" }, { 110, "key_weapon0 0x30" },
        { 120, "key_am_clear 0x63" },
    };
    for (const auto &[row, expected] : samples)
    {
        const cfg_line_s &line = lines[cvars + row];
        EXPECT_EQ(line.name + " " + line.value, expected) << "row " << row;
    }
}

// Every row gets a value other than its default, is read back and written
// again unchanged.
TEST_F(ConfigTest, EveryRowAndCvarLineSurvivesARoundTrip)
{
    std::vector<cfg_line_s> lines = SplitConfig(Save());
    std::string changed;
    int n = 0;
    for (cfg_line_s &line : lines)
    {
        n++;
        // The version must stay as it is, because an old version makes the loader change
        // key_console. The other '/' lines are also copied unchanged; r_maxfps alone stands for
        // them with a new value.
        if (line.name == "/r_maxfps")
            line.value = "\"35\"";
        else if (line.name == "krag_version" || line.name[0] == '/')
            ;
        else if (line.value.rfind("0x", 0) == 0)
        {
            char buf[16];
            snprintf(buf, sizeof(buf), "0x%X", 0x100 + n);
            line.value = buf;
        }
        else if (line.value == "0" || line.value == "1")
        {
            // Booleans flip; an integer at 0 or 1 changes too.
            line.value = line.value == "0" ? "1" : "0";
        }
        else
            line.value = std::to_string(n);
        // Puts back the writer's separators, one tab for console variables and two for rows,
        // because the saved text is compared character by character.
        changed += line.name + (line.name[0] == '/' ? "\t" : "\t\t") + line.value + "\n";
    }

    Load(changed);
    // Shows that the quoted string was parsed into the number too; comparing the files alone would
    // only prove that the string survived.
    EXPECT_EQ(r_maxfps.d, 35);
    EXPECT_EQ(Save(), changed);
}

TEST_F(ConfigTest, ReaderValueForms)
{
    struct case_s
    {
        const char *text;
        int grav;
        int key_use;
    };
    // The defaults are 8 for grav and 0x20 for key_use, so these values in the last three cases
    // mean that the line was ignored. A bad value is dropped whole: 5x does not count as 5. A name
    // without a value does not swallow the next line, so key_use 67 is still read.
    const case_s cases[] = {
        { "grav 010\nkey_use 0x41\n", 8, 0x41 },          // octal, hexadecimal
        { "grav\t\t0x1f\r\nkey_use 66\r\n", 31, 66 },     // CRLF line ends
        { "\n\n   grav    12   \n", 12, 0x20 },           // blank lines and space
        { "grav\nkey_use 67\n", 8, 67 },                   // a name without value
        { "grav \"5\"\nkey_use 5x\n", 8, 0x20 },           // not numbers
        { "Grav 3\nkey_usex 4\n", 8, 0x20 },               // names are exact
    };
    for (const case_s &c : cases)
    {
        Load(std::string("krag_version 204\n") + c.text);
        EXPECT_EQ(global_flags.grav, c.grav) << c.text;
        EXPECT_EQ(key_use, c.key_use) << c.text;
    }
}

TEST_F(ConfigTest, OverlongNamesAndLinesAreBounded)
{
    std::string text = std::string(200, 'g') + " 5\n";
    text += "key_use " + std::string(5000, '7') + "\n";
    text += "/r_maxfps \"" + std::string(3000, '9') + "\"\n";
    // Comes last and differs from the default 8, so reading 9 proves that the parser found its way
    // back to a line start after the three overlong lines.
    text += "grav 9\n";
    Load(text);
    EXPECT_EQ(global_flags.grav, 9);
}

TEST_F(ConfigTest, OldFilesGetTheGraveAccentConsoleKey)
{
    // The version row, like the screen rows, outlives later resets.
    krag_version = 0;
    // No version is given, so krag_version stays 0 and the file counts as old: 0x7E is turned into
    // 0x60. The second load names version 204 and keeps the same key as written.
    Load("key_console 0x7E\n");
    EXPECT_EQ(key_console, 0x60);
    Load("krag_version 204\nkey_console 0x7E\n");
    EXPECT_EQ(key_console, 0x7E);
}

TEST_F(ConfigTest, LaterResetsKeepTheScreenRows)
{
    Load("krag_version 204\nscreenwidth 1024\nfullscreen 0\nusegamma 4\n");
    ASSERT_EQ(SCREENWIDTH, 1024);
    M_ResetDefaults(0);
    EXPECT_EQ(SCREENWIDTH, 1024);
    EXPECT_FALSE(FULLSCREEN);
    // An empty file names no rows, so this is a reset by way of the loader, where the call above
    // was a direct one.
    Load("");
    EXPECT_EQ(SCREENWIDTH, 1024);
}

TEST_F(ConfigTest, CvarBackedRowsTouchOnlyTheInteger)
{
    // The string differs from the 0 in the file, so a row that also rewrote the string would be
    // noticed.
    r_vsync = "2";
    Load("krag_version 204\nr_vsync 0\n");
    // The console-variable line of r_vsync was not in this file.
    EXPECT_EQ(r_vsync.d, 0);
    EXPECT_STREQ(r_vsync.str, "2");
}

TEST_F(ConfigTest, UnwritableFileWarnsAndKeepsTheSettings)
{
    // The parent directories do not exist, so opening the file for writing fails.
    cfgfile = dir.File("no/such/dir/KRAG2.cfg");
    log_capture_c log;
    M_SaveDefaults();
    EXPECT_NE(log.Text().find("Couldn't open config file " + cfgfile +
                                  " for writing: No such file or directory\n"),
              std::string::npos);
}

TEST(MiscConVarsTest, HqScaleSwitches)
{
    struct case_s
    {
        std::initializer_list<const char *> args;
        int before;
        int after;
    };
    // A switch overrides the earlier value, and -hqall wins when -nohqscale is given as well.
    // Without a switch the value 2 is left alone.
    const case_s cases[] = {
        { { "krag2", "-hqscale" }, 0, 3 },
        { { "krag2", "-hqall" }, 1, 3 },
        { { "krag2", "-nohqscale" }, 2, 0 },
        { { "krag2", "-nohqscale", "-hqall" }, 2, 3 },
        { { "krag2" }, 2, 2 },
    };
    for (const case_s &c : cases)
    {
        SetArguments(c.args);
        hq2x_scaling = c.before;
        M_InitMiscConVars();
        EXPECT_EQ(hq2x_scaling, c.after);
    }
}

TEST(FileDataTest, ReadsWholeFilesAndWarnsOnMissingOnes)
{
    temp_dir_c dir;
    std::string data(100000, 'x');
    // A zero byte inside the data shows that the file is read by length and not as a C string; the
    // comparison below passes the length for the same reason.
    data[5] = '\0';
    std::string path = dir.Write("blob", data);

    int length = -1;
    unsigned char *bytes = M_GetFileData(path.c_str(), &length);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(length, (int)data.size());
    EXPECT_EQ(std::string((const char *)bytes, length), data);
    // The buffer belongs to the caller and is released with delete[].
    delete[] bytes;

    log_capture_c log;
    EXPECT_EQ(M_GetFileData(dir.File("none").c_str(), &length), nullptr);
    EXPECT_NE(log.Text().find("M_GetFileData: Cannot open '" + dir.File("none") +
                                  "': No such file or directory"),
              std::string::npos);

    plib::file_c *f = M_OpenComposedPLIBFile(dir.Path().c_str(), "blob");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetLength(), (int)data.size());
    delete f;
    EXPECT_EQ(M_OpenComposedPLIBFile(dir.Path().c_str(), "none"), nullptr);
}

// Screenshots of a small window: each takes the next free name only once it
// is whole, and a file that cannot be made leaves no shot behind.
class ScreenShotTest : public krag_test::gl_window_test
{
protected:
    void SetUp() override
    {
        krag_test::gl_window_test::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before a window is opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        OpenWindow(WIDTH, HEIGHT);
        shot_dir = dir.Path();
        png_scrshots = true;
    }

    // The colour of the whole screen, as the next shot should hold it.
    static void Fill(float r, float g, float b)
    {
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The names in a directory, sorted.
    static std::vector<std::string> Names(const std::string &path)
    {
        // Stays empty if the directory cannot be opened. Names starting with a dot are left out,
        // and sorting is needed because readdir promises no order.
        std::vector<std::string> names;
        if (DIR *d = opendir(path.c_str()))
        {
            while (dirent *e = readdir(d))
                if (e->d_name[0] != '.')
                    names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static constexpr int WIDTH = 64, HEIGHT = 48;
    temp_dir_c dir;
};

TEST_F(ScreenShotTest, EachShotIsWholeUnderTheNextFreeName)
{
    const float colours[2][3] = { { 1, 0, 0 }, { 0, 0, 1 } };
    for (int n = 0; n < 2; n++)
    {
        Fill(colours[n][0], colours[n][1], colours[n][2]);
        const std::string path = dir.File(n == 0 ? "shot01.png" : "shot02.png");
        log_capture_c log;
        M_ScreenShot(true);
        EXPECT_NE(log.Text().find("Captured to file: " + path + "\n"), std::string::npos) << log.Text();

        plib::file_c *f = plib::FS_Open(path.c_str(), plib::FS_OPEN_READ);
        ASSERT_NE(f, nullptr) << path;
        plib::image_data_c *img = plib::PNG_Load(f, 0);
        delete f;
        ASSERT_NE(img, nullptr) << path;
        EXPECT_EQ(img->used_w, WIDTH);
        EXPECT_EQ(img->used_h, HEIGHT);
        // The centre pixel. Rows are stepped by the stored width, which may be larger than used_w:
        // with a width of 64 and 3 bytes per pixel the offset is (24 * 64 + 32) * 3 = 4704.
        const unsigned char *p = img->pixels + ((HEIGHT / 2) * img->width + WIDTH / 2) * img->bpp;
        // Red is checked at byte 0 and blue at byte 2. As one shot is pure red and the other pure
        // blue, swapped channels would fail.
        EXPECT_EQ(p[0], colours[n][0] * 255) << path;
        EXPECT_EQ(p[2], colours[n][2] * 255) << path;
        delete img;
    }
    // Nothing but the finished pictures is left in the directory.
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{ "shot01.png", "shot02.png" }));
}

TEST_F(ScreenShotTest, AFileThatCannotBeMadeLeavesNoShot)
{
    // The shot is first written beside its name; a directory in the way
    // stops it.
    ASSERT_EQ(mkdir(dir.File("shot01.png.part").c_str(), 0755), 0);
    Fill(0, 1, 0);
    log_capture_c log;
    M_ScreenShot(true);
    EXPECT_NE(log.Text().find("Unable to create file: " + dir.File("shot01.png")), std::string::npos)
        << log.Text();
    // Only the blocking directory is left, so neither a finished nor a partial picture was
    // created.
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{ "shot01.png.part" }));
}
