// The tic layer: turns real time into tics, builds each local player's
// commands ahead of the game, decides how many tics the main loop runs,
// hands out the commands and keeps the interpolation fraction of frames.
#include "src/engine/n_network.h"

#include <cstdlib>

#include "qsl/language.h"
#include "src/engine/con_main.h"
#include "src/engine/con_var.h"
#include "src/engine/e_input.h"
#include "src/engine/e_main.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/system/i_ctrl.h"
#include "src/system/i_net.h"
#include "src/system/i_system.h"
#include "src/engine/m_argv.h"
#include "src/menu/m_menu.h"

cvar_c m_busywait;
cvar_c r_lerp;

static constexpr int DEFAULT_PORT = 26710;

int gametic = 0;
int maketic = 0;
int base_port = DEFAULT_PORT;

// Commands are built while maketic <= gametic + MAX_AHEAD.
static constexpr int MAX_AHEAD = 5;
// The most tics the main loop is told to run at once.
static constexpr int MAX_RUN = 6;
// A wait for commands longer than this gives up.
static constexpr int WAIT_LIMIT = 17;

// The broadcast link takes the port after the base port, and both must be
// real ports.
static constexpr int MAX_BASE_PORT = 65534;

static int last_update_tic = 0;
static int last_tryrun_tic = 0;
static float interpolate_point = 1.0f;

static const tic_platform_t real_platform = { I_GetTime, I_GetMillies, I_Sleep,
                                              I_ControlGetEvents };
static tic_platform_t platform = real_platform;

void N_SetPlatform(const tic_platform_t &p)
{
    platform = p;
}

void N_ResetPlatform()
{
    platform = real_platform;
}

// The port after -port, or the default; a value that is no port for both
// links is refused with a warning rather than reaching the sockets.
static int BasePortFromArgs()
{
    const char *text = M_GetParm("-port");
    if (!text)
        return DEFAULT_PORT;

    long port = strtol(text, nullptr, 10);
    if (port < 1 || port > MAX_BASE_PORT)
    {
        I_Warning("N_InitNetwork: port '%s' is not between 1 and %d, using %d\n", text,
                  MAX_BASE_PORT, DEFAULT_PORT);
        return DEFAULT_PORT;
    }
    return static_cast<int>(port);
}

void N_InitNetwork()
{
    srand(static_cast<unsigned>(I_PureRandom()));

    gametic = 0;
    maketic = 0;
    last_update_tic = last_tryrun_tic = platform.get_time();

    if (nonet)
        return;

    base_port = BasePortFromArgs();

    I_Printf("Network: base port is %d\n", base_port);

    N_StartupReliableLink(base_port);
    N_StartupBroadcastLink(base_port + 1);
}

// With local players only, every player's command exists up to maketic.
static int DetermineLowTic()
{
    return maketic;
}

bool N_BuildTiccmds()
{
    platform.get_events();
    E_ProcessEvents();

    if (numplayers == 0 || maketic > gametic + MAX_AHEAD)
    {
        E_UpdateKeyState();
        return false;
    }

    int t = maketic % BACKUPTICS;
    for (player_s *p : players)
    {
        if (!p || !p->builder)
            continue;
        p->builder(p, p->build_data, &p->in_cmds[t]);
        p->in_cmds[t].consistency = p->consistency[t];
        p->in_tic++;
    }

    E_UpdateKeyState();
    maketic++;
    return true;
}

int N_NetUpdate(bool do_delay)
{
    int now = platform.get_time();
    if (singletics)
        return now;

    int due = now - last_update_tic;
    last_update_tic = now;

    // Tics that cannot be built now (the ring is full) are not made up
    // later: after a stall the game goes on from the present.
    for (int i = 0; i < due; i++)
    {
        if (!N_BuildTiccmds())
            break;
    }

    if (do_delay && m_busywait.d == 0)
        platform.sleep(10);

    return now;
}

int N_TryRunTics(bool *is_fresh)
{
    *is_fresh = true;

    if (singletics)
    {
        N_BuildTiccmds();
        return 1;
    }

    int now = N_NetUpdate(false);
    int realtics = now - last_tryrun_tic;
    last_tryrun_tic = now;

    if (numplayers == 0)
    {
        while (realtics <= 0)
        {
            now = N_NetUpdate(true);
            realtics = now - last_tryrun_tic;
            last_tryrun_tic = now;
        }
        return realtics < MAX_RUN ? realtics : MAX_RUN;
    }

    int availabletics = maketic - gametic;
    SYS_ASSERT(availabletics >= 0);

    int counts;
    if (availabletics > realtics + 1)
        counts = realtics + 1;
    else
        counts = realtics < availabletics ? realtics : availabletics;
    if (counts < 1)
        counts = 1;

    if (maketic >= gametic + counts)
        return counts;

    int started = last_tryrun_tic;
    for (;;)
    {
        int waited = N_NetUpdate(true) - started;

        int lowtic = DetermineLowTic();
        SYS_ASSERT(lowtic >= gametic);

        if (waited > WAIT_LIMIT)
        {
            I_Debugf("Waited %d tics IN VAIN !\n", waited);
            *is_fresh = false;
            return 3;
        }
        if (maketic >= gametic + counts)
            return counts;
    }
}

// The language text may come from a data file, so it is used as a format
// only when it takes the player's name and nothing else.
static void ReportTurbo(const player_s *p)
{
    const char *text = language["IsTurbo"];
    if (CON_FormatFits(text, "%s"))
        I_Printf(text, p->playername);
    else
        I_Printf("%s", text);
}

void N_TiccmdTicker()
{
    if (gametic >= maketic)
    {
        if (gametic > 0 || maketic > 0)
            I_Warning("G_TiccmdTicker: gametic >= maketic (%d >= %d)\n", gametic, maketic);
        return;
    }

    int t = gametic % BACKUPTICS;
    for (player_s *p : players)
    {
        if (!p)
            continue;
        p->cmd = p->in_cmds[t];

        // Each player is looked at once in 1024 tics.
        if (p->cmd.forward_speed > 50 && gametic % 32 == 0 && (gametic / 32 + p->pnum) % 32 == 0)
            ReportTurbo(p);
    }

    gametic++;
}

void N_ResetTics()
{
    gametic = 0;
    maketic = 0;
    last_update_tic = last_tryrun_tic = platform.get_time();
}

float N_CalculateCurrentSubTickPosition()
{
    return static_cast<float>(platform.get_millies() * 0.035 - last_update_tic);
}

void N_SetInterpolater()
{
    // A paused game or an open menu holds the picture still.
    if (paused || menuactive)
        return;

    if (r_lerp.d == 0)
    {
        interpolate_point = 1.0f;
        return;
    }

    float pos = N_CalculateCurrentSubTickPosition();
    interpolate_point = pos < 0 ? 0.0f : (pos > 1 ? 1.0f : pos);
}

float N_GetInterpolater()
{
    return interpolate_point;
}

void N_ResetInterpolater()
{
    interpolate_point = 1.0f;
}

float N_Interpolate(float a, float b)
{
    return a * (1.0f - interpolate_point) + b * interpolate_point;
}

void N_QuitNetGame()
{
}

bool N_OpenBroadcastSocket(bool)
{
    return true;
}

void N_CloseBroadcastSocket()
{
}

void N_SendBroadcastDiscovery()
{
}
