// The main loop: the engine tick (deferred actions, interpolated frames
// under the frame-rate cap, due tics), the frame, wipes, the title cycle and
// the engine's half of quitting.
#include "src/engine/e_loop.h"

#include "qsl/games.h"
#include "src/engine/con_main.h"
#include "src/engine/con_var.h"
#include "src/engine/e_main.h"
#include "src/menu/f_finale.h"
#include "src/engine/g_game.h"
#include "src/hud/hu_draw.h"
#include "src/hud/hu_stuff.h"
#include "src/system/i_ctrl.h"
#include "src/system/i_system.h"
#include "src/system/i_video.h"
#include "src/menu/m_menu.h"
#include "src/engine/m_misc.h"
#include "src/engine/n_network.h"
#include "src/play/p_setup.h"
#include "src/render/r_main.h"
#include "src/rad/rad_main.h"
#include "src/sound/s_music.h"
#include "src/sound/s_sound.h"
#include "src/render/v_colour.h"
#include "src/hud/vm_load.h"
#include "src/render/w_image.h"
#include "src/engine/w_wad.h"
#include "src/menu/wi_stuff.h"

extern cvar_c r_maxfps;

int wipe_method = 1;
int wipe_reverse = 0;
static bool need_wipe = false;
static bool wipe_gl_active = false;

int screenshot_rate = 0;
bool need_save_screenshot = false;
bool save_screenshot_valid = false;

int title_game = 0;
int title_pic = 0;
int title_countdown = 0;
static const image_c *title_image = nullptr;

// The frame loop stops once the frame after this one would pass this much
// of a tic.
static constexpr float FRAME_LIMIT = 0.98f;

// A deadline further ahead than this means the clock went back.
static constexpr int CAP_WINDOW_MS = 1000;

static constexpr int TITLE_ATTEMPTS = 100;
static constexpr int TITLE_RETRY_TICS = 35;
static constexpr unsigned TITLE_GREY = 0x404040;

void E_MainLoop()
{
    // No sleep: while the window is inactive the events are polled on.
    while (!(app_state & APP_QUIT))
    {
        I_CheckQuitSignal();
        I_ControlGetEvents();
        if (app_state & APP_ACTIVE)
            E_Tick();
    }
}

bool E_WantAnotherFrame(float previous, float position)
{
    return previous + 2.0f * (position - previous) < FRAME_LIMIT;
}

bool E_FrameCapWaits(int now, int nextframe)
{
    int ahead = nextframe - now;
    return ahead > 0 && ahead <= CAP_WINDOW_MS;
}

// Whole milliseconds: a float deadline would lose milliseconds once the
// clock passes 2^24 ms, after some four and a half hours.
int E_NextFrameDeadline(int now, float maxfps)
{
    return now + (int)(1000.0f / maxfps);
}

static void DrawFrame();

void E_Tick()
{
    static int nextframe = 0;

    G_BigStuff();

    float previous = 0;
    for (;;)
    {
        if (r_maxfps.d >= 1)
        {
            while (E_FrameCapWaits(I_GetMillies(), nextframe))
            {
            }
            nextframe = E_NextFrameDeadline(I_GetMillies(), r_maxfps.f);
        }

        N_SetInterpolater();
        if (!nodrawers)
            DrawFrame();

        float position = N_CalculateCurrentSubTickPosition();
        if (!E_WantAnotherFrame(previous, position))
            break;
        previous = position;
    }

    bool fresh = true;
    int counts = N_TryRunTics(&fresh);
    SYS_ASSERT(counts > 0);

    for (; counts > 0; counts--)
    {
        CON_Ticker();
        M_Ticker();
        if (fresh)
            G_Ticker();
        S_SoundTicker();
        S_MusicTicker();
        N_NetUpdate(false);
    }
}

static void DrawGameState()
{
    switch (gamestate)
    {
    case GS_TITLE:
        if (title_image)
            HUD_StretchImage(0, 0, 320, 200, title_image);
        else
            HUD_SolidBox(0, 0, 320, 200, TITLE_GREY);
        break;

    case GS_PLAYING:
        HU_Erase();
        R_PaletteStuff();
        if (splitscreen_mode)
        {
            VM_RunHud(1);
            VM_RunHud(2);
        }
        else
            VM_RunHud(0);
        if (need_save_screenshot)
        {
            M_MakeSaveScreenShot();
            need_save_screenshot = false;
        }
        HU_Drawer();
        RAD_Drawer();
        break;

    case GS_INTERMISSION:
        WI_Drawer();
        break;

    case GS_FINALE:
        F_Drawer();
        break;

    default:
        break;
    }
}

static void DrawFrame()
{
    // The start's last steps in the debug file: the level loaded, its
    // first frame drawn and shown.
    static bool level_drawn = false;
    const bool first_level_frame = !level_drawn && gamestate == GS_PLAYING;
    if (first_level_frame)
    {
        level_drawn = true;
        E_LogStartupStep("first level frame begun");
    }

    N_SetInterpolater();
    I_StartFrame();
    HUD_FrameSetup(0);
    V_ColourNewFrame();

    DrawGameState();

    if (wipe_gl_active && RGL_DoWipe())
    {
        RGL_StopWipe();
        wipe_gl_active = false;
        paused = false;
    }

    // The wipe starts from the frame just drawn.
    if (need_wipe)
    {
        need_wipe = false;
        wipe_gl_active = true;
        RGL_InitWipe(wipe_reverse, wipe_method);
    }

    M_Drawer();

    N_NetUpdate(false);

    if (m_screenshot_required)
    {
        m_screenshot_required = false;
        M_ScreenShot(true);
    }
    else if (screenshot_rate > 0 && gamestate > GS_TITLE)
    {
        SYS_ASSERT(singletics);
        if (leveltime % screenshot_rate == 0)
            M_ScreenShot(false);
    }

    CON_Drawer();
    M_DisplayDisk();
    I_FinishFrame();

    if (first_level_frame)
        E_LogStartupStep("first level frame shown");
}

void E_Display()
{
    if (!nodrawers)
        DrawFrame();
}

void E_ForceWipe()
{
    if (gamestate == GS_NONE || wipe_method == 0)
        return;
    need_wipe = true;
    if (!nodrawers)
        DrawFrame();
}

void E_StartTitle()
{
    gameaction = GA_NONE;
    gamestate = GS_TITLE;
    paused = false;
    title_pic = 29999;
    title_countdown = 1;
    title_game = gamedefs.GetSize() - 1;
    E_AdvanceTitle();
}

void E_AdvanceTitle()
{
    title_pic++;

    // Without any game there is nothing to show but the grey box.
    for (int attempt = 0; gamedefs.GetSize() > 0 && attempt < TITLE_ATTEMPTS;
         attempt++)
    {
        const gamedef_c *g = gamedefs[title_game];
        SYS_ASSERT(g);

        // A game whose first map is not loaded shows none of its pictures.
        if (title_pic >= g->titlepics.GetSize() ||
            (title_pic == 0 && g->firstmap[0] && W_CheckNumForName2(g->firstmap) == -1))
        {
            title_game = (title_game + 1) % gamedefs.GetSize();
            title_pic = 0;
            continue;
        }

        title_image = W_ImageLookup(g->titlepics[title_pic], INS_Graphic, ILF_Null);
        if (title_image)
        {
            if (title_pic == 0 && g->titlemusic > 0)
                S_ChangeMusic(g->titlemusic, false);
            title_countdown = g->titletics;
            return;
        }
        title_pic++;
    }

    title_image = nullptr;
    title_countdown = TITLE_RETRY_TICS;
}

void E_TitleTicker()
{
    if (title_countdown > 0)
    {
        title_countdown--;
        if (title_countdown == 0)
            E_AdvanceTitle();
    }
}

void E_EngineShutdown()
{
    N_QuitNetGame();
    S_StopMusic();

    // Running sounds play out for a second and a half, unless a quit
    // signal asks for an end at once.
    for (int i = 0; i < 30 && !I_QuitSignalled(); i++)
    {
        S_SoundTicker();
        I_Sleep(50);
    }
    S_Shutdown();
}
