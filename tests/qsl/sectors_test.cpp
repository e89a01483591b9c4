// Sector type definitions: defaults, the field table with its sub-tables,
// crush words, templates, the number cache and the fatal entries.
#include <gtest/gtest.h>

#include <string>

#include "qsl/sectors.h"
#include "qsl/sounds.h"
#include "tests/qsl/qsl_harness.h"
#include "tests/support/fatal.h"

namespace
{
// Feeds sector type entries as text to the reader and checks the objects that end up in the
// sectortypes container. Both the sound and the sector tables are set up before each test, because
// a sector field can name a sound. One helper puts the section tag before the text. Another wraps
// a list of fields in entry 1 and looks that number up, so a second use within one test redefines
// the same entry.
class QslSectors : public qsl_test::LoggedTest
{
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        QSL_SFXInit();
        QSL_SectorInit();
    }

    static void Read(const std::string &text)
    {
        std::string all = "<SECTORS>\n" + text;
        // A failed ASSERT in a helper leaves only the helper, so the calling test goes on and
        // Sector still does its lookup.
        ASSERT_TRUE(QSL_ReadSectors(all.data(), (int)all.size()));
    }

    static sectortype_c *Sector(const std::string &fields)
    {
        Read("[1] " + fields + "\n");
        return sectortypes.Lookup(1);
    }
};

TEST_F(QslSectors, EmptyEntryHoldsTheDefaults)
{
    sectortype_c *sec = Sector("");
    ASSERT_NE(sec, nullptr);
    EXPECT_FALSE(sec->secret);
    EXPECT_EQ(sec->gravity, 8.0f);
    EXPECT_EQ(sec->friction, 0.9063f);
    EXPECT_EQ(sec->viscosity, 0.0f);
    EXPECT_EQ(sec->drag, 0.99f);
    EXPECT_EQ(sec->l.level, 64);
    // The default is a count of tics, while a written DAMAGETIME without a suffix is taken as
    // seconds, so 1 becomes 35.
    EXPECT_EQ(sec->damage.delay, 31);
    EXPECT_EQ(sec->appear, 0xFFFF);
    EXPECT_FALSE(sec->f.is_ceiling);
    EXPECT_TRUE(sec->c.is_ceiling);
    EXPECT_EQ(sec->f.speed_up, 0.0f);
    EXPECT_EQ(sec->f.otherref, 0);
    // Number 0 was never defined by the text, yet its lookup gives default_sector and not null.
    EXPECT_EQ(sectortypes.Lookup(0), default_sector);
}

TEST_F(QslSectors, FieldsAndSubTables)
{
    std::string sounds = "<SOUNDS>\n[SPLASH] LUMP_NAME=DSSPLASH;\n";
    ASSERT_TRUE(QSL_ReadSFX(sounds.data(), (int)sounds.size()));

    // The words of one SPECIAL list are applied from left to right, so NO_WHOLE_REGION clears the
    // bit that WHOLE_REGION set and only swimming is left. The T suffix gives a time in tics. Time
    // fields are accepted with or without an underscore before TIME.
    sectortype_c *sec = Sector(
        "SECRET=TRUE; HUB=TRUE; SPECIAL=WHOLE_REGION,SWIM,NO_WHOLE_REGION; EXIT=EXIT;\n"
        "LIGHT_TYPE=GLOW; LIGHT_DARK_TIME=2T; LIGHT_BRIGHTTIME=3T; LIGHT_CHANCE=25%;\n"
        "GRAVITY=4; FRICTION=0.5; VISCOSITY=0.3; DRAG=0.8; SPLASH_SOUND=SPLASH;\n"
        "PUSH_SPEED=2; PUSH_ZSPEED=1; PUSH_ANGLE=90; DAMAGE=5; DAMAGETIME=1;\n"
        "DAMAGE.MAX=12; FLOOR.TYPE=CONTINUOUS; CEILING.SPEED_DOWN=3;\n");

    EXPECT_TRUE(sec->secret);
    EXPECT_TRUE(sec->hub);
    EXPECT_EQ(sec->special, SECSP_Swimming);
    EXPECT_EQ(sec->e_exit, EXIT_NORMAL);
    EXPECT_EQ(sec->l.type, LITE_GLOW);
    EXPECT_EQ(sec->l.darktime, 2);
    EXPECT_EQ(sec->l.brighttime, 3);
    EXPECT_EQ(sec->l.chance, 0.25f);
    EXPECT_EQ(sec->gravity, 4.0f);
    EXPECT_EQ(sec->friction, 0.5f);
    EXPECT_EQ(sec->viscosity, 0.3f);
    EXPECT_EQ(sec->drag, 0.8f);
    // A name that matches one definition resolves to the set inside that definition.
    EXPECT_EQ(sec->splash_sfx, &sfxdefs[0]->normal);
    EXPECT_EQ(sec->push_speed, 2.0f);
    EXPECT_EQ(sec->push_zspeed, 1.0f);
    // Angles spread a full turn over 32 bits, so 90 degrees is a quarter of 2 to the power 32.
    EXPECT_EQ(sec->push_angle, 0x40000000u);
    EXPECT_EQ(sec->damage.val, 5.0f);
    EXPECT_EQ(sec->damage.delay, 35);
    EXPECT_EQ(sec->damage.max, 12.0f);
    EXPECT_EQ(sec->f.type, MOV_CONTINUOUS);
    EXPECT_EQ(sec->c.speed_down, 3.0f);
    // This must come before the next read, which puts "Unknown" into the log on purpose.
    EXPECT_EQ(Log().find("Unknown"), std::string::npos);

    // Unknown words and fields only warn, and reading goes on past them.
    Sector("SPECIAL=FLOAT; WIND=3;");
    EXPECT_NE(Log().find("Unknown sector special: FLOAT"), std::string::npos);
    EXPECT_NE(Log().find("Unknown sectors.qsl command: WIND"), std::string::npos);
}

TEST_F(QslSectors, CrushWordsIgnoreTheirValue)
{
    sectortype_c *sec = Sector("CRUSH_DAMAGE=50;");
    EXPECT_EQ(sec->f.crush_damage, 10);
    EXPECT_EQ(sec->c.crush_damage, 10);

    // With the FLOOR prefix the value does count. It is written after CRUSH, so the floor ends at
    // 50 while the ceiling keeps the 10.
    sec = Sector("CRUSH=TRUE; FLOOR.CRUSH_DAMAGE=50;");
    EXPECT_EQ(sec->f.crush_damage, 50);
    EXPECT_EQ(sec->c.crush_damage, 10);
}

TEST_F(QslSectors, RedefinitionTemplateAndCache)
{
    // TEMPLATE copies the fields of entry 9 but not its number, and DRAG, written after it, still
    // applies to the copy.
    Read("[9] SECRET=TRUE; GRAVITY=2;\n[220] TEMPLATE=9; DRAG=0.5;\n");
    sectortype_c *nine = sectortypes.Lookup(9);
    sectortype_c *copy = sectortypes.Lookup(220);  // the same cache slot as 9
    EXPECT_EQ(copy->number, 220);
    EXPECT_TRUE(copy->secret);
    EXPECT_EQ(copy->gravity, 2.0f);
    EXPECT_EQ(copy->drag, 0.5f);
    // Looking up 220 has just used the slot that 9 shares, so the cache has to compare numbers
    // before it answers.
    EXPECT_EQ(sectortypes.Lookup(9), nine);

    // Redefinition resets the same object, so pointers held elsewhere stay good: secret is gone
    // and only hub is set.
    Read("[9] HUB=TRUE;\n");
    EXPECT_EQ(sectortypes.Lookup(9), nine);
    EXPECT_FALSE(nine->secret);
    EXPECT_TRUE(nine->hub);
    // The ++ prefix skips the reset and adds to what is there.
    Read("[++9] SECRET=TRUE;\n");
    EXPECT_TRUE(nine->hub && nine->secret);

    EXPECT_EQ(sectortypes.Lookup(-9), nullptr);
    // 9 and 220 are 211 apart, and so are -202 and 9, so this negative number would fall on the
    // same slot if it were wrapped around.
    EXPECT_EQ(sectortypes.Lookup(-202), nullptr);

    Read("#CLEARALL\n");
    // The cache has to be emptied along with the container, or it could still answer for 9.
    EXPECT_EQ(sectortypes.Lookup(9), nullptr);
    EXPECT_EQ(sectortypes.GetSize(), 0);
}

TEST_F(QslSectors, FatalEntries)
{
    KRAG_EXPECT_FATAL(Read("[ABC] HUB=TRUE;\n"), "Bad sectortype number in sectors.qsl: ABC");
    KRAG_EXPECT_FATAL(Read("[++4] HUB=TRUE;\n"), "Unknown sectortype to extend: 4");
    KRAG_EXPECT_FATAL(Read("[4] TEMPLATE=X;\n"), "Bad sectortype number for template: X");
    KRAG_EXPECT_FATAL(Read("[4] TEMPLATE=5;\n"), "Unknown sector template: '5'");
    // An entry cannot be its own template; the number is refused just like one that does not
    // exist.
    KRAG_EXPECT_FATAL(Read("[4] TEMPLATE=4;\n"), "Unknown sector template: '4'");
}
}
