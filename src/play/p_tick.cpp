// The play simulation's tic: every part of the running level in a fixed
// order, each later step seeing what the earlier ones did in the same tic.
#include "src/play/p_tick.h"

#include <cstdint>
#include <cstring>

#include "src/engine/g_game.h"
#include "src/menu/m_menu.h"
#include "src/play/p_force.h"
#include "src/play/p_lights.h"
#include "src/play/p_mobj.h"
#include "src/play/p_plane.h"
#include "src/play/p_player.h"
#include "src/play/p_setup.h"
#include "src/play/p_spec.h"
#include "src/rad/rad_main.h"

bool fast_forward_active = false;

// The game flow writes this value into the local players' view heights
// before it sets a level up, and the first player think replaces it.
static constexpr uint32_t VIEWZ_LEVEL_START_BITS = 0x404B928D;

// A single-player game freezes under a menu, except for the first tic of a
// level.
static bool FrozenByMenu()
{
    if (netgame || !(menuactive || rts_menuactive))
        return false;
    const player_s *p = consoleplayer1 >= 0 ? players[consoleplayer1] : nullptr;
    if (!p)
        return true;
    uint32_t bits;
    memcpy(&bits, &p->viewz, sizeof(bits));
    return bits != VIEWZ_LEVEL_START_BITS;
}

void P_Ticker()
{
    if (paused || FrozenByMenu())
        return;

    P_UpdateInterpolationHistory();

    for (player_s *p : players)
        if (p)
            P_PlayerThink(p);

    RAD_RunTriggers();
    P_RunForces();
    P_RunMobjThinkers();
    P_RunLights();
    P_RunActivePlanes();
    P_RunActiveSliders();
    P_RunAmbientSFX();
    P_UpdateSpecials();
    P_MobjItemRespawn();

    leveltime++;
    if (leveltime >= exittime && gameaction == GA_NONE)
        gameaction = GA_LEVEL_DONE;
}

void P_HubFastForward()
{
    fast_forward_active = true;
    for (int i = 0; i < 280; i++)
    {
        P_RunActivePlanes();
        P_RunActiveSliders();
    }
    for (int i = 0; i < 11; i++)
        P_Ticker();
    fast_forward_active = false;
}
