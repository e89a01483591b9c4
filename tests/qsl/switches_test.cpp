// Switch definitions: the QSL kind with its finish checks, and the binary
// SWITCHES lump read from fixtures written here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qsl/sounds.h"
#include "qsl/switches.h"
#include "tests/qsl/qsl_harness.h"
#include "tests/support/fatal.h"

namespace
{
// Each test starts from freshly initialised sound and switch tables. Text goes in through Read and
// binary records through ParseSwitches, and both add to the shared switchdefs list, which the
// tests then inspect by name or by index.
class QslSwitches : public qsl_test::LoggedTest
{
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        QSL_SFXInit();
        QSL_SwitchInit();
        // The order fixes the indices: SWTCHN becomes sfxdefs[0] and SWTCHX sfxdefs[1], and the
        // tests compare sound pointers against those slots.
        std::string sounds = "<SOUNDS>\n[SWTCHN] LUMP_NAME=DSX;\n[SWTCHX] LUMP_NAME=DSX;\n";
        ASSERT_TRUE(QSL_ReadSFX(sounds.data(), (int)sounds.size()));
    }

    // Supplies the section header so that tests write only entries. A failed ASSERT leaves just
    // this helper, so the calling test carries on after the failure is recorded.
    static void Read(const std::string &text)
    {
        std::string all = "<SWITCHES>\n" + text;
        ASSERT_TRUE(QSL_ReadSwitch(all.data(), (int)all.size()));
    }
};

// One 20-byte record of a SWITCHES lump.
std::string SwitchRecord(const char *off, const char *on, int episode)
{
    // Starting from zero bytes pads short names and terminates them inside their 9-byte fields.
    std::string record(20, '\0');
    // The copy is held to the field: of the 11 characters in SW1LONGNAME nine are stored, with no
    // terminator, so the reader has to do the cutting.
    memcpy(&record[0], off, strnlen(off, 9));
    memcpy(&record[9], on, strnlen(on, 9));
    // Low byte first: episode 3 is stored as 3, 0.
    record[18] = (char)(episode & 0xFF);
    record[19] = (char)(episode >> 8);
    return record;
}

void ParseSwitches(const std::string &lump)
{
    QSL_ParseSWITCHES(reinterpret_cast<const unsigned char *>(lump.data()), (int)lump.size());
}

TEST_F(QslSwitches, FieldsDefaultsAndRedefinition)
{
    Read("[SW1] ON_TEXTURE=SW1BRCOM; OFF_TEXTURE=SW2BRCOM; SOUND=SWTCHN; OFF_SOUND=SWTCHX;\n"
         "[SW2] ON_TEXTURE=A; OFF_TEXTURE=B; ON_SOUND=SWTCHX; SOUND=SWTCHN; TIME=2;\n");

    // Found in lower case, so names match whatever their case.
    switchdef_c *one = switchdefs.Find("sw1");
    ASSERT_NE(one, nullptr);
    EXPECT_STREQ(one->on_name, "SW1BRCOM");
    EXPECT_STREQ(one->off_name, "SW2BRCOM");
    EXPECT_EQ(one->on_sfx, &sfxdefs[0]->normal);
    EXPECT_EQ(one->off_sfx, &sfxdefs[1]->normal);
    EXPECT_EQ(one->time, 35);

    switchdef_c *two = switchdefs.Find("SW2");
    EXPECT_EQ(two->on_sfx, &sfxdefs[0]->normal);  // the later of the two wins
    // TIME is scaled by 35 when read: 2 gives 70.
    EXPECT_EQ(two->time, 70);
    EXPECT_EQ(switchdefs.Find("SW3"), nullptr);

    // A plain [SW1] resets the existing object, so its sound goes back to null, while [++SW2]
    // changes only the time and keeps its textures.
    Read("[SW1] ON_TEXTURE=C; OFF_TEXTURE=D;\n[++SW2] TIME=1;\n");
    EXPECT_EQ(switchdefs.GetSize(), 2);
    EXPECT_EQ(switchdefs.Find("SW1"), one);
    EXPECT_EQ(one->on_sfx, nullptr);
    EXPECT_STREQ(two->on_name, "A");
    EXPECT_EQ(two->time, 35);

    switchdef_c copy;
    copy.CopyDetail(*two);
    EXPECT_STREQ(copy.off_name, "B");
    EXPECT_EQ(copy.time, 35);

    Read("[SW4] ON_TEXTURE=A; OFF_TEXTURE=B; FLASH=1;\n");
    EXPECT_NE(Log().find("Unknown switch.qsl command: FLASH"), std::string::npos);

    Read("#CLEARALL\n");
    EXPECT_EQ(switchdefs.GetSize(), 0);
}

TEST_F(QslSwitches, FinishChecksAreFatal)
{
    // Each entry has a single fault, so no other check can be the one that stops it.
    KRAG_EXPECT_FATAL(Read("[S] OFF_TEXTURE=B;\n"), "Missing first name for switch.");
    KRAG_EXPECT_FATAL(Read("[S] ON_TEXTURE=A;\n"), "Missing last name for switch.");
    KRAG_EXPECT_FATAL(Read("[S] ON_TEXTURE=A; OFF_TEXTURE=B; TIME=0;\n"),
                      "Bad time value for switch: 0");
    KRAG_EXPECT_FATAL(Read("[++S] TIME=1;\n"), "Unknown switch to extend: S");
}

TEST_F(QslSwitches, BinaryLump)
{
    std::string lump = SwitchRecord("SW1BRCOM", "SW2BRCOM", 1) +
                       SwitchRecord("SW1LONGNAME", "SW2X", 2) +  // names cut at 8
                       SwitchRecord("", "SW2EMPTY", 3) +         // skipped
                       SwitchRecord("SW1LAST", "SW2LAST", 3) +
                       SwitchRecord("SW1END", "SW2END", 0) +     // ends the list
                       SwitchRecord("SW1AFTER", "SW2AFTER", 1);
    ParseSwitches(lump);

    ASSERT_EQ(switchdefs.GetSize(), 3);
    const char *expected[][2] = {
        { "SW1BRCOM", "SW2BRCOM" }, { "SW1LONGN", "SW2X" }, { "SW1LAST", "SW2LAST" } };
    for (int i = 0; i < 3; i++)
    {
        switchdef_c *def = switchdefs[i];
        // Lump switches all carry this one name, so they have to be told apart by index.
        EXPECT_STREQ(def->name, "BOOM_SWITCH");
        EXPECT_STREQ(def->off_name, expected[i][0]);
        EXPECT_STREQ(def->on_name, expected[i][1]);
        EXPECT_EQ(def->on_sfx, nullptr);
        EXPECT_EQ(def->time, 35);
    }

    // A second lump appends its own entries.
    ParseSwitches(SwitchRecord("SW1BRCOM", "SW2BRCOM", 1));
    EXPECT_EQ(switchdefs.GetSize(), 4);
}

TEST_F(QslSwitches, ShortAndEmptyLumps)
{
    ParseSwitches(SwitchRecord("SW1END", "SW2END", 0) + SwitchRecord("SW1A", "SW2A", 1));
    ParseSwitches(SwitchRecord("SW1A", "SW2A", 1).substr(0, 19));
    ParseSwitches(SwitchRecord("SW1A", "SW2A", 1) + std::string(19, 'X'));
    ParseSwitches("");
    QSL_ParseSWITCHES(nullptr, 40);
    // Only the third call adds an entry, from its one whole record; the 19 bytes after it are too
    // few for another. The first lump ends at its episode 0, and the null pointer is ignored
    // despite its length of 40.
    EXPECT_EQ(switchdefs.GetSize(), 1);
}
}
