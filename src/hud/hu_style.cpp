// Styles and styled text.
#include "src/hud/hu_style.h"

#include "src/hud/hu_draw.h"
#include "src/hud/hu_font.h"
#include "src/system/i_system.h"
#include "src/system/i_video.h"
#include "src/render/v_colour.h"
#include "src/render/w_image.h"

// Turns style definitions into loaded styles and draws with them. Lookup makes a style on the
// first request for a definition, loads its image and fonts and hands out the same object after
// that. DrawBackground and HL_WriteText read both the loaded parts and the definition, which must
// therefore outlive the style.
style_container_c hu_styles;

// Below this the background does not show at all.
static constexpr float INVISIBLE = 0.02f;

style_c::style_c(styledef_c *def_) : def(def_)
{
}

void style_c::Load()
{
    const char *name = def->bg.image_name.GetString();
    if (name && *name)
    {
        bg_image = W_ImageLookup(name, INS_Flat, ILF_Null);
        if (!bg_image)
            bg_image = W_ImageLookup(name, INS_Graphic, 0);
    }
    for (int i = 0; i < NUM_TEXT_STYLES; i++)
        if (def->text[i].font)
            fonts[i] = hu_fonts.Lookup(def->text[i].font);
}

void style_c::DrawBackground(int x, int y, int w, int h, int align)
{
    // Noted before the zeros are replaced by the window's size, which would hide the difference.
    bool whole_window = x == 0 && y == 0 && w == 0 && h == 0;
    if (w == 0)
        x = 0, w = SCREENWIDTH;
    if (h == 0)
        y = 0, h = SCREENHEIGHT;

    const backgroundstyle_c &bg = def->bg;
    if (bg.translucency < INVISIBLE)
        return;

    if (bg_image)
    {
        const image_c *img = bg_image;
        float s = (float)img->actual_w / img->total_w;
        float t = (float)img->actual_h / img->total_h;
        float tx2 = s, ty1 = 0, ty2 = t;
        float opacity = bg.translucency;

        bool tiled = def->special & SYLSP_Tiled;
        bool tiled_noscale = !tiled && (def->special & SYLSP_TiledNoScale);
        if (tiled || tiled_noscale)
        {
            float tw = img->actual_w * img->scale_x;
            float th = img->actual_h * img->scale_y;
            if (tiled)
            {
                // The background's scale counts in 320 by 200 units.
                tw *= SCREENWIDTH * 0.003125f * bg.aspect * bg.scale;
                // 0.005 is 1 / 200, as 0.003125 is 1 / 320: in a window 400 pixels high, at scale
                // 1, an image 64 high gives tiles of 128 pixels.
                th *= SCREENHEIGHT * 0.005f * bg.scale;
                // Tiled backgrounds are drawn solid; their translucency only decides, in the test
                // above, whether they show at all.
                opacity = 1.0f;
            }
            // Repeats across the width: 640 pixels with tiles of 128 and s = 1 give 5.
            tx2 = s * w / tw;
            float span = t * h / th;
            if (align)
                ty1 = 1 - span, ty2 = 1;
            else
                ty1 = 0, ty2 = span;
        }

        HUD_RawImage((float)x, (float)y, (float)(x + w), (float)(y + h), img, 0, ty1, tx2, ty2,
                     opacity, HUD_NO_COLOUR, nullptr);
        return;
    }

    if ((unsigned)bg.colour == HUD_NO_COLOUR)
        return;

    if (whole_window)
    {
        HUD_SolidBox(0, 0, 320, 200, bg.colour);
        return;
    }
    // A part of the window fills exactly its pixel rectangle.
    HUD_RawBox((float)x, (float)y, (float)(x + w), (float)(y + h), bg.colour);
}

style_c *style_container_c::Lookup(styledef_c *def)
{
    SYS_ASSERT(def);
    for (const auto &style : styles)
        if (style->def == def)
            return style.get();

    auto style = std::make_unique<style_c>(def);
    style->Load();
    // Held by unique_ptr, so a growing vector does not move the style and earlier pointers stay
    // valid.
    styles.push_back(std::move(style));
    return styles.back().get();
}

void style_container_c::Clear()
{
    // Destroys the styles, so pointers from Lookup, such as automap_style, must be fetched again.
    styles.clear();
}

void HL_WriteText(style_c *style, int text_type, int x, int y, const char *str, float scale)
{
    const textstyle_c &text = style->def->text[text_type];

    HUD_SetFont(style->fonts[text_type]);
    HUD_SetScale(scale * text.scale);
    if (text.colmap)
        HUD_SetTextColor(V_GetFontColor(text.colmap));

    HUD_DrawText((float)x, (float)y, str);

    HUD_SetFont();
    HUD_SetScale();
    HUD_SetTextColor();
}
