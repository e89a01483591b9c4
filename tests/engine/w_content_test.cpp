// Definition loading: every kind is read whole, from its external file and
// then from each file that carries its lump, in the order of the readers'
// table, before the next kind starts.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/mount.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_writer.h"

using krag_test::Mount;
using krag_test::Printed;
using krag_test::temp_dir_c;
using krag_test::wad_writer_c;

// (row, text) of every reader call; "external" for the kind's own file.
static std::vector<std::pair<int, std::string>> calls;

// A reader is told nothing about its row, so the row is made part of the function: each value of
// ROW gives a separate function that fits the table.
template <int ROW>
static bool Record(const void *data, int size)
{
    // Null data is how a reader is told to load its external file. Otherwise size sets the length
    // of the text.
    calls.push_back({ROW, data ? std::string(static_cast<const char *>(data), size) : "external"});
    return true;
}

// Expands to one assignment for each row, Record<0> into row 0 and so on. The closing null entry
// of the table is not touched, and the recorders stay in the table afterwards.
template <int... ROWS>
static void InstallRecorders(std::integer_sequence<int, ROWS...>)
{
    ((QSL_Readers[ROWS].reader = Record<ROWS>), ...);
}

TEST(WadContentTest, ReadersTableOrderIsFixed)
{
    // The position in this list is the row number that other tests use to index qsl_lumps, such as
    // 8 for things.
    const char *const lumps[QSL_READER_COUNT] = {
        "QSLLANG", "QSLSFX",  "QSLCOLM", "QSLIMAGE", "QSLFONT", "QSLSTYLE",
        "QSLATK",  "QSLWEAP", "QSLTHING", "QSLPLAY", "QSLLINE", "QSLSECT",
        "QSLSWTH", "QSLANIM", "QSLGAME", "QSLLEVL",  "RSCRIPT"};
    for (int row = 0; row < QSL_READER_COUNT; row++)
        EXPECT_STREQ(QSL_Readers[row].lump_name, lumps[row]) << row;
    EXPECT_STREQ(QSL_Readers[8].print_name, "Things");
    // The entry after the last kind is a terminator without name or reader.
    EXPECT_EQ(QSL_Readers[QSL_READER_COUNT].lump_name, nullptr);
    EXPECT_EQ(QSL_Readers[QSL_READER_COUNT].reader, nullptr);
}

TEST(WadContentTest, EachKindIsReadWholeInTableOrder)
{
    temp_dir_c dir;
    std::string iwad = dir.File("base.wad");
    std::string krag = dir.File("KRAG2.wad");
    std::string first = dir.File("first.wad");
    std::string second = dir.File("second.wad");
    std::string zwa = dir.File("conv.zwa");
    std::string script = dir.Write("map.rts", "script");
    wad_writer_c(true).Add("QSLTHING", "iwad things").WriteTo(iwad);
    wad_writer_c().Add("QSLWEAP", "resource weapons").WriteTo(krag);
    wad_writer_c().Add("QSLTHING", "t1").Add("QSLATK", "a1").WriteTo(first);
    wad_writer_c().Add("QSLWEAP", "w2").Add("QSLTHING", "t2").WriteTo(second);
    wad_writer_c().Add("QSLLANG", "l3").Add("RSCRIPT", "r3").WriteTo(zwa);
    Mount({{iwad, FILEKIND_IWAD},
           {krag, FILEKIND_KRAG},
           {first, FILEKIND_PWAD},
           {script, FILEKIND_RTS},
           {second, FILEKIND_PWAD},
           {zwa, FILEKIND_ZWA}},
          dir.Path());

    // The list outlives a single test, so it is emptied before recording.
    calls.clear();
    InstallRecorders(std::make_integer_sequence<int, QSL_READER_COUNT>());
    std::string out = Printed(W_ReadQSL);

    std::vector<std::pair<int, std::string>> expected;
    for (int row = 0; row < QSL_READER_COUNT; row++)
    {
        expected.push_back({row, "external"});
        if (row == 0)
            expected.push_back({0, "l3"});
        if (row == 6)
            expected.push_back({6, "a1"});
        // The weapons in KRAG2.wad leave no call, just as the things in the IWAD don't in row 8:
        // W_ReadQSL passes over the definition lumps of both files.
        if (row == 7)
            expected.push_back({7, "w2"});
        if (row == 8)
        {
            expected.push_back({8, "t1"});
            expected.push_back({8, "t2"});
        }
        // The loose script doesn't reach the recorder, so row 16 shows the external file and the
        // RSCRIPT lump, and the script is checked through the printed text.
        if (row == 16)
            expected.push_back({16, "r3"});
    }
    EXPECT_EQ(calls, expected);

    EXPECT_NE(out.find("Loading external Things\nLoading QSLTHING from: " + first + "\n"),
              std::string::npos)
        << out;
    // The script file is read in the script row only, after its external file.
    size_t rts = out.find("Loading RTS script: " + script + "\n");
    EXPECT_NE(rts, std::string::npos);
    EXPECT_EQ(out.find("Loading RTS script:", rts + 1), std::string::npos);
    // If the external message were missing, find would give npos, the largest value, and the
    // comparison would fail as well.
    EXPECT_LT(out.find("Loading external RadTrig\n"), rts);
}
