// Patch fonts: one image per character of a range of codes, a fallback
// image for the characters a font lacks, and the nominal character size;
// the cache hu_fonts keeps one font per definition for the whole run.
#ifndef KRAG_HU_FONT_H
#define KRAG_HU_FONT_H

#include <memory>
#include <vector>

class fontdef_c;
class image_c;
class colourmap_c;

class font_c
{
public:
    explicit font_c(fontdef_c *def);

    // Builds the character table; only patch fonts can be loaded.
    void Load();
    void LoadPatches();

    // Whether the table holds an image for `ch` itself.
    bool HasChar(char ch) const;
    // The image drawn for `ch`; null when nothing is drawn.
    const image_c *CharImage(char ch) const;
    // The advance of `ch` in virtual units.
    int CharWidth(char ch) const;
    int StringWidth(const char *s) const;
    int StringLines(const char *s) const;
    // How many bytes of `s` go on a line `max_w` wide: at least one, and
    // the spaces right after them.
    int MaxFit(int max_w, const char *s) const;

    int NominalWidth() const;
    int NominalHeight() const;

    // Draws `ch` in a fixed 320x200 system spread over the whole window.
    void DrawChar320(float x, float y, char ch, float scale, float aspect,
                     const colourmap_c *colmap, float alpha) const;

    // The name of the patch after `name` (FNT039 -> FNT040), in place.
    static void BumpPatchName(char *name);

    fontdef_c *def;

    struct
    {
        int first = 0;
        int last = -1;
        std::vector<const image_c *> images;
        const image_c *missing = nullptr;
    } p_cache;

    int nominal_w = 7;
    int nominal_h = 7;

private:
    // The table's image for `ch`, its upper-case letter's for a lower-case
    // one, else the missing image; null for a space without an image.
    const image_c *Lookup(unsigned char ch, bool space_is_nothing) const;
};

class font_container_c
{
public:
    // The font of `def`, made and loaded on its first request.
    font_c *Lookup(fontdef_c *def);
    void Clear();

private:
    std::vector<std::unique_ptr<font_c>> fonts;
};

extern font_container_c hu_fonts;

#endif
