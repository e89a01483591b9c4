// The HUD message line, the level's HUD set-up and the chat interface.
#include "src/hud/hu_stuff.h"

#include "qsl/language.h"
#include "qsl/levels.h"
#include "qsl/styles.h"
#include "src/engine/con_main.h"
#include "src/engine/e_input.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/hud/hu_draw.h"
#include "src/hud/hu_style.h"
#include "src/system/i_system.h"

// Keeps one current message line and counts it down. HU_StartMessage stores the text and starts a
// countdown of 140, HU_Ticker lowers it once per call and switches the line off at zero, and
// HU_Drawer shows the text while it is on. HU_Start needs currmap to be set; it switches the line
// off, picks the automap style and takes the level's title.
bool chat_on = false;

int show_messages = 1;
int key_talk = 0x74;

std::string w_map_title;
style_c *automap_style = nullptr;

// Four seconds of game tics.
static constexpr int MESSAGE_TICS = 140;
static constexpr int KEY_ENTER = 13;

static std::string w_message;
static bool message_on = false;
static int message_counter = 0;

void HU_Init()
{
    I_Printf("HU_Init: Setting up heads up display.\n");
}

void HU_Start()
{
    SYS_ASSERT(currmap);

    styledef_c *def = styledefs.Lookup("AUTOMAP");
    if (!def)
        def = default_style;
    automap_style = hu_styles.Lookup(def);

    message_on = false;

    const char *ref = currmap->description.GetString();
    if (ref && language.IsValidRef(ref))
    {
        I_Printf("\n");
        I_Printf("--------------------------------------------------\n");
        CON_MessageColor(0x00FF00);
        const char *title = language[ref];
        I_Printf("Entering %s\n", title);
        w_map_title = title;
    }
}

void HU_StartMessage(const char *text)
{
    // The text is stored even with messages off, because Enter in HU_Responder shows the stored
    // line without looking at show_messages.
    w_message = text;
    // With messages off the line stays as it is; the console still has it.
    if (!show_messages)
        return;
    message_on = true;
    message_counter = MESSAGE_TICS;
}

void HU_Ticker()
{
    if (message_counter > 0 && --message_counter == 0)
        message_on = false;

    if (netgame)
    {
        for (player_s *p : players)
            if (p && !(p->playerflags & PFLAG_CONSOLE))
                p->cmd.chat_key = 0;
    }
}

void HU_Erase()
{
}

void HU_Drawer()
{
    CON_ShowFPS();

    if (!message_on)
        return;
    // Alpha, scale and alignment are set back after the text, since later HUD drawing shares them.
    HUD_SetAlpha(1.0f);
    HUD_SetScale(0.8f);
    HUD_SetAlignment(0, 0);
    HUD_DrawText(159, 3, w_message.c_str());
    HUD_SetScale(1.0f);
    HUD_SetAlignment(-1, -1);
    HUD_SetAlpha(1.0f);
}

const char *HU_CurrentMessage()
{
    return message_on ? w_message.c_str() : "";
}

bool HU_Responder(event_t *ev)
{
    if (ev->type == 0 && ev->value == KEY_ENTER)
    {
        message_on = true;
        message_counter = MESSAGE_TICS;
    }
    // False for Enter too, so showing the line again does not claim the key.
    return false;
}

void HU_QueueChatChar(char)
{
}

char HU_DequeueChatChar()
{
    return 0;
}
