// Palettes and colour tables: PLAYPAL and its named colours, colourmap
// tables with whitening, the colours a colourmap stands for, parsed font
// colours, the palette effects and the display gamma.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qsl/colmaps.h"
#include "qsl/fields.h"
#include "src/engine/e_player.h"
#include "src/render/r_main.h"
#include "tests/render/image/image_harness.h"

using namespace image_test;

namespace
{
// Palette 0: grey 128 everywhere but the entries given.
std::string FixturePalette(const std::vector<std::pair<int, std::vector<int>>> &entries)
{
    std::string pal;
    for (int i = 0; i < 256; i++)
        pal += std::string(3, (char)128);
    // Each pair is a palette index and its red, green and blue bytes. Entry 30 for instance
    // overwrites bytes 90 to 92.
    for (const auto &e : entries)
        for (int c = 0; c < 3; c++)
            pal[e.first * 3 + c] = (char)e.second[c];
    std::string all = pal;
    // The later palettes are plain copies, so an entry given for palette 0 can be read back from
    // palette 13 as well.
    for (int p = 1; p < NUM_PALETTES; p++)
        all += pal;
    return all;
}

colourmap_c *Colourmap(const char *name, const char *lump, int start, int length, int special = 0)
{
    // The definition goes into the global list, where V_InitColour and V_ParseFontColor look it up
    // by name. Tests therefore clear the list before adding their own.
    colourmap_c *cm = colourmaps.Append(new colourmap_c);
    cm->name.Set(name);
    snprintf(cm->lump_name, sizeof(cm->lump_name), "%s", lump);
    cm->start = start;
    cm->length = length;
    cm->special = special;
    return cm;
}

// A colourmap lump of `maps` tables where table m maps i to (i + m) & 255.
std::string ShiftedMaps(int maps)
{
    std::string out;
    for (int m = 0; m < maps; m++)
        for (int i = 0; i < 256; i++)
            out += (char)((i + m) & 0xFF);
    return out;
}
}

TEST(Palette, NamedColoursBreakTiesTowardsTheLowestIndex)
{
    std::string pal = FixturePalette({
        {3, {1, 1, 1}},
        {4, {1, 1, 1}},
        {10, {200, 50, 50}},
        {11, {250, 100, 90}},
        {12, {100, 100, 0}},
        {20, {0, 255, 0}},
        {30, {250, 250, 250}},
        {31, {239, 239, 239}},
    });
    wad_writer_c wad(true);
    wad.Add("PLAYPAL", pal);
    mounted_c m({wad});

    EXPECT_TRUE(loaded_playpal);
    // Entries 3 and 4 are the same near-black, so the tie goes to 3.
    EXPECT_EQ(pal_black, 3);
    EXPECT_EQ(pal_white, 30);
    EXPECT_EQ(pal_gray239, 31);
    // Red leads by 150 in entries 10 and 11: the first wins; entry 12's red
    // is not above its green.
    EXPECT_EQ(pal_red, 10);
    EXPECT_EQ(pal_green, 20);
    // No entry has more blue than both red and green, so the search finds nothing and leaves index
    // 0.
    EXPECT_EQ(pal_blue, 0);
    // Entry 31 is one step off in each channel, entry 30 is ten.
    EXPECT_EQ(V_FindColour(240, 240, 240), 31);
    EXPECT_EQ(playpal_data[13][30][0], 250);
}

TEST(Palette, ShortPalettesAreFatalOrFilledFromTheMainOne)
{
    {
        // One palette takes 256 x 3 = 768 bytes, so 700 cannot fill even the main one.
        wad_writer_c wad(true);
        wad.Add("PLAYPAL", std::string(700, 'x'));
        std::vector<wad_writer_c> wads = {wad};
        KRAG_EXPECT_FATAL(mounted_c m(wads), "V_InitPalette: palette lump PLAYPAL is too short (700 bytes)");
    }
    wad_writer_c wad(true);
    wad.Add("PLAYPAL", Playpal(3));
    std::string log = krag_test::Printed([&] { mounted_c m({wad}); });
    EXPECT_NE(log.find("palette lump PLAYPAL holds 3 of 14 palettes"), std::string::npos) << log;
    // Palette 2 was in the lump, so its first red is shifted to 0 + 2. Palettes 3 and 13 were not:
    // their reds are those of palette 0, 0 and 200, where shifted ones would be 3 and 213.
    EXPECT_EQ(playpal_data[2][0][0], 2);
    EXPECT_EQ(playpal_data[3][0][0], 0);
    EXPECT_EQ(playpal_data[13][200][0], 200);
}

TEST(Palette, ColourmapTablesWhitenedThroughFontwhiten)
{
    // FONTWHITEN's own table is map 5: i -> i + 5, and it loads unwhitened
    // though it carries WHITEN itself.
    wad_writer_c wad(true);
    wad.Add("PLAYPAL", Playpal()).Add("COLORMAP", ShiftedMaps(8));
    mounted_c m({wad});
    colourmaps.Clear();
    colourmap_c *fw = Colourmap("FONTWHITEN", "COLORMAP", 5, 1, COLSP_WHITEN);
    colourmap_c *text = Colourmap("TEXT_TWO", "COLORMAP", 1, 2, COLSP_WHITEN);
    colourmap_c *plain = Colourmap("PLAIN", "COLORMAP", 2, 1);

    // TEXT_TWO is loaded before anyone has asked for FONTWHITEN, so loading a whitened table has
    // to fetch the whitener's table by itself.
    const unsigned char *t = V_GetTranslationTable(text);
    ASSERT_TRUE(t);
    const unsigned char *w = V_GetTranslationTable(fw);
    EXPECT_EQ(w[0], 5);
    // 255 + 5 = 260 wraps to 4. Whitened by itself, the table would add 5 twice.
    EXPECT_EQ(w[255], 4);
    // Entry i takes map 1 + i / 256 at the whitened colour i % 256 + 5.
    EXPECT_EQ(t[0], (0 + 5 + 1) & 0xFF);
    // 250 is whitened to 255, and map 1 then wraps it to 0.
    EXPECT_EQ(t[250], (250 + 5 + 1) & 0xFF);
    // The second table starts at byte 256 and uses map 2: 10 becomes 15, then 17.
    EXPECT_EQ(t[256 + 10], (10 + 5 + 2) & 0xFF);
    // Without COLSP_WHITEN only map 2 applies, so 7 gives 9.
    EXPECT_EQ(V_GetTranslationTable(plain)[7], 9);

    V_InitColour();
    EXPECT_EQ(font_whiten_map, fw);
    // The pointer is the one returned above: the table already loaded is used again.
    EXPECT_EQ(font_whitener, w);
}

TEST(Palette, ColourmapsReachingPastTheirLumpAreFatal)
{
    wad_writer_c wad(true);
    wad.Add("PLAYPAL", Playpal()).Add("COLORMAP", ShiftedMaps(4));
    mounted_c m({wad});
    colourmaps.Clear();
    struct row_s
    {
        int start, length;
    };
    // The lump holds tables 0 to 3. The rows in turn: an end one table too far; a start plus
    // length above the int range; a byte count of 0x01000001 x 256, which in 32 bits wraps to 256
    // and would seem to fit; a start before the lump whose end looks fine; a negative length.
    const row_s rows[] = {{3, 2}, {0x7FFFFFF0, 0x20}, {0x01000000, 1}, {-1, 2}, {0, -1}};
    for (const row_s &row : rows)
    {
        colourmap_c *cm = Colourmap("BIG", "COLORMAP", row.start, row.length);
        KRAG_EXPECT_FATAL(LoadColourmap(cm), "Colourmap [BIG] is too small ! (LENGTH too big)");
    }
    // Tables 2 and 3 end exactly at the lump's end, the largest range still accepted.
    EXPECT_TRUE(V_GetTranslationTable(Colourmap("FITS", "COLORMAP", 2, 2)));
}

TEST(Palette, ColoursAColourmapStandsFor)
{
    wad_writer_c wad(true);
    wad.Add("PLAYPAL", Playpal()).Add("COLORMAP", ShiftedMaps(1));
    mounted_c m({wad});
    colourmaps.Clear();

    // With no lump named, the map has nothing but its colour to tint with.
    colourmap_c *orange = Colourmap("ORANGE", "", 0, 0);
    orange->gl_colour = 0xFF8000;
    unsigned char old_pal[256 * 3], new_pal[256 * 3];
    for (int i = 0; i < 256 * 3; i++)
        old_pal[i] = 200;
    // Each channel is scaled by the map's colour: red 200 x 255 / 255 = 200, green 200 x 128 / 255
    // = 100 rounded down, blue 0.
    R_TranslatePalette(new_pal, old_pal, orange);
    EXPECT_EQ(new_pal[0], 200);
    EXPECT_EQ(new_pal[1], 100);
    EXPECT_EQ(new_pal[2], 0);
    EXPECT_EQ(V_GetFontColor(orange), 0xFF8000);

    // The identity map keeps every colour: white, and grey 239 made full.
    colourmap_c *same = Colourmap("SAME", "COLORMAP", 0, 1);
    TransformColourmap(same);
    EXPECT_EQ(same->gl_colour, 0xFFFFFF);
    EXPECT_EQ(same->font_colour, 0xFFFFFF);
    float r, g, b;
    V_GetColmapRGB(same, &r, &g, &b);
    EXPECT_FLOAT_EQ(r, 1.0f);

    R_TranslatePalette(new_pal, &playpal_data[0][0][0], same);
    EXPECT_EQ(new_pal[3 * 7], 7);

    EXPECT_EQ(V_GetFontColor(nullptr), RGB_NO_VALUE);

    struct row_s
    {
        const char *text;
        int colour;
    };
    // A missing or empty text means no colour, "#80" fills only the low byte, and a name takes the
    // font colour of that map. An unknown name gives magenta when the second argument is false and
    // stops the program when it is true.
    const row_s rows[] = {
        {nullptr, RGB_NO_VALUE}, {"", RGB_NO_VALUE}, {"#01FEFE", 0x01FFFF},
        {"#FF0000", 0xFF0000},   {"#80", 0x80},      {"ORANGE", 0xFF8000},
        {"NOSUCHMAP", 0xFF00FF},
    };
    for (const row_s &row : rows)
        EXPECT_EQ(V_ParseFontColor(row.text, false), row.colour) << (row.text ? row.text : "(null)");
    KRAG_EXPECT_FATAL(V_ParseFontColor("NOSUCHMAP", true), "Unknown colormap: 'NOSUCHMAP'");
}

TEST(Palette, EffectPalettesFromAmountsAndThePlayer)
{
    wad_writer_c wad(true);
    wad.Add("PLAYPAL", Playpal());
    mounted_c m({wad});

    struct set_row_s
    {
        int type;
        float amount;
        int palette;
    };
    // Type 1 covers palettes 1 to 8, type 2 covers 9 to 12 and type 3 is 13. An amount of 2.0 is
    // held at the last palette of its range, and type 0 gives the normal palette whatever the
    // amount.
    const set_row_s set_rows[] = {
        {1, 0.5f, 5}, {1, 2.0f, 8}, {1, 0.0f, 1}, {2, 1.0f, 12}, {2, 0.1f, 9}, {3, 0.0f, 13}, {0, 1.0f, 0},
    };
    for (const set_row_s &row : set_rows)
    {
        V_SetPalette(row.type, row.amount);
        EXPECT_EQ(cur_palette, row.palette) << row.type << " " << row.amount;
    }

    struct player_row_s
    {
        int damagecount, bonuscount;
        float berserk, suit;
        int palette;
    };
    // Damage goes before bonus, and bonus before the suit; berserk reddens the view even without
    // damage. Late in its time the suit blinks, so 40 shows palette 13 while 36 shows none.
    const player_row_s player_rows[] = {
        {100, 0, 0, 0, 6},   {1000, 5, 0, 0, 8}, {0, 0, 30, 0, 2},   {4, 0, 1, 0, 1},
        {0, 10, 0, 0, 11},   {0, 10, 0, 200, 11}, {0, 0, 0, 200, 13}, {0, 0, 0, 40, 13},
        {0, 0, 0, 36, 0},    {0, 0, 0, 0, 0},
    };
    player_s player = {};
    players[0] = &player;
    displayplayer = 0;
    for (const player_row_s &row : player_rows)
    {
        player.damagecount = row.damagecount;
        player.bonuscount = row.bonuscount;
        player.powers[1] = row.berserk;
        player.powers[3] = row.suit;
        R_PaletteStuff();
        EXPECT_EQ(cur_palette, row.palette) << row.damagecount << " " << row.bonuscount << " "
                                            << row.berserk << " " << row.suit;
    }
    // The player lives on this test's stack, so the global pointer must be dropped before the test
    // returns.
    players[0] = nullptr;

    unsigned char rgb[3];
    V_SetPalette(3, 0);
    // Red 10 + 13 = 23 shows that the lookup goes through the current palette; green is not
    // shifted and stays 10.
    V_IndexColourToRGB(10, rgb);
    EXPECT_EQ(rgb[0], (10 + 13) & 0xFF);
    EXPECT_EQ(rgb[1], 10);
}

TEST(Palette, TransformColourmapWeighsGreyEntriesThrice)
{
    // Every entry grey 100 but entry 1, which every table entry maps to.
    std::string pal = FixturePalette({{1, {200, 50, 100}}});
    // Entry 1 is skipped to keep its colour; the rest change from 128 to 100.
    for (int i = 0; i < 256; i++)
        if (i != 1)
            pal.replace(i * 3, 3, std::string(3, (char)100));
    wad_writer_c fixed(true);
    fixed.Add("PLAYPAL", pal).Add("TOONE", std::string(256, '\x01')).Add("SAME", ShiftedMaps(1));
    mounted_c m({fixed});
    colourmaps.Clear();

    struct row_s
    {
        const char *lump;
        int gl_colour;  // given, or RGB_NO_VALUE
        int want_gl, want_font;
    };
    // TOONE: 255 grey entries give ratios 510, 127, 255 with weight 3 and
    // entry 1 gives 255 thrice with weight 1: (509, 127, 255) scaled down by
    // 255 / 509. Entry 1 is also the nearest to grey 239, so the font colour
    // of both tables is entry 1 brightened by 255 / 239.
    const row_s rows[] = {
        {"TOONE", RGB_NO_VALUE, 0xFF3F7F, 0xD5356A},
        {"SAME", RGB_NO_VALUE, 0xFFFFFF, 0xD5356A},
        {"TOONE", 0x808080, 0x808080, 0x808080},
    };
    // In numbers, 127 x 255 / 509 is 63 (0x3F) and 255 x 255 / 509 is 127 (0x7F). The font colour
    // is 200, 50 and 100 times 255 / 239: 213, 53 and 106, or 0xD5356A. A colour given beforehand
    // is kept and serves as the font colour too.
    for (const row_s &row : rows)
    {
        colourmap_c *cm = Colourmap(row.lump, row.lump, 0, 1);
        cm->gl_colour = row.gl_colour;
        TransformColourmap(cm);
        EXPECT_EQ(cm->gl_colour, row.want_gl) << row.lump;
        EXPECT_EQ(cm->font_colour, row.want_font) << row.lump;
    }
}
