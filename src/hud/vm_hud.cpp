// The ONYX natives of module "hud": drawing the status display, the 3D
// view and the automap of one view, questions about the game and level,
// and interface sounds.
#include <cstdio>
#include <cstring>

#include "qsl/fonts.h"
#include "qsl/games.h"
#include "qsl/levels.h"
#include "qsl/sounds.h"
#include "src/menu/am_map.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/hud/hu_draw.h"
#include "src/hud/hu_font.h"
#include "src/hud/hu_stuff.h"
#include "src/system/i_system.h"
#include "src/play/p_mobj.h"
#include "src/sound/s_sound.h"
#include "src/hud/vm_local.h"
#include "src/render/w_image.h"

// Implements the script calls that draw a HUD: a native reads its parameters by index, checks them
// where a bad value matters and passes them to the HUD, automap, image or sound code. Shared state
// steers the view natives: ui_hud_who, the player whose body is the camera, and the automap flags
// and zoom that a script sets before render_automap uses them. Sizes, scales, indices and numbers
// out of range end in I_Error. VM_RegisterHUD puts the natives into ui_vm, so that VM must exist
// first.
static float F(onyx::vm_c *vm, int index)
{
    return (float)VM_Float(vm, index);
}

static void HD_game_mode(onyx::vm_c *vm, int)
{
    // Tested before the player count, so a deathmatch with one player is still "dm".
    if (deathmatch > 0)
        vm->ReturnString("dm");
    else if (numplayers > 1)
        vm->ReturnString("coop");
    else
        vm->ReturnString("sp");
}

static void HD_game_name(onyx::vm_c *vm, int)
{
    SYS_ASSERT(currmap);
    const gamedef_c *g = currmap->episode;
    SYS_ASSERT(g);
    // A definition without a name gives the script an empty string, not a null pointer.
    vm->ReturnString(g->name.GetString() ? g->name.GetString() : "");
}

static void HD_map_name(onyx::vm_c *vm, int)
{
    SYS_ASSERT(currmap);
    vm->ReturnString(currmap->name.GetString() ? currmap->name.GetString() : "");
}

static void HD_map_title(onyx::vm_c *vm, int)
{
    // HU_Start sets this title when a level begins.
    vm->ReturnString(w_map_title.c_str(), (int)w_map_title.size());
}

static void HD_which_hud(onyx::vm_c *vm, int)
{
    vm->ReturnFloat(screen_hud);
}

static void HD_check_automap(onyx::vm_c *vm, int)
{
    vm->ReturnFloat(automapactive ? 1 : 0);
}

static void HD_get_time(onyx::vm_c *vm, int)
{
    vm->ReturnFloat(I_GetTime());
}

static void HD_coord_sys(onyx::vm_c *vm, int)
{
    int w = VM_Int(vm, 0);
    int h = VM_Int(vm, 1);
    if (w < 64 || h < 64)
        I_Error("Bad hud.coord_sys size: %dx%d\n", w, h);
    HUD_SetCoordSys(w, h);
}

static void HD_text_font(onyx::vm_c *vm, int)
{
    fontdef_c *DEF = fontdefs.Lookup(VM_String(vm, 0));
    SYS_ASSERT(DEF);
    font_c *font = hu_fonts.Lookup(DEF);
    SYS_ASSERT(font);
    HUD_SetFont(font);
}

static void HD_text_color(onyx::vm_c *vm, int)
{
    HUD_SetTextColor(VM_Colour(vm, 0));
}

static void HD_set_scale(onyx::vm_c *vm, int)
{
    float scale = F(vm, 0);
    // The negated test also refuses NaN, which a plain scale <= 0 would let through.
    if (!(scale > 0))
        I_Error("hud.set_scale: Bad scale value: %1.3f\n", scale);
    HUD_SetScale(scale);
}

static void HD_set_alpha(onyx::vm_c *vm, int)
{
    HUD_SetAlpha(F(vm, 0));
}

static void HD_set_render_who(onyx::vm_c *vm, int)
{
    int index = VM_Int(vm, 0);
    // 0 .. numplayers: "2" in a two-player game is the other player.
    if (index < 0 || index > numplayers)
        I_Error("hud.set_render_who: bad index value: %d (numplayers=%d)\n", index, numplayers);
    // VM_ChoosePlayer can return null when the chosen slot is empty; the view then stays with the
    // player it had.
    if (player_s *p = VM_ChoosePlayer(index))
        ui_hud_who = p;
}

static void HD_automap_color(onyx::vm_c *vm, int)
{
    int number = VM_Int(vm, 0);
    if (number < 1 || number > 13)
        I_Error("hud.automap_color: bad color number: %d\n", number);
    // Scripts count the colours from 1 to 13, AM_SetColor from 0 to 12.
    AM_SetColor(number - 1, VM_Colour(vm, 1));
}

static void HD_automap_option(onyx::vm_c *vm, int)
{
    int number = VM_Int(vm, 0);
    if (number < 1 || number > 6)
        I_Error("hud.automap_option: bad option number: %d\n", number);
    int bit = 1 << (number - 1);
    // Option 3 is the bit of value 4. Index 0 collects bits to switch off and index 1 bits to
    // switch on; the automap itself does not change until HD_render_automap applies them.
    if (VM_Int(vm, 1) <= 0)
        ui_hud_automap_flags[0] |= bit;
    else
        ui_hud_automap_flags[1] |= bit;
}

static void HD_automap_zoom(onyx::vm_c *vm, int)
{
    float zoom = F(vm, 0);
    // Limits the zoom to 0.2 to 100; NaN fails both tests and becomes 0.2. The lower limit also
    // keeps a zoom set here above the 0.1 that HD_render_automap compares with before it falls
    // back to the automap's own zoom.
    ui_hud_automap_zoom = zoom > 100 ? 100 : zoom >= 0.2f ? zoom : 0.2f;
}

static void HD_solid_box(onyx::vm_c *vm, int)
{
    float x = F(vm, 0), y = F(vm, 1), w = F(vm, 2), h = F(vm, 3);
    // Scripts give a width and a height, the HUD wants the opposite corner: x = 10 and w = 50 end
    // at 60.
    HUD_SolidBox(x, y, x + w, y + h, VM_Colour(vm, 4));
}

static void HD_solid_line(onyx::vm_c *vm, int)
{
    // Unlike in the boxes, parameters 2 and 3 are passed on as they are, not added to the
    // position.
    HUD_SolidLine(F(vm, 0), F(vm, 1), F(vm, 2), F(vm, 3), VM_Colour(vm, 4), false, true, 0, 0);
}

static void HD_thin_box(onyx::vm_c *vm, int)
{
    float x = F(vm, 0), y = F(vm, 1), w = F(vm, 2), h = F(vm, 3);
    HUD_ThinBox(x, y, x + w, y + h, VM_Colour(vm, 4));
}

static void HD_gradient_box(onyx::vm_c *vm, int)
{
    float x = F(vm, 0), y = F(vm, 1), w = F(vm, 2), h = F(vm, 3);
    unsigned cols[4];
    for (int i = 0; i < 4; i++)
        cols[i] = VM_Colour(vm, 4 + i);
    HUD_GradientBox(x, y, x + w, y + h, cols);
}

static void HD_draw_image(onyx::vm_c *vm, int)
{
    // An image whose lookup gives null is left out and the script goes on.
    if (const image_c *img = W_ImageLookup(VM_String(vm, 2), INS_Graphic, 0))
        HUD_DrawImage(F(vm, 0), F(vm, 1), img);
}

static void HD_stretch_image(onyx::vm_c *vm, int)
{
    if (const image_c *img = W_ImageLookup(VM_String(vm, 4), INS_Graphic, 0))
        HUD_StretchImage(F(vm, 0), F(vm, 1), F(vm, 2), F(vm, 3), img);
}

static void HD_tile_image(onyx::vm_c *vm, int)
{
    // Tiles are looked up as textures, where the other two image natives ask for graphics.
    if (const image_c *img = W_ImageLookup(VM_String(vm, 4), INS_Texture, 0))
        HUD_TileImage(F(vm, 0), F(vm, 1), F(vm, 2), F(vm, 3), img, F(vm, 5), F(vm, 6));
}

static void HD_draw_text(onyx::vm_c *vm, int)
{
    HUD_DrawText(F(vm, 0), F(vm, 1), VM_String(vm, 2));
}

// Bound to two script names, hud.draw_num and hud.draw_num2, so a change shows under both.
static void HD_draw_num(onyx::vm_c *vm, int)
{
    float x = F(vm, 0), y = F(vm, 1);
    int len = VM_Int(vm, 2);
    int num = VM_Int(vm, 3);
    if (len < 1 || len > 20)
        I_Error("hud.draw_number: bad field length: %d\n", len);

    // At most `len` digits, the last ones; a minus sign takes a place.
    char text[32];
    if (num < 0)
        snprintf(text, sizeof(text), "%s", len > 1 ? "-" : "");
    else
    {
        char digits[16];
        snprintf(digits, sizeof(digits), "%d", num);
        size_t n = strlen(digits);
        // Keeps the low digits: 1234 in a field of 3 shows as 234, while 7 stays 7 without
        // padding.
        snprintf(text, sizeof(text), "%s", n > (size_t)len ? digits + n - len : digits);
    }

    // Set for this one text and then put back to -1, -1, the values HU_Drawer restores too, so
    // that a later hud.draw_text is not affected.
    HUD_SetAlignment(1, -1);
    HUD_DrawText(x, y, text);
    HUD_SetAlignment(-1, -1);
}

static mobj_s *ViewCamera()
{
    // A body not yet placed in the level has no view.
    if (!ui_hud_who || !ui_hud_who->mo || !ui_hud_who->mo->subsector)
        return nullptr;
    return ui_hud_who->mo;
}

static void HD_render_world(onyx::vm_c *vm, int)
{
    float x = F(vm, 0), y = F(vm, 1), w = F(vm, 2), h = F(vm, 3);
    if (mobj_s *camera = ViewCamera())
        HUD_RenderWorld(x, y, x + w, y + h, camera);
}

static void HD_render_automap(onyx::vm_c *vm, int)
{
    float x = F(vm, 0), y = F(vm, 1), w = F(vm, 2), h = F(vm, 3);

    int old_state;
    float old_zoom;
    AM_GetState(&old_state, &old_zoom);

    // Off bits are removed before on bits are added, so a bit in both comes out on.
    int state = (old_state & ~ui_hud_automap_flags[0]) | ui_hud_automap_flags[1];
    AM_SetState(state, ui_hud_automap_zoom > 0.1f ? ui_hud_automap_zoom : old_zoom);
    AM_Drawer(x, y, w, h, ui_hud_who ? ui_hud_who->mo : nullptr);
    // The automap's own state was only borrowed for this drawing; without this step the HUD's
    // flags and zoom would carry over.
    AM_SetState(old_state, old_zoom);
}

static void HD_play_sound(onyx::vm_c *vm, int)
{
    const char *name = VM_String(vm, 0);
    // An unknown sound gives a warning, not an error, so a misspelt name does not stop the script.
    if (sfx_s *sound = sfxdefs.GetEffect(name, true))
        S_StartFX(sound, 0, nullptr, 0);
    else
        I_Warning("hud.play_sound: unknown sfx '%s'\n", name);
}

void VM_RegisterHUD()
{
    static const struct
    {
        const char *name;
        onyx::vm_c::native_t func;
    } natives[] = {
        {"hud.game_mode", HD_game_mode},
        {"hud.game_name", HD_game_name},
        {"hud.map_name", HD_map_name},
        {"hud.map_title", HD_map_title},
        {"hud.which_hud", HD_which_hud},
        {"hud.check_automap", HD_check_automap},
        {"hud.get_time", HD_get_time},
        {"hud.coord_sys", HD_coord_sys},
        {"hud.text_font", HD_text_font},
        {"hud.text_color", HD_text_color},
        {"hud.set_scale", HD_set_scale},
        {"hud.set_alpha", HD_set_alpha},
        {"hud.set_render_who", HD_set_render_who},
        {"hud.automap_color", HD_automap_color},
        {"hud.automap_option", HD_automap_option},
        {"hud.automap_zoom", HD_automap_zoom},
        {"hud.solid_box", HD_solid_box},
        {"hud.solid_line", HD_solid_line},
        {"hud.thin_box", HD_thin_box},
        {"hud.gradient_box", HD_gradient_box},
        {"hud.draw_image", HD_draw_image},
        {"hud.stretch_image", HD_stretch_image},
        {"hud.tile_image", HD_tile_image},
        {"hud.draw_text", HD_draw_text},
        {"hud.draw_num2", HD_draw_num},
        {"hud.draw_num", HD_draw_num},
        {"hud.render_world", HD_render_world},
        {"hud.render_automap", HD_render_automap},
        {"hud.play_sound", HD_play_sound},
    };
    for (const auto &n : natives)
        ui_vm->AddNativeFunction(n.name, n.func);
}
