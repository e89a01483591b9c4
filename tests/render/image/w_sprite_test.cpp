// Sprite frames from fixture WADs and user images: rotation counts and
// slots, mirrored second names, frames finished per WAD, and the warnings
// for names that do not fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qsl/images.h"
#include "src/render/w_sprite.h"
#include "tests/render/image/image_harness.h"

using namespace image_test;

namespace
{
// Checks how W_InitSprites turns lump names and user images into sprite frames. Each test installs
// global sprite names and states, mounts WADs built in memory, then runs the start-up while
// capturing what it prints. The log is compared with the expected warnings, and the global sprites
// array is read back slot by slot as short strings. The state table and the mount must both be in
// place before Init() and stay alive until the last check.
struct state_row_s
{
    int sprite;  // index into the names given, from 1
    // Counted from 0 for frame A; 26 is the character '[', which follows Z in ASCII.
    int frame;
    bool weapon;
};

// Installs a state table of one state per row over the sprite names.
class state_table_c
{
public:
    // Name 0 is blank and state 0 stays zeroed, so real entries of both tables start at 1: rows[0]
    // becomes state 1. Assigning the names afresh drops those of an earlier test.
    state_table_c(const std::vector<std::string> &names, const std::vector<state_row_s> &rows)
    {
        qsl_sprite_names = {""};
        qsl_sprite_names.insert(qsl_sprite_names.end(), names.begin(), names.end());
        table.assign(rows.size() + 1, state_s{});
        for (size_t i = 0; i < rows.size(); i++)
        {
            table[i + 1].sprite = (int16_t)rows[i].sprite;
            table[i + 1].frame = (int16_t)rows[i].frame;
            table[i + 1].flags = rows[i].weapon ? STATEF_WEAPON : 0;
        }
        // The global points into the vector's own buffer, so the table must not grow after this
        // and the object must outlive each use of states.
        states = table.data();
        num_states = (int)table.size();
    }
    // Clears the globals before the vector frees its buffer, so no dangling pointer is left for
    // the next test.
    ~state_table_c()
    {
        states = nullptr;
        num_states = 0;
    }

private:
    std::vector<state_s> table;
};

// A sprite WAD: the lumps between S_START and S_END, each a small patch
// whose width tells the lumps apart.
wad_writer_c SpriteWad(const std::vector<std::string> &lumps, bool iwad = false)
{
    wad_writer_c wad(iwad);
    if (iwad)
        wad.Add("PLAYPAL", Playpal());
    wad.Add("S_START");
    // The nth lump is n pixels wide, so a test can work out an image's width from its place in the
    // list.
    int width = 1;
    for (const std::string &name : lumps)
        wad.Add(name, SolidPatch(width++, 2, 1));
    wad.Add("S_END");
    return wad;
}

// Does no bounds check: the sprite must have been given that frame, which a sprite without lumps
// was not.
const spriteframe_c &Frame(int sprite, int frame)
{
    return sprites[sprite]->frames[frame];
}

// An empty slot reads "-", and a trailing "~" marks a picture drawn mirrored.
std::string Slot(const spriteframe_c &f, int slot)
{
    if (!f.images[slot])
        return "-";
    return std::string(f.images[slot]->name) + (f.flip[slot] ? "~" : "");
}

std::vector<std::string> Slots(const spriteframe_c &f)
{
    std::vector<std::string> out;
    for (int s = 0; s < f.rots; s++)
        out.push_back(Slot(f, s));
    return out;
}

std::string Init()
{
    return krag_test::Printed(W_InitSprites);
}
}

TEST(Sprites, MirroredSecondNamesAndEightRotations)
{
    state_table_c st({"POSS"}, {{1, 0, false}});
    mounted_c m({SpriteWad({"POSSA1", "POSSA2A8", "POSSA3A7", "POSSA4A6", "POSSA5"}, true)});
    std::string log = Init();
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;

    const spriteframe_c &a = Frame(1, 0);
    EXPECT_TRUE(a.finished);
    EXPECT_EQ(a.rots, 8);
    // Slot n holds rotation n + 1. POSSA2A8 serves slot 1 as it is and slot 7 flipped, so five
    // lumps fill all eight slots.
    std::vector<std::string> want = {"POSSA1",   "POSSA2A8",  "POSSA3A7",  "POSSA4A6",
                                     "POSSA5",   "POSSA4A6~", "POSSA3A7~", "POSSA2A8~"};
    EXPECT_EQ(Slots(a), want);
    // One image for both names of a lump.
    EXPECT_EQ(a.images[1], a.images[7]);
    EXPECT_EQ(W_GetSpriteFrame(1, 0), &a);
    EXPECT_EQ(W_GetSpriteFrame(1, 1), nullptr);
}

TEST(Sprites, SixteenRotationsAndTheUpgradeFromEight)
{
    state_table_c st({"HEAD", "TROO"}, {{1, 0, false}, {2, 0, false}});
    mounted_c m({SpriteWad({"HEADA1", "HEADA9", "TROOA1", "TROOA2", "TROOA3", "TROOA4", "TROOA5",
                            "TROOA6", "TROOA7", "TROOA8", "TROOA9", "TROOAA", "TROOAG"},
                           true)});
    std::string log = Init();
    // A rotation of 9 or above makes the frame 16 wide. HEAD fills 2 slots, leaving 14; TROO has
    // 11 lumps, leaving 5.
    EXPECT_NE(log.find("Sprite HEAD:A is missing rotations (14 of 16)."), std::string::npos) << log;
    EXPECT_NE(log.find("Sprite TROO:A is missing rotations (5 of 16)."), std::string::npos) << log;

    const spriteframe_c &head = Frame(1, 0);
    EXPECT_EQ(head.rots, 16);
    EXPECT_EQ(Slot(head, 0), "HEADA1");
    EXPECT_EQ(Slot(head, 1), "HEADA9");

    // The eight first pictures move to the even slots; 9, A and G fill
    // slots 1, 3 and 15.
    std::vector<std::string> want = {"TROOA1", "TROOA9", "TROOA2", "TROOAA", "TROOA3", "-",
                                     "TROOA4", "-",      "TROOA5", "-",      "TROOA6", "-",
                                     "TROOA7", "-",      "TROOA8", "TROOAG"};
    EXPECT_EQ(Slots(Frame(2, 0)), want);
}

TEST(Sprites, FramesAreTakenWhollyFromTheNewestWadThatHasThem)
{
    state_table_c st({"SARG"}, {{1, 0, false}, {1, 1, false}, {1, 2, false}});
    wad_writer_c iwad = SpriteWad({"SARGA1", "SARGA2", "SARGA3", "SARGA4", "SARGA5", "SARGA6", "SARGA7",
                                   "SARGA8", "SARGB0"},
                                  true);
    wad_writer_c pwad = SpriteWad({"SARGA1"});
    mounted_c m({iwad, pwad});
    std::string log = Init();
    // The PWAD's lone SARGA1 claims frame A, and the IWAD's other seven rotations are not used to
    // fill it up. Frame C has no lump in either WAD, hence the one missing frame.
    EXPECT_NE(log.find("Sprite SARG:A is missing rotations (7 of 8)."), std::string::npos) << log;
    EXPECT_NE(log.find("Missing 1 frames in sprite: SARG"), std::string::npos) << log;

    const spriteframe_c &a = Frame(1, 0);
    EXPECT_EQ(W_GetFileForLump(a.images[0]->source.graphic.lump), 1);
    EXPECT_EQ(a.images[1], nullptr);
    const spriteframe_c &b = Frame(1, 1);
    EXPECT_EQ(b.rots, 1);
    EXPECT_EQ(W_GetFileForLump(b.images[0]->source.graphic.lump), 0);
    EXPECT_EQ(W_GetSpriteFrame(1, 2), nullptr);
    EXPECT_EQ(W_GetSpriteFrame(1, 99), nullptr);
}

TEST(Sprites, NamesThatDoNotFitWarnAndInstallNothing)
{
    // Frame 26 gives BOSS 27 frames, so "BOSS[0" is a valid name here.
    state_table_c st({"BOSS", "SKUL", "ZZZZ"}, {{1, 0, false}, {1, 26, false}, {2, 0, false}, {3, 0, false}});
    mounted_c m({SpriteWad({"BOSS[0", "BOSSA0", "BOSSA1", "BOSSA5A1", "BOSSAH", "BOSS`0", "BOSSA",
                            "SKULA0", "SKULA0B0"},
                           true)});
    std::string log = Init();
    // G is the last rotation, so H is refused; '`' lies 31 past 'A', beyond the accepted frames;
    // BOSSA has no rotation character at all.
    for (const char *message : {
             "Sprite BOSS has two lumps mapped to it (frame A).",
             "Sprite lump BOSSAH has illegal rotation.",
             "Sprite lump BOSS`0 has illegal frame.",
             "Sprite name BOSSA has illegal length.",
             "Sprite SKUL has two lumps mapped to it (frame A).",
         })
        EXPECT_NE(log.find(message), std::string::npos) << message << "\n" << log;

    // A0 came first: A1 joins slot 0's frame as rotation 1, which is taken;
    // A5A1 fills slot 4, then finds slot 0 taken.
    const spriteframe_c &a = Frame(1, 0);
    EXPECT_EQ(a.rots, 8);
    EXPECT_EQ(Slot(a, 0), "BOSSA0");
    EXPECT_EQ(Slot(a, 4), "BOSSA5A1");
    EXPECT_EQ(Slot(Frame(1, 26), 0), "BOSS[0");
    // SKULB0 is beyond the sprite's one frame: ignored without a word.
    EXPECT_EQ(log.find("SKULA0B0 has"), std::string::npos) << log;

    // No lump at all: the sprite ends with no frames.
    EXPECT_EQ(sprites[3]->numframes, 0);
    // State 4 is the ZZZZ row, which has no frames. One range with a usable sprite is enough for
    // true, and an empty list gives false.
    EXPECT_FALSE(W_CheckSpritesExist({{4, 4}}));
    EXPECT_TRUE(W_CheckSpritesExist({{4, 4}, {1, 2}}));
    EXPECT_FALSE(W_CheckSpritesExist({}));
}

TEST(Sprites, UserImagesJoinTheNewestWadAndSkinsAreSkipped)
{
    state_table_c st({"PLAY", "PISG"}, {{1, 0, false}, {1, 1, false}, {2, 0, true}});
    for (const char *name : {"PLAYA1", "PLAYSKN1", "PLAYA3A7", "PLAYAB1", "PLAYA7"})
    {
        imagedef_c *def = imagedefs.Append(new imagedef_c);
        def->name.Set(name);
        def->belong = INS_Sprite;
        def->type = IMGDT_Colour;
    }
    wad_writer_c iwad = SpriteWad({"PLAYA2", "PLAYB1", "PISGA0"}, true);
    mounted_c m({iwad});
    // The user images must exist before Init() gathers the sprites.
    W_ImageCreateUser();
    std::string log = Init();
    EXPECT_NE(log.find("Sprite name PLAYAB1 (IMAGES.QSL) has illegal length."), std::string::npos) << log;
    // PLAYA3A7 has already filled slot 6 with its mirrored half when PLAYA7 asks for it; the first
    // one stays.
    EXPECT_NE(log.find("Sprite PLAY has two images mapped to it (frame A)"), std::string::npos) << log;

    const spriteframe_c &a = Frame(1, 0);
    EXPECT_EQ(Slot(a, 0), "PLAYA1");
    EXPECT_EQ(a.images[0]->source_type, IMSRC_User);
    EXPECT_EQ(Slot(a, 1), "PLAYA2");
    EXPECT_EQ(Slot(a, 6), "PLAYA3A7~");
    EXPECT_EQ(Slot(Frame(1, 1), 0), "PLAYB1");

    // A weapon frame's image is placed on the 320x200 screen.
    const image_c *gun = Frame(2, 0).images[0];
    ASSERT_TRUE(gun);
    EXPECT_EQ(gun->actual_w, 3);
    // PISGA0 is the third lump, so 3 wide and 2 high: half of 3 rounds down to 1, giving 159
    // across and 166 down. PLAYB1 belongs to a thing and is centred on its own origin instead.
    EXPECT_EQ(gun->offset_x, 160 - 1);
    EXPECT_EQ(gun->offset_y, 168 - 2);
    const image_c *thing = Frame(1, 1).images[0];
    EXPECT_EQ(thing->offset_x, -(thing->actual_w / 2));
    EXPECT_EQ(thing->offset_y, -2);
}

TEST(Sprites, NoSpriteNamesIsFatal)
{
    // Only the blank name 0 is left, which does not count as a sprite definition.
    state_table_c st({}, {});
    mounted_c m({SpriteWad({}, true)});
    KRAG_EXPECT_FATAL(W_InitSprites(), "Missing sprite definitions !!");
}
