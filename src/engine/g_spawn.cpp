// Players in a level: the start lists that the level loader fills, the
// console and display players, the choice of a start for each player with
// its fallbacks, voodoo dolls, the resets of a new life and of a level's
// end, the old avatars of a hub revisit, and the body queue of corpses.
#include "src/engine/g_game.h"

#include <cmath>

#include "qsl/things.h"
#include "src/system/i_system.h"
#include "src/engine/m_argv.h"
#include "src/engine/m_random.h"
#include "src/play/p_bot.h"
#include "src/play/p_inventory.h"
#include "src/play/p_map.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "src/play/p_weapon.h"

// Puts each player into the level as a body. SpawnInitialPlayers walks the player slots and sends
// each player to the deathmatch, hub or co-op chooser; each of these picks from the start lists
// and ends in P_SpawnPlayer, which makes the body and ties it to the player. The start lists and
// consoleplayer1 must therefore be set before it runs. On a hub revisit G_MarkPlayerAvatars has to
// run while the old bodies are still the players' own, and G_RemoveOldAvatars once the new ones
// exist.
player_s *players[MAXPLAYERS];
int numplayers = 0;
int numbots = 0;
int consoleplayer1 = -1;
int consoleplayer2 = -1;
int displayplayer = -1;

std::vector<spawnpoint_t> coop_starts;
std::vector<spawnpoint_t> dm_starts;
std::vector<spawnpoint_t> hub_starts;
std::vector<spawnpoint_t> voodoo_dolls;

mobj_s *bodyqueue[BODYQUEUE_SIZE];
int bodyqueue_size = 0;

void G_ClearPlayerStarts()
{
    coop_starts.clear();
    dm_starts.clear();
    hub_starts.clear();
    voodoo_dolls.clear();
}

void G_AddCoopStart(const spawnpoint_t &point)
{
    coop_starts.push_back(point);
}

void G_AddDeathmatchStart(const spawnpoint_t &point)
{
    dm_starts.push_back(point);
}

void G_AddHubStart(const spawnpoint_t &point)
{
    hub_starts.push_back(point);
}

void G_AddVoodooDoll(const spawnpoint_t &point)
{
    voodoo_dolls.push_back(point);
}

// Start numbers count from 1, so callers pass pnum + 1. With duplicate starts the first one added
// wins. The pointer leads into coop_starts and goes stale as soon as that list grows or is
// cleared.
spawnpoint_t *G_FindCoopPlayer(int playernum)
{
    for (spawnpoint_t &point : coop_starts)
    {
        SYS_ASSERT(point.info);
        if (point.info->playernum == playernum)
            return &point;
    }
    return nullptr;
}

// Only forgets the bodies: it neither lowers their refcount nor removes them from the level.
void G_ClearBodyQueue()
{
    for (mobj_s *&body : bodyqueue)
        body = nullptr;
    bodyqueue_size = 0;
}

// The queue is a ring, and bodyqueue_size counts every body added since the last clear, not the
// bodies held. Body number BODYQUEUE_SIZE + 1 thus lands in slot 0 and pushes out the oldest one.
void G_AddBodyToQueue(mobj_s *mo)
{
    mobj_s *&slot = bodyqueue[bodyqueue_size % BODYQUEUE_SIZE];
    if (bodyqueue_size >= BODYQUEUE_SIZE && slot)
    {
        // Gives back the reference taken below when this body was queued, before the body is
        // removed.
        slot->refcount--;
        P_RemoveMobj(slot);
    }
    mo->refcount++;
    slot = mo;
    bodyqueue_size++;
}

//
// Console and display players
//

static void ClearFlagOfEveryPlayer(int flag)
{
    for (player_s *p : players)
        if (p)
            p->playerflags &= ~flag;
}

// Takes PFLAG_CONSOLE from all players, the second console player included, so
// G_SetConsole2_Player has to come after this call. pnum must be a valid, occupied slot.
void G_SetConsolePlayer(int pnum)
{
    consoleplayer1 = pnum;
    SYS_ASSERT(players[pnum]);
    ClearFlagOfEveryPlayer(PFLAG_CONSOLE);

    player_s *p = players[pnum];
    p->playerflags |= PFLAG_CONSOLE;

    // With -testbot a bot is set up for the console player in place of the builder that turns
    // console input into commands.
    if (M_CheckParm("-testbot"))
        P_BotCreate(p, false);
    else
    {
        p->builder = P_ConsolePlayerBuilder;
        p->build_data = nullptr;
    }
}

void G_SetConsole2_Player(int pnum)
{
    consoleplayer2 = pnum;
    SYS_ASSERT(players[pnum]);

    player_s *p = players[pnum];
    // Added without clearing the flag elsewhere, so both console players carry it.
    p->playerflags |= PFLAG_CONSOLE;
    p->builder = P_ConsolePlayerBuilder;
    p->build_data = nullptr;
}

void G_SetDisplayPlayer(int pnum)
{
    displayplayer = pnum;
    SYS_ASSERT(players[displayplayer]);
    ClearFlagOfEveryPlayer(PFLAG_DISPLAY);

    players[displayplayer]->playerflags |= PFLAG_DISPLAY;
}

void G_ToggleDisplayPlayer()
{
    // Starts at the slot after the current one and wraps: from slot 2 it tries 3, 4 and so on, and
    // comes back to 2 last, so a lone player stays displayed. With displayplayer still -1 the
    // first slot tried is 0.
    for (int i = 1; i <= MAXPLAYERS; i++)
    {
        int pnum = (displayplayer + i) % MAXPLAYERS;
        if (players[pnum])
        {
            G_SetDisplayPlayer(pnum);
            return;
        }
    }
}

//
// Spawning
//

static bool SingleOrCoopAlone()
{
    return deathmatch == 0 && numplayers <= 1;
}

static bool CoopTogether()
{
    return deathmatch == 0 && numplayers > 1;
}

// The common end of all the choosers. It does not ask whether the spot is free; G_CheckSpot does
// that for the callers that care.
static void P_SpawnPlayer(player_s *p, const spawnpoint_t *point, bool is_hub)
{
    if (!point->info)
        I_Error("P_SpawnPlayer: No such item type!");

    const mobjtype_c *info = point->info;
    I_Debugf("* P_SpawnPlayer %d @ %1.0f,%1.0f\n", info->playernum, point->x, point->y);

    // Deathmatch starts are for anyone: the player brings its own thing.
    if (info->playernum <= 0)
        info = mobjtypes.LookupPlayer(p->pnum + 1);

    // Only a player marked PS_REBORN starts afresh; any other keeps the health, weapons and ammo
    // it brought along. This has to come before the body is made, because Reborn clears p->mo and
    // the body copies p->health.
    if (p->playerstate == PS_REBORN)
    {
        p->Reborn();
        P_GiveInitialBenefits(p, info);
    }

    mobj_s *mobj = P_MobjCreateObject(point->x, point->y, point->z, info);
    mobj->angle = point->angle;
    mobj->vertangle = point->slope;
    mobj->player = p;
    mobj->health = p->health;

    p->mo = mobj;
    p->playerstate = PS_ALIVE;
    p->refire = 0;
    p->damagecount = 0;
    p->damage_pain = 0;
    p->bonuscount = 0;
    p->extralight = 0;
    p->effect_colourmap = nullptr;
    // The eye height is a fraction of the body's height: a body 56 high with a viewheight of 0.75
    // sees from 42.
    p->std_viewheight = mobj->height * info->viewheight;
    p->viewheight = p->std_viewheight;
    p->zoom_fov = 0;
    p->jumpwait = 0;
    p->attackdown[0] = p->attackdown[1] = false;
    p->usedown = false;
    p->actiondown[0] = p->actiondown[1] = false;

    // A single player entering a hub level keeps the weapon state that the
    // hub save restored.
    if (!(is_hub && SingleOrCoopAlone()))
        P_SetupPsprites(p);

    // Deathmatch hands out all sixteen low card bits. In co-op each player's body gets every side
    // bit instead, so all of them share a side.
    if (deathmatch > 0)
        p->cards = 0xFFFF;
    else if (CoopTogether())
        mobj->side = ~0;

    // Whatever stands on the spot is killed.
    P_TeleportMove(mobj, mobj->x, mobj->y, mobj->z);

    if (CoopTogether() && !level_flags.friendly_fire)
        mobj->hyperflags |= HF_SIDEIMMUNE;
}

// Another player's body closer than 8 units in x and y blocks the spot.
static bool G_CheckSpot(player_s *p, const spawnpoint_t *point)
{
    // Despite its name this also spawns: when no one blocks the spot, the player is placed there
    // before true is returned. Players without a body yet are passed over.
    for (const player_s *other : players)
    {
        if (!other || other == p || !other->mo)
            continue;
        // Height is ignored. A body 7 units off in both x and y blocks the spot; one exactly 8 off
        // in either does not.
        if (fabsf(other->mo->x - point->x) < 8 && fabsf(other->mo->y - point->y) < 8)
            return false;
    }
    P_SpawnPlayer(p, point, false);
    return true;
}

// Tries the starts of a list in turn, from index `first` on and wrapping.
static bool SpawnAtFreeStart(player_s *p, std::vector<spawnpoint_t> &starts, int first)
{
    // With 4 starts and first = 6 the order is 2, 3, 0, 1. An empty list returns false before the
    // modulo could divide by zero; first must not be negative.
    int count = static_cast<int>(starts.size());
    for (int j = 0; j < count; j++)
        if (G_CheckSpot(p, &starts[(first + j) % count]))
            return true;
    return false;
}

void G_DeathMatchSpawnPlayer(player_s *p)
{
    // pnum counts from 0, so a player with pnum 4 needs five starts, and that is the number
    // recommended.
    if (p->pnum >= static_cast<int>(dm_starts.size()))
        I_Warning("Few deathmatch spots, %d recommended.\n", p->pnum + 1);

    // One random number serves both lists, so a spawn draws once from P_Random here however many
    // starts turn out to be taken.
    int r = P_Random();
    if (SpawnAtFreeStart(p, dm_starts, r) || SpawnAtFreeStart(p, coop_starts, r))
        return;

    I_Error("No usable DM start found!");
}

// A player whose own start is taken, or who has none (more players than
// the map has starts), takes a free co-op start counting from its own
// number, then a free deathmatch start.
void G_CoopSpawnPlayer(player_s *p)
{
    spawnpoint_t *own = G_FindCoopPlayer(p->pnum + 1);
    if (own && G_CheckSpot(p, own))
        return;

    if (own)
        I_Warning("Player %d start is invalid.\n", p->pnum + 1);
    else
        I_Warning("Missing player %d start !\n", p->pnum + 1);

    // Player slot 5 on a map with 4 co-op starts begins at index 1 (5 % 4) and tries 1, 2, 3, 0
    // before turning to the deathmatch starts.
    if (SpawnAtFreeStart(p, coop_starts, p->pnum) ||
        SpawnAtFreeStart(p, dm_starts, p->pnum))
        return;

    I_Error("No usable player start found!\n");
}

// Only a start with both the tag and the player's own number will do; there is no fallback and no
// test for a taken spot. The player must have no body, which SpawnInitialPlayers sees to.
void G_HubSpawnPlayer(player_s *p, int tag)
{
    SYS_ASSERT(!p->mo);

    // Counted only to tell the two errors apart: the tag exists but has no start for this player,
    // or no start has the tag at all.
    int with_tag = 0;
    for (const spawnpoint_t &point : hub_starts)
    {
        SYS_ASSERT(point.info);
        if (point.tag != tag)
            continue;
        with_tag++;
        if (point.info->playernum == p->pnum + 1)
        {
            P_SpawnPlayer(p, &point, true);
            return;
        }
    }

    if (with_tag > 0)
        I_Error("No usable hub start for player %d (tag %d)\n", p->pnum + 1, tag);
    I_Error("Missing hub starts with tag %d\n", tag);
}

// Runs after the player has spawned, since a doll copies the player's health of that moment. A
// doll points to the player, but p->mo goes on pointing to the real body.
void G_SpawnVoodooDolls(player_s *p)
{
    for (const spawnpoint_t &point : voodoo_dolls)
    {
        const mobjtype_c *info = point.info;
        if (info->playernum != p->pnum + 1)
            continue;
        SYS_ASSERT(info->playernum > 0);

        I_Debugf("* P_SpawnVoodooDoll %d @ %1.0f,%1.0f\n", info->playernum, point.x, point.y);

        mobj_s *doll = P_MobjCreateObject(point.x, point.y, point.z, info);
        doll->angle = point.angle;
        doll->vertangle = point.slope;
        doll->player = p;
        doll->health = p->health;
        if (CoopTogether())
            doll->side = ~0;

        P_TeleportMove(doll, doll->x, doll->y, doll->z);
    }
}

// Expects consoleplayer1 to be chosen already. In deathmatch spawn_dolls has no effect, as the
// loop moves on before reaching the dolls.
void SpawnInitialPlayers(bool spawn_dolls)
{
    I_Debugf("Deathmatch %d\n", deathmatch);

    for (player_s *p : players)
    {
        if (!p)
            continue;

        // The old body stays in the level but no longer belongs to anyone. G_RemoveOldAvatars
        // follows the link cut here, so a body that it is to redirect must not still be p->mo at
        // this point.
        if (p->mo)
        {
            p->mo->player = nullptr;
            p->mo = nullptr;
        }

        if (deathmatch > 0)
        {
            G_DeathMatchSpawnPlayer(p);
            continue;
        }

        if (curr_hub_tag > 0)
            G_HubSpawnPlayer(p, curr_hub_tag);
        else
            G_CoopSpawnPlayer(p);

        if (spawn_dolls)
            G_SpawnVoodooDolls(p);
    }

    if (consoleplayer1 < 0 || !players[consoleplayer1] || !players[consoleplayer1]->mo)
        I_Error("Missing player start !\n");

    G_SetDisplayPlayer(consoleplayer1);
}

//
// Lives and levels
//

void player_s::Reborn()
{
    I_Debugf("player_s::Reborn\n");

    // Set back to alive so that the reset happens once per rebirth. Health stays 0 until
    // P_SpawnPlayer calls P_GiveInitialBenefits.
    playerstate = PS_ALIVE;
    mo = nullptr;
    health = 0;

    for (int i = 0; i < NUMARMOUR; i++)
    {
        armours[i] = 0;
        armour_types[i] = nullptr;
    }
    totalarmour = 0;

    for (float &power : powers)
        power = 0;
    keep_powers = 0;
    cards = 0;

    // Neither value is a valid index into weapons, and the two differ, so they must not be merged
    // into one.
    ready_wp = -1;
    pending_wp = -2;
    for (playerweapon_t &w : weapons)
        w = playerweapon_t{};
    for (int &choice : key_choices)
        choice = -1;
    for (int &avail : avail_weapons)
        avail = 0;
    for (playerammo_t &a : ammo)
        a = playerammo_t{};

    cheats = 0;
    refire = 0;
    deltaviewheight = 0;
    kick_offset = 0;
    zoom_fov = 0;

    bonuscount = 0;
    damagecount = 0;
    damage_pain = 0;
    extralight = 0;
    flash = false;
    attacker = nullptr;
    effect_colourmap = nullptr;
    effect_left = 0;

    for (pspdef_t &psp : psprites)
        psp = pspdef_t{};

    jumpwait = 0;
    idlewait = 0;
    splash_wait = 0;
    air_in_lungs = 0;
    underwater = false;
    swimming = false;
    wet_feet = false;
    grin_count = 0;
    attackdown_count = 0;

    remember_atk[0] = remember_atk[1] = -1;
    weapon_last_frame = -1;
}

// Within a hub, powers and cards go along to the next level; otherwise they end here, together
// with the body's MF_FUZZY flag. The short-lived screen and damage effects end in both cases.
void G_PlayerFinishLevel(player_s *p, bool into_hub)
{
    if (!into_hub)
    {
        for (float &power : p->powers)
            power = 0;
        p->keep_powers = 0;
        p->cards = 0;
        if (p->mo)
            p->mo->flags &= ~MF_FUZZY;
    }

    p->extralight = 0;
    p->effect_colourmap = nullptr;
    p->damagecount = 0;
    p->damage_pain = 0;
    p->bonuscount = 0;
    p->grin_count = 0;
}

//
// Hub revisits
//

void G_MarkPlayerAvatars()
{
    // The flag goes on the bodies themselves, so they can still be told apart after p->mo has
    // moved on to a new one.
    for (player_s *p : players)
        if (p && p->mo)
            p->mo->hyperflags |= HF_OLD_AVATAR;
}

// Accepts null, so the callers can pass a target, source or support object without testing it
// first.
static bool IsOldAvatar(const mobj_s *mo)
{
    return mo && (mo->hyperflags & HF_OLD_AVATAR);
}

// Works in two passes: first every reference to an old avatar is turned to its player's new body,
// and only then are the old ones removed. Removing in the same pass would leave later objects
// pointing at removed ones. It needs each referenced avatar to keep its player link and that
// player to have a new body.
void G_RemoveOldAvatars()
{
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
    {
        if (IsOldAvatar(mo->target))
        {
            SYS_ASSERT(mo->target->player);
            SYS_ASSERT(mo->target->player->mo);
            mo->SetTarget(mo->target->player->mo);
        }
        if (IsOldAvatar(mo->source))
            mo->SetSource(mo->source->player->mo);
        if (IsOldAvatar(mo->supportobj))
            mo->SetSupportObj(mo->supportobj->player->mo);
    }

    mobj_s *next;
    for (mobj_s *mo = mobjlisthead; mo; mo = next)
    {
        // Read before the removal, after which mo must not be used any more.
        next = mo->next;
        if (IsOldAvatar(mo))
        {
            I_Debugf("Removing old avatar: %p\n", static_cast<void *>(mo));
            P_RemoveMobj(mo);
        }
    }
}
