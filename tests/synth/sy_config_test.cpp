// The configuration reader: its keywords, program options, errors, nesting
// and the search path it builds.
#include "synth/sy_common.h"
#include "synth/sy_config.h"
#include "synth/sy_instrum.h"
#include "tests/synth/synth_fixture.h"

#include <cstdio>
#include <fstream>
#include <sys/stat.h>

namespace
{
using synth_test::synth_fixture_c;

// Writes small configuration texts to files, runs the reader on them and checks its result code,
// the messages it logs and the global tone banks, drum sets and search path it leaves behind. Most
// tests go through Read(), which returns the reader's code and hands over the log; those that need
// a particular path call read_config_file themselves, and those about the whole set-up go through
// Synth_Init. Across the tests 0 means the file was read, -1 that it couldn't be opened and -2
// that a line was refused.
class config_test : public synth_fixture_c
{
protected:
    // Reads `text` as a configuration; the messages it printed go to `log`.
    int Read(const std::string &text, std::string *log = nullptr)
    {
        std::string path = dir.Write("test.cfg", text);
        init_pathlist();
        krag_test::log_capture_c capture;
        int result = read_config_file(path.c_str());
        if (log)
            *log = capture.Text();
        return result;
    }
};

TEST_F(config_test, ProgramOptionsAreCheckedAndStored)
{
    struct case_s
    {
        const char *options;
        // The values expected in the tone bank entry, with -1 for an option the line doesn't give.
        // Rows with an error leave them at 0, and they are not looked at.
        int pan, amp, note;
        const char *error; // null when accepted
    };
    // The pan rows pin the scaling at its ends and middle: -100, 0 and 100 become 0, 63 and 127,
    // while the word center gives 64, one more than pan=0. Text that isn't a number counts as 0
    // for pan, so pan=abc also gives 63, but amp=a800 is refused.
    const case_s cases[] = {
        {"pan=left", 0, -1, -1, nullptr},
        {"pan=right", 127, -1, -1, nullptr},
        {"pan=center", 64, -1, -1, nullptr},
        {"pan=-100", 0, -1, -1, nullptr},
        {"pan=0", 63, -1, -1, nullptr},
        {"pan=100", 127, -1, -1, nullptr},
        {"pan=abc", 63, -1, -1, nullptr},
        {"pan=101", 0, 0, 0, "panning must be left, right, center, or between -100 and 100"},
        {"pan=99999999999999", 0, 0, 0, "panning must be"},
        {"amp=800", -1, 800, -1, nullptr},
        {"amp=801", 0, 0, 0, "amplification must be between 0 and 800"},
        {"amp=a800", 0, 0, 0, "amplification must be between 0 and 800"},
        {"note=127 amp=0", -1, 0, 127, nullptr},
        {"note=128", 0, 0, 0, "note must be between 0 and 127"},
        {"keep=tail", 0, 0, 0, "keep must be env or loop"},
        {"strip=note", 0, 0, 0, "strip must be env, loop, or tail"},
        {"volume=3", 0, 0, 0, "bad patch option volume=3"},
        {"loud", 0, 0, 0, "bad patch option loud"},
    };
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(c.options);
        std::string log;
        int result = Read(std::string("bank 0\n5 piano.pat ") + c.options + "\n", &log);
        if (c.error)
        {
            EXPECT_EQ(result, -2);
            EXPECT_NE(log.find(std::string("test.cfg: line 2: ") + c.error), std::string::npos) << log;
            continue;
        }
        ASSERT_EQ(result, 0) << log;
        // All rows assign program 5 of the same bank, so a new line has to reset what it omits:
        // after pan=100 has stored 127, the amp=800 row expects pan to be -1 again.
        const ToneBankEntry &entry = tonebank[0]->tone[5];
        EXPECT_STREQ(entry.name, "piano.pat");
        EXPECT_EQ(entry.pan, c.pan);
        EXPECT_EQ(entry.amp, c.amp);
        EXPECT_EQ(entry.note, c.note);
    }
}

TEST_F(config_test, KeepAndStripSetTheirFlags)
{
    ASSERT_EQ(Read("drumset 3\n35 kick keep=env strip=loop strip=tail\n36 snare keep=loop strip=env\n"), 0);
    ASSERT_NE(drumset[3], nullptr);
    // Each flag has three states: strip gives 1, keep gives 0, and an option the line doesn't
    // mention stays at -1, as the snare's tail does. Several strip options on one line add up.
    const ToneBankEntry &kick = drumset[3]->tone[35];
    EXPECT_EQ(kick.strip_envelope, 0);
    EXPECT_EQ(kick.strip_loop, 1);
    EXPECT_EQ(kick.strip_tail, 1);
    const ToneBankEntry &snare = drumset[3]->tone[36];
    EXPECT_EQ(snare.strip_loop, 0);
    EXPECT_EQ(snare.strip_envelope, 1);
    EXPECT_EQ(snare.strip_tail, -1);
}

TEST_F(config_test, LineErrorsEndTheFile)
{
    struct case_s
    {
        const char *text;
        const char *error;
    };
    const case_s cases[] = {
        {"5 piano\n", "line 1: Must specify tone bank or drum set before assignment"},
        {"bank 0\n#5 piano\n5 #piano\n", "line 3: syntax error"},
        {"bank 0\n128 piano\n", "line 2: Program must be between 0 and 127"},
        {"bank\n", "line 1: No bank number given"},
        {"bank 128\n", "line 1: Tone bank must be between 0 and 127"},
        {"drumset\n", "line 1: No drum set number given"},
        {"drumset -1\n", "line 1: Drum set must be between 0 and 127"},
        {"dir\n", "line 1: No directory given"},
        {"source\n", "line 1: No file name given"},
        {"default a b\n", "line 1: Must specify exactly one patch name"},
        {"instrument 5\n", "line 1: syntax error"},
        {"\n\n   7\n", "line 3: syntax error"},
        {"soundfont x.sf2\n", "SoundFonts (SF2 files) are not supported."},
    };
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(c.text);
        std::string log;
        // The added "bank 9" line is a marker: had the reader gone on past the error, it would
        // have created tonebank[9].
        EXPECT_EQ(Read(std::string(c.text) + "bank 9\n", &log), -2);
        EXPECT_NE(log.find(c.error), std::string::npos) << log;
        // Nothing after the faulty line was read.
        EXPECT_EQ(tonebank[9], nullptr);
    }
}

TEST_F(config_test, WordsSplitAtTheNoBreakSpaceAndStopAtComments)
{
    // The literal is split after \xA0 because a hex escape swallows every hex digit that follows
    // it, and the 2 would become part of the escape. The map and opt lines must be accepted
    // without an error, and the pan=right behind the comment sign must not replace pan=left.
    ASSERT_EQ(Read("map ignored entirely\nopt x\n  # a comment\nbank\xA0" "2\n"
                   "7\tguitar\xA0pan=left # pan=right\n"
                   "default fallback.pat\n"),
              0);
    ASSERT_NE(tonebank[2], nullptr);
    EXPECT_STREQ(tonebank[2]->tone[7].name, "guitar");
    EXPECT_EQ(tonebank[2]->tone[7].pan, 0);
    EXPECT_STREQ(def_instr_name, "fallback.pat");
}

TEST_F(config_test, MissingFileIsReportedAndRefused)
{
    init_pathlist();
    krag_test::log_capture_c capture;
    EXPECT_EQ(read_config_file(dir.File("absent.cfg").c_str()), -1);
    EXPECT_NE(capture.Text().find("absent.cfg: No such file or directory"), std::string::npos)
        << capture.Text();
}

TEST_F(config_test, SourceLoopEndsAtItsDepthAndEachLevelGoesOn)
{
    // The path is needed before the file is written, since the file's own text names it.
    std::string path = dir.File("loop.cfg");
    std::ofstream(path) << "source " << path << "\ndrumset 0\n";
    init_pathlist();
    std::string log;
    krag_test::log_capture_c capture;
    // Running into the depth limit is not an error for the levels above, so the outermost read
    // still returns 0.
    EXPECT_EQ(read_config_file(path.c_str()), 0);
    log = capture.Text();
    EXPECT_NE(log.find("Probable source loop in configuration files"), std::string::npos);
    // The second search starts one character past the first match; finding nothing shows that the
    // levels don't repeat the message as they return.
    EXPECT_EQ(log.find("Probable source loop", log.find("Probable source loop") + 1), std::string::npos);
}

TEST_F(config_test, SearchPathPrefersTheLastDirectoryNamed)
{
    for (const char *sub : {"a", "b", "base"})
        ASSERT_EQ(mkdir(dir.File(sub).c_str(), 0755), 0);
    // x.pat exists in both a and b with different contents, so the text read back tells which
    // directory won. y.pat is only in a, the directory named first, which must still be searched.
    dir.Write("a/x.pat", "from a");
    dir.Write("b/x.pat", "from b");
    dir.Write("a/y.pat", "only in a");
    // No dir line names base: z.pat can only be found because the configuration file's own
    // directory is searched as well.
    dir.Write("base/z.pat", "beside the configuration");
    std::string config = dir.Write("base/test.cfg", "dir " + dir.File("a") + " " + dir.File("b") + "\n");
    ASSERT_EQ(Synth_Init(config.c_str(), 44100, 2), 1);
    auto first_word = [](const char *name) {
        FILE *file = open_file_via_paths(name, 0);
        if (!file)
            return std::string("none");
        char text[64] = {};
        size_t n = fread(text, 1, sizeof(text) - 1, file);
        fclose(file);
        return std::string(text, n);
    };
    EXPECT_EQ(first_word("x.pat"), "from b");
    EXPECT_EQ(first_word("y.pat"), "only in a");
    EXPECT_EQ(first_word("z.pat"), "beside the configuration");
    EXPECT_EQ(first_word("w.pat"), "none");
    // The last lookup, of w.pat, failed, and a failed search must leave no file name behind.
    EXPECT_EQ(current_filename[0], 0);
}

TEST_F(config_test, InitRefusesBadOutputAndBadConfigurations)
{
    std::string good = dir.Write("good.cfg", "bank 0\n");
    std::string bad = dir.Write("bad.cfg", "bank 0\n0 piano pan=101\n");
    // Three refusals come first, for three channels, a rate of 0 and a faulty line in the file.
    // The good call after them shows that a refused set-up doesn't block the next one.
    EXPECT_EQ(Synth_Init(good.c_str(), 44100, 3), 0);
    EXPECT_EQ(Synth_Init(good.c_str(), 0, 2), 0);
    EXPECT_EQ(Synth_Init(bad.c_str(), 44100, 2), 0);
    EXPECT_EQ(Synth_Init(good.c_str(), 44100, 1), 1);
    EXPECT_EQ(play_mode_encoding, 7);
    EXPECT_EQ(num_ochannels, 1);
}

TEST_F(config_test, FreepatsConfigurationReads)
{
    if (!synth_test::HaveFreepats())
        GTEST_SKIP() << "freepats is not installed";
    ASSERT_EQ(Synth_Init(synth_test::WriteFreepatsConfig(dir).c_str(), 44100, 2), 1);
    EXPECT_NE(tonebank[0]->tone[0].name, nullptr);
    EXPECT_NE(drumset[0]->tone[35].name, nullptr);
    // An omitted amp would be -1, so 100 shows that the options on this line were read too.
    EXPECT_EQ(drumset[0]->tone[35].amp, 100);
}
}
