// Boom generalised types: golden tables of bit fields in and decoded line
// or sector type out for every category, the ranges, and the cache of
// generated types until they are cleared.
#include <gtest/gtest.h>

#include <string>

#include "qsl/boom.h"
#include "qsl/sounds.h"
#include "tests/qsl/qsl_harness.h"
#include "tests/support/fatal.h"

namespace
{
// Turns type numbers into generated definitions through QSL_BoomGetGenLine and
// QSL_BoomGetGenSector and compares them field by field with expected rows. A line row goes
// through CheckLine, which picks the floor or ceiling part the category moves, resolves its sounds
// to names with SoundName and checks that the other part was left alone. Sound definitions and
// generated types are global state, so the fixture reads the sounds and empties the generated
// types before a test and empties them again afterwards. The sounds must be in place before a type
// is generated, because the type looks them up while it is being built.
class QslBoom : public qsl_test::LoggedTest
{
protected:
    // The generated types are cleared here as well as in TearDown, since one left over would carry
    // sound pointers found in an earlier set of definitions. If the ASSERT_TRUE at the end fails,
    // GoogleTest skips the test body but still runs TearDown.
    void SetUp() override
    {
        LoggedTest::SetUp();
        QSL_SFXInit();
        QSL_LinedefInit();
        QSL_SectorInit();
        QSL_BoomClearGenTypes();

        std::string sounds = "<SOUNDS>\n";
        // These are the five names the golden rows expect. They can share one lump name because
        // the tests compare only the name of the definition a field resolved to.
        for (const char *name : { "STNMOV", "DOROPN", "DORCLS", "PSTART", "PSTOP" })
            sounds += std::string("[") + name + "] LUMP_NAME=DSX;\n";
        ASSERT_TRUE(QSL_ReadSFX(sounds.data(), (int)sounds.size()));
    }

    void TearDown() override
    {
        QSL_BoomClearGenTypes();
        LoggedTest::TearDown();
    }
};

// The name of the definition a sound field resolved to, "" for none.
std::string SoundName(const sfx_s *sfx)
{
    if (!sfx)
        return "";
    // A plain sound name must resolve to exactly one definition, so sounds[0] is the whole list.
    // This is an EXPECT because GoogleTest's ASSERT macros return without a value and would not
    // compile in a function returning a string.
    EXPECT_EQ(sfx->num, 1);
    return std::string(sfxdefs[sfx->sounds[0]]->name);
}

// Expected values for one movplanedef_c. The golden rows fill it by position, so reordering the
// fields silently changes what the rows mean, while a field added at the end is zero in rows that
// don't name it.
struct gen_plane_s
{
    int type;
    int destref;
    float dest;
    int otherref;
    // A speed of -1 is the value of a direction the category does not set: a floor that only goes
    // down has -1 for speed_up and its real speed in speed_down.
    float speed_up, speed_down;
    const char *sfxstart, *sfxup, *sfxdown, *sfxstop;
    int crush;
    const char *tex;
    // In tics, 35 to the second, so the longest door delay of 1050 is 30 seconds.
    int prewait;
    bool ignore_texture;
};

struct gen_line_s
{
    int number;
    // Bit 0 of the number decides this: set gives -1, repeatable without limit, and clear gives 1,
    // a single use.
    int count;
    // Comes from bits 1 and 2 of the number. The values 0, 1, 2 and 3 there give 2, 3, 1 and 4, as
    // the first four floor rows show with 0x6001, 0x6002, 0x6004 and 0x6006.
    int trigger;
    int activators;
    int keys;
    const char *message;  // null for none
    // Zero except for repeatable stairs, which name the line type that replaces them after use.
    int newtrigger;
    bool ceiling;  // which part the category moves
    gen_plane_s plane;
};

// Every line type field the category may set, and the untouched part.
void CheckLine(const gen_line_s &g)
{
    // Names the row in any failure below, in hex so that the bit fields can be read off directly.
    SCOPED_TRACE(testing::Message() << "number 0x" << std::hex << g.number);
    linetype_c *line = QSL_BoomGetGenLine(g.number);
    // A fatal failure returns from CheckLine only, so the caller's loop still goes on to the next
    // row.
    ASSERT_NE(line, nullptr);

    EXPECT_EQ(line->number, g.number);
    EXPECT_EQ(line->count, g.count);
    EXPECT_EQ(line->type, g.trigger);
    EXPECT_EQ(line->obj, g.activators);
    EXPECT_EQ(line->keys, g.keys);
    // A line without a lock must have a null message, not an empty one, so the two cases need
    // different checks.
    if (g.message)
        EXPECT_STREQ(line->failedmessage, g.message);
    else
        EXPECT_EQ(line->failedmessage.GetString(), nullptr);
    EXPECT_EQ(line->newtrignum, g.newtrigger);

    // Only one part is moved by a generated line; the other is kept as rest to show that it was
    // not touched.
    const movplanedef_c &p = g.ceiling ? line->c : line->f;
    const movplanedef_c &rest = g.ceiling ? line->f : line->c;
    const gen_plane_s &e = g.plane;
    EXPECT_EQ(p.type, e.type);
    EXPECT_EQ(p.destref, e.destref);
    EXPECT_EQ(p.dest, e.dest);
    EXPECT_EQ(p.otherref, e.otherref);
    EXPECT_EQ(p.speed_up, e.speed_up);
    EXPECT_EQ(p.speed_down, e.speed_down);
    // SoundName returns a std::string, so this compares text. The tex check below needs
    // EXPECT_STREQ, because comparing two C strings with EXPECT_EQ would compare their addresses.
    EXPECT_EQ(SoundName(p.sfxstart), e.sfxstart);
    EXPECT_EQ(SoundName(p.sfxup), e.sfxup);
    EXPECT_EQ(SoundName(p.sfxdown), e.sfxdown);
    EXPECT_EQ(SoundName(p.sfxstop), e.sfxstop);
    EXPECT_EQ(p.crush_damage, e.crush);
    EXPECT_STREQ(p.tex, e.tex);
    EXPECT_EQ(p.prewait, e.prewait);
    EXPECT_EQ(p.ignore_texture, e.ignore_texture);

    // MOV_NONE and a speed of -1 are what a part holds when nothing has been set, so either check
    // fails if a category writes to the wrong part.
    EXPECT_EQ(rest.type, MOV_NONE);
    EXPECT_EQ(rest.speed_up, -1.0f);
}

// Every row that moves a ceiling expects this value, doors and crushers included; lifts and stairs
// use FLOOR in the same way.
constexpr int CEIL = 0x101;   // the line ceiling's other reference
constexpr int FLOOR = 0xA02;  // the line floor's

// Each limit is tested on both sides. Sector 31 fills just the low five bits, which select the
// light, and 32 is the first number with a damage bit.
TEST_F(QslBoom, Ranges)
{
    EXPECT_FALSE(QSL_IsBoomLineType(0x2F7F));
    EXPECT_TRUE(QSL_IsBoomLineType(0x2F80));
    EXPECT_TRUE(QSL_IsBoomLineType(0x7FFF));
    EXPECT_FALSE(QSL_IsBoomLineType(0x8000));
    EXPECT_FALSE(QSL_IsBoomSectorType(31));
    EXPECT_TRUE(QSL_IsBoomSectorType(32));
    EXPECT_TRUE(QSL_IsBoomSectorType(4095));
    EXPECT_FALSE(QSL_IsBoomSectorType(4096));
}

// Taking 0x7178 apart from 0x6000 leaves 0x1178: bits 3 and 4 are 3 for speed 8, bit 5 is the
// model, bit 6 means up, bits 7 to 9 are target 2 for 0x402, and bit 12 crushes for 10. Bit 5 has
// two meanings: with no texture change in bits 10 and 11 it lets monsters use the line (activators
// 3), otherwise it picks the model sector and activators stays 1.
TEST_F(QslBoom, Floors)
{
    const gen_line_s golden[] = {
        { 0x6001, -1, 2, 1, 0, nullptr, 0, false,
          { 1, 0x202, 0, FLOOR, -1, 1, "", "", "STNMOV", "", 0, "", 0, false } },
        { 0x6002, 1, 3, 1, 0, nullptr, 0, false,
          { 1, 0x202, 0, FLOOR, -1, 1, "", "", "STNMOV", "", 0, "", 0, false } },
        { 0x6006, 1, 4, 1, 0, nullptr, 0, false,
          { 1, 0x202, 0, FLOOR, -1, 1, "", "", "STNMOV", "", 0, "", 0, false } },
        { 0x6004, 1, 1, 1, 0, nullptr, 0, false,
          { 1, 0x202, 0, FLOOR, -1, 1, "", "", "STNMOV", "", 0, "", 0, false } },
        // up, speed 3, model 1 (monsters), next highest, crushing
        { 0x7178, 1, 2, 3, 0, nullptr, 0, false,
          { 1, 0x402, 0, FLOOR, 8, -1, "", "STNMOV", "", "", 10, "", 0, false } },
        { 0x6100, 1, 2, 1, 0, nullptr, 0, false,
          { 1, 0x602, 0, FLOOR, -1, 1, "", "", "STNMOV", "", 0, "", 0, false } },
        { 0x6080, 1, 2, 1, 0, nullptr, 0, false,
          { 1, 0x002, 0, FLOOR, -1, 1, "", "", "STNMOV", "", 0, "", 0, false } },
        { 0x6190, 1, 2, 1, 0, nullptr, 0, false,
          { 1, 0x102, 0, FLOOR, -1, 4, "", "", "STNMOV", "", 0, "", 0, false } },
        { 0x6200, 1, 2, 1, 0, nullptr, 0, false,
          { 1, 0x101, 0, FLOOR, -1, 1, "", "", "STNMOV", "", 0, "", 0, false } },
        { 0x6288, 1, 2, 1, 0, nullptr, 0, false,
          { 1, 0x003, 0, FLOOR, -1, 2, "", "", "STNMOV", "", 0, "", 0, false } },
        { 0x6340, 1, 2, 1, 0, nullptr, 0, false,
          { 1, 0x001, 24, FLOOR, 1, -1, "", "STNMOV", "", "", 0, "", 0, false } },
        { 0x6300, 1, 2, 1, 0, nullptr, 0, false,
          { 1, 0x001, -24, FLOOR, -1, 1, "", "", "STNMOV", "", 0, "", 0, false } },
        { 0x63C0, 1, 2, 1, 0, nullptr, 0, false,
          { 1, 0x001, 32, FLOOR, 1, -1, "", "STNMOV", "", "", 0, "", 0, false } },
        { 0x6380, 1, 2, 1, 0, nullptr, 0, false,
          { 1, 0x001, -32, FLOOR, -1, 1, "", "", "STNMOV", "", 0, "", 0, false } },
        // a texture change: numeric model "-" (the neighbour at the height
        // reached), trigger model "+" (the line's own sector)
        { 0x6420, 1, 2, 1, 0, nullptr, 0, false,
          { 1, 0x202, 0, FLOOR, -1, 1, "", "", "STNMOV", "", 0, "-", 0, false } },
        { 0x6800, 1, 2, 1, 0, nullptr, 0, false,
          { 1, 0x202, 0, FLOOR, -1, 1, "", "", "STNMOV", "", 0, "+", 0, false } },
        { 0x6020, 1, 2, 3, 0, nullptr, 0, false,
          { 1, 0x202, 0, FLOOR, -1, 1, "", "", "STNMOV", "", 0, "", 0, false } },
    };
    for (const gen_line_s &g : golden)
        CheckLine(g);
}

// The bits lie as they do for floors, but the targets differ: target 0 is 0x302 here and 0x202
// there. For 0x5C27 the offset is 0x1C27, so bit 12 crushes, bits 10 and 11 ask for a change, and
// bit 5 selects "-" where 0x5C07 without it gets "+".
TEST_F(QslBoom, Ceilings)
{
    const gen_line_s golden[] = {
        { 0x4000, 1, 2, 1, 0, nullptr, 0, true,
          { 1, 0x302, 0, CEIL, -1, 1, "", "", "STNMOV", "", 0, "", 0, false } },
        { 0x4080, 1, 2, 1, 0, nullptr, 0, true,
          { 1, 0x102, 0, CEIL, -1, 1, "", "", "STNMOV", "", 0, "", 0, false } },
        { 0x4100, 1, 2, 1, 0, nullptr, 0, true,
          { 1, 0x702, 0, CEIL, -1, 1, "", "", "STNMOV", "", 0, "", 0, false } },
        { 0x4148, 1, 2, 1, 0, nullptr, 0, true,
          { 1, 0x502, 0, CEIL, 2, -1, "", "STNMOV", "", "", 0, "", 0, false } },
        { 0x4180, 1, 2, 1, 0, nullptr, 0, true,
          { 1, 0x202, 0, CEIL, -1, 1, "", "", "STNMOV", "", 0, "", 0, false } },
        { 0x4200, 1, 2, 1, 0, nullptr, 0, true,
          { 1, 0x001, 0, CEIL, -1, 1, "", "", "STNMOV", "", 0, "", 0, false } },
        { 0x4280, 1, 2, 1, 0, nullptr, 0, true,
          { 1, 0x003, 0, CEIL, -1, 1, "", "", "STNMOV", "", 0, "", 0, false } },
        { 0x4340, 1, 2, 1, 0, nullptr, 0, true,
          { 1, 0x101, 24, CEIL, 1, -1, "", "STNMOV", "", "", 0, "", 0, false } },
        { 0x4380, 1, 2, 1, 0, nullptr, 0, true,
          { 1, 0x101, -32, CEIL, -1, 1, "", "", "STNMOV", "", 0, "", 0, false } },
        // numeric model, change texture and type, crushing
        { 0x5C27, -1, 4, 1, 0, nullptr, 0, true,
          { 1, 0x302, 0, CEIL, -1, 1, "", "", "STNMOV", "", 10, "-", 0, false } },
        { 0x5C07, -1, 4, 1, 0, nullptr, 0, true,
          { 1, 0x302, 0, CEIL, -1, 1, "", "", "STNMOV", "", 10, "+", 0, false } },
    };
    for (const gen_line_s &g : golden)
        CheckLine(g);
}

// Bits 5 and 6 choose the kind: 0 opens and closes again, 1 stays open, 2 closes and opens again,
// 3 stays closed. Kinds that open aim 4 units below their target, hence dest -4, and the closing
// ones use 0. For 0x3D5A the offset 0x15A gives speed 3 (16), kind 2 and, from bits 8 and 9, delay
// 1 (150 tics).
TEST_F(QslBoom, Doors)
{
    const gen_line_s golden[] = {
        { 0x3C00, 1, 2, 1, 0, nullptr, 0, true,
          { 2, 0x102, -4, CEIL, 2, 2, "", "DOROPN", "DORCLS", "", 0, "", 35, false } },
        // repeatable, fast, stays open, monsters, longest delay
        { 0x3FB1, -1, 2, 3, 0, nullptr, 0, true,
          { 1, 0x102, -4, CEIL, 8, 8, "", "DOROPN", "DORCLS", "", 0, "", 1050, false } },
        { 0x3C48, 1, 2, 1, 0, nullptr, 0, true,
          { 2, 0x001, 0, CEIL, 4, 4, "", "DOROPN", "DORCLS", "", 0, "", 35, false } },
        { 0x3D5A, 1, 3, 1, 0, nullptr, 0, true,
          { 2, 0x001, 0, CEIL, 16, 16, "", "DOROPN", "DORCLS", "", 0, "", 150, false } },
        { 0x3E60, 1, 2, 1, 0, nullptr, 0, true,
          { 1, 0x001, 0, CEIL, 2, 2, "", "DOROPN", "DORCLS", "", 0, "", 300, false } },
    };
    for (const gen_line_s &g : golden)
        CheckLine(g);
}

// Bits 6 to 8 choose the key and bit 9 makes the card and skull of a colour interchangeable. So
// 0x3840 needs 0x04 and 0x3900 needs 0x40, but with bit 9 set both 0x3A40 and 0x3B00 accept 0x44.
// The delay has no bits here and is always expected to be 150.
TEST_F(QslBoom, LockedDoors)
{
    struct lock_s
    {
        int number;
        int keys;
        const char *message;
    } locks[] = {
        { 0x3800, 0x77, "NeedAnyForDoor" },      { 0x3A00, 0x77, "NeedAnyForDoor" },
        { 0x3840, 0x04, "NeedRedForDoor" },      { 0x3A40, 0x44, "NeedRedForDoor" },
        { 0x3880, 0x01, "NeedBlueForDoor" },     { 0x3A80, 0x11, "NeedBlueForDoor" },
        { 0x38C0, 0x02, "NeedYellowForDoor" },   { 0x3AC0, 0x22, "NeedYellowForDoor" },
        { 0x3900, 0x40, "NeedRedForDoor" },      { 0x3B00, 0x44, "NeedRedForDoor" },
        { 0x3940, 0x10, "NeedBlueForDoor" },     { 0x3B40, 0x11, "NeedBlueForDoor" },
        { 0x3980, 0x20, "NeedYellowForDoor" },   { 0x3B80, 0x22, "NeedYellowForDoor" },
        { 0x39C0, 0x10077, "NeedAllForDoor" },   { 0x3BC0, 0x30077, "NeedAllForDoor" },
    };
    for (const lock_s &l : locks)
        CheckLine({ l.number, 1, 2, 1, l.keys, l.message, 0, true,
                    { 2, 0x102, -4, CEIL, 2, 2, "", "DOROPN", "DORCLS", "", 0, "", 150, false } });

    // Stays open, second speed, pushed, repeatable.
    CheckLine({ 0x382B, -1, 3, 1, 0x77, "NeedAnyForDoor", 0, true,
                { 1, 0x102, -4, CEIL, 4, 4, "", "DOROPN", "DORCLS", "", 0, "", 150, false } });
}

// Bits 8 and 9 choose the target and bits 6 and 7 the delay. Target 3, as in 0x37D9, changes the
// movement type from 2 to 3 and keeps the destination reference of target 0.
TEST_F(QslBoom, Lifts)
{
    const gen_line_s golden[] = {
        { 0x3400, 1, 2, 1, 0, nullptr, 0, false,
          { 2, 0x802, 0, FLOOR, 1, 1, "PSTART", "", "", "PSTOP", 0, "", 35, false } },
        { 0x3568, 1, 2, 3, 0, nullptr, 0, false,
          { 2, 0x602, 0, FLOOR, 2, 2, "PSTART", "", "", "PSTOP", 0, "", 105, false } },
        { 0x3690, 1, 2, 1, 0, nullptr, 0, false,
          { 2, 0x902, 0, FLOOR, 4, 4, "PSTART", "", "", "PSTOP", 0, "", 165, false } },
        { 0x37D9, -1, 2, 1, 0, nullptr, 0, false,
          { 3, 0x802, 0, FLOOR, 8, 8, "PSTART", "", "", "PSTOP", 0, "", 350, false } },
    };
    for (const gen_line_s &g : golden)
        CheckLine(g);
}

// Bit 8 is the direction and bits 6 and 7 the step of 4, 8, 16 or 24. A repeatable line flips bit
// 8 for its next use, so 0x33F9 builds up by 24 and then becomes 0x32F9, which builds down; a
// single-use line leaves newtrigger at 0.
TEST_F(QslBoom, Stairs)
{
    const gen_line_s golden[] = {
        { 0x3000, 1, 2, 1, 0, nullptr, 0, false,
          { 5, 0x001, -4, FLOOR, 0.25f, 0.25f, "", "STNMOV", "STNMOV", "", 0, "", 0, false } },
        // repeatable downwards: the next build goes up
        { 0x3001, -1, 2, 1, 0, nullptr, 0x3101, false,
          { 5, 0x001, -4, FLOOR, 0.25f, 0.25f, "", "STNMOV", "STNMOV", "", 0, "", 0, false } },
        { 0x33F9, -1, 2, 3, 0, nullptr, 0x32F9, false,
          { 5, 0x001, 24, FLOOR, 4, 4, "", "STNMOV", "STNMOV", "", 0, "", 0, true } },
        { 0x3090, 1, 2, 1, 0, nullptr, 0, false,
          { 5, 0x001, -16, FLOOR, 2, 2, "", "STNMOV", "STNMOV", "", 0, "", 0, false } },
        { 0x3148, 1, 2, 1, 0, nullptr, 0, false,
          { 5, 0x001, 8, FLOOR, 0.5f, 0.5f, "", "STNMOV", "STNMOV", "", 0, "", 0, false } },
    };
    for (const gen_line_s &g : golden)
        CheckLine(g);
}

// Bit 6 makes a crusher silent, so 0x2FF3, at offset 0x73, expects no sounds at all while its
// damage stays 10.
TEST_F(QslBoom, Crushers)
{
    const gen_line_s golden[] = {
        { 0x2F80, 1, 2, 1, 0, nullptr, 0, true,
          { 3, 0x001, 8, CEIL, 1, 1, "", "STNMOV", "STNMOV", "", 10, "", 0, false } },
        { 0x2FF3, -1, 3, 3, 0, nullptr, 0, true,
          { 3, 0x001, 8, CEIL, 4, 4, "", "", "", "", 10, "", 0, false } },
    };
    for (const gen_line_s &g : golden)
        CheckLine(g);
}

TEST_F(QslBoom, Sectors)
{
    struct gen_sector_s
    {
        int number;
        int light_type, darktime, brighttime;
        float chance;
        int sync;
        float damage;
        int delay;
        bool secret;
    };
    // Without damage bits a generated sector keeps the default damage and delay, so these are read
    // from default_sector rather than written as numbers.
    const float none = default_sector->damage.val;
    const int wait = default_sector->damage.delay;
    // The low five bits are the light, bits 5 and 6 the damage (5, 10 or 20) and bit 7 the secret.
    // So 0xED is 0x80 + 0x60 + 13: a secret sector with damage 20 and the synchronised strobe of
    // light 13.
    const gen_sector_s golden[] = {
        { 0x80 + 2, LITE_STROBE, 15, 5, 0.5f, 0, none, wait, true },
        { 33, LITE_FLASH, 8, 8, 0.1f, 0, 5, 32, false },
        { 35, LITE_STROBE, 35, 5, 0.5f, 0, 5, 32, false },
        { 36, LITE_STROBE, 15, 5, 0.5f, 0, 5, 32, false },
        { 0x48, LITE_GLOW, 1, 1, 0.5f, 0, 10, 32, false },
        { 0x6C, LITE_STROBE, 15, 5, 0.5f, 20, 20, 32, false },
        { 0xED, LITE_STROBE, 35, 5, 0.5f, 40, 20, 32, true },
        { 0x131, LITE_FLICKER, 4, 4, 0.5f, 0, 5, 32, false },
        { 0x105, LITE_NONE, 0, 0, 0.5f, 0, none, wait, false },  // light 5 and bit 8 mean nothing
        { 0x60, LITE_NONE, 0, 0, 0.5f, 0, 20, 32, false },
    };

    for (const gen_sector_s &g : golden)
    {
        SCOPED_TRACE(testing::Message() << "sector " << g.number);
        sectortype_c *sec = QSL_BoomGetGenSector(g.number);
        EXPECT_EQ(sec->number, g.number);
        EXPECT_EQ(sec->l.type, g.light_type);
        EXPECT_EQ(sec->l.darktime, g.darktime);
        EXPECT_EQ(sec->l.brighttime, g.brighttime);
        EXPECT_EQ(sec->l.chance, g.chance);
        EXPECT_EQ(sec->l.sync, g.sync);
        // Level and gravity do not depend on the number, so they are the same for each row.
        EXPECT_EQ(sec->l.level, 64);
        EXPECT_EQ(sec->damage.val, g.damage);
        EXPECT_EQ(sec->damage.delay, g.delay);
        EXPECT_EQ(sec->secret, g.secret);
        EXPECT_EQ(sec->gravity, 8.0f);
    }
}

// Asking twice must return the same pointer, and a generated line must not appear in linetypes
// among the ordinary definitions. The pointers are not used again after the clear; the last check
// only asks for a non-null result, since a new type may land at the old address.
TEST_F(QslBoom, GeneratedTypesAreKeptUntilCleared)
{
    linetype_c *line = QSL_BoomGetGenLine(0x3C00);
    sectortype_c *sec = QSL_BoomGetGenSector(0x82);
    EXPECT_EQ(QSL_BoomGetGenLine(0x3C00), line);
    EXPECT_EQ(QSL_BoomGetGenSector(0x82), sec);
    EXPECT_EQ(genlinetypes.GetSize(), 1);
    EXPECT_EQ(linetypes.GetSize(), 0);

    QSL_BoomClearGenTypes();
    EXPECT_EQ(genlinetypes.GetSize(), 0);
    EXPECT_EQ(gensectortypes.GetSize(), 0);
    EXPECT_NE(QSL_BoomGetGenLine(0x3C00), nullptr);
}

TEST_F(QslBoom, MissingSoundsAreReportedAndLeftNull)
{
    // Empties the sound definitions that SetUp read, so the door below cannot find its sounds. The
    // type is still built, with a null sound and a message in the log.
    QSL_SFXInit();
    linetype_c *line = QSL_BoomGetGenLine(0x3C00);
    EXPECT_EQ(line->c.sfxup, nullptr);
    EXPECT_NE(Log().find("Unknown SFX: 'DOROPN'"), std::string::npos);
}

// The death message is matched as a regular expression against the text of the failed condition,
// so the brackets are escaped and renaming the function or its parameter breaks the match. Each
// statement runs in a child process and leaves this one's cache unchanged.
TEST_F(QslBoom, NumbersOutsideTheRangeFailTheCheck)
{
    EXPECT_DEATH(QSL_BoomGetGenLine(0x2F7F), "QSL_IsBoomLineType\\(number\\)");
    EXPECT_DEATH(QSL_BoomGetGenSector(4096), "QSL_IsBoomSectorType\\(number\\)");
}
}
