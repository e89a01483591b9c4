// Radius trigger scripts: the script menu, which stops play to ask the
// player a question, its keys and its answer, and RAD_Drawer, the frame's
// drawing of the tips and the menu.
#include "qsl/language.h"
#include "qsl/main.h"
#include "qsl/styles.h"
#include "src/menu/am_map.h"
#include "src/engine/e_input.h"
#include "src/engine/e_keys.h"
#include "src/engine/e_player.h"
#include "src/hud/hu_draw.h"
#include "src/hud/hu_style.h"
#include "src/rad/rad_local.h"
#include "src/rad/rad_main.h"
#include "src/engine/z_zone.h"

// Keeps at most one question open: rts_menuactive goes with a non-null rts_curr_menu, and
// RAD_StartMenu and RAD_FinishMenu change the two together. A script action opens the menu,
// RAD_Responder turns key presses into a result, and RAD_FinishMenu writes that result into the
// trigger that asked, where RAD_ActJumpOn reads it later to pick a label.
bool rts_menuactive = false;

rad_menu_c *rts_curr_menu = nullptr;

// The menu only borrows its trigger. Once the pointer is cleared the question stays on screen, but
// RAD_FinishMenu has nowhere to store the answer and drops it.
void RAD_MenuForgetTrigger(const rad_trigger_s *trig)
{
    if (rts_curr_menu && rts_curr_menu->trigger == trig)
        rts_curr_menu->trigger = nullptr;
}

static style_c *MenuStyle(const rad_trigger_s *trig)
{
    styledef_c *def = nullptr;
    if (trig->menu_style_name)
        def = styledefs.Lookup(trig->menu_style_name);
    if (!def)
        def = styledefs.Lookup("RTS MENU");
    if (!def)
        def = styledefs.Lookup("MENU");
    if (!def)
        def = default_style;
    return def ? hu_styles.Lookup(def) : nullptr;
}

static void RAD_StartMenu(rad_trigger_s *trig, const s_show_menu_s *menu)
{
    SYS_ASSERT(!rts_menuactive);

    rad_menu_c *m = new rad_menu_c();
    m->trigger = trig;
    m->style = MenuStyle(trig);
    m->title = menu->use_ldf ? language[menu->title] : menu->title;

    int count = 0;
    while (count < RAD_MAX_MENU_ITEMS && menu->options[count])
        count++;
    // A lone option gets no number, since RAD_Responder also accepts Enter, Space or Y for it.
    const bool numbered = count >= 2;
    for (int i = 0; i < count; i++)
    {
        std::string item = menu->use_ldf ? language[menu->options[i]] : menu->options[i];
        if (numbered)
            item = std::string(1, static_cast<char>('1' + i)) + ". " + item;
        m->items.push_back(item);
    }

    rts_curr_menu = m;
    rts_menuactive = true;
}

void RAD_ActShowMenu(rad_trigger_s *trig, void *param)
{
    // In a multiplayer game the question opens only where the console player is among those who
    // set off the trigger; elsewhere the action returns without touching menu_result.
    if (numplayers > 1 && !(trig->acti_players & (1 << consoleplayer1)))
        return;
    // One question at a time: a second one counts as cancelled.
    if (rts_menuactive)
    {
        trig->menu_result = 0;
        return;
    }
    RAD_StartMenu(trig, static_cast<const s_show_menu_s *>(param));
}

void RAD_ActMenuStyle(rad_trigger_s *trig, void *param)
{
    const s_menu_style_s *m = static_cast<const s_menu_style_s *>(param);
    RAD_FreeText(trig->menu_style_name);
    trig->menu_style_name = RAD_CopyText(m->style);
}

void RAD_ActJumpOn(rad_trigger_s *trig, void *param)
{
    const s_jump_on_s *j = static_cast<const s_jump_on_s *>(param);

    int count = 0;
    while (count < RAD_MAX_MENU_ITEMS && j->labels[count])
        count++;
    // Result 0 (cancelled) or a number without a label leaves trig->state alone, so no jump takes
    // place. With three labels, 2 picks labels[1] and 4 picks nothing.
    if (trig->menu_result < 1 || trig->menu_result > count)
        return;

    const char *label = j->labels[trig->menu_result - 1];
    rad_state_s *target = RAD_FindStateByLabel(trig->info, label);
    if (!target)
        I_Error("RTS: No such label `%s' for JUMP_ON primitive.\n", label);
    trig->wait_tics++;
    trig->state = target;
}

void RAD_FinishMenu(int result)
{
    if (!rts_menuactive)
        return;
    SYS_ASSERT(rts_curr_menu);

    // A menu without options still takes one answer.
    const int items = rts_curr_menu->items.empty() ? 1 : (int)rts_curr_menu->items.size();
    // A result out of range leaves the menu open, so with three options 4 does nothing; 0 passes
    // and means cancelled.
    if (result < 0 || result > items)
        return;

    if (rts_curr_menu->trigger)
        rts_curr_menu->trigger->menu_result = result;
    delete rts_curr_menu;
    rts_curr_menu = nullptr;
    rts_menuactive = false;
}

bool RAD_Responder(event_t *ev)
{
    if (ev->type != ev_keydown || !rts_menuactive)
        return false;
    SYS_ASSERT(rts_curr_menu);

    int key = ev->value;
    if (key >= 'a' && key <= 'z')
        key -= 'a' - 'A';

    if (key == 'X' || key == 'Q')
    {
        RAD_FinishMenu(0);
        return true;
    }
    const int items = (int)rts_curr_menu->items.size();
    // With three options the keys 1 to 3 match; with none the range is empty, and the keys below
    // give the answer 1.
    if (key >= '1' && key <= '0' + items)
    {
        RAD_FinishMenu(key - '0');
        return true;
    }
    if (items <= 1 && (key == KEYD_ENTER || key == KEYD_SPACE || key == 'Y'))
    {
        RAD_FinishMenu(1);
        return true;
    }
    return false;
}

static void RAD_MenuDrawer()
{
    SYS_ASSERT(rts_curr_menu);
    if (rts_curr_menu->style)
        rts_curr_menu->style->DrawBackground(0, 0, 0, 0, 0);

    HUD_Reset();
    HUD_SetAlignment(0, -1);
    HUD_SetTextColor(0xFFFFFF);

    const char *title = rts_curr_menu->title.c_str();
    // One extra line is the gap below the title. With a font height of 8, a title 8 high and three
    // items the block is 40 high and starts at 80, centred on 100.
    const float total = HUD_StringHeight(title) +
                        HUD_FontHeight() * (float)(rts_curr_menu->items.size() + 1);
    float y = 100 - total / 2;

    HUD_DrawText(160, y, title);
    y += HUD_StringHeight(title) + HUD_FontHeight();

    HUD_SetTextColor(0x8080FF);
    for (const std::string &item : rts_curr_menu->items)
    {
        HUD_DrawText(160, y, item.c_str());
        y += HUD_FontHeight();
    }

    HUD_SetAlignment(-1, -1);
    HUD_SetTextColor(HUD_NO_COLOUR);
}

void RAD_Drawer()
{
    if (!automapactive)
        RAD_DisplayTips();
    if (rts_menuactive)
        RAD_MenuDrawer();
}
