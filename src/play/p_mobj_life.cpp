// Map object lifecycle: creation, removal into the removal queue and the
// sweep that frees what nobody counts any more, the item-respawn queue,
// puffs and blood, and the two ends of a missile.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qsl/states.h"
#include "qsl/things.h"
#include "src/engine/g_game.h"
#include "src/system/i_system.h"
#include "src/engine/m_random.h"
#include "src/play/p_blockmap.h"
#include "src/play/p_gaps.h"
#include "src/play/p_mobj.h"
#include "src/play/p_mobj_local.h"
#include "src/play/p_level.h"
#include "src/render/r_shader.h"
#include "src/sound/s_sound.h"
#include "src/menu/wi_stuff.h"
#include "src/engine/z_zone.h"

// UnlinkFromWorld steps this on when the object it points at leaves the list, so a walk that keeps
// its place here does not continue into MOBJ_FREED links.
mobj_s *think_cursor = nullptr;

iteminque_s *itemquehead = nullptr;

// Removed objects in the order they were removed; a freed one leaves a
// null entry until the sweep compacts the queue.
static std::vector<mobj_s *> remove_queue;

// The serial of the last object created; restarts with each level.
static uint32_t last_serial = 0;

int P_RemoveQueueSize() { return static_cast<int>(remove_queue.size()); }
mobj_s *P_RemoveQueueAt(int index) { return remove_queue[index]; }

// Overwrites the flag words whole, so bits set during play are lost. Only the visibility target is
// set; P_MobjCreateObject copies it into visibility itself.
void P_MobjTakeTypeDefaults(mobj_s *mo)
{
    const mobjtype_c *info = mo->info;
    mo->flags = info->flags;
    mo->extendedflags = info->extendedflags;
    mo->hyperflags = info->hyperflags;
    mo->health = info->spawnhealth;
    mo->radius = info->radius;
    mo->height = info->height;
    mo->vis_target = info->translucency;
}

mobj_s *P_MobjAllocate()
{
    // aligned_alloc is given a size that is a multiple of the alignment, which this guarantees
    // when fields are added.
    static_assert(sizeof(mobj_s) % alignof(mobj_s) == 0, "whole cache lines");
    void *memory = std::aligned_alloc(alignof(mobj_s), sizeof(mobj_s));
    if (!memory)
        I_Error("Z_Malloc: failed on allocation of %i bytes", int(sizeof(mobj_s)));
    memset(memory, 0, sizeof(mobj_s));
    return static_cast<mobj_s *>(memory);
}

mobj_s *P_MobjCreateObject(float x, float y, float z, const mobjtype_c *info)
{
    mobj_s *mo = P_MobjAllocate();

    mo->serial = ++last_serial;
    mo->info = info;
    mo->x = x;
    mo->y = y;
    P_MobjTakeTypeDefaults(mo);
    mo->visibility = mo->vis_target;
    mo->speed = info->speed;
    mo->fuse = info->fuse;
    mo->side = info->side;
    mo->model_skin = info->model_skin;
    mo->model_last_frame = -1;
    if (level_flags.fastparm)
        mo->speed *= info->fast;

    mo->on_ladder = -1;
    // On gameskill 4 the reaction time stays at the 0 of the zeroed allocation.
    if (gameskill != 4)
        mo->reactiontime = info->reactiontime;
    mo->look_index = P_Random() % MAXPLAYERS;

    // The start state is entered, action and all, at the first thinker
    // pass: tics 0 with the state as its own successor.
    const int start = info->spawn_state    ? info->spawn_state
                      : info->meander_state ? info->meander_state
                                            : info->idle_state;
    // Index 0 stands for no state. A type with none of the three start states would leave state
    // null, which reads as removed and trips the assertion below.
    if (start > 0)
        mo->state = mo->next_state = &states[start];
    mo->tics = 0;
    SYS_ASSERT(!mo->isRemoved());

    if (info->extendedflags & EF_USABLE)
        mo->flags |= MF_TOUCHY;

    if (info->dlight[0].type != DLITE_NONE)
    {
        mo->dlight.qty = mo->dlight.target = info->dlight[0].radius;
        mo->dlight.color = info->dlight[0].colour;
    }

    // Linking comes after the type defaults, which supply radius and flags, and before the gap
    // computation, which needs the subsector. origheight keeps the z that was asked for, while
    // mo->z takes the height the gap computation returns.
    P_SetThingPosition(mo);
    mo->origheight = z;
    mo->z = P_ComputeThingGap(mo, mo->subsector->sector, z, &mo->floorz, &mo->ceilingz);
    mo->dropoffz = mo->floorz;

    if (mo->flags & MF_COUNTKILL)
        wi_stats.total_kills++;
    if (mo->flags & MF_COUNTITEM)
        wi_stats.total_items++;

    // New objects go in at the head, so a walk already under way toward the tail does not meet
    // objects created during it.
    if (mobjlisthead)
    {
        SYS_ASSERT(mobjlisthead->prev == nullptr);
        mobjlisthead->prev = mo;
    }
    mo->next = mobjlisthead;
    mo->prev = nullptr;
    mobjlisthead = mo;

    // Without this the history would still be zero and the object would be drawn gliding in from
    // the map origin during its first tic.
    mo->UpdateLastTicRender();
    return mo;
}

static void DropRef(mobj_s *&field)
{
    if (field)
    {
        field->refcount--;
        field = nullptr;
    }
}

// Done at removal rather than at freeing, so that two removed objects that referred to each other
// do not keep each other in the queue for good.
static void DropAllRefs(mobj_s *mo)
{
    DropRef(mo->target);
    DropRef(mo->source);
    DropRef(mo->tracer);
    DropRef(mo->supportobj);
    DropRef(mo->above_mo);
    DropRef(mo->below_mo);
}

static bool ItemRespawnOn() { return deathmatch == 2 || level_flags.itemrespawn; }

static void QueueItemRespawn(const mobj_s *mo)
{
    iteminque_s *entry = new iteminque_s{};
    entry->spawnpoint = mo->spawnpoint;
    entry->time = mo->info->respawntime;

    // Appends at the tail. `tail` ends on the null link to fill, which is itemquehead itself when
    // the queue is empty, and `last` is then null as the entry's prev.
    iteminque_s **tail = &itemquehead;
    iteminque_s *last = nullptr;
    while (*tail)
    {
        last = *tail;
        tail = &last->next;
    }
    entry->prev = last;
    *tail = entry;
}

// Unlinks the object from the level's grids and lists and from the global
// object list.
static void UnlinkFromWorld(mobj_s *mo)
{
    P_UnsetThingFinally(mo);

    if (mo->prev)
        SYS_ASSERT(mo->prev->next == mo);
    else
        SYS_ASSERT(mobjlisthead == mo);
    if (mo->next)
        SYS_ASSERT(mo->next->prev == mo);

    // Must happen before the links are overwritten below, while mo->next still leads to the rest
    // of the list.
    if (think_cursor == mo)
        think_cursor = mo->next;

    if (mo->prev)
        mo->prev->next = mo->next;
    else
        mobjlisthead = mo->next;
    if (mo->next)
        mo->next->prev = mo->prev;
    mo->next = mo->prev = MOBJ_FREED;
}

static void FreeObject(mobj_s *mo)
{
    // The object is a sound origin, so its sounds are stopped before its memory goes.
    S_StopFX(mo);
    if (mo->dlight.shader)
        R_DestroyShader(mo->dlight.shader);
    Z_Free(mo);
}

void P_RemoveMobj(mobj_s *mo)
{
    if (mo->isRemoved())
    {
        I_Debugf("Warning: Object %p (%s) REMOVED TWICE\n", static_cast<void *>(mo),
                 mo->info ? mo->info->name.c_str() : "???");
        return;
    }

    // The type's flags decide whether this is an item, since the object's own may have changed in
    // play; the object's flags rule out missiles and dropped items.
    if ((mo->info->flags & MF_SPECIAL) && !(mo->flags & (MF_MISSILE | MF_DROPPED)) &&
        !(mo->info->extendedflags & EF_NORESPAWN) && ItemRespawnOn())
        QueueItemRespawn(mo);

    // A null state is what marks the object as removed. Its memory stays readable for those who
    // still hold a pointer, until the sweep frees it.
    mo->state = mo->next_state = nullptr;
    DropAllRefs(mo);
    UnlinkFromWorld(mo);

    // The fuse is reused as the countdown from here on.
    mo->fuse = REMOVE_COUNTDOWN;
    remove_queue.push_back(mo);
}

void P_SweepRemoveQueue()
{
    bool freed = false;
    // Entries are not null here, because each sweep that frees something compacts the queue before
    // it ends.
    for (mobj_s *&mo : remove_queue)
    {
        mo->fuse--;
        // Warns once, on the 104th sweep, about an object still counted. From the 105th on, the
        // fuse is 0 or below and the object goes at the first sweep that finds its count at zero.
        if (mo->fuse == 1 && mo->refcount != 0)
        {
            I_Warning("Bad ref count for %s = %d.\n", mo->info->name.c_str(), mo->refcount);
            continue;
        }
        if (mo->fuse > 0 || mo->refcount != 0)
            continue;
        FreeObject(mo);
        mo = nullptr;
        freed = true;
    }
    if (freed)
    {
        std::vector<mobj_s *> kept;
        kept.reserve(remove_queue.size());
        for (mobj_s *mo : remove_queue)
            if (mo)
                kept.push_back(mo);
        remove_queue.swap(kept);
    }
}

void P_RemoveAllMobjs()
{
    // UnlinkFromWorld moves mobjlisthead on, which is what ends this loop. References are not
    // dropped one by one, since every referent is freed as well.
    while (mobjlisthead)
    {
        mobj_s *mo = mobjlisthead;
        UnlinkFromWorld(mo);
        mo->refcount = 0;
        FreeObject(mo);
    }
    // Everything goes at once, so what the queued objects are still
    // counted by no longer matters: they go too.
    for (mobj_s *mo : remove_queue)
        FreeObject(mo);
    remove_queue.clear();
    think_cursor = nullptr;
    last_serial = 0;

    for (player_s *p : players)
    {
        if (p)
        {
            p->mo = nullptr;
            p->attacker = nullptr;
        }
    }
}

void P_NumberMobjsInListOrder()
{
    mobj_s *oldest = mobjlisthead;
    while (oldest && oldest->next)
        oldest = oldest->next;
    last_serial = 0;
    // The list is newest first, so this walks back from the tail: for a list C, B, A, object A
    // gets 1, B 2 and C 3, and the next object created gets 4.
    for (mobj_s *mo = oldest; mo; mo = mo->prev)
        mo->serial = ++last_serial;
}

void P_MobjExplodeMissile(mobj_s *mo)
{
    mo->flags &= ~(MF_MISSILE | MF_TOUCHY);
    mo->extendedflags &= ~(EF_BOUNCE | EF_USABLE);
    mo->mom[0] = mo->mom[1] = mo->mom[2] = 0;

    S_StartFX(mo->info->deathsound, SNCAT_THING, mo, 0);

    // Drawn before the test, so the random sequence advances by one whether or not the object is
    // still there.
    const int r = P_Random();
    if (!mo->isRemoved() && mo->next_state)
    {
        // Only scheduled: with tics at 0 the death state is left to the thinker. A type without a
        // death state gets a null next_state.
        mo->next_state = mo->info->death_state ? &states[mo->info->death_state] : nullptr;
        mo->tics = 0;
        mo->tic_skip = r & 3;
    }
}

void P_MobjRemoveMissile(mobj_s *mo)
{
    // Goes first because P_RemoveMobj reads MF_MISSILE to keep missiles out of the item queue. The
    // writes after it are valid, as the object is only queued and not yet freed.
    P_RemoveMobj(mo);
    mo->mom[0] = mo->mom[1] = mo->mom[2] = 0;
    mo->flags &= ~(MF_MISSILE | MF_TOUCHY);
    mo->extendedflags &= ~EF_BOUNCE;
}

void P_MobjItemRespawn()
{
    if (!ItemRespawnOn())
        return;

    iteminque_s *entry = itemquehead;
    while (entry)
    {
        iteminque_s *next = entry->next;
        // An entry queued with time 35 comes back on the 35th call. While item respawn is off the
        // times stand still.
        if (--entry->time > 0)
        {
            entry = next;
            continue;
        }

        const mobjtype_c *info = entry->spawnpoint.info;
        if (!info)
            I_Error("P_MobjItemRespawn: No such item type!");
        SYS_ASSERT(info->respawneffect);

        // A reference into the entry, so the entry may be deleted only after its last use.
        const spawnpoint_t &sp = entry->spawnpoint;
        P_MobjCreateObject(sp.x, sp.y, sp.z, info->respawneffect);
        mobj_s *mo = P_MobjCreateObject(sp.x, sp.y, sp.z, info);
        mo->angle = sp.angle;
        mo->vertangle = sp.slope;
        // Kept on the new item so that it can be queued again when it is next removed.
        mo->spawnpoint = sp;

        if (entry->prev)
            entry->prev->next = next;
        else
            itemquehead = next;
        if (next)
            next->prev = entry->prev;
        delete entry;
        entry = next;
    }
}

void P_RemoveItemsInQue()
{
    while (itemquehead)
    {
        iteminque_s *next = itemquehead->next;
        delete itemquehead;
        itemquehead = next;
    }
}

// The first state change of a puff or blood object comes after one tic
// (a new object's tics are 0).
static void ShortenFirstState(mobj_s *mo)
{
    // Tics of 0 become 0 to -3 and are then raised to 1. The lower bound matters, since -1 would
    // mean forever.
    mo->tics -= P_Random() & 3;
    if (mo->tics < 1)
        mo->tics = 1;
}

void P_SpawnPuff(float x, float y, float z, const mobjtype_c *puff, angle_t angle)
{
    const int r = P_RandomNegPos();
    mobj_s *mo = P_MobjCreateObject(x, y, z + r * 0.0125f, puff);
    mo->mom[2] = puff->float_speed;
    mo->angle = angle;
    ShortenFirstState(mo);
}

void P_SpawnBlood(float x, float y, float z, float damage, angle_t angle, const mobjtype_c *blood)
{
    // The blood flies back against the angle passed in.
    angle += ANG180;

    int num = 1;
    // Damage 40 gives 10 to 16 objects; any damage below 32 counts as 7 and gives 7 to 13.
    if (level_flags.blood)
        num = static_cast<int>((damage / 4 > 7 ? damage / 4 : 7) + M_Random() % 7);

    for (int k = num - 1; k >= 0; k--)
    {
        // Height and angle carry over from one object to the next, so the offsets add up along the
        // loop instead of scattering around the starting point.
        z += P_RandomNegPos() / 64.0f;
        angle += static_cast<angle_t>(P_RandomNegPos() * 5965232);

        mobj_s *mo = P_MobjCreateObject(x, y, z, blood);
        mo->angle = angle;
        // Earlier objects are faster and steeper: k = 12 has slope 4 and speed 3, while the last,
        // k = 0, has slope 2 and speed 0 and just drops.
        mo->vertangle = M_ATan((k + 12) / 6.0f);

        const float speed = k * 0.25f;
        const float vc = M_Cos(mo->vertangle);
        mo->mom[0] = vc * speed * M_Cos(angle);
        mo->mom[1] = vc * speed * M_Sin(angle);
        mo->mom[2] = M_Sin(mo->vertangle) * speed;

        ShortenFirstState(mo);

        // A new object's next_state is its start state, so damage of 12 or less enters that at
        // once. At 8 or less the object also enters the state that next_state then names. The null
        // tests cover an object with no state to go to, including one removed by the first change.
        if (damage <= 12 && mo->next_state)
            P_SetMobjState(mo, static_cast<int>(mo->next_state - states));
        if (damage <= 8 && mo->next_state)
            P_SetMobjState(mo, static_cast<int>(mo->next_state - states));
    }
}
