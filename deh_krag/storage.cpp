// The modification store, the marks of modified objects and the passes that
// extend them from states and ammunition to their owners.
#include "deh_krag/storage.h"

#include "deh_krag/system.h"

#include <cstdlib>
#include <cstring>

namespace Deh_Krag
{
namespace Storage
{
// Keeps patch changes to the built-in tables reversible and records which objects they touch.
// RememberMod only queues a cell and its new value; ApplyAll later swaps the queued values into
// the tables, and RestoreAll undoes them and empties the queue. The mark functions set flags on
// things, states, weapons, sounds and ammunition. StateDependencies and AmmoDependencies then
// extend state and ammunition marks to the things and weapons that own them, so they must run
// after the marking is complete.
static constexpr int ENTRIES_PER_BLOCK = 256;

struct block_s
{
    block_s *next;
    block_s *prev;
    int count;
    struct
    {
        // The int to change, held by address, so it must stay valid until RestoreAll has run.
        int *cell;
        // Holds the new value before ApplyAll and the old one after it.
        int value;
    } entries[ENTRIES_PER_BLOCK];
};

// head is the newest block, tail the oldest; blocks link from newer (next)
// to older (prev).
static block_s *head = nullptr;
static block_s *tail = nullptr;

// A conversion that stopped early leaves its changes unapplied; they are
// dropped here without touching the tables.
void Startup()
{
    while (head)
    {
        block_s *older = head->prev;
        free(head);
        head = older;
    }
    tail = nullptr;
}

void RememberMod(int *cell, int value)
{
    if (!head || head->count == ENTRIES_PER_BLOCK)
    {
        // The zeroed memory gives a count of 0 and a null next, so only prev needs setting.
        block_s *block = (block_s *)calloc(1, sizeof(block_s));
        if (!block)
            FatalError("Out of memory (modification store)\n");
        block->prev = head;
        if (head)
            head->next = block;
        head = block;
        if (!tail)
            tail = block;
    }

    head->entries[head->count].cell = cell;
    head->entries[head->count].value = value;
    head->count++;
}

// Runs from oldest to newest so that the last change to a cell wins. With a cell at 100 changed to
// 150 and then 200, the cell ends at 200 and the entries hold 100 and 150.
void ApplyAll()
{
    for (block_s *block = tail; block; block = block->next)
        for (int i = 0; i < block->count; i++)
        {
            int old = *block->entries[i].cell;
            *block->entries[i].cell = block->entries[i].value;
            block->entries[i].value = old;
        }
}

// Needs ApplyAll to have run once, since the entries must hold old values by now. Walking newest
// to oldest matters for a cell changed twice: in the example above it goes back to 150, then to
// 100.
void RestoreAll()
{
    while (head)
    {
        for (int i = head->count - 1; i >= 0; i--)
            *head->entries[i].cell = head->entries[i].value;

        block_s *older = head->prev;
        free(head);
        head = older;
    }
    tail = nullptr;
}

void ForgetMarks()
{
    memset(Things::mobj_modified, 0, sizeof(Things::mobj_modified));
    memset(Frames::state_modified, 0, sizeof(Frames::state_modified));
    memset(Weapons::weapon_modified, 0, sizeof(Weapons::weapon_modified));
    memset(Ammo::ammo_modified, 0, sizeof(Ammo::ammo_modified));
    Sounds::some_sound_modified = false;
}
}

namespace Things
{
bool mobj_modified[NUMMOBJ_BEX];

void MarkThing(int n)
{
    DEH_ASSERT(0 <= n && n < NUMMOBJ_BEX);
    mobj_modified[n] = true;

    // The flash follows the fog, and the cube writes the fire's states.
    if (n == MT_TFOG)
        mobj_modified[MT_TELEPORTMAN] = true;
    if (n == MT_SPAWNFIRE)
        mobj_modified[MT_SPAWNSHOT] = true;
}
}

namespace Frames
{
bool state_modified[NUMSTATES_BEX];

void MarkState(int n)
{
    DEH_ASSERT(0 <= n && n < NUMSTATES_BEX);
    // State 0 is accepted but never marked.
    if (n > 0)
        state_modified[n] = true;
}

// Both ends are inclusive, so 10 to 20 overlaps 20 to 25. A negative first2 means the owner has no
// second range.
static bool Overlaps(const owner_range_t &r, int lo, int hi)
{
    if (r.first <= hi && lo <= r.last)
        return true;
    return r.first2 >= 0 && r.first2 <= hi && lo <= r.last2;
}

void StateDependRange(int lo, int hi)
{
    DEH_ASSERT(0 <= lo && lo <= hi && hi < NUMSTATES_BEX);
    if (lo == 0)
        return;

    // Weapon states end at 89; the range is split where things begin.
    if (lo <= 89 && hi >= 90)
    {
        // For example, 85 to 95 becomes 85 to 89 for weapons and 90 to 95 for things; neither half
        // is split again.
        StateDependRange(lo, 89);
        StateDependRange(90, hi);
        return;
    }

    if (hi < 90)
    {
        for (int i = 0; i < weapon_range_count; i++)
            if (Overlaps(weapon_range[i], lo, hi))
                Weapons::MarkWeapon(weapon_range[i].owner);
        return;
    }

    for (int i = 0; i < thing_range_count; i++)
        if (Overlaps(thing_range[i], lo, hi))
            Things::MarkThing(thing_range[i].owner);
}

void StateDependencies()
{
    for (int a = 1; a < NUMSTATES_BEX; a++)
    {
        if (!state_modified[a])
            continue;
        // Neighbouring marked states are handled as one run: with 5, 6 and 7 marked, the owners
        // are searched once for 5 to 7.
        int b = a;
        while (b + 1 < NUMSTATES_BEX && state_modified[b + 1])
            b++;
        StateDependRange(a, b);
        a = b;
    }
}
}

namespace Weapons
{
bool weapon_modified[NUMWEAPONS];

void MarkWeapon(int n)
{
    DEH_ASSERT(0 <= n && n < NUMWEAPONS);
    weapon_modified[n] = true;
}

void Startup()
{
    memset(weapon_modified, 0, sizeof(weapon_modified));
}
}

namespace Sounds
{
bool some_sound_modified = false;

void MarkSound(int n)
{
    DEH_ASSERT(0 <= n && n < NUMSFX_BEX);
    // One flag serves all sounds; sound 0 does not set it.
    if (n > 0)
        some_sound_modified = true;
}
}

namespace Ammo
{
int plr_max[NUMAMMO];
int pickups[NUMAMMO];
bool ammo_modified[NUMAMMO];

void Startup()
{
    static const int start_max[NUMAMMO] = {200, 50, 300, 50};
    static const int start_pickups[NUMAMMO] = {10, 4, 20, 1};

    memcpy(plr_max, start_max, sizeof(plr_max));
    memcpy(pickups, start_pickups, sizeof(pickups));
    memset(ammo_modified, 0, sizeof(ammo_modified));
}

void MarkAmmo(int n)
{
    DEH_ASSERT(0 <= n && n < NUMAMMO);
    ammo_modified[n] = true;
}

void AmmoDependencies()
{
    // The item things of each ammunition type: bullets, shells, cells, rockets.
    static const int ammo_things[NUMAMMO][2] = {{63, 64}, {69, 70}, {67, 68}, {65, 66}};

    bool any = false;
    for (int i = 0; i < NUMAMMO; i++)
    {
        if (!ammo_modified[i])
            continue;
        any = true;
        Things::MarkThing(ammo_things[i][0]);
        Things::MarkThing(ammo_things[i][1]);
    }

    if (any)
    {
        // These two are marked whichever ammunition type changed.
        Things::MarkThing(MT_PLAYER);
        Things::MarkThing(MT_BACKPACK);
    }
}
}

namespace Misc
{
int init_ammo, max_health, max_armour, green_armour_class, blue_armour_class;
int bfg_cells_per_shot, soul_health, soul_limit, mega_health, monster_infight;

void Startup()
{
    init_ammo = 50;
    max_health = 200;
    max_armour = 200;
    green_armour_class = 1;
    blue_armour_class = 2;
    bfg_cells_per_shot = 40;
    soul_health = 200;
    soul_limit = 200;
    mega_health = 200;
    monster_infight = 202;
}
}
}
