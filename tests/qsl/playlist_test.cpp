// Music playlists: MUSICINFO words and their errors, redefinition and the
// lookup by number.
#include <gtest/gtest.h>

#include <string>

#include "qsl/playlist.h"
#include "tests/qsl/qsl_harness.h"
#include "tests/support/fatal.h"

namespace
{
class QslPlaylist : public qsl_test::LoggedTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, so that the log is open and the switches are reset before the
        // playlist is started.
        LoggedTest::SetUp();
        QSL_MusicPlaylistInit();
    }

    // Hides the harness reader of the same name and goes through the real playlist reader instead.
    // It returns nothing because ASSERT_TRUE can only be used in a function returning void.
    static void Read(const std::string &text)
    {
        std::string all = "<PLAYLISTS>\n" + text;
        ASSERT_TRUE(QSL_ReadMusicPlaylist(all.data(), (int)all.size()));
    }
};

TEST_F(QslPlaylist, MusicInfoWords)
{
    // The value splits at the first two colons, and what follows is kept whole, so music/a:b.ogg
    // keeps its own colon. That last part may be empty. The first two words are matched without
    // regard to case, even when quotes keep it.
    struct case_s
    {
        const char *value;
        int type, infotype;
        const char *info;
    } cases[] = {
        { "MIDI:LUMP:D_RUNNIN", MUS_MIDI, MUSINF_LUMP, "D_RUNNIN" },
        { "\"Ogg:file:music/a:b.ogg\"", MUS_OGG, MUSINF_FILE, "music/a:b.ogg" },
        { "CD:TRACK:", MUS_CD, MUSINF_TRACK, "" },
        { "mp3:Unknown:X", MUS_MP3, MUSINF_UNKNOWN, "X" },
        { "MUS:LUMP:D_E1M1", MUS_MUS, MUSINF_LUMP, "D_E1M1" },
    };
    for (const case_s &c : cases)
    {
        // The rows all define number 3 again, so an entry must take the new words in full, and the
        // list must still hold a single entry at the end.
        Read(std::string("[3] MUSICINFO=") + c.value + ";\n");
        pl_entry_c *entry = playlist.Find(3);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->type, c.type) << c.value;
        EXPECT_EQ(entry->infotype, c.infotype) << c.value;
        EXPECT_STREQ(entry->info, c.info) << c.value;
    }
    EXPECT_EQ(playlist.GetSize(), 1);
}

TEST_F(QslPlaylist, EntriesByNumber)
{
    Read("[1] MUSICINFO=MUS:LUMP:D_INTRO;\n[33] MUSICINFO=OGG:FILE:x.ogg;\n");
    EXPECT_EQ(playlist.Find(2), nullptr);
    // The pointer is kept to show below that a redefinition reuses the same object.
    pl_entry_c *intro = playlist.Find(1);
    EXPECT_STREQ(intro->info, "D_INTRO");

    // Naming an entry again without ++ resets it, so number 1 loses its type and its info. Number
    // 33 is extended and keeps both, even though its VOLUME field is unknown and brings a warning.
    Read("[1]\n[++33] VOLUME=3;\n");
    EXPECT_EQ(playlist.Find(1), intro);
    EXPECT_EQ(intro->type, MUS_UNKNOWN);
    EXPECT_EQ(intro->info.GetString(), nullptr);
    // Without quotes the reader puts the value in upper case, so x.ogg is stored as X.OGG.
    EXPECT_STREQ(playlist.Find(33)->info, "X.OGG");
    EXPECT_NE(Log().find("Unknown playlist.qsl command: VOLUME"), std::string::npos);

    // The copy is a separate entry that is not in the playlist; it takes over the music details of
    // number 33.
    pl_entry_c copy;
    copy.CopyDetail(*playlist.Find(33));
    EXPECT_EQ(copy.type, MUS_OGG);
    EXPECT_STREQ(copy.info, "X.OGG");

    Read("#CLEARALL\n");
    EXPECT_EQ(playlist.GetSize(), 0);
}

TEST_F(QslPlaylist, MusicInfoErrors)
{
    // The value is a std::string because some rows are built to length. A word of 255 characters
    // is too big whether or not a colon follows. M_IDI fails because underscores count here,
    // unlike in QSL_CompareName.
    struct case_s
    {
        std::string value;
        const char *message;
    } cases[] = {
        { "MIDI", "QSL_MusicParseInfo: Premature end of music info" },
        { "MIDI:LUMP", "QSL_MusicParseInfo: Premature end of music info" },
        { std::string(255, 'M') + ":LUMP:X", "QSL_MusicParseInfo: Music info too big" },
        { std::string(300, 'M'), "QSL_MusicParseInfo: Music info too big" },
        { "MIDI:" + std::string(255, 'L') + ":X", "QSL_MusicParseInfo: Music info too big" },
        { "WAV:LUMP:X", "QSL_MusicParseInfo: Unknown music type: 'WAV'" },
        { ":LUMP:X", "QSL_MusicParseInfo: Unknown music type: ''" },
        { "MIDI::X", "QSL_MusicParseInfo: Unknown music info: ''" },
        { "MIDI:DISK:X", "QSL_MusicParseInfo: Unknown music info: 'DISK'" },
        { "M_IDI:LUMP:X", "QSL_MusicParseInfo: Unknown music type: 'M_IDI'" },
    };
    for (const case_s &c : cases)
        KRAG_EXPECT_FATAL(Read("[1] MUSICINFO=" + c.value + ";\n"), c.message);

    // Number 0 is refused, and ++ needs an entry that already exists.
    KRAG_EXPECT_FATAL(Read("[0] MUSICINFO=MIDI:LUMP:X;\n"), "Bad music number in playlist.qsl: 0");
    KRAG_EXPECT_FATAL(Read("[++5]\n"), "Unknown playlist to extend: 5");
}

// Marks the other side of the limit set by the 255-character rows above.
TEST_F(QslPlaylist, LongestTypeWordIsTaken)
{
    // 254 characters still fit; the word is then simply unknown.
    KRAG_EXPECT_FATAL(Read("[1] MUSICINFO=" + std::string(254, 'M') + ":LUMP:X;\n"),
                      "QSL_MusicParseInfo: Unknown music type: 'MMMM");
}
}
