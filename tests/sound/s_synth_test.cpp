// The synthesizer player's start-up: where its configuration is looked
// for, in which order, and what music start-up prints when there is none.
#include <gtest/gtest.h>

#include <string>

#include "plib/filesys.h"
#include "src/engine/e_dirs.h"
#include "src/sound/s_music.h"
#include "src/sound/s_synth.h"
#include "synth/synth.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace
{
class synth_start_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        krag_test::SetDeviceFormat(22050, 16, true, true, 512);
        game_dir = dir.File("game");
        home_dir = dir.File("home");
        plib::FS_MakeDir(game_dir.c_str());
        plib::FS_MakeDir(home_dir.c_str());
        nomusic = false;
    }
    void TearDown() override { Synth_Close(); }

    // Puts an empty configuration at `where` (inside the temporary
    // directory).
    std::string Config(const std::string &where)
    {
        for (size_t slash = where.find('/'); slash != std::string::npos; slash = where.find('/', slash + 1))
            plib::FS_MakeDir(dir.File(where.substr(0, slash)).c_str());
        return dir.Write(where, "bank 0\n");
    }

    // The configuration start-up loads, or "" when none.
    std::string Found()
    {
        krag_test::log_capture_c log;
        bool ok = S_StartupSynth();
        std::string text = log.Text();
        const std::string mark = "Loading Synth config: ";
        size_t at = text.find(mark);
        if (!ok || at == std::string::npos)
            return "";
        return text.substr(at + mark.size(), text.find('\n', at) - at - mark.size());
    }

    krag_test::temp_dir_c dir;
};

// First: the synthesizer is started once per run, so this holds only
// before any start-up has found a configuration.
TEST_F(synth_start_test, NoConfigurationAnywhereLeavesMidiSilent)
{
    krag_test::log_capture_c log;
    I_StartupMusic();
    EXPECT_NE(log.Text().find("syn_player_c: Cannot find Synth config file!"), std::string::npos);
    EXPECT_NE(log.Text().find("I_StartupMusic: Synth Init FAILED"), std::string::npos);
    unsigned char *data = new unsigned char[4]{'M', 'T', 'h', 'd'};
    EXPECT_EQ(S_PlaySynth(data, 4, false, 1.0f, true), nullptr);
}

TEST_F(synth_start_test, TheGameDirectoryComesFirstThenHome)
{
    // Each step adds a candidate earlier in the search than all before.
    struct case_s
    {
        const char *file;
    } cases[] = {
        {"home/freepats/freepats.cfg"},
        {"home/synth.cfg"},
        {"game/synth/patches/freepats.cfg"},
        {"game/8mbgmpat/crude.cfg"},
        {"game/synth/synth.cfg"},
        {"game/freepats/freepats.cfg"},
        {"game/freepats/synth.cfg"},
        {"game/freepats.cfg"},
        {"game/crude.cfg"},
        {"game/synth.cfg"},
    };
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(c.file);
        std::string path = Config(c.file);
        EXPECT_EQ(Found(), path);
    }
}

TEST_F(synth_start_test, AConfigurationThatFailsEndsTheSearch)
{
    Config("home/synth.cfg");
    dir.Write("game/synth.cfg", "no such keyword\n");
    krag_test::log_capture_c log;
    I_StartupMusic();
    EXPECT_NE(log.Text().find("Loading Synth config: " + dir.File("game/synth.cfg")), std::string::npos);
    EXPECT_NE(log.Text().find("I_StartupMusic: Synth Init FAILED"), std::string::npos);
    EXPECT_EQ(log.Text().find(dir.File("home/synth.cfg")), std::string::npos);
    // The synthesizer's own message reaches the engine's log.
    EXPECT_NE(log.Text().find("Synth: " + dir.File("game/synth.cfg") + ": line 1: syntax error"),
              std::string::npos)
        << log.Text();
}
}
