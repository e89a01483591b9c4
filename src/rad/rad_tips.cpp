// Radius trigger scripts: tips, the 45 slots of short texts and pictures
// shown over the game view. Their defaults and resets, the tip actions,
// the countdown and fades once a tic, and the drawing once a frame.
#include <cstring>

#include "qsl/language.h"
#include "qsl/sounds.h"
#include "src/engine/con_main.h"
#include "src/engine/e_player.h"
#include "src/hud/hu_draw.h"
#include "src/rad/rad_local.h"
#include "src/rad/rad_main.h"
#include "src/sound/s_sound.h"
#include "src/render/v_colour.h"
#include "src/render/w_image.h"

drawtip_s tip_slots[MAXTIPSLOT];

namespace
{
// The colours that mean "none": the HUD's default text colour.
constexpr unsigned TIP_NO_COLOUR = 0x01FEFE;

// Slot i starts with row i mod 15: three places (centre, upper left, lower
// left) in each of five colours.
const s_tip_props_s fixed_props[15] = {
    {0, 0.5f, 0.5f, 0, "#FFFFFF", 1.0f, 0}, {1, 0.2f, 0.25f, 1, "#FFFFFF", 1.0f, 0},
    {2, 0.2f, 0.75f, 1, "#FFFFFF", 1.0f, 0}, {3, 0.5f, 0.5f, 0, "#3333FF", 1.0f, 0},
    {4, 0.2f, 0.25f, 1, "#3333FF", 1.0f, 0}, {5, 0.2f, 0.75f, 1, "#3333FF", 1.0f, 0},
    {6, 0.5f, 0.5f, 0, "#FFFF00", 1.0f, 0}, {7, 0.2f, 0.25f, 1, "#FFFF00", 1.0f, 0},
    {8, 0.2f, 0.75f, 1, "#FFFF00", 1.0f, 0}, {9, 0.5f, 0.5f, 0, "", 1.0f, 0},
    {10, 0.2f, 0.25f, 1, "", 1.0f, 0},       {11, 0.2f, 0.75f, 1, "", 1.0f, 0},
    {12, 0.5f, 0.5f, 0, "#33FF33", 1.0f, 0}, {13, 0.2f, 0.25f, 1, "#33FF33", 1.0f, 0},
    {14, 0.2f, 0.75f, 1, "#33FF33", 1.0f, 0},
};
}  // namespace

static void ResetSlots()
{
    for (int i = 0; i < MAXTIPSLOT; i++)
    {
        drawtip_s &tip = tip_slots[i];
        tip = drawtip_s();
        tip.props = fixed_props[i % 15];
        tip.props.slot_num = i;
        tip.delay = -1;
        tip.color = TIP_NO_COLOUR;
        // A tip restored from a saved game, which keeps no scale, draws
        // at its own size.
        tip.scale = 1.0f;
    }
}

void RAD_InitTips()
{
    ResetSlots();
}

void RAD_ResetTips()
{
    for (drawtip_s &tip : tip_slots)
    {
        RAD_FreeText(tip.tip_text);
        tip.tip_text = nullptr;
    }
    ResetSlots();
}

void RAD_Init()
{
    RAD_InitTips();
}

// In a game of several players, only what this machine's first player set
// off shows here.
static bool ShownHere(const rad_trigger_s *trig)
{
    return numplayers <= 1 || (trig->acti_players & (1 << consoleplayer1));
}

void RAD_ActTip(rad_trigger_s *trig, void *param)
{
    if (!ShownHere(trig))
        return;
    const s_tip_s *tip = static_cast<const s_tip_s *>(param);

    SYS_ASSERT(0 <= trig->tip_slot && trig->tip_slot < MAXTIPSLOT);
    drawtip_s &slot = tip_slots[trig->tip_slot];

    slot.delay = tip->display_time;

    RAD_FreeText(slot.tip_text);
    slot.tip_text = nullptr;
    if (tip->tip_ldf)
        slot.tip_text = RAD_CopyText(language[tip->tip_ldf]);
    else if (tip->tip_text)
        slot.tip_text = RAD_CopyText(tip->tip_text);

    // The console hears a tip once, however often its trigger repeats it.
    if (slot.tip_text &&
        (!trig->last_console_text || strcmp(trig->last_console_text, slot.tip_text) != 0))
    {
        CON_Printf("%s\n", slot.tip_text);
        RAD_FreeText(trig->last_console_text);
        trig->last_console_text = RAD_CopyText(slot.tip_text);
    }

    slot.tip_graphic = tip->tip_graphic ? W_ImageLookup(tip->tip_graphic, INS_Graphic, 0) : nullptr;
    slot.playsound = tip->playsound;
    slot.scale = tip->tip_graphic ? tip->gfx_scale : 1.0f;
    slot.fade_time = 0;
    slot.dirty = true;
}

void RAD_ActTipProps(rad_trigger_s *trig, void *param)
{
    if (!ShownHere(trig))
        return;
    const s_tip_props_s *props = static_cast<const s_tip_props_s *>(param);

    if (props->slot_num >= 0)
        trig->tip_slot = props->slot_num;
    SYS_ASSERT(0 <= trig->tip_slot && trig->tip_slot < MAXTIPSLOT);
    drawtip_s &slot = tip_slots[trig->tip_slot];

    if (props->x_pos >= 0)
        slot.props.x_pos = props->x_pos;
    if (props->y_pos >= 0)
        slot.props.y_pos = props->y_pos;
    if (props->left_just >= 0)
        slot.props.left_just = props->left_just;
    if (props->colour_name)
        slot.color = V_ParseFontColor(props->colour_name, false);

    if (props->translucency >= 0)
    {
        if (props->fade_tics == 0)
            slot.props.translucency = props->translucency;
        else
        {
            slot.fade_target = props->translucency;
            slot.fade_time = props->fade_tics;
        }
    }
    slot.dirty = true;
}

void RAD_Ticker()
{
    for (drawtip_s &slot : tip_slots)
    {
        if (slot.delay < 0)
            continue;
        if (slot.delay > 0)
            slot.delay--;
        if (slot.fade_time > 0)
        {
            const int n = slot.fade_time;
            slot.fade_time = n - 1;
            if (slot.fade_time == 0)
                slot.props.translucency = slot.fade_target;
            else
                slot.props.translucency += (slot.fade_target - slot.props.translucency) / n;
        }
    }
}

void RAD_DisplayTips()
{
    HUD_Reset();
    for (drawtip_s &slot : tip_slots)
    {
        if (slot.delay < 0)
            continue;
        // The colour is worked out at drawing, once the properties changed.
        if (slot.dirty)
        {
            if (!slot.tip_graphic && slot.color == TIP_NO_COLOUR)
                slot.color = V_ParseFontColor(slot.props.colour_name, false);
            slot.dirty = false;
        }
        if (slot.delay == 0)
        {
            slot.delay = -1;
            continue;
        }
        if (slot.playsound)
        {
            S_StartFX(sfxdefs.GetEffect("TINK", true), SNCAT_INTERFACE, nullptr, 0);
            slot.playsound = false;
        }
        if (slot.props.translucency < 0.02f)
            continue;

        HUD_SetScale(slot.scale);
        HUD_SetTextColor(slot.color);
        HUD_SetAlpha(slot.props.translucency);
        HUD_SetAlignment(slot.props.left_just ? -1 : 0, 0);

        const float x = 320.0f * slot.props.x_pos;
        const float y = 200.0f * slot.props.y_pos;
        if (slot.tip_graphic)
            HUD_DrawImage(x, y, slot.tip_graphic);
        else if (slot.tip_text)
            HUD_DrawText(x, y, slot.tip_text);

        HUD_SetAlignment(-1, -1);
        HUD_SetAlpha(1.0f);
        HUD_SetScale(1.0f);
        HUD_SetTextColor(TIP_NO_COLOUR);
    }
}
