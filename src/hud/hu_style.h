// Styles: the run-time form of a style definition (a background and four
// text kinds), kept once per definition in hu_styles; styled text.
#ifndef KRAG_HU_STYLE_H
#define KRAG_HU_STYLE_H

#include <memory>
#include <vector>

#include "qsl/styles.h"

class font_c;
class image_c;

class style_c
{
public:
    explicit style_c(styledef_c *def);

    // Finds the background image and the fonts of the text kinds.
    void Load();

    // Draws the background over a rectangle of window pixels (x, y its
    // bottom-left corner); a width or height of 0 is the window's. With
    // `align` set, tiles hang from the rectangle's top side.
    void DrawBackground(int x = 0, int y = 0, int w = 0, int h = 0, int align = 0);

    styledef_c *def;
    // Null where a text kind names no font: the HUD's default font serves.
    font_c *fonts[NUM_TEXT_STYLES] = {};
    const image_c *bg_image = nullptr;
};

class style_container_c
{
public:
    // The style of `def`, made on its first request.
    style_c *Lookup(styledef_c *def);
    void Clear();

private:
    std::vector<std::unique_ptr<style_c>> styles;
};

extern style_container_c hu_styles;

// Draws `str` at the virtual point (x, y) in the text kind `text_type` of
// the style, scaled by `scale`; the font, scale and colour are put back.
void HL_WriteText(style_c *style, int text_type, int x, int y, const char *str,
                  float scale = 1.0f);

#endif
