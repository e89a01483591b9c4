// The map's things: each record becomes a player start, a deathmatch or
// hub start, a voodoo doll, or a map object when the game's skill, mode
// and options want it.
#include <map>

#include "qsl/sectors.h"
#include "qsl/states.h"
#include "qsl/things.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/system/i_system.h"
#include "src/engine/m_random.h"
#include "src/play/p_mobj.h"
#include "src/play/p_setup_local.h"
#include "src/play/p_level.h"
#include "src/render/r_point.h"
#include "src/engine/w_wad.h"

// How often each unknown thing type was met on this level.
static std::map<int, int> unknown_thing_map;

void ClearUnknownThings()
{
    unknown_thing_map.clear();
}

static void UnknownThingWarning(int type, float x, float y)
{
    int count = ++unknown_thing_map[type];
    if (count <= 2)
        I_Warning("Unknown thing type %i at (%1.0f, %1.0f)\n", type, x, y);
    else if (count == 3)
        I_Warning("More unknown things of type %i found...\n", type);
}

// Map thing options.
enum
{
    MTF_EASY = 0x1,
    MTF_NORMAL = 0x2,
    MTF_HARD = 0x4,
    MTF_AMBUSH = 0x8,
    MTF_NOT_SINGLE = 0x10,
    MTF_NOT_DM = 0x20,
    MTF_NOT_COOP = 0x40,
    MTF_FRIEND = 0x80,
    MTF_RESERVED = 0x100,
    // Bits 10..13: on which solid extra floor the thing stands.
    MTF_EXFLOOR_SHIFT = 10,
    MTF_EXFLOOR_MASK = 0x3C00
};

static bool SkipThing(const mobjtype_c *info, int options)
{
    if (deathmatch)
    {
        if (options & MTF_NOT_DM)
            return true;
    }
    else if (numplayers < 2)
    {
        if (options & MTF_NOT_SINGLE)
            return true;
    }
    else if (options & MTF_NOT_COOP)
    {
        return true;
    }

    int skill_bit = gameskill <= 1 ? MTF_EASY : gameskill == 2 ? MTF_NORMAL : MTF_HARD;
    if (!(options & skill_bit))
        return true;

    if (deathmatch && (info->flags & MF_NOTDMATCH))
        return true;
    if (level_flags.no_monsters && (info->extendedflags & EF_MONSTER))
        return true;
    if (!level_flags.extra && (info->extendedflags & EF_EXTRA))
        return true;
    return false;
}

static void SpawnMapThing(const mobjtype_c *info, float x, float y, float z, sector_s *sec,
                          angle_t angle, int options, int tag)
{
    spawnpoint_t point = {};
    point.x = x;
    point.y = y;
    point.z = z;
    point.angle = angle;
    point.slope = 0;
    point.info = info;
    point.flags = 0;
    point.tag = tag;

    if (info->playernum < 0)
    {
        G_AddDeathmatchStart(point);
        return;
    }
    if (info->playernum > 0)
    {
        if (sec->props.special && sec->props.special->hub)
        {
            point.tag = sec->tag;
            if (sec->tag <= 0)
                I_Warning("HUB_START in sector without tag @ (%1.0f %1.0f)\n", x, y);
            G_AddHubStart(point);
            return;
        }
        spawnpoint_t *prev = G_FindCoopPlayer(info->playernum);
        if (prev)
        {
            // An earlier start of the same player leaves a doll behind.
            G_AddVoodooDoll(*prev);
            *prev = point;
        }
        else
        {
            G_AddCoopStart(point);
        }
        return;
    }

    if (SkipThing(info, options))
        return;

    mobj_s *mo = P_MobjCreateObject(x, y, z, info);
    mo->angle = angle;
    mo->tag = tag;
    if (mo->state && mo->state->tics > 1)
        mo->tics = 1 + (P_Random() % mo->state->tics);
    if (options & MTF_AMBUSH)
    {
        mo->flags |= MF_AMBUSH;
        point.flags |= MF_AMBUSH;
    }
    if (options & MTF_FRIEND)
        mo->side = -1;
    mo->spawnpoint = point;
}

// Degrees to an angle; a product outside the angle's range (360 degrees
// and more, or below -360) gives 0.
static angle_t ThingAngle(int degrees)
{
    float d = (float)degrees;
    if (d < 0)
        d += 360;
    float product = d * 11930465.0f;
    if (!(product >= 0 && product < 4294967296.0f))
        return 0;
    return (angle_t)product;
}

// The top of the n-th solid extra floor from the bottom, or of the highest
// one when there are fewer; the floor height when there is none.
static float ExtraFloorHeight(const sector_s *sec, int n, float floor_h)
{
    const extrafloor_s *ef = sec->bottom_ef;
    if (!ef)
        return floor_h;
    for (int i = 1; i < n && ef->higher; i++)
        ef = ef->higher;
    return ef->top_h;
}

// The record of a misplaced thing in one map that shows up in single
// player without its not-single-player bit.
static bool IsKnownMisplacedThing(const uint8_t *data, int length)
{
    static const int16_t record[5] = {-2727, -1976, 0, 6, 23};
    if (length < 4710)
        return false;
    for (int k = 0; k < 5; k++)
        if (LumpS16(data + 4700 + k * 2) != record[k])
            return false;
    return true;
}

void LoadThings(int lump)
{
    ClearUnknownThings();

    int length;
    const uint8_t *cached = CacheMapLump(lump, "THINGS", &length);
    int record = ulvar_level ? 20 : 10;
    int count = length / record;
    if (count == 0)
        I_Error("Bad WAD: level %s contains 0 things.\n", setup_level_name);
    mapthing_CRC.AddBlock(cached, length);
    mapthing_NUM = count;

    // The fixes below change the level's own copy, never the cached lump.
    std::vector<uint8_t> data(cached, cached + length);
    DoneWithMapLump(cached);

    if (!ulvar_level)
    {
        if (IsKnownMisplacedThing(data.data(), length))
        {
            I_Printf("THINGS fix-up: the thing at (-2727, -1976) now appears in single player.\n");
            data[4708] &= ~MTF_NOT_SINGLE;
        }
        // Editors that write garbage into the high option bits set the
        // reserved bit too; only the low five bits then mean anything.
        bool garbage = false;
        for (int i = 0; i < count && !garbage; i++)
            garbage = (LumpU16(&data[(size_t)i * 10 + 8]) & MTF_RESERVED) != 0;
        if (garbage)
        {
            for (int i = 0; i < count; i++)
            {
                uint8_t *opt = &data[(size_t)i * 10 + 8];
                opt[0] &= 0x1F;
                opt[1] = 0;
            }
        }
    }

    for (int i = 0; i < count; i++)
    {
        const uint8_t *mt = &data[(size_t)i * record];
        float x, y, height = 0;
        int degrees, type, options, tag = 0;
        if (ulvar_level)
        {
            tag = LumpS16(mt);
            x = (float)LumpS16(mt + 2);
            y = (float)LumpS16(mt + 4);
            height = (float)LumpU16(mt + 6);
            degrees = LumpS16(mt + 8);
            type = LumpU16(mt + 10);
            options = LumpU16(mt + 12) & 0x0F;
        }
        else
        {
            x = (float)LumpS16(mt);
            y = (float)LumpS16(mt + 2);
            degrees = LumpS16(mt + 4);
            type = LumpU16(mt + 6);
            options = LumpU16(mt + 8);
        }

        angle_t angle = ThingAngle(degrees);
        // Number 0 names the container's default definition, which has no
        // states; editors leave things of type 0 in maps, and they are
        // unknown like any other number without a definition.
        const mobjtype_c *info = type != 0 ? mobjtypes.Lookup(type) : nullptr;
        if (!info)
        {
            UnknownThingWarning(type, x, y);
            continue;
        }

        sector_s *sec = R_PointInSubsector(x, y)->sector;
        float z = sec->f_h;
        if (info->flags & MF_SPAWNCEILING)
        {
            z = sec->c_h - info->height;
        }
        else if (ulvar_level)
        {
            z += height;
        }
        else if (!(options & MTF_RESERVED))
        {
            int n = (options & MTF_EXFLOOR_MASK) >> MTF_EXFLOOR_SHIFT;
            if (n > 0)
                z = ExtraFloorHeight(sec, n, z);
        }

        SpawnMapThing(info, x, y, z, sec, angle, options, tag);
    }
}
