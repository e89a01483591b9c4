// Switches and buttons.
#include "src/play/p_switch.h"

#include <vector>

#include "qsl/lines.h"
#include "qsl/switches.h"
#include "src/system/i_system.h"
#include "src/play/p_level.h"
#include "src/sound/s_sound.h"
#include "src/render/w_image.h"

namespace
{

// The surface of a switch line's first side a button restores.
enum button_where_e
{
    BWH_None = 0,
    BWH_Top = 1,
    BWH_Middle = 2,
    BWH_Bottom = 3
};

// Line type SPECIAL bit: only the used line flips.
constexpr int SWITCH_SEPARATE = 0x2;

// Finished records stay in the list for reuse. Adding one may move the others, so a pointer to a
// record must not be kept across StartButton.
std::vector<button_s> active_buttons;

surface_s *SurfaceAt(side_s *side, int where)
{
    switch (where)
    {
    case BWH_Top:
        return &side->top;
    case BWH_Middle:
        return &side->middle;
    case BWH_Bottom:
        return &side->bottom;
    default:
        I_Error("INTERNAL ERROR: bwhere is BWH_None!\n");
    }
}

bool HasPendingButton(const line_s *line)
{
    for (const button_s &b : active_buttons)
        if (b.line == line && b.btimer > 0)
            return true;
    return false;
}

void StartButton(line_s *line, int where, const image_c *image, const switchdef_c *sw)
{
    // A line flipped again while its button is pending keeps the first record, so the first
    // picture and timer still decide what comes back and when.
    if (HasPendingButton(line))
        return;
    button_s *slot = nullptr;
    for (button_s &b : active_buttons)
        if (b.btimer == 0)
        {
            slot = &b;
            break;
        }
    if (!slot)
    {
        active_buttons.push_back(button_s{});
        // The address is taken after the push, since growth can move the records.
        slot = &active_buttons.back();
    }
    slot->line = line;
    slot->where = where;
    slot->bimage = image;
    slot->btimer = sw->time;
    slot->off_sound = sw->off_sfx;
}

// Flips the first matching surface of the line's first side; the
// definition that matched and the surface, or null.
const switchdef_c *FlipLine(line_s *line, int *where, const image_c **before)
{
    side_s *side = line->side[0];
    if (!side)
        return nullptr;
    // The order must follow button_where_e: p = 1 gives BWH_Top + 1 = 2, which is BWH_Middle.
    surface_s *parts[3] = {&side->top, &side->middle, &side->bottom};
    // Going from last to first lets a later definition win when several name the same picture.
    for (int d = switchdefs.GetSize() - 1; d >= 0; d--)
    {
        const switchdef_c *sw = switchdefs[d];
        // On pictures turn off first, then off pictures turn on.
        for (int pass = 0; pass < 2; pass++)
        {
            const image_c *from = pass == 0 ? sw->on_image : sw->off_image;
            const image_c *to = pass == 0 ? sw->off_image : sw->on_image;
            // A null picture must not match, or a surface without an image would count as a
            // switch.
            if (!from)
                continue;
            for (int p = 0; p < 3; p++)
                if (parts[p]->image == from)
                {
                    *where = BWH_Top + p;
                    *before = from;
                    parts[p]->image = to;
                    return sw;
                }
        }
    }
    return nullptr;
}

}  // namespace

void P_InitSwitchList()
{
    for (int i = 0; i < switchdefs.GetSize(); i++)
    {
        // FlipLine compares image pointers, so the names have to be resolved here before a switch
        // is used.
        switchdef_c *sw = switchdefs[i];
        sw->on_image = W_ImageLookup(sw->on_name, INS_Texture, ILF_Null);
        sw->off_image = W_ImageLookup(sw->off_name, INS_Texture, ILF_Null);
    }
}

void P_ChangeSwitchTexture(line_s *line, bool reusable, int special_flags, bool played)
{
    bool sounded = played;
    for (int i = 0; i < numlines; i++)
    {
        line_s *other = &lines[i];
        // The used line skips these filters. Another line needs the same non-zero tag and, for a
        // reusable switch with a special, the same special too.
        if (other != line)
        {
            if (line->tag == 0 || other->tag != line->tag || (special_flags & SWITCH_SEPARATE))
                continue;
            if (reusable && line->special && other->special != line->special)
                continue;
        }
        int where = BWH_None;
        const image_c *before = nullptr;
        const switchdef_c *sw = FlipLine(other, &where, &before);
        if (!sw)
            continue;
        if (!sounded && sw->on_sfx && other->frontsector)
            S_StartFX(sw->on_sfx, SNCAT_LEVEL, &other->frontsector->sfx_origin, 0);
        // Set even when nothing was played: the first line that flips settles the sound for the
        // whole group.
        sounded = true;
        if (reusable)
            StartButton(other, where, before, sw);
    }
}

bool P_ButtonIsPressed(const line_s *line)
{
    return HasPendingButton(line);
}

void P_UpdateButtons()
{
    for (button_s &b : active_buttons)
    {
        // The count drops before the test, so a button started with 3 flips back on the third
        // call.
        if (b.btimer <= 0 || --b.btimer > 0)
            continue;
        // The first side exists here, because a button starts after FlipLine has matched a surface
        // on it.
        SurfaceAt(b.line->side[0], b.where)->image = b.bimage;
        if (b.off_sound && b.line->frontsector)
            S_StartFX(b.off_sound, SNCAT_LEVEL, &b.line->frontsector->sfx_origin, 0);
        // Resetting the record instead of erasing it keeps this loop's iteration valid and lets
        // StartButton take it again.
        b = button_s{};
    }
}

std::vector<button_s> &P_ActiveButtons() { return active_buttons; }

void P_ClearButtons()
{
    active_buttons.clear();
}
