// Palettes, colourmap tables and colour lookups: PLAYPAL checked against
// its length, tables sized in 64 bits before they are read, the colours a
// colourmap stands for, the palette effect and the display gamma.
#include "src/render/v_colour.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "qsl/colmaps.h"
#include "qsl/fields.h"
#include "src/engine/e_player.h"
#include "src/system/i_system.h"
#include "src/system/i_video.h"
#include "src/engine/m_argv.h"
#include "src/render/r_main.h"
#include "src/engine/w_wad.h"

// Turns palette numbers, named colourmaps and the displayed player's state into colours for the
// renderer. V_InitPalette fills playpal_data, which the colour searches, TransformColourmap and
// V_IndexColourToRGB read, so it has to come before them. Colourmap tables and the single colours
// derived from them are worked out on first request and kept in the colourmap object itself.
// V_SetPalette and R_PaletteStuff both write cur_palette, the later call winning, and
// V_IndexColourToRGB turns it into actual bytes.
unsigned char playpal_data[NUM_PALETTES][256][3];
bool loaded_playpal = false;
int cur_palette = -1;
int old_gamma = 1;

int pal_black, pal_white, pal_gray239;
int pal_red, pal_green, pal_blue;
int pal_yellow, pal_green1, pal_brown1;

const colourmap_c *font_whiten_map = nullptr;
const unsigned char *font_whitener = nullptr;
const unsigned char *am_normal_colmap = nullptr;
const unsigned char *am_overlay_colmap = nullptr;
const colourmap_c *text_red_map, *text_white_map, *text_grey_map, *text_green_map,
    *text_brown_map, *text_blue_map, *text_purple_map, *text_yellow_map, *text_orange_map;

namespace
{
constexpr int PALETTE_BYTES = 256 * 3;
constexpr int BERSERK_POWER = 1;
constexpr int ACID_SUIT_POWER = 3;

// Tables live for the whole run; a rebuilt table replaces the colourmap's
// pointer, and copies of a definition may still share the old one.
std::vector<std::unique_ptr<unsigned char[]>> loaded_tables;

// A colourmap's table and colours are caches filled on first use.
colourmap_c *Writable(const colourmap_c *colmap)
{
    return const_cast<colourmap_c *>(colmap);
}

// The entry with the largest lead of channel `c` over the other two, among
// entries where that channel is strictly the largest; 0 when none is.
int StrongestPrimary(int c)
{
    int best = 0;
    int best_lead = INT_MIN;
    for (int i = 0; i < 256; i++)
    {
        const unsigned char *rgb = playpal_data[0][i];
        // The modulo picks the two channels other than c: for blue, c = 2, these are 0 and 1.
        int others = std::max(rgb[(c + 1) % 3], rgb[(c + 2) % 3]);
        // The strict comparison keeps the lowest index when two entries have the same lead.
        if (rgb[c] > others && rgb[c] - others > best_lead)
        {
            best_lead = rgb[c] - others;
            best = i;
        }
    }
    return best;
}
}

int V_FindColourIn(const unsigned char *palette, int r, int g, int b)
{
    int best = 0;
    int best_dist = INT_MAX;
    for (int i = 0; i < 256; i++)
    {
        const unsigned char *rgb = palette + i * 3;
        int dr = r - rgb[0], dg = g - rgb[1], db = b - rgb[2];
        int dist = dr * dr + dg * dg + db * db;
        // Strictly less, so the lowest index wins a tie; an exact match can stop the search since
        // nothing beats distance 0.
        if (dist < best_dist)
        {
            best = i;
            best_dist = dist;
            if (dist == 0)
                break;
        }
    }
    return best;
}

int V_FindColour(int r, int g, int b)
{
    return V_FindColourIn(&playpal_data[0][0][0], r, g, b);
}

void V_InitPalette()
{
    W_GetNumForName2("PLAYPAL");

    // Files are searched from the first on, and the first one that reports a palette lump ends the
    // search.
    int lump = -1;
    for (int file = 0; file < W_GetNumFiles() && lump < 0; file++)
    {
        wadtex_resource_c res;
        W_GetTextureLumps(file, &res);
        lump = res.palette;
    }
    if (lump < 0)
        I_Error("Missing PLAYPAL palette lump !\n");

    int length = W_LumpLength(lump);
    // One whole palette is the minimum, because it is also the filler for the effect palettes a
    // short lump lacks.
    if (length < PALETTE_BYTES)
        I_Error("V_InitPalette: palette lump %s is too short (%d bytes)\n", W_GetLumpName(lump),
                length);

    const unsigned char *data = static_cast<const unsigned char *>(W_CacheLumpNum2(lump));
    // Whole palettes only, and no more than the array holds. A lump of 10000 bytes gives 10000 /
    // 768 = 13, so its last 16 bytes are ignored and palette 13 is filled from the main one below.
    int have = std::min(length / PALETTE_BYTES, NUM_PALETTES);
    memcpy(playpal_data, data, (size_t)have * PALETTE_BYTES);
    W_DoneWithLump(data);

    // Effects missing from a short palette lump show the main palette.
    if (have < NUM_PALETTES)
    {
        I_Warning("V_InitPalette: palette lump %s holds %d of %d palettes\n", W_GetLumpName(lump),
                  have, NUM_PALETTES);
        for (int p = have; p < NUM_PALETTES; p++)
            memcpy(playpal_data[p], playpal_data[0], PALETTE_BYTES);
    }
    // Set once all the palettes hold data; until then V_SetPalette and R_PaletteStuff leave
    // cur_palette alone.
    loaded_playpal = true;

    pal_black = V_FindColour(0, 0, 0);
    pal_white = V_FindColour(255, 255, 255);
    pal_gray239 = V_FindColour(239, 239, 239);
    // Primaries go by the channel's lead, not by distance. Between (200,0,0) and (240,50,0) the
    // first becomes pal_red, with a lead of 200 against 190, although the second is nearer to
    // (255,0,0).
    pal_red = StrongestPrimary(0);
    pal_green = StrongestPrimary(1);
    pal_blue = StrongestPrimary(2);
    pal_yellow = V_FindColour(255, 255, 0);
    pal_green1 = V_FindColour(64, 128, 48);
    pal_brown1 = V_FindColour(192, 128, 74);

    I_Printf("Loaded global palette.\n");
    I_Debugf("Black:%d White:%d Red:%d Green:%d Blue:%d\n", pal_black, pal_white, pal_red,
             pal_green, pal_blue);
}

void V_InitColour()
{
    const char *gamma = M_GetParm("-gamma");
    // A missing value, or one that does not begin with a digit, leaves usegamma as it was; "9"
    // becomes 5.
    if (gamma && isdigit((unsigned char)gamma[0]))
        usegamma = std::clamp(atoi(gamma), 0, 5);

    // The whitener doubles as the mark that the lookups below are done, so a repeated call only
    // reads the gamma option again.
    if (font_whitener)
        return;

    // A name that has no colourmap leaves its pointers null, as V_GetTranslationTable passes null
    // through.
    font_whiten_map = colourmaps.Lookup("FONTWHITEN");
    font_whitener = V_GetTranslationTable(font_whiten_map);
    am_normal_colmap = V_GetTranslationTable(colourmaps.Lookup("AUTOMAP_NORMAL"));
    am_overlay_colmap = V_GetTranslationTable(colourmaps.Lookup("AUTOMAP_OVERLAY"));

    text_red_map = colourmaps.Lookup("TEXT_RED");
    text_white_map = colourmaps.Lookup("TEXT_WHITE");
    text_grey_map = colourmaps.Lookup("TEXT_GREY");
    text_green_map = colourmaps.Lookup("TEXT_GREEN");
    text_brown_map = colourmaps.Lookup("TEXT_BROWN");
    text_blue_map = colourmaps.Lookup("TEXT_BLUE");
    text_purple_map = colourmaps.Lookup("TEXT_PURPLE");
    text_yellow_map = colourmaps.Lookup("TEXT_YELLOW");
    text_orange_map = colourmaps.Lookup("TEXT_ORANGE");
}

void LoadColourmap(const colourmap_c *colmap)
{
    int lump = W_GetNumForName2(colmap->lump_name);
    // start and length count maps of 256 bytes: start 2 and length 32 need 34 * 256 = 8704 bytes.
    // In 32 bits a huge length could wrap round to a small number and pass the check.
    int64_t needed = ((int64_t)colmap->start + colmap->length) * 256;
    if (colmap->start < 0 || colmap->length < 0 || W_LumpLength(lump) < needed)
        I_Error("Colourmap [%s] is too small ! (LENGTH too big)\n", QSL_NameText(colmap->name));

    // This product cannot overflow, since the check above has shown it to be no larger than the
    // lump's length.
    int size = colmap->length * 256;
    loaded_tables.emplace_back(new unsigned char[std::max(size, 1)]);
    unsigned char *table = loaded_tables.back().get();

    const unsigned char *data = static_cast<const unsigned char *>(W_CacheLumpNum2(lump));
    const unsigned char *maps = data + (size_t)colmap->start * 256;

    // Whitening goes through FONTWHITEN's own table, so that colourmap
    // itself loads as it is. Entry i of a longer map takes map i / 256 at
    // the whitened colour.
    const colourmap_c *fontwhiten = colourmaps.Lookup("FONTWHITEN");
    // Without the test against colmap, a FONTWHITEN that carries the whiten flag would call itself
    // without end, as its cache_data is still null here. A length of at least 1 ensures the 256
    // whitener entries that are read below.
    bool whiten = (colmap->special & COLSP_WHITEN) && fontwhiten && fontwhiten != colmap &&
                  fontwhiten->length >= 1;
    const unsigned char *whitener = whiten ? V_GetTranslationTable(fontwhiten) : nullptr;
    whiten = whiten && whitener;

    // Entry 300 of a longer map, for example, is position 44 of map 1 and takes maps[256 +
    // whitener[44]].
    if (whiten)
        for (int i = 0; i < size; i++)
            table[i] = maps[(i / 256) * 256 + whitener[i % 256]];
    else
        memcpy(table, maps, (size_t)size);

    W_DoneWithLump(data);
    // Pointers fetched before a reload, such as font_whitener, stay readable but keep showing the
    // old table.
    Writable(colmap)->cache_data = table;
}

const unsigned char *V_GetTranslationTable(const colourmap_c *colmap)
{
    if (!colmap)
        return nullptr;
    // A colourmap with neither a table nor a lump name stays without one, and the caller gets
    // null.
    if (!colmap->cache_data && colmap->lump_name[0])
        LoadColourmap(colmap);
    return colmap->cache_data;
}

void R_TranslatePalette(unsigned char *new_pal, const unsigned char *old_pal,
                        const colourmap_c *colmap)
{
    if (colmap->length > 0)
    {
        const unsigned char *table = V_GetTranslationTable(colmap);
        SYS_ASSERT(table);
        // Just the first 256 entries, map 0, are used. The two palettes must not overlap here,
        // since an entry already overwritten may be read again for a later index.
        for (int i = 0; i < 256; i++)
            memcpy(new_pal + i * 3, old_pal + table[i] * 3, 3);
        return;
    }

    // With no table, the palette is tinted by the GL colour instead.
    int colour = colmap->gl_colour;
    int channel[3] = {(colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF};
    // Adding 1 lets a full channel pass unchanged, 200 * 256 >> 8 = 200, while channel 128 gives
    // 200 * 129 >> 8 = 100 and channel 0 gives 0.
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++)
            new_pal[i * 3 + c] = (unsigned char)((old_pal[i * 3 + c] * (channel[c] + 1)) >> 8);
}

void TransformColourmap(const colourmap_c *colmap)
{
    colourmap_c *cm = Writable(colmap);
    const unsigned char *table = nullptr;
    if (cm->lump_name[0])
        table = V_GetTranslationTable(cm);

    // The font colour has to be settled before the GL colour: once gl_colour is filled in below,
    // an averaged colour could no longer be told from a defined one and would be copied here.
    if (cm->font_colour == RGB_NO_VALUE)
    {
        if (cm->gl_colour == RGB_NO_VALUE)
        {
            SYS_ASSERT(table);
            // The font colour is what light grey 239 turns into, brightened so that 239 becomes
            // 255: a result of (239,120,0) gives (255,128,0).
            const unsigned char *rgb = playpal_data[0][table[pal_gray239]];
            int scaled[3];
            for (int c = 0; c < 3; c++)
                scaled[c] = std::clamp(rgb[c] * 255 / 239, 0, 255);
            cm->font_colour = scaled[0] << 16 | scaled[1] << 8 | scaled[2];
        }
        else
            cm->font_colour = cm->gl_colour;
    }

    if (cm->gl_colour == RGB_NO_VALUE)
    {
        SYS_ASSERT(table);
        // Averages, per channel, how much the table brightens or darkens each palette entry, with
        // 255 meaning unchanged. Greys count three times.
        int64_t sum[3] = {0, 0, 0};
        int64_t weight_total = 0;
        for (int i = 0; i < 256; i++)
        {
            const unsigned char *s = playpal_data[0][i];
            const unsigned char *d = playpal_data[0][table[i]];
            int weight = (s[0] == s[1] && s[1] == s[2]) ? 3 : 1;
            for (int c = 0; c < 3; c++)
            {
                // The floor of 4 avoids division by zero and wild ratios from near-black entries,
                // and 4096 caps the rest. A channel going from 128 to 64 gives 64 * 255 / 128 =
                // 127.
                int ratio = std::min(std::max<int>(d[c], 4) * 255 / std::max<int>(s[c], 4), 4096);
                sum[c] += (int64_t)ratio * weight;
            }
            weight_total += weight;
        }

        int rgb[3];
        for (int c = 0; c < 3; c++)
            rgb[c] = (int)(sum[c] / weight_total);
        int largest = std::max({rgb[0], rgb[1], rgb[2]});
        // All three channels shrink by the same factor, which keeps the hue: (510,255,127) becomes
        // (255,127,63).
        if (largest > 255)
            for (int &v : rgb)
                v = v * 255 / largest;
        for (int &v : rgb)
            v = std::clamp(v, 0, 255);
        cm->gl_colour = rgb[0] << 16 | rgb[1] << 8 | rgb[2];
    }

    I_Debugf("TransformColourmap [%s]\n", QSL_NameText(cm->name));
    I_Debugf("- gl_colour   = #%06x\n", cm->gl_colour);
}

void V_GetColmapRGB(const colourmap_c *colmap, float *r, float *g, float *b)
{
    if (colmap->gl_colour == RGB_NO_VALUE)
        TransformColourmap(colmap);
    // Each byte is scaled by 1/255, so 0x80 gives about 0.502.
    int colour = colmap->gl_colour;
    *r = ((colour >> 16) & 0xFF) * 0.003921569f;
    *g = ((colour >> 8) & 0xFF) * 0.003921569f;
    *b = (colour & 0xFF) * 0.003921569f;
}

int V_GetFontColor(const colourmap_c *colmap)
{
    if (!colmap)
        return RGB_NO_VALUE;
    if (colmap->font_colour == RGB_NO_VALUE)
        TransformColourmap(colmap);
    return colmap->font_colour;
}

int V_ParseFontColor(const char *text, bool strict)
{
    if (!text || !text[0])
        return RGB_NO_VALUE;

    int colour;
    // The digits are read as hexadecimal up to the first character that is not one; a lone "#"
    // gives 0, black.
    if (text[0] == '#')
        colour = (int)strtol(text + 1, nullptr, 16);
    else
    {
        const colourmap_c *colmap = colourmaps.Lookup(text);
        if (!colmap)
        {
            if (strict)
                I_Error("Unknown colormap: '%s'\n", text);
            I_Debugf("Unknown colormap: '%s'\n", text);
            return 0xFF00FF;
        }
        colour = V_GetFontColor(colmap);
    }
    // A given text must not yield the value that means "no colour", so that one value is swapped
    // for another.
    return colour == RGB_NO_VALUE ? 0x01FFFF : colour;
}

void V_SetPalette(int type, float amount)
{
    if (!loaded_playpal)
        return;
    // The cap keeps each effect within its own palettes: pain at 0.95 gives 1 + 7 = 8, whereas 1.0
    // would give 9, the first bonus palette.
    amount = std::min(amount, 0.95f);
    switch (type)
    {
    case 1:
        cur_palette = 1 + (int)(amount * 8);
        break;
    case 2:
        cur_palette = 9 + (int)(amount * 4);
        break;
    case 3:
        cur_palette = 13;
        break;
    default:
        cur_palette = 0;
        break;
    }
}

void R_PaletteStuff()
{
    SYS_ASSERT(displayplayer >= 0 && displayplayer < MAXPLAYERS);
    const player_s *player = players[displayplayer];
    SYS_ASSERT(player);

    int cnt = player->damagecount;
    float berserk = player->powers[BERSERK_POWER];
    // Berserk tints the view like damage of at most 20, which is palette 2; heavier real damage
    // still wins.
    if (berserk > 0)
        cnt = std::max(cnt, std::min((int)berserk, 20));

    int effect;
    // Pain hides bonus, and bonus hides the suit. A damage count of 100 gives 107 * 0.00625 * 8 =
    // 5.35, so palette 6; a bonus count of 6 gives 1.625, so palette 10.
    if (cnt)
        effect = 1 + (int)(std::min((cnt + 7) * 0.00625f, 0.95f) * 8);
    else if (player->bonuscount)
        effect = 9 + (int)(std::min((player->bonuscount + 7) * 0.03125f, 0.95f) * 4);
    else
    {
        float suit = player->powers[ACID_SUIT_POWER];
        // Steady above 128, then blinking in steps of 8 as the power runs down: 90 leaves
        // remainder 10 and shows the tint, 100 leaves 4 and does not.
        effect = (suit > 128 || fmodf(suit, 16) >= 8) ? 13 : 0;
    }

    if (loaded_playpal)
        cur_palette = effect;
}

void V_ColourNewFrame()
{
    if (old_gamma == usegamma)
        return;
    // Level 0 gives 1.0 and level 5 gives 1 / 0.375, about 2.67. The level must stay below 8,
    // where the divisor reaches zero.
    I_SetGamma(1.0f / (1.0f - usegamma * 0.125f));
    old_gamma = usegamma;
}

void V_IndexColourToRGB(int index, unsigned char *out)
{
    // Before any palette has been chosen cur_palette is -1, which the clamp turns into the main
    // palette.
    int palette = std::clamp(cur_palette, 0, NUM_PALETTES - 1);
    memcpy(out, playpal_data[palette][index & 0xFF], 3);
}
