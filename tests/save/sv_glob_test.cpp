// The globals chunk: the key table's text forms as written, and how they
// read back, hand-made chunks included.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "src/save/sv_chunk.h"
#include "src/save/sv_glob.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace
{

// The two helpers work in opposite directions: Written saves a record and returns its raw texts,
// Read builds a chunk from texts and loads it. The output of one can be fed to the other, which
// gives a full round trip.
class GlobFile : public ::testing::Test
{
protected:
    std::string Path() const { return dir.File("glob.ksg"); }

    // The key and value texts the record is written as.
    std::vector<std::pair<std::string, std::string>> Written(const saveglobals_t &g)
    {
        EXPECT_TRUE(SV_OpenWriteFile(Path().c_str(), SAVE_VERSION));
        SV_SaveGLOB(&g);
        EXPECT_TRUE(SV_CloseWriteFile());

        std::vector<std::pair<std::string, std::string>> out;
        EXPECT_TRUE(Open());
        char marker[5];
        SV_GetMarker(marker);
        EXPECT_STREQ(marker, "Glob");
        SV_PushReadChunk(marker);
        // Each child chunk holds one key and one value. The loop ends when the parent has no bytes
        // left, so it needs no count.
        while (SV_RemainingChunkSize() > 0)
        {
            SV_GetMarker(marker);
            SV_PushReadChunk(marker);
            char *key = SV_GetString();
            char *value = SV_GetString();
            // The pair copies both texts, so they can be freed right after. A std::string cannot
            // be built from null, so this relies on unset values being written as empty strings.
            out.emplace_back(key, value);
            SV_FreeString(key);
            SV_FreeString(value);
            SV_PopReadChunk();
        }
        SV_PopReadChunk();
        SV_CloseReadFile();
        return out;
    }

    // The checks run in this order and stop at the first failure. On success the file stays open
    // for the caller to read and close.
    bool Open()
    {
        int version;
        return SV_OpenReadFile(Path().c_str()) && SV_VerifyHeader(&version) &&
               SV_VerifyContents();
    }

    // Reads a hand-made "Glob" chunk of these pairs, in this order.
    saveglobals_t *Read(const std::vector<std::pair<std::string, std::string>> &pairs)
    {
        EXPECT_TRUE(SV_OpenWriteFile(Path().c_str(), SAVE_VERSION));
        SV_PushWriteChunk("Glob");
        for (const auto &kv : pairs)
        {
            SV_PushWriteChunk("Vari");
            SV_PutString(kv.first.c_str());
            SV_PutString(kv.second.c_str());
            SV_PopWriteChunk();
        }
        // Ends the record with a chunk of another kind, so it is not made up of "Vari" chunks
        // alone.
        SV_PushWriteChunk("View");
        SV_PutInt(1);
        SV_PopWriteChunk();
        SV_PopWriteChunk();
        EXPECT_TRUE(SV_CloseWriteFile());
        EXPECT_TRUE(Open());
        // The record stays usable after the file is closed. It may be null, and otherwise the
        // caller releases it with SV_FreeGLOB.
        saveglobals_t *g = SV_LoadGLOB();
        SV_CloseReadFile();
        return g;
    }

    krag_test::temp_dir_c dir;
};

TEST_F(GlobFile, EveryKeyIsWrittenInTableOrder)
{
    saveglobals_t *g = SV_NewGLOB();
    // The record gets its own copy of the text, not the literal, since the whole record is later
    // passed to SV_FreeGLOB.
    g->level = SV_DupString("MAP07");
    g->skill = 3;
    // The second number is above 2147483647, so it would come out negative if it were written as a
    // signed 32-bit value.
    g->mapsector = {12, 4000000000u};
    const auto written = Written(*g);
    SV_FreeGLOB(g);

    const char *keys[] = {"GAME", "LEVEL", "FLAGS", "HUB_TAG", "HUB_FIRST", "GRAVITY",
                          "LEVEL_TIME", "EXIT_TIME", "P_RANDOM", "TOTAL_KILLS", "TOTAL_ITEMS",
                          "TOTAL_SECRETS", "CONSOLE_PLAYER", "SKILL", "NETGAME", "SKY_IMAGE",
                          "DESCRIPTION", "DESC_DATE", "MAPSECTOR", "MAPLINE", "MAPTHING",
                          "RSCRIPT", "QSLATK", "QSLGAME", "QSLLEVL", "QSLLINE", "QSLSECT",
                          "QSLMOBJ", "QSLWEAP"};
    // Must stop the test on a mismatch, because the loop below uses the same index for both lists.
    ASSERT_EQ(written.size(), 29u);
    std::map<std::string, std::string> value;
    for (size_t i = 0; i < written.size(); i++)
    {
        EXPECT_EQ(written[i].first, keys[i]);
        value[written[i].first] = written[i].second;
    }
    EXPECT_EQ(value["GAME"], "");
    EXPECT_EQ(value["LEVEL"], "MAP07");
    // The default for a record that never set an exit time, the largest signed 32-bit value.
    EXPECT_EQ(value["EXIT_TIME"], "2147483647");
    EXPECT_EQ(value["SKILL"], "3");
    EXPECT_EQ(value["SKY_IMAGE"], "");
    EXPECT_EQ(value["MAPSECTOR"], "12 4000000000");
    EXPECT_EQ(value["QSLWEAP"], "0 0");
}

TEST_F(GlobFile, LevelFlagsAreTheForcedFlagBits)
{
    const struct
    {
        const char *what;
        void (*set)(gameflags_s &f);
        int bits;
    } rows[] = {
        {"jumping, mouse look, auto-aim 2, compatibility off",
         [](gameflags_s &f) {
             f.jumping = f.mlook = true;
             f.autoaim = 2;
         },
         2109443},
        {"compatibility on, nothing else", [](gameflags_s &f) { f.kcompat = true; }, 0},
        {"auto-aim 1", [](gameflags_s &f) {
             f.kcompat = true;
             f.autoaim = 1;
         }, 0x1000},
        {"cheats, item respawn, fast, resurrection",
         [](gameflags_s &f) {
             f.kcompat = true;
             f.cheats = f.itemrespawn = f.fastparm = f.resurrect_respawn = true;
         },
         0x78},
        {"true 3D, blood, respawn, extras",
         [](gameflags_s &f) {
             f.kcompat = true;
             f.true3dgameplay = f.blood = f.respawn = f.extra = true;
         },
         0x8D00},
        {"zoom, shadows, halos, crouching, kick",
         [](gameflags_s &f) {
             f.kcompat = true;
             f.limit_zoom = f.shadows = f.halos = f.crouching = f.weaponkick = true;
         },
         0x1F0000},
        {"switching, scenery, team damage",
         [](gameflags_s &f) {
             f.kcompat = true;
             f.weaponswitch = f.shootthru_scenery = f.friendly_fire = true;
         },
         0x3400000},
    };
    for (const auto &row : rows)
    {
        saveglobals_t *g = SV_NewGLOB();
        row.set(g->flags);
        // Every row sets these two, yet the expected bits do not change. Gravity travels under its
        // own key, and no_monsters is not written at all.
        g->flags.grav = 7;
        g->flags.no_monsters = true;
        // Copied by value because the record is freed before the comparison.
        const gameflags_s wanted = g->flags;
        const auto written = Written(*g);
        SV_FreeGLOB(g);
        // FLAGS is the third key in table order, hence index 2.
        EXPECT_EQ(written[2].second, std::to_string(row.bits)) << row.what;

        // Reuses the pairs in the order they were written. FLAGS comes before GRAVITY there, which
        // is why the gravity of 7 survives the load.
        saveglobals_t *back = Read(written);
        ASSERT_NE(back, nullptr);
        const gameflags_s &f = back->flags;
        EXPECT_EQ(f.grav, 7) << row.what;
        // No-monsters is not carried.
        EXPECT_FALSE(f.no_monsters) << row.what;
        EXPECT_EQ(f.jumping, wanted.jumping) << row.what;
        EXPECT_EQ(f.autoaim, wanted.autoaim) << row.what;
        EXPECT_EQ(f.kcompat, wanted.kcompat) << row.what;
        EXPECT_EQ(f.weaponkick, wanted.weaponkick) << row.what;
        EXPECT_EQ(f.friendly_fire, wanted.friendly_fire) << row.what;
        EXPECT_EQ(f.extra, wanted.extra) << row.what;
        SV_FreeGLOB(back);
    }
}

TEST_F(GlobFile, ValuesReadAsTheirFormsSay)
{
    krag_test::log_capture_c log;
    // The pairs are loaded in the order listed, and GRAVITY stands before FLAGS on purpose. The
    // unknown key at the end must not cost the rest of the record.
    saveglobals_t *g = Read({{"SKILL", "0x10"},
                             {"HUB_TAG", "010"},
                             {"GRAVITY", "9"},
                             {"FLAGS", "1"},
                             {"LEVEL", "MAP02"},
                             {"HUB_FIRST", ""},
                             {"MAPLINE", "77 123"},
                             {"NO_SUCH_KEY", "1"}});
    ASSERT_NE(g, nullptr);
    // Numbers follow the C prefixes: 0x10 is hexadecimal and gives 16, while 010 is octal and
    // gives 8.
    EXPECT_EQ(g->skill, 16);
    EXPECT_EQ(g->hub_tag, 8);
    // GRAVITY before FLAGS is lost: FLAGS clears the whole flag set.
    EXPECT_EQ(g->flags.grav, 0);
    EXPECT_TRUE(g->flags.jumping);
    EXPECT_STREQ(g->level, "MAP02");
    // An empty text reads back as null, not as an empty string.
    EXPECT_EQ(g->hub_first, nullptr);
    EXPECT_EQ(g->mapline.count, 77);
    EXPECT_EQ(g->mapline.crc, 123u);
    // Keys the file lacks keep their defaults.
    EXPECT_EQ(g->exit_time, 0x7FFFFFFF);
    EXPECT_EQ(g->sky_image, nullptr);
    SV_FreeGLOB(g);
}

TEST_F(GlobFile, AnotherFirstChunkGivesNoRecord)
{
    ASSERT_TRUE(SV_OpenWriteFile(Path().c_str(), SAVE_VERSION));
    // The file itself is valid and passes Open. Only the marker of its first chunk is not the one
    // the loader expects.
    SV_PushWriteChunk("Data");
    SV_PutInt(1);
    SV_PopWriteChunk();
    ASSERT_TRUE(SV_CloseWriteFile());
    ASSERT_TRUE(Open());
    EXPECT_EQ(SV_LoadGLOB(), nullptr);
    // A null result leaves the file open, so the caller still has to close it.
    SV_CloseReadFile();
}

}  // namespace
