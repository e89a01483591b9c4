// What the regions a player stands in do to the player each tic: air and
// choking, swimming and splashes, damaging floors, secrets and exits.
#include <cmath>

#include "qsl/sectors.h"
#include "qsl/things.h"
#include "src/engine/con_main.h"
#include "src/engine/g_game.h"
#include "src/system/i_system.h"
#include "src/engine/m_random.h"
#include "src/play/p_gaps.h"
#include "src/play/p_inter.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "src/play/p_setup.h"
#include "src/play/p_spec.h"
#include "src/play/p_level.h"
#include "src/sound/s_sound.h"

namespace
{

// Tics after leaving a swimmable liquid during which entering one again
// makes no splash.
constexpr int SPLASH_WAIT = 35;

// A damaging floor acts on feet this close to it.
constexpr float FLOOR_REACH = 2;

// The damage of one application: the nominal amount with its random
// spread, never below 0.
float RollDamage(const damage_c &dam)
{
    float amount = dam.val;
    if (dam.error > 0)
        amount += dam.error * P_RandomNegPos() / 255.0f;
    else if (dam.max > 0)
        amount += (dam.max - dam.val) * P_Random() / 255.0f;
    return amount < 0 ? 0 : amount;
}

bool OnDamageTic(const damage_c &dam) { return leveltime % (dam.delay + 1) == 0; }

// The body and its eye against one region.
struct body_s
{
    float z, top, eye, height;
};

// How much of the region's damage the body takes; false when the region
// does not act on the body at all (no damage, secret or exit).
bool RegionActs(const body_s &b, int flags, float floor_h, float top_h, float *factor)
{
    *factor = 1;
    if (!(flags & SECSP_WholeRegion))
        return std::fabs(b.z - floor_h) <= FLOOR_REACH;
    if (!(flags & SECSP_Proportional))
        return b.z < top_h && b.top > floor_h;
    if (b.top > top_h)
        *factor = 1 - (b.top - top_h) / b.height;
    if (b.z < floor_h)
        *factor *= 1 - (floor_h - b.z) / b.height;
    // A body wholly outside the region has no share of it.
    return *factor > 0;
}

struct region_walk_s
{
    player_s *player;
    mobj_s *body;
    body_s b;
    const sectortype_c *swim_special;
};

void ApplyRegion(region_walk_s &w, region_properties_s *p, float floor_h, float top_h)
{
    const sectortype_c *special = p->special;
    if (!special || !G_CheckWhenAppear(special->appear))
        return;
    player_s *player = w.player;
    mobj_s *body = w.body;
    const int flags = special->special;
    const bool eye_in = w.b.eye >= floor_h && w.b.eye < top_h;

    if ((flags & SECSP_AirLess) && eye_in && player->powers[PW_Scuba] <= 0)
    {
        player->underwater = true;
        player->air_in_lungs--;
        if (player->air_in_lungs < 1 && OnDamageTic(body->info->choke_damage))
        {
            const float amount = RollDamage(body->info->choke_damage);
            if (amount > 0)
                P_DamageMobj(body, nullptr, nullptr, amount, &body->info->choke_damage, false);
        }
    }
    if (flags & SECSP_Swimming)
    {
        if (eye_in)
        {
            player->swimming = true;
            w.swim_special = special;
        }
        if (w.b.z >= floor_h && w.b.z < top_h)
            player->wet_feet = true;
    }

    float factor;
    if (!RegionActs(w.b, flags, floor_h, top_h, &factor))
        return;
    if (factor > 0 && player->powers[PW_AcidSuit] == 0 && OnDamageTic(special->damage))
    {
        const float amount = RollDamage(special->damage);
        if (amount > 0)
            P_DamageMobj(body, nullptr, nullptr, amount * factor, &special->damage, false);
    }

    if (special->secret)
    {
        player->secretcount++;
        CON_Message("You found a Secret!");
        if (body->info->secretsound)
            S_StartFX(body->info->secretsound, P_MobjGetSfxCategory(body), body, 0);
        p->type = 0;
        p->special = nullptr;
    }

    if (special->e_exit)
    {
        player->cheats &= ~CF_GODMODE;
        if (player->health <= special->damage.val)
        {
            if (body->info->deathsound)
                S_StartFX(body->info->deathsound, P_MobjGetSfxCategory(body), body, 0);
            p->special = nullptr;
            if (special->e_exit == EXIT_SECRET)
                G_SecretExitLevel(1);
            else
                G_ExitLevel(1);
        }
    }
}

}  // namespace

void P_PlayerInSpecialSector(player_s *player, sector_s *sec)
{
    mobj_s *body = player->mo;
    const bool was_underwater = player->underwater;
    const bool was_swimming = player->swimming;
    player->underwater = player->swimming = player->wet_feet = false;

    region_walk_s w = {player, body,
                       {body->z, body->z + body->height, body->z + player->viewz, body->height},
                       nullptr};

    const extrafloor_s *solid = sec->bottom_ef, *liquid = sec->bottom_liq;
    float floor_h = sec->f_h;
    while (const extrafloor_s *ef = P_NextExtraFloorUp(&solid, &liquid))
    {
        if (ef->bottom_h < floor_h || ef->bottom_h > sec->c_h)
            continue;
        ApplyRegion(w, ef->p, floor_h, ef->top_h);
        floor_h = ef->top_h;
    }
    ApplyRegion(w, sec->p, floor_h, sec->c_h);

    const mobjtype_c *info = body->info;
    if (was_underwater && !player->underwater)
    {
        if (player->air_in_lungs <= info->lung_capacity - info->gasp_start && info->gasp_sound)
            S_StartFX(info->gasp_sound, P_MobjGetSfxCategory(body), body, 0);
        player->air_in_lungs = info->lung_capacity;
    }

    if (was_swimming && !player->swimming)
        player->splash_wait = SPLASH_WAIT;
    else if (!was_swimming && player->swimming)
    {
        const sectortype_c *swim_special = w.swim_special;
        SYS_ASSERT(swim_special);
        if (player->splash_wait == 0 && swim_special->splash_sfx)
            S_StartFX(swim_special->splash_sfx, SNCAT_LEVEL, body, 0);
    }
}
