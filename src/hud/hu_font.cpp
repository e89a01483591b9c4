// Patch fonts and their cache.
#include "src/hud/hu_font.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "qsl/fonts.h"
#include "src/system/i_system.h"
#include "src/system/i_video.h"
#include "src/render/r_draw2d.h"
#include "src/render/w_image.h"

// Turns a font definition into a table with one image per character code and answers from it which
// picture a character gets and how far it advances. hu_fonts builds a font on its first request
// and owns it; measuring and drawing afterwards just read the table. Pictures and widths go
// through the same private Lookup, so they agree on the fallbacks, except that a space has a width
// of its own.
font_container_c hu_fonts;

// Counts the terminating zero, so a name may have up to 35 characters.
static constexpr int MAX_PATCH_NAME = 36;

static int RoundToInt(float v)
{
    return (int)std::lround(v);
}

font_c::font_c(fontdef_c *def_) : def(def_)
{
}

void font_c::Load()
{
    switch (def->type)
    {
    case FNTYP_PATCH:
        LoadPatches();
        break;
    case FNTYP_IMAGE:
        I_Error("LoadImageDiv called??\n");
    default:
        I_Error("Coding error, unknown font type %d\n", def->type);
    }
}

// Counts up from the right with a carry, each character staying in its own class: "A9Z" becomes
// "B0A". It stops at the first character that is neither letter nor digit. The length does not
// change; if every position carries, the name wraps, "99" to "00".
void font_c::BumpPatchName(char *name)
{
    for (char *p = name + strlen(name) - 1; p >= name; p--)
    {
        unsigned char c = (unsigned char)*p;
        if (!isalnum(c))
            return;
        if (c == '9')
            *p = '0';
        else if (c == 'Z')
            *p = 'A';
        else if (c == 'z')
            *p = 'a';
        else
        {
            *p = (char)(c + 1);
            return;
        }
    }
}

void font_c::LoadPatches()
{
    SYS_ASSERT(def->type == FNTYP_PATCH);
    SYS_ASSERT(def->patches);

    // The table spans the lowest to the highest code of the ranges: 33 to 95 and 97 to 122 give 90
    // entries, and the one for 96 stays null.
    int first = 9999, last = 0;
    for (const fontpatch_c *pat = def->patches; pat; pat = pat->next)
    {
        first = std::min(first, pat->char1);
        last = std::max(last, pat->char2);
    }
    int total = last - first + 1;
    SYS_ASSERT(total >= 1);

    p_cache.first = first;
    p_cache.last = last;
    p_cache.images.assign(total, nullptr);

    // A range later in the list overwrites what an earlier one gave.
    for (const fontpatch_c *pat = def->patches; pat; pat = pat->next)
    {
        SYS_ASSERT(pat->patch1.GetString() && strlen(pat->patch1.GetString()) < MAX_PATCH_NAME);
        char buffer[MAX_PATCH_NAME];
        // A copy, because BumpPatchName edits the name in place.
        strcpy(buffer, pat->patch1.GetString());
        for (int ch = pat->char1; ch <= pat->char2; ch++)
        {
            int idx = ch - first;
            SYS_ASSERT(0 <= idx && idx < total);
            p_cache.images[idx] = W_ImageLookup(buffer, INS_Graphic, ILF_Null | ILF_Font);
            BumpPatchName(buffer);
        }
    }

    p_cache.missing = nullptr;
    if (def->missing_patch.GetString() && *def->missing_patch.GetString())
        p_cache.missing = W_ImageLookup(def->missing_patch.GetString(), INS_Graphic, ILF_Null | ILF_Font);

    const image_c *ref = nullptr;
    // These characters give the nominal size if the font has one; otherwise the first loaded image
    // does. HasChar works here because first, last and images are already filled.
    for (char c : {'M', 'm', '0'})
        if (HasChar(c))
        {
            ref = p_cache.images[(unsigned char)c - first];
            break;
        }
    for (int i = 0; !ref && i < total; i++)
        ref = p_cache.images[i];

    if (!ref)
    {
        I_Warning("Font [%s] has no loaded patches !\n", def->name.GetString() ? def->name.GetString() : "");
        nominal_w = nominal_h = 7;
        return;
    }
    nominal_w = RoundToInt(ref->actual_w * ref->scale_x);
    nominal_h = RoundToInt(ref->actual_h * ref->scale_y);
}

bool font_c::HasChar(char ch) const
{
    // Unsigned, so codes above 127 do not turn into negative indexes. Before loading, last is -1
    // and no character is found.
    int c = (unsigned char)ch;
    return c >= p_cache.first && c <= p_cache.last && p_cache.images[c - p_cache.first];
}

const image_c *font_c::Lookup(unsigned char c, bool space_is_nothing) const
{
    if (HasChar((char)c))
        return p_cache.images[c - p_cache.first];
    if (c >= 'a' && c <= 'z')
    {
        char upper = (char)(c - 'a' + 'A');
        return HasChar(upper) ? p_cache.images[upper - p_cache.first] : p_cache.missing;
    }
    if (c == ' ' && space_is_nothing)
        return nullptr;
    return p_cache.missing;
}

const image_c *font_c::CharImage(char ch) const
{
    return Lookup((unsigned char)ch, true);
}

int font_c::CharWidth(char ch) const
{
    // Integer arithmetic: a nominal width of 8 gives 24 / 5 = 4. This holds even if the font has
    // an image for the space.
    if (ch == ' ')
        return nominal_w * 3 / 5;
    const image_c *image = Lookup((unsigned char)ch, false);
    if (!image)
        return 4;
    return RoundToInt(image->actual_w * image->scale_x);
}

int font_c::StringWidth(const char *s) const
{
    int w = 0;
    for (; *s; s++)
        w += CharWidth(*s);
    return w;
}

int font_c::StringLines(const char *s) const
{
    int lines = 1;
    for (; *s; s++)
        if (*s == '\n')
            lines++;
    return lines;
}

// Breaks at any character, not at words. With characters 8 wide and max_w 20, "abcd" gives 2, as
// the third would reach 24. An empty text gives 0.
int font_c::MaxFit(int max_w, const char *s) const
{
    int w = 0;
    const char *p = s;
    for (; *p; p++)
    {
        w += CharWidth(*p);
        if (w > max_w)
        {
            // Takes one character even if it is too wide, so a caller splitting text moves
            // forward.
            if (p == s)
                p++;
            while (*p == ' ')
                p++;
            return (int)(p - s);
        }
    }
    return (int)(p - s);
}

int font_c::NominalWidth() const
{
    SYS_ASSERT(def->type == FNTYP_PATCH);
    return nominal_w;
}

int font_c::NominalHeight() const
{
    SYS_ASSERT(def->type == FNTYP_PATCH);
    return nominal_h;
}

void font_c::DrawChar320(float x, float y, char ch, float scale, float aspect,
                         const colourmap_c *colmap, float alpha) const
{
    const image_c *image = CharImage(ch);
    if (!image)
        return;

    float s = SCREENWIDTH / 320.0f;
    float t = SCREENHEIGHT / 200.0f;

    float wx = s * (x - image->scale_x * image->offset_x * scale * aspect);
    // Flips y and finds the bottom side: in a window 400 high, y 10 and a height of 8 without
    // offset or scaling give 2 * (200 - 10 - 8) = 364.
    float wy = t * (200 - y + image->scale_y * (image->offset_y - image->actual_h) * scale);
    float ww = image->actual_w * image->scale_x * s * scale * aspect;
    float wh = image->actual_h * image->scale_y * t * scale;

    RGL_DrawImage(wx, wy, ww, wh, image, 0, 0, (float)image->actual_w / image->total_w,
                  (float)image->actual_h / image->total_h, colmap, alpha, nullptr);
}

// Matches by the definition's address, not its contents. Fonts are held by pointer, so results
// stay valid as the list grows, until Clear destroys them.
font_c *font_container_c::Lookup(fontdef_c *def)
{
    SYS_ASSERT(def);
    for (const auto &font : fonts)
        if (font->def == def)
            return font.get();

    auto font = std::make_unique<font_c>(def);
    font->Load();
    fonts.push_back(std::move(font));
    return fonts.back().get();
}

void font_container_c::Clear()
{
    fonts.clear();
}
