// The load and save pages: a hundred pages of eight slots, each row read
// from its slot's own header and globals, the typing of a description,
// the page footer with the details of the slot under the cursor, and the
// quick save and quick load questions.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "qsl/language.h"
#include "src/engine/con_main.h"
#include "src/engine/e_keys.h"
#include "src/engine/e_loop.h"
#include "src/engine/g_game.h"
#include "src/hud/hu_draw.h"
#include "src/hud/hu_font.h"
#include "src/hud/hu_style.h"
#include "src/system/i_system.h"
#include "src/menu/m_menu.h"
#include "src/menu/m_menu_local.h"
#include "src/rad/rad_main.h"
#include "src/save/sv_chunk.h"
#include "src/save/sv_glob.h"
#include "src/save/sv_main.h"
#include "src/render/w_image.h"

// The table ex_slots holds the eight rows of page save_page; M_ReadSaveStrings refills it when a
// page is opened or turned, and the draw routines show what it holds. Choosing a row to save edits
// the description in that table: M_SaveSelect starts the typing, M_SaveStringResponder takes the
// keys, and Enter hands the text to SaveToSlot. Quick save remembers a row and a page of its own,
// and asks before it overwrites that slot. Loading and saving are only requested here, through
// deferred calls.
static void M_DrawLoad();
static void M_DrawSave();

static menuentry_t LoadMenu[SAVE_SLOTS];
static menuentry_t SaveMenu[SAVE_SLOTS];
menupage_t LoadDef = { SAVE_SLOTS, &MainDef, LoadMenu, &load_style, M_DrawLoad, 30, 34, 0 };
menupage_t SaveDef = { SAVE_SLOTS, &MainDef, SaveMenu, &save_style, M_DrawSave, 30, 34, 0 };

save_slot_info_t ex_slots[SAVE_SLOTS];

// Counts from 0, while the footer shows it plus one.
int save_page = 0;
// The row being typed into, 0 to 7 on the current page, not the slot number across pages.
int save_slot = 0;
bool saveStringEnter = false;
int saveCharIndex = 0;
// The row's text from before typing began, put back by Escape.
char saveOldString[24];
int quickSaveSlot = -1;
// Has a meaning only while quickSaveSlot is 0 or more.
int quickSavePage = 0;

// A description holds at most 23 characters and is at most this wide.
constexpr int DESC_CHARS = 23;
constexpr int DESC_WIDTH = 175;

static const image_c *title_load, *title_save;

void M_InitSlotPages()
{
    for (int i = 0; i < SAVE_SLOTS; i++)
    {
        // Kind 2 lets Left and Right reach the action as -1 and -2, which turn the page; a chosen
        // row arrives as 0 to 7. The hotkeys are '1' to '8'.
        LoadMenu[i] = { 2, "", nullptr, M_LoadSelect, static_cast<char>('1' + i) };
        SaveMenu[i] = { 2, "", nullptr, M_SaveSelect, static_cast<char>('1' + i) };
    }
    LoadDef.last_choice = 0;
    SaveDef.last_choice = 0;
    saveStringEnter = false;
    title_load = W_ImageLookup("M_LOADG", INS_Graphic, 0);
    title_save = W_ImageLookup("M_SAVEG", INS_Graphic, 0);
}

// The page setting comes from the configuration file: only the hundred
// pages exist.
static void KeepPageInRange()
{
    save_page = std::clamp(save_page, 0, SAVE_PAGES - 1);
}

static int SlotNumber(int page, int row)
{
    // Page 2, row 3 is slot 2 * 8 + 3 = 19; the hundred pages cover slots 0 to 799.
    return page * SAVE_SLOTS + row;
}

// One row from the slot's own header and globals, read without the
// content check: damage only marks the row.
static void ReadSlotInfo(int slot, save_slot_info_t *info)
{
    // The row starts out as corrupt and loses that mark only once the file proves absent or
    // everything needed has been read, so each failure on the way leaves it marked.
    info->empty = false;
    info->corrupt = true;
    info->desc[0] = info->timestr[0] = info->mapname[0] = info->gamename[0] = 0;
    info->skill = info->netgame = -1;

    const std::string path = SV_FileName(SV_SlotName(slot), "head");
    if (!SV_OpenReadFile(path.c_str()))
    {
        // A header file that cannot be opened counts as an empty slot.
        info->empty = true;
        info->corrupt = false;
    }
    else
    {
        int version;
        if (SV_VerifyHeader(&version))
        {
            saveglobals_t *globs = SV_LoadGLOB();
            // Game, level and description are required; the date is optional and its text stays
            // empty without it.
            if (globs && globs->game && globs->level && globs->description)
            {
                info->corrupt = false;
                // The texts are copied into the row because the globals are freed below; longer
                // ones are cut to the buffer size.
                snprintf(info->gamename, sizeof(info->gamename), "%s", globs->game);
                snprintf(info->mapname, sizeof(info->mapname), "%s", globs->level);
                snprintf(info->desc, sizeof(info->desc), "%s", globs->description);
                if (globs->desc_date)
                    snprintf(info->timestr, sizeof(info->timestr), "%s", globs->desc_date);
                info->skill = globs->skill;
                info->netgame = globs->netgame;
            }
            // Freed even when a required text was missing.
            if (globs)
                SV_FreeGLOB(globs);
        }
        SV_CloseReadFile();
    }

    // The description then holds a notice instead of a saved text, so code that needs to tell them
    // apart must look at the flags.
    if (info->corrupt)
        snprintf(info->desc, sizeof(info->desc), "%s", language["Corrupt_Slot"]);
    else if (info->empty)
        snprintf(info->desc, sizeof(info->desc), "%s", language["EmptySlot"]);
}

void M_ReadSaveStrings()
{
    KeepPageInRange();
    for (int i = 0; i < SAVE_SLOTS; i++)
        ReadSlotInfo(SlotNumber(save_page, i), &ex_slots[i]);
}

//
// Entering the pages
//

void M_LoadGame(int)
{
    if (netgame)
    {
        M_StartMessage(language["NoLoadInNetGame"], nullptr, false);
        return;
    }
    // The table is read on each entry to the page, so saves made since the last visit show up.
    M_SetupNextMenu(&LoadDef);
    M_ReadSaveStrings();
}

// The save page, its picture to be taken from the next frame.
static void ShowSavePage()
{
    M_ReadSaveStrings();
    M_SetupNextMenu(&SaveDef);
    // M_QuickSave comes through here too, so both ways to the page ask for a new picture.
    need_save_screenshot = true;
    save_screenshot_valid = false;
}

void M_SaveGame(int)
{
    if (gamestate != GS_PLAYING)
    {
        M_StartMessage(language["SaveWhenNotPlaying"], nullptr, false);
        return;
    }
    if (rts_menuactive)
    {
        M_StartMessage("You can't save during an RTS menu.\n\npress a key.", nullptr, false);
        return;
    }
    ShowSavePage();
}

static void ChangePage(int choice)
{
    KeepPageInRange();
    // Right (-2) goes forward up to page index 99 and Left (-1) back to 0. At either end the
    // routine returns without a sound and without reading the slots again.
    if (choice == -2 && save_page <= SAVE_PAGES - 2)
        save_page++;
    else if (choice == -1 && save_page > 0)
        save_page--;
    else
        return;
    M_Sound(sfx_swtchn);
    M_ReadSaveStrings();
}

void M_LoadSelect(int choice)
{
    // Negative values are Left and Right, not rows.
    if (choice < 0)
    {
        ChangePage(choice);
        return;
    }
    // The page is clamped before it goes into the slot number, as QuickLoadResponse may have just
    // set it.
    KeepPageInRange();
    G_DeferredLoadGame(SlotNumber(save_page, choice));
    M_ClearMenus();
}

void M_SaveSelect(int choice)
{
    if (choice < 0)
    {
        ChangePage(choice);
        return;
    }
    saveStringEnter = true;
    save_slot = choice;
    save_slot_info_t &row = ex_slots[choice];
    // Copied before an empty row is cleared, so that Escape can bring back the empty-slot notice.
    snprintf(saveOldString, sizeof(saveOldString), "%s", row.desc);
    if (row.empty)
        row.desc[0] = 0;
    // Typing goes on at the end of the existing description.
    saveCharIndex = static_cast<int>(strlen(row.desc));
}

//
// Saving
//

static void SaveToSlot(int page, int row, const char *desc)
{
    G_DeferredSaveGame(SlotNumber(page, row), desc);
    M_ClearMenus();
    // This save was started by a quick save without a slot, so its row and page become the
    // quick-save slot.
    if (quickSaveSlot == -2)
    {
        quickSaveSlot = row;
        quickSavePage = page;
    }
    // The load page will open with its cursor on the save page's row.
    LoadDef.last_choice = SaveDef.last_choice;
}

void M_SaveStringResponder(int key)
{
    char *desc = ex_slots[save_slot].desc;

    switch (key)
    {
    case KEYD_ESCAPE:
        saveStringEnter = false;
        snprintf(desc, sizeof(ex_slots[0].desc), "%s", saveOldString);
        saveCharIndex = static_cast<int>(strlen(desc));
        return;

    case KEYD_BACKSPACE:
        // The index steps back first and the last character becomes the terminator; at 0 nothing
        // happens.
        if (saveCharIndex > 0)
            desc[--saveCharIndex] = 0;
        return;

    case KEYD_ENTER:
        saveStringEnter = false;
        // Enter on an empty description ends the typing without saving.
        if (desc[0])
            SaveToSlot(save_page, save_slot, desc);
        return;

    default:
        break;
    }

    SYS_ASSERT(save_style);
    // Small letters are stored as capitals. Keys outside 32 to 127 are ignored, and so is a 24th
    // character: at index 22 the last one goes in and index 23 is left for the terminating zero.
    const int ch = (key >= 'a' && key <= 'z') ? toupper(key) : key;
    if (ch < 32 || ch > 127 || saveCharIndex > DESC_CHARS - 1)
        return;

    // The new character must fit the width too.
    std::string longer = std::string(desc) + static_cast<char>(ch);
    // Measured in text type 1, the one M_DrawSave uses for the row being typed.
    if (M_StyleFont(save_style, 1)->StringWidth(longer.c_str()) > DESC_WIDTH)
        return;
    desc[saveCharIndex++] = static_cast<char>(ch);
    desc[saveCharIndex] = 0;
}

//
// Drawing
//

static void DrawSlotFrame(int x, int y)
{
    const image_c *left = W_ImageLookup("M_LSLEFT", INS_Graphic, 0);
    const image_c *centre = W_ImageLookup("M_LSCNTR", INS_Graphic, 0);
    const image_c *right = W_ImageLookup("M_LSRGHT", INS_Graphic, 0);

    float w, h;
    W_ImageGetSize(left, &w, &h);
    // The left end is placed outside x, so the text written at x starts on the first centre piece.
    HUD_DrawImage(x - w, y, left);

    float cx = static_cast<float>(x);
    W_ImageGetSize(centre, &w, &h);
    // The 24 centre pieces lie side by side, and cx ends up where the right end belongs.
    for (int i = 0; i < 24; i++, cx += w)
        HUD_DrawImage(cx, y, centre);

    HUD_DrawImage(cx, y, right);
}

static const char *SkillText(int skill)
{
    static const char *const NAMES[4] = {
        "Too Young To Die", "Not Too Rough", "Hurt Me Plenty", "Ultra Violence",
    };
    // Everything outside 0 to 3 gets the last name, including skill 4.
    return (skill >= 0 && skill < 4) ? NAMES[skill] : "NIGHTMARE";
}

static const char *ModeText(int netgame_value)
{
    if (netgame_value == 0)
        return "SP MODE";
    return netgame_value == 1 ? "COOP MODE" : "DM MODE";
}

static void WriteAligned(style_c *style, int text_type, int align, int x, int y, const char *text)
{
    // The alignment stays in force for later drawing, so it is reset after the text. Here -1 puts
    // the text to the right of x, 0 centres it and 1 ends it at x.
    HUD_SetAlignment(align, -1);
    HL_WriteText(style, text_type, x, y, text);
    HUD_SetAlignment();
}

static void M_DrawSaveLoadCommon()
{
    // Both pages share this footer: the style comes from the open page, while the position comes
    // from LoadDef, whose x and y equal those of SaveDef.
    style_c *style = *currentMenu->style_ref;
    const int x = LoadDef.x;
    // 34 + 8 * 15 = 154, one line below the last row.
    const int y8 = LoadDef.y + 8 * LINEHEIGHT;

    if (save_page > 0)
        WriteAligned(style, 2, -1, x - 4, y8, "< PREV");
    char page[32];
    snprintf(page, sizeof(page), "PAGE %d", save_page + 1);
    WriteAligned(style, 2, 0, x + 94, y8, page);
    if (save_page < SAVE_PAGES - 1)
        WriteAligned(style, 2, 1, x + 192, y8, "NEXT >");

    // The cursor row indexes ex_slots directly.
    SYS_ASSERT(0 <= itemOn && itemOn < SAVE_SLOTS);
    const save_slot_info_t &row = ex_slots[itemOn];
    // No details are shown during typing or for a row that has none.
    if (saveStringEnter || row.empty || row.corrupt)
        return;

    // The details are stacked upwards from 34 + 150 = 184: the time at 184, the skill at 169, the
    // mode at 154 and the map at 139.
    const int base = LoadDef.y + 10 * LINEHEIGHT;
    WriteAligned(style, 3, 1, 310, base, row.timestr);
    WriteAligned(style, 3, 1, 310, base - 15, SkillText(row.skill));
    WriteAligned(style, 3, 1, 310, base - 30, ModeText(row.netgame));
    WriteAligned(style, 3, 1, 310, base - 45, row.mapname);
}

static void M_DrawLoad()
{
    HUD_DrawImage(72, 8, title_load);
    for (int i = 0; i < SAVE_SLOTS; i++)
    {
        const int y = LoadDef.y + LINEHEIGHT * i;
        DrawSlotFrame(LoadDef.x + 8, y + 7);
        // A corrupt row is written in text type 3 to set it apart.
        HL_WriteText(load_style, ex_slots[i].corrupt ? 3 : 0, LoadDef.x + 8, y, ex_slots[i].desc);
    }
    M_DrawSaveLoadCommon();
}

static void M_DrawSave()
{
    HUD_DrawImage(72, 8, title_save);
    for (int i = 0; i < SAVE_SLOTS; i++)
    {
        const int y = LoadDef.y + LINEHEIGHT * i;
        DrawSlotFrame(LoadDef.x + 8, y + 7);
        if (saveStringEnter && i == save_slot)
        {
            // The underscore marks the typing position; it is added to a copy and never becomes
            // part of the description.
            const std::string typed = std::string(ex_slots[i].desc) + "_";
            HL_WriteText(save_style, 1, LoadDef.x + 8, y, typed.c_str());
        }
        else
        {
            HL_WriteText(save_style, 0, LoadDef.x + 8, y, ex_slots[i].desc);
        }
    }
    M_DrawSaveLoadCommon();
}

//
// Quick save and quick load
//

// The question about the quick-save slot, with the description read from
// that slot's own header: the table in memory may show another page.
static std::string QuickQuestion(const char *entry, std::string *desc)
{
    save_slot_info_t info;
    ReadSlotInfo(SlotNumber(quickSavePage, quickSaveSlot), &info);
    *desc = info.desc;

    // The entry comes from data files: it is used as a format only when
    // it takes the one text it is given.
    const char *format = language[entry];
    if (!CON_FormatFits(format, "%s"))
        return format;
    char text[512];
    snprintf(text, sizeof(text), format, info.desc);
    return text;
}

// Carries the description from the question to QuickSaveResponse, which is given only the key.
static std::string quick_desc;

static void QuickSaveResponse(int key)
{
    if (key != 'y')
        return;
    // The slot is saved again under its old description. Here quickSaveSlot is 0 or more, so
    // SaveToSlot does not choose it anew.
    SaveToSlot(quickSavePage, quickSaveSlot, quick_desc.c_str());
    M_Sound(sfx_swtchx);
}

void M_QuickSave()
{
    // Covers -1 and also -2, so a quick save repeated before a slot was chosen shows the save page
    // again.
    if (quickSaveSlot < 0)
    {
        if (!menuactive)
            M_OpenMainMenu();
        ShowSavePage();
        // From here the next save through SaveToSlot, on whichever page and row, sets the
        // quick-save slot.
        quickSaveSlot = -2;
        return;
    }
    const std::string text = QuickQuestion("QuickSaveOver", &quick_desc);
    M_StartMessage(text.c_str(), QuickSaveResponse, true);
}

static void QuickLoadResponse(int key)
{
    if (key != 'y')
        return;
    // M_LoadSelect works out the slot from save_page, so the quick-save page is put there for the
    // call and the player's page restored after it. Page 4, row 2 requests slot 34.
    const int old_page = save_page;
    save_page = quickSavePage;
    M_LoadSelect(quickSaveSlot);
    save_page = old_page;
    M_Sound(sfx_swtchx);
}

void M_QuickLoad()
{
    if (netgame)
    {
        M_StartMessage(language["NoQLoadInNet"], nullptr, false);
        return;
    }
    // A slot still waiting to be chosen (-2) is refused like none at all (-1).
    if (quickSaveSlot < 0)
    {
        M_StartMessage(language["NoQuickSaveSlot"], nullptr, false);
        return;
    }
    // Loading needs no description after the question, so it is dropped.
    std::string unused;
    const std::string text = QuickQuestion("QuickLoad", &unused);
    M_StartMessage(text.c_str(), QuickLoadResponse, true);
}
