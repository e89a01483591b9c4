// The self-describing engine on hand-made files over a running level:
// fields matched by name, unknown fields skipped by their stored kind and
// size, missing fields left alone, recounted fields, empty arrays, short
// "Data" chunks, loads dropped part-way and hub loads.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "src/play/p_mobj.h"
#include "src/play/p_level.h"
#include "src/play/p_setup.h"
#include "src/save/sv_chunk.h"
#include "src/save/sv_local.h"
#include "src/save/sv_main.h"
#include "tests/save/save_harness.h"
#include "tests/support/log_capture.h"
#include "tests/support/play_check.h"
#include "tests/support/play_world.h"
#include "tests/support/temp_dir.h"

namespace
{

// Writes small save files chunk by chunk and loads them over a running MAP01, then looks at what
// the level's records hold. A file describes itself: "Stru" lists a structure's fields, "Arry"
// ties an array and its count to a structure, and "Data" holds the elements in that layout. SetUp
// leaves the engine's write file open, so most tests write these chunks in that order and call
// Load, which closes the file, checks it and applies it. The level and the open save file are
// global state, so a test that makes several files closes the first one itself. Slopes are checked
// apart, without a file.
struct row_s
{
    // As the data below is written, kind 1 is a plain value (size 4 an int, size 6 a float), kind
    // 3 a string and kind 4 a nested structure with its own chunk.
    int kind, size, count;
    std::string name, type;
};

class EngineFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip or a failed ASSERT in SetUp keeps the test body from running, so the tests can
        // count on a live level and an open file.
        if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
            GTEST_SKIP() << "freedoom2 is not installed";
        krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir());
        ASSERT_TRUE(krag_test::StartNewGame("MAP01", 2));
        path = dir.File("engine.ksg");
        ASSERT_TRUE(SV_OpenWriteFile(path.c_str(), SAVE_VERSION));
    }

    static void Stru(const char *name, const char *marker, const std::vector<row_s> &rows)
    {
        SV_PushWriteChunk("Stru");
        SV_PutInt(static_cast<uint32_t>(rows.size()));
        SV_PutString(name);
        SV_PutString(marker);
        for (const row_s &r : rows)
        {
            SV_PutByte(static_cast<uint8_t>(r.kind));
            SV_PutByte(static_cast<uint8_t>(r.size));
            SV_PutShort(static_cast<uint16_t>(r.count));
            SV_PutString(r.name.c_str());
            // Only these kinds are followed by a type name. Written for another kind, it would
            // stand where the next field's kind byte is expected.
            if (r.kind == 2 || r.kind == 4)
                SV_PutString(r.type.c_str());
        }
        SV_PopWriteChunk();
    }

    // `elem` has to name a structure that an earlier Stru chunk described; a load that finds none
    // fails.
    static void Arry(int count, const char *name, const char *elem)
    {
        SV_PushWriteChunk("Arry");
        SV_PutInt(static_cast<uint32_t>(count));
        SV_PutString(name);
        SV_PutString(elem);
        SV_PopWriteChunk();
    }

    // A "Data" chunk of `count` elements, each written by `elem(i)`.
    static void Data(const char *name, const char *marker, int count,
                     const std::function<void(int)> &elem)
    {
        SV_PushWriteChunk("Data");
        SV_PutString(name);
        for (int i = 0; i < count; i++)
        {
            SV_PushWriteChunk(marker);
            elem(i);
            SV_PopWriteChunk();
        }
        SV_PopWriteChunk();
    }

    // Room enough in the file for the arrays it claims.
    static void Padding()
    {
        SV_PushWriteChunk("Pads");
        // A claimed count is held against the size of the file. Without this bulk, an array with
        // no data behind it could be turned down for its count before the error under test is
        // reached.
        for (int i = 0; i < 10000; i++)
            SV_PutInt(0);
        SV_PopWriteChunk();
    }

    // Closes the file and loads it as the engine does after the globals.
    bool Load(bool hub = false)
    {
        // ASSERT cannot be used in a function that returns a value, so a failure up to the load is
        // recorded and the steps go on.
        EXPECT_TRUE(SV_CloseWriteFile());
        EXPECT_TRUE(SV_OpenReadFile(path.c_str()));
        int version;
        EXPECT_TRUE(SV_VerifyHeader(&version) && SV_VerifyContents());
        SV_BeginLoad(hub);
        // Both must hold: a walk that reached its end still counts as failed if a read error is
        // pending. The result is taken before the finishing calls, which run after a failed load
        // too.
        const bool ok = SV_LoadEverything() && SV_GetError() == 0;
        SV_FinishLoad();
        SV_CloseReadFile();
        return ok;
    }

    krag_test::temp_dir_c dir;
    std::string path;
};

TEST_F(EngineFile, FieldsAreMatchedByNameWhateverTheirOrderAndCount)
{
    const int old_special_line = 0;
    const linetype_c *old_special = lines[old_special_line].special;
    // "tag" first, an unknown float and an unknown string between, "flags"
    // stored with three elements of which one is known, and no "special".
    Stru("line_t", "line",
         {{1, 4, 1, "tag", ""},
          {1, 6, 1, "bogus_float", ""},
          {3, 0, 1, "bogus_text", ""},
          {1, 4, 3, "flags", ""},
          {4, 0, 1, "bogus_struct", "surface_t"}});
    Arry(numlines, "lines", "line_t");
    Data("lines", "line", numlines, [](int i) {
        SV_PutInt(static_cast<uint32_t>(1000 + i));
        SV_PutFloat(3.5f);
        SV_PutString("skipped");
        SV_PutInt(0x20);
        SV_PutInt(0x7777);
        SV_PutInt(0x8888);
        // Nothing in this file describes surface_t, so this field can only be stepped over as a
        // whole chunk.
        SV_PushWriteChunk("xxxx");
        SV_PutInt(1);
        SV_PopWriteChunk();
    });
    ASSERT_TRUE(Load());
    for (int i = 0; i < numlines; i++)
    {
        ASSERT_EQ(lines[i].tag, 1000 + i);
        ASSERT_EQ(lines[i].flags, 0x20);
    }
    EXPECT_EQ(lines[old_special_line].special, old_special);
}

TEST_F(EngineFile, AFieldWithFewerElementsLeavesTheRestAlone)
{
    // With a count of 0, "tag" has no bytes in the element, and the single int belongs to "count".
    // If "tag" took it, lines[0].tag would become 9.
    Stru("line_t", "line", {{1, 4, 0, "tag", ""}, {1, 4, 1, "count", ""}});
    Arry(numlines, "lines", "line_t");
    const int old_tag = lines[0].tag;
    Data("lines", "line", numlines, [](int) { SV_PutInt(9); });
    ASSERT_TRUE(Load());
    EXPECT_EQ(lines[0].tag, old_tag);
    EXPECT_EQ(lines[0].count, 9);
}

TEST_F(EngineFile, UnknownStructuresAndArraysAreSkippedWhole)
{
    Stru("thing_of_the_future", "futr", {{1, 4, 2, "a", ""}, {3, 0, 1, "b", ""}});
    Arry(3, "future_things", "thing_of_the_future");
    Data("future_things", "futr", 3, [](int) {
        SV_PutInt(1);
        SV_PutInt(2);
        SV_PutString("x");
    });
    // The file names no "mobjs" array, so the object list must come through unchanged. That
    // differs from an array of zero elements, as in the next test.
    const int count = [] {
        int n = 0;
        for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
            n++;
        return n;
    }();
    ASSERT_TRUE(Load());
    int after = 0;
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
        after++;
    EXPECT_EQ(after, count);
}

TEST_F(EngineFile, AnEmptyArrayEmptiesTheLevelsRecords)
{
    // The level must have objects to begin with, or the empty list at the end would prove nothing.
    ASSERT_NE(mobjlisthead, nullptr);
    Stru("mobj_t", "mobj", {{1, 6, 1, "x", ""}});
    Arry(0, "mobjs", "mobj_t");
    Data("mobjs", "mobj", 0, [](int) {});
    ASSERT_TRUE(Load());
    EXPECT_EQ(mobjlisthead, nullptr);
}

TEST_F(EngineFile, DamageTheChecksumCannotSeeEndsTheLoadWithFalse)
{
    // Drops the file opened by SetUp, as each row below opens its own. The rows go through the
    // normal writer, so their checksums are right and only the content is wrong.
    SV_CloseWriteFile();
    const struct
    {
        const char *what;
        std::function<void()> write;
        const char *warning;
    } rows[] = {
        {"a short Data chunk",
         [] {
             // The array claims numlines elements but the data stops one short, leaving nothing to
             // read for the last line.
             Stru("line_t", "line", {{1, 4, 1, "tag", ""}});
             Arry(numlines, "lines", "line_t");
             Data("lines", "line", numlines - 1, [](int) { SV_PutInt(1); });
         },
         ""},
        {"an array without its structure",
         [] {
             Arry(numlines, "lines", "no_such_t");
             Padding();
         },
         "no STRU `no_such_t' for ARRY"},
        {"data without its array",
         [] { Data("lines", "line", 1, [](int) { SV_PutInt(1); }); },
         "no ARRY `lines' for DATA"},
        {"a count beyond what the file holds",
         [] {
             // No padding here: 0x7FFFFFF is 134217727 objects, claimed by a file that holds none.
             Stru("mobj_t", "mobj", {{1, 6, 1, "x", ""}});
             Arry(0x7FFFFFF, "mobjs", "mobj_t");
         },
         "ARRY `mobjs' of"},
        {"a field of an unknown kind",
         [] { Stru("line_t", "line", {{9, 4, 1, "tag", ""}}); },
         "BAD TYPE IN FIELD"},
        {"a marker of the wrong length",
         [] { Stru("line_t", "lin", {}); },
         "STRU bad marker"},
        // An object's look index lies past the end of a line's record.
        {"an array of another array's records",
         [] {
             // Count, structure and marker agree with one another here; only the pairing of
             // "lines" with mobj_t is wrong.
             Stru("mobj_t", "mobj", {{1, 4, 1, "look_index", ""}});
             Arry(numlines, "lines", "mobj_t");
             Data("lines", "mobj", numlines, [](int) { SV_PutInt(1); });
         },
         "ARRY `lines' of `mobj_t'"},
        {"a level array of another size",
         [] {
             // The map fixes the number of lines, so one more than numlines is refused, whereas
             // "mobjs" may take another count.
             Stru("line_t", "line", {{1, 4, 1, "tag", ""}});
             Arry(numlines + 1, "lines", "line_t");
             Padding();
         },
         "LINE MISMATCH"},
    };
    for (const auto &row : rows)
    {
        ASSERT_TRUE(SV_OpenWriteFile(path.c_str(), SAVE_VERSION));
        row.write();
        krag_test::log_capture_c log;
        EXPECT_FALSE(Load()) << row.what;
        EXPECT_NE(log.Text().find(row.warning), std::string::npos) << row.what << "\n"
                                                                   << log.Text();
    }
}

TEST_F(EngineFile, ALoadStoppedPartWayIsDroppedAndTheLevelCanGo)
{
    SV_CloseWriteFile();
    // Each array's records are made when its description is read; the
    // file then fails before any of them is filled in.
    const struct
    {
        const char *what, *structure, *marker, *array;
    } rows[] = {
        {"objects", "mobj_t", "mobj", "mobjs"},
        {"moving planes", "plane_move_t", "pmov", "plane_movers"},
        {"sliding doors", "slider_move_t", "pmov", "active_sliders"},
        {"players", "player_t", "play", "players"},
        {"trigger scripts", "rad_trigger_t", "trig", "r_triggers"},
        {"queued items", "iteminque_t", "itmq", "itemquehead"},
        {"lights", "light_t", "lite", "lights"},
    };
    for (const auto &row : rows)
    {
        ASSERT_TRUE(SV_OpenWriteFile(path.c_str(), SAVE_VERSION));
        // No fields are needed, since the load stops before an element is read.
        Stru(row.structure, row.marker, {});
        Arry(3, row.array, row.structure);
        Padding();
        // Data for an array that no Arry chunk announced makes the load fail, after the three
        // records above exist.
        Data("no_such_array", "none", 1, [](int) { SV_PutInt(1); });
        ASSERT_TRUE(SV_CloseWriteFile());

        ASSERT_TRUE(SV_OpenReadFile(path.c_str()));
        int version;
        ASSERT_TRUE(SV_VerifyHeader(&version) && SV_VerifyContents());
        SV_BeginLoad(false);
        {
            krag_test::log_capture_c quiet;
            EXPECT_FALSE(SV_LoadEverything()) << row.what;
        }
        // Takes the place of SV_FinishLoad for a load that is given up.
        SV_AbandonLoad();
        SV_GetError();
        SV_CloseReadFile();

        // The shutdown has to cope with records that were made but not filled in. The new game
        // then gives the next row a whole level to start from.
        P_ShutdownLevel();
        ASSERT_TRUE(krag_test::StartNewGame("MAP01", 2)) << row.what;
        EXPECT_EQ(krag_test::CheckWorld(), "") << row.what;
    }
}

TEST_F(EngineFile, AHubLoadSkipsThePlayers)
{
    player_s *p = krag_test::ConsolePlayer();
    ASSERT_NE(p, nullptr);
    const float health = p->health;
    Stru("player_t", "play", {{1, 6, 1, "health", ""}});
    Arry(1, "players", "player_t");
    // Were the players not skipped, this 1 would show up in the health of the running player.
    Data("players", "play", 1, [](int) { SV_PutFloat(1.0f); });
    ASSERT_TRUE(Load(true));
    EXPECT_EQ(krag_test::ConsolePlayer(), p);
    EXPECT_EQ(p->health, health);
}

}  // namespace

namespace
{

// Slopes: angles with no slope that reads back to them (90 to 270 degrees)
// are stored as the steepest the format keeps, ±89.5 degrees.
TEST(SlopeFields, AnglesBeyondAQuarterTurnSaveAsTheSteepestSlope)
{
    // About 114.6.
    const double steepest = std::tan(89.5 * M_PI / 180);
    const struct
    {
        double degrees;
        double slope;
    } rows[] = {{0, 0}, {45, 1}, {315, -1}, {90, steepest}, {135, steepest},
                {180, -steepest}, {225, -steepest}, {270, -steepest}};
    for (const auto &row : rows)
    {
        // A full turn is 2^32 angle units, so 45 degrees is 536870912 and 315 degrees, the same as
        // -45, is 3758096384.
        const angle_t a = static_cast<angle_t>(row.degrees / 360 * 4294967296.0);
        // The tolerance is one per cent plus 0.001: 0.011 at slope 1 and about 1.15 at the
        // steepest. The fixed part keeps slope 0 from needing an exact match.
        EXPECT_NEAR(SV_AngleToSlope(a), row.slope, std::fabs(row.slope) * 0.01 + 0.001)
            << row.degrees;
    }
}

}  // namespace
