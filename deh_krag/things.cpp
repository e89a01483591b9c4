// Thing entries of "QSLTHING": basic values, item benefits, sounds, state
// groups, special flags and attacks of every modified thing.
#include "deh_krag/things.h"

#include "deh_krag/frames.h"
#include "deh_krag/rscript.h"
#include "deh_krag/sounds.h"
#include "deh_krag/storage.h"
#include "deh_krag/system.h"
#include "deh_krag/text.h"
#include "deh_krag/wad.h"

#include <cstring>

namespace Deh_Krag
{
namespace Things
{
// One flag bit with its name in either notation. A null bex_name means the BEX mnemonic is the
// same as qsl_name. A null qsl_name keeps the entry out of the SPECIAL line. At least one name
// must be set, since FlagForBexName compares whichever it finds.
struct flagname_t
{
    int bit;
    const char *qsl_name;
    const char *bex_name;
};

// The order here is the order of the words in a SPECIAL line. Several mnemonics may share a bit:
// TRANSLATION and TRANSLATION1 both give 0x4000000, and the four translucency names all give
// 0x40000000, so their different strengths end up as the one 50% that HandleFlags writes.
static const flagname_t flagnamelist[] = {
    {0x10, "NOBLOCKMAP", nullptr},
    {0x80000, "DAMAGESMOKE", "NOBLOOD"},
    {0x1000, "NOCLIP", nullptr},
    {0x200, "NOGRAVITY", nullptr},
    {0x8, "NOSECTOR", nullptr},
    {0x2000000, "NODEATHMATCH", "NOTDMATCH"},
    {0x20, "AMBUSH", nullptr},
    {0x100000, "CORPSE", nullptr},
    {0x800000, "COUNT_AS_ITEM", "COUNTITEM"},
    {0x400000, "COUNT_AS_KILL", "COUNTKILL"},
    {0x400, "DROPOFF", nullptr},
    {0x20000, "DROPPED", nullptr},
    {0x4000, "FLOAT", nullptr},
    {0x10000, "MISSILE", nullptr},
    {0x800, "PICKUP", nullptr},
    {0x40000, "FUZZY", "SHADOW"},
    {0x4, "SHOOTABLE", nullptr},
    {0x1000000, "SKULLFLY", nullptr},
    {0x2000, "SLIDER", "SLIDE"},
    {0x2, "SOLID", nullptr},
    {0x100, "SPAWNCEILING", nullptr},
    {0x1, "SPECIAL", nullptr},
    {0x8000, "TELEPORT", nullptr},
    {0x40, "BOUNCE", "BOUNCES"},
    {0x10000000, "STEALTH", nullptr},
    {0x20000000, "TOUCHY", nullptr},
    {0x4000000, nullptr, "TRANSLATION1"},
    {0x8000000, nullptr, "TRANSLATION2"},
    {0x4000000, nullptr, "TRANSLATION"},
    {0x40000000, nullptr, "TRANSLUCENT"},
    {0x40000000, nullptr, "TRANSLUC50"},
    {0x40000000, nullptr, "TRANSLUC25"},
    {0x40000000, nullptr, "TRANSLUC75"},
};

struct extflag_t
{
    char letter;
    const char *qsl_text;
};

// HandleFlags walks this list rather than the letter string, so the list sets the output order:
// the letters "GR" come out as NO_RESURRECT,NO_GRUDGE,NEVERTARGETED.
static const extflag_t extflaglist[] = {
    {'D', "DISLOYAL,ATTACK_HURTS"},
    {'H', "TRIGGER_HAPPY"},
    {'B', "BOSSMAN"},
    {'L', "ALWAYS_LOUD"},
    {'R', "NO_RESURRECT"},
    {'G', "NO_GRUDGE,NEVERTARGETED"},
    {'I', "NO_RESPAWN"},
};

struct pickup_item_t
{
    int sprite;
    const char *benefit;
    // Chooses the form of the benefit: 0 writes the bare name, 1 adds (amount), 2 adds
    // (amount:limit). The limit is ignored for kinds 0 and 1.
    int kind;
    int amount;
    int limit;
    const char *message;
    int sound;
};

// Default benefits keyed by sprite. HandleItem replaces many of the amounts and limits with
// patched values, so a number here may not be the one written. The row with sprite -1 ends the
// search and must stay last.
static const pickup_item_t pickup_item[] = {
    {SPR_BON1, "HEALTH", 2, 1, 200, "GotHealthPotion", sfx_itemup},
    {SPR_STIM, "HEALTH", 2, 10, 100, "GotStim", sfx_itemup},
    {SPR_MEDI, "HEALTH", 2, 25, 100, "GotMedi", sfx_itemup},
    {SPR_BON2, "GREEN_ARMOUR", 2, 1, 200, "GotArmourHelmet", sfx_itemup},
    {SPR_ARM1, "GREEN_ARMOUR", 2, 100, 100, "GotArmour", sfx_itemup},
    {SPR_ARM2, "BLUE_ARMOUR", 2, 200, 200, "GotMegaArmour", sfx_itemup},
    {SPR_BKEY, "KEY_BLUECARD", 0, 0, 0, "GotBlueCard", sfx_itemup},
    {SPR_YKEY, "KEY_YELLOWCARD", 0, 0, 0, "GotYellowCard", sfx_itemup},
    {SPR_RKEY, "KEY_REDCARD", 0, 0, 0, "GotRedCard", sfx_itemup},
    {SPR_BSKU, "KEY_BLUESKULL", 0, 0, 0, "GotBlueSkull", sfx_itemup},
    {SPR_YSKU, "KEY_YELLOWSKULL", 0, 0, 0, "GotYellowSkull", sfx_itemup},
    {SPR_RSKU, "KEY_REDSKULL", 0, 0, 0, "GotRedSkull", sfx_itemup},
    {SPR_CLIP, "BULLETS", 1, 10, 0, "GotClip", sfx_itemup},
    {SPR_AMMO, "BULLETS", 1, 50, 0, "GotClipBox", sfx_itemup},
    {SPR_SHEL, "SHELLS", 1, 4, 0, "GotShells", sfx_itemup},
    {SPR_SBOX, "SHELLS", 1, 20, 0, "GotShellBox", sfx_itemup},
    {SPR_ROCK, "ROCKETS", 1, 1, 0, "GotRocket", sfx_itemup},
    {SPR_BROK, "ROCKETS", 1, 5, 0, "GotRocketBox", sfx_itemup},
    {SPR_CELL, "CELLS", 1, 20, 0, "GotCell", sfx_itemup},
    {SPR_CELP, "CELLS", 1, 100, 0, "GotCellPack", sfx_itemup},
    {SPR_SOUL, "HEALTH", 2, 100, 200, "GotSoul", sfx_getpow},
    {SPR_PMAP, "POWERUP_AUTOMAP", 0, 0, 0, "GotMap", sfx_getpow},
    {SPR_PINS, "POWERUP_PARTINVIS", 2, 100, 100, "GotInvis", sfx_getpow},
    {SPR_PINV, "POWERUP_INVULNERABLE", 2, 30, 30, "GotInvulner", sfx_getpow},
    {SPR_PVIS, "POWERUP_LIGHTGOGGLES", 2, 120, 120, "GotVisor", sfx_getpow},
    {SPR_SUIT, "POWERUP_ACIDSUIT", 2, 60, 60, "GotSuit", sfx_getpow},
    {SPR_CSAW, "CHAINSAW", 0, 0, 0, "GotChainSaw", sfx_wpnup},
    {SPR_SHOT, "SHOTGUN,SHELLS", 1, 8, 0, "GotShotGun", sfx_wpnup},
    {SPR_SGN2, "SUPERSHOTGUN,SHELLS", 1, 8, 0, "GotDoubleBarrel", sfx_wpnup},
    {SPR_MGUN, "CHAINGUN,BULLETS", 1, 20, 0, "GotChainGun", sfx_wpnup},
    {SPR_LAUN, "ROCKET_LAUNCHER,ROCKETS", 1, 2, 0, "GotRocketLauncher", sfx_wpnup},
    {SPR_PLAS, "PLASMA_RIFLE,CELLS", 1, 40, 0, "GotPlasmaGun", sfx_wpnup},
    {SPR_BFUG, "BFG9000,CELLS", 1, 40, 0, "GotBFG", sfx_wpnup},
    {-1, nullptr, 0, 0, 0, nullptr, 0},
};

struct playerinfo_t
{
    const char *name;
    // The number in the entry's heading. Players 5 to 8 use 4001 to 4004, so it can't be computed
    // from the player number.
    int num;
    const char *remap;
};

static const playerinfo_t player_info[8] = {
    {"OUR_HERO", 1, "PLAYER_GREEN"}, {"PLAYER2", 2, "PLAYER_DK_GREY"},
    {"PLAYER3", 3, "PLAYER_BROWN"}, {"PLAYER4", 4, "PLAYER_DULL_RED"},
    {"PLAYER5", 4001, "PLAYER_ORANGE"}, {"PLAYER6", 4002, "PLAYER_LT_GREY"},
    {"PLAYER7", 4003, "PLAYER_LT_RED"}, {"PLAYER8", 4004, "PLAYER_PINK"},
};

// Cast slots 1 to 17: the thing and its title key.
static const struct
{
    int mt_num;
    const char *title;
} cast_order[17] = {
    {0, "OurHeroName"}, {1, "ZombiemanName"}, {2, "ShotgunGuyName"},
    {10, "HeavyWeaponDudeName"}, {11, "ImpName"}, {12, "DemonName"},
    {18, "LostSoulName"}, {14, "CacodemonName"}, {17, "HellKnightName"},
    {15, "BaronOfHellName"}, {20, "ArachnotronName"}, {22, "PainElementalName"},
    {5, "RevenantName"}, {8, "MancubusName"}, {3, "ArchVileName"},
    {19, "SpiderMastermindName"}, {21, "CyberdemonName"},
};

// Indexed by cast slot, so entries 1 to 17 are used and entry 0 stays null. A null slot is a cast
// member that can't be shown and is skipped when positions are counted.
static const mobjinfo_t *cast_mobjs[20];

static const struct
{
    int mt_num;
    // In whole map units; FixHeights multiplies it by FRACUNIT.
    int height;
} height_fixes[] = {
    {59, 60}, {79, 78}, {80, 58}, {81, 46}, {83, 38}, {84, 50}, {88, 56},
    {89, 48}, {91, 96}, {92, 96}, {93, 96}, {94, 72}, {95, 72}, {96, 72},
    {120, 64}, {122, 52}, {123, 40}, {124, 64}, {125, 64}, {126, 120},
    {86, 56}, {87, 56}, {97, 56}, {98, 128}, {85, 56}, {90, 56}, {100, 56},
    {127, 42},
};

// The special cases in this file hang on the exact spelling of the thing's name, so renaming an
// entry in the thing table silently switches them off.
static bool NameIs(const mobjinfo_t *info, const char *name)
{
    return strcmp(info->name, name) == 0;
}

void Startup()
{
    memset(mobj_modified, 0, sizeof(mobj_modified));
}

// Looks only at the BEX spelling: "NOBLOOD" finds 0x80000, while "DAMAGESMOKE" finds nothing
// because that row has a name of its own for BEX.
int FlagForBexName(const char *name)
{
    for (const flagname_t &flag : flagnamelist)
    {
        const char *bex = flag.bex_name ? flag.bex_name : flag.qsl_name;
        if (StrCaseCmp(bex, name) == 0)
            return flag.bit;
    }
    return 0;
}

// Gives the listed things their real height where the table still holds the 16 unit default.
// Things that hang from the ceiling, and things whose height is already something else, keep what
// they have, so a height set by a patch survives.
void FixHeights()
{
    for (const auto &fix : height_fixes)
    {
        mobjinfo_t &info = mobjinfo[fix.mt_num];
        if ((info.flags & MF_SPAWNCEILING) || info.height != 16 * FRACUNIT)
            continue;
        info.height = fix.height * FRACUNIT;
        // The old value is passed as a constant because the field has already been overwritten;
        // the test above guarantees that it was 16 * FRACUNIT.
        Storage::RememberMod(&info.height, 16 * FRACUNIT);
    }
}

// Decides by score whether a thing counts as a monster. The second parameter is ignored. With
// use_act_flags set the result also depends on Frames::act_flags, so the thing's own frames must
// have been handled first.
bool CheckIsMonster(const mobjinfo_t *info, int, int player, bool use_act_flags)
{
    // Player entries, things without a positive editor number and entries whose name starts with
    // '*' are ruled out before any scoring.
    if (player > 0 || info->ednum <= 0 || info->name[0] == '*')
        return false;
    if (info->flags & MF_COUNTKILL)
        return true;
    if (info->flags & (MF_COUNTITEM | MF_SPECIAL))
        return false;

    // Example: a solid, shootable thing with pain, missile and death states scores 25 + 72 + 91 +
    // 91 + 72 = 351. That passes the plain threshold of 300 but not the 370 used with action
    // flags, where AF_CHASER would lift it to 429.
    int score = 0;
    if (info->flags & MF_SOLID) score += 25;
    if (info->flags & MF_SHOOTABLE) score += 72;
    if (info->painstate) score += 91;
    if (info->meleestate || info->missilestate) score += 91;
    if (info->deathstate) score += 72;
    if (info->raisestate) score += 31;
    if (info->speed > 0) score += 87;

    int threshold = 300;
    if (use_act_flags)
    {
        if (Frames::act_flags & AF_CHASER) score += 78;
        if (Frames::act_flags & AF_FALLER) score += 61;
        threshold = 370;
    }
    return score >= threshold;
}

// Fills the cast slots from the patched thing table. A thing needs both a see state and a death
// state to take part; otherwise its slot stays null.
static void CollectTheCast()
{
    for (auto &slot : cast_mobjs)
        slot = nullptr;

    for (int i = 0; i < 17; i++)
    {
        const mobjinfo_t *info = &mobjinfo[cast_order[i].mt_num];
        if (info->seestate && info->deathstate)
            cast_mobjs[i + 1] = info;
    }
}

// Values from 1024 up are taken as 16.16 fixed point, smaller ones as plain integers: 655360 is
// written as 10.00 and 8 as 8. Negative speeds take the integer branch.
void WriteSpeed(int speed)
{
    if (speed >= 1024)
        WAD::Printf("SPEED = %1.2f;\n", (double)speed / 65536.0);
    else
        WAD::Printf("SPEED = %d;\n", speed);
}

// Finds the thing by its address in cast_mobjs, so CollectTheCast must have run. Of the eight
// player entries just the first gets a cast position.
static void HandleCastOrder(const mobjinfo_t *info, int player)
{
    if (player > 1)
        return;

    int pos = 0;
    for (int slot = 1; slot <= 17; slot++)
    {
        if (!cast_mobjs[slot])
            continue;
        // Counting filled slots closes the gaps. If the thing in slot 2 is missing, the one in
        // slot 3 gets CASTORDER 2, yet its title still comes from its own slot, as ShotgunGuyName.
        pos++;
        if (cast_mobjs[slot] != info)
            continue;

        WAD::Printf("CASTORDER = %d;\n", pos);
        if (target_version >= 128)
            WAD::Printf("CAST_TITLE = %s;\n", cast_order[slot - 1].title);
        return;
    }
}

// Expects a player from 1 to 8, as it indexes player_info with player - 1.
static void HandlePlayer(int player)
{
    const playerinfo_t &pl = player_info[player - 1];

    WAD::Printf("PLAYER = %d;\n", player);
    // Each player gets a side bit of its own: player 1 has 1, player 5 has 16 and player 8 has
    // 128.
    WAD::Printf("SIDE = %d;\n", 1 << (player - 1));
    WAD::Printf("PALETTE_REMAP = %s;\n", pl.remap);

    WAD::Printf("INITIAL_BENEFIT = \n");
    // Index 2 of the ammo tables holds cells and index 3 rockets, while rockets are written before
    // cells, hence the indices 0, 1, 3, 2. The limits for the other ammo types are fixed numbers
    // that no patch changes.
    WAD::Printf("    BULLETS.LIMIT(%d), ", Ammo::plr_max[0]);
    WAD::Printf("SHELLS.LIMIT(%d), ", Ammo::plr_max[1]);
    WAD::Printf("ROCKETS.LIMIT(%d), ", Ammo::plr_max[3]);
    WAD::Printf("CELLS.LIMIT(%d),\n", Ammo::plr_max[2]);
    WAD::Printf("    PELLETS.LIMIT(%d), ", 200);
    WAD::Printf("NAILS.LIMIT(%d), ", 100);
    WAD::Printf("GRENADES.LIMIT(%d), ", 50);
    WAD::Printf("GAS.LIMIT(%d),\n", 300);

    if (target_version > 128)
    {
        WAD::Printf("    AMMO9.LIMIT(%d), ", 100);
        WAD::Printf("AMMO10.LIMIT(%d), ", 200);
        WAD::Printf("AMMO11.LIMIT(%d), ", 50);
        WAD::Printf("AMMO12.LIMIT(%d),\n", 300);
        WAD::Printf("    AMMO13.LIMIT(%d), ", 100);
        WAD::Printf("AMMO14.LIMIT(%d), ", 200);
        WAD::Printf("AMMO15.LIMIT(%d), ", 50);
        WAD::Printf("AMMO16.LIMIT(%d),\n", 300);
    }

    WAD::Printf("    BULLETS(%d);\n", Misc::init_ammo);
}

// Works out what an item gives from the sprite of its first spawn state, not from its editor
// number. An item patched to look like a medikit is therefore written as one. A spawn state
// outside the table ends the method before it is used as an index.
static void HandleItem(const mobjinfo_t *info)
{
    if (info->spawnstate <= 0 || info->spawnstate >= NUMSTATES_BEX)
        return;

    int spr_num = states[info->spawnstate].sprite;

    // Berserk, megasphere and backpack give several benefits at once, which a pickup_item row
    // can't express, so they are written by hand and return early.
    if (spr_num == SPR_PSTR)
    {
        WAD::Printf("PICKUP_BENEFIT = POWERUP_BERSERK(60:60),HEALTH(100:100);\n");
        WAD::Printf("PICKUP_MESSAGE = GotBerserk;\n");
        WAD::Printf("PICKUP_SOUND = %s;\n", Sounds::GetSound(sfx_getpow));
        if (target_version > 128)
            WAD::Printf("PICKUP_EFFECT = SWITCH_WEAPON(FIST);\n");
        return;
    }

    if (spr_num == SPR_MEGA)
    {
        WAD::Printf("PICKUP_BENEFIT = ");
        WAD::Printf("HEALTH(%d:%d),", Misc::mega_health, Misc::mega_health);
        WAD::Printf("BLUE_ARMOUR(%d:%d);\n", Misc::max_armour, Misc::max_armour);
        WAD::Printf("PICKUP_MESSAGE = GotMega;\n");
        WAD::Printf("PICKUP_SOUND = %s;\n", Sounds::GetSound(sfx_getpow));
        return;
    }

    if (spr_num == SPR_BPAK)
    {
        WAD::Printf("PICKUP_BENEFIT = \n");
        WAD::Printf("    BULLETS.LIMIT(%d), ", SatMul(Ammo::plr_max[0], 2));
        WAD::Printf("    SHELLS.LIMIT(%d),\n", SatMul(Ammo::plr_max[1], 2));
        WAD::Printf("    ROCKETS.LIMIT(%d), ", SatMul(Ammo::plr_max[3], 2));
        WAD::Printf("    CELLS.LIMIT(%d),\n", SatMul(Ammo::plr_max[2], 2));
        WAD::Printf("    BULLETS(10), SHELLS(4), ROCKETS(1), CELLS(20);\n");
        WAD::Printf("PICKUP_MESSAGE = GotBackpack;\n");
        WAD::Printf("PICKUP_SOUND = %s;\n", Sounds::GetSound(sfx_itemup));
        return;
    }

    // A linear search that stops on the matching row or on the -1 row; the sign of pu->sprite
    // afterwards tells the two apart.
    const pickup_item_t *pu = pickup_item;
    for (; pu->sprite >= 0; pu++)
        if (pu->sprite == spr_num)
            break;

    if (pu->sprite < 0)
    {
        PrintWarn("Unknown pickup sprite \"%s\" for item [%s]\n", TextStr::GetSprite(spr_num),
                  info->name);
        return;
    }

    int amount = pu->amount;
    int limit = pu->limit;

    // Patched values replace the table's. Sprites without a case, such as the weapons, keys,
    // stimpack and medikit, keep the table's numbers.
    switch (spr_num)
    {
    case SPR_BON1: limit = Misc::max_health; break;
    case SPR_ARM1: amount = SatMul(Misc::green_armour_class, 100); limit = Misc::max_armour; break;
    case SPR_ARM2: amount = SatMul(Misc::blue_armour_class, 100); limit = Misc::max_armour; break;
    case SPR_BON2: limit = Misc::max_armour; break;
    case SPR_SOUL: amount = Misc::soul_health; limit = Misc::soul_limit; break;
    case SPR_CLIP: case SPR_AMMO: amount = Ammo::pickups[0]; break;
    case SPR_ROCK: case SPR_BROK: amount = Ammo::pickups[3]; break;
    case SPR_CELL: case SPR_CELP: amount = Ammo::pickups[2]; break;
    case SPR_SHEL: case SPR_SBOX: amount = Ammo::pickups[1]; break;
    default: break;
    }

    // The box sprites share the pickup value of their small counterparts and hold five times as
    // much: a clip value of 10 makes the ammo box give 50.
    if (spr_num == SPR_AMMO || spr_num == SPR_BROK || spr_num == SPR_CELP || spr_num == SPR_SBOX)
        amount = SatMul(amount, 5);

    // Keeps the amount within the limit. Blue armour of class 2 gives 200, but with a maximum
    // armour of 150 it is written as (150:150).
    if (pu->kind == 2 && amount > limit)
        amount = limit;

    WAD::Printf("PICKUP_BENEFIT = %s", pu->benefit);
    if (pu->kind == 1)
        WAD::Printf("(%d)", amount);
    else if (pu->kind == 2)
        WAD::Printf("(%d:%d)", amount, limit);
    WAD::Printf(";\n");

    WAD::Printf("PICKUP_MESSAGE = %s;\n", pu->message);
    // A nonzero activesound is left to HandleSounds, which runs later and picks the keyword from
    // MF_PICKUP.
    if (info->activesound == 0)
        WAD::Printf("PICKUP_SOUND = %s;\n", Sounds::GetSound(pu->sound));
}

// Zero stands for no sound. The upper bound stops a patched number outside the sound table from
// reaching GetSound.
static bool ValidSound(int n)
{
    return n > 0 && n < NUMSFX_BEX;
}

// Writes the sounds that are set and in range. The teleport flash and the brain shooter fall back
// on a fixed sound when their own field has none.
static void HandleSounds(const mobjinfo_t *info)
{
    if (ValidSound(info->activesound))
    {
        if (info->flags & MF_PICKUP)
            WAD::Printf("PICKUP_SOUND = %s;\n", Sounds::GetSound(info->activesound));
        else
            WAD::Printf("ACTIVE_SOUND = %s;\n", Sounds::GetSound(info->activesound));
    }
    else if (NameIs(info, "TELEPORT_FLASH"))
        WAD::Printf("ACTIVE_SOUND = %s;\n", Sounds::GetSound(sfx_telept));

    if (ValidSound(info->seesound))
        WAD::Printf("SIGHTING_SOUND = %s;\n", Sounds::GetSound(info->seesound));
    else if (NameIs(info, "BRAIN_SHOOTER"))
        WAD::Printf("SIGHTING_SOUND = %s;\n", Sounds::GetSound(sfx_bossit));

    // The attack sound is tied to close combat here, so a thing without a melee state doesn't get
    // the line.
    if (ValidSound(info->attacksound) && info->meleestate)
        WAD::Printf("STARTCOMBAT_SOUND = %s;\n", Sounds::GetSound(info->attacksound));
    if (ValidSound(info->painsound))
        WAD::Printf("PAIN_SOUND = %s;\n", Sounds::GetSound(info->painsound));
    if (ValidSound(info->deathsound))
        WAD::Printf("DEATH_SOUND = %s;\n", Sounds::GetSound(info->deathsound));
}

// Opens the thing's state groups, spreads them and writes them out. Later steps read
// Frames::act_flags and Frames::attack_slot, which is why ConvertMobj calls this before
// HandleFlags and HandleAttacks.
static void HandleFrames(const mobjinfo_t *info)
{
    Frames::ResetAll();

    if (NameIs(info, "TELEPORT_FLASH"))
    {
        WAD::Printf("TRANSLUCENCY = 50%%;\n");
        WAD::Printf("\n");
        WAD::Printf("STATES(IDLE) = %s:A:-1:NORMAL:TRANS_SET(0%%);\n",
                    TextStr::GetSprite(SPR_TFOG));

        // The flash borrows the spawn states of MT_TFOG and writes them as its 'E' group, the one
        // used for see states elsewhere. The IDLE line above supplies its idle state.
        int fog_spawn = mobjinfo[MT_TFOG].spawnstate;
        if (Frames::BeginGroup(fog_spawn, 'E'))
        {
            Frames::SpreadGroups();
            Frames::OutputGroup(fog_spawn, 'E');
        }
        else
            PrintWarn("Teleport fog has no spawn states.\n");
        return;
    }

    // The sum of the BeginGroup results is used just to detect a thing with no states at all. All
    // groups are opened before the one SpreadGroups call, and writing starts after it.
    int count = 0;
    count += Frames::BeginGroup(info->raisestate, 'R');
    count += Frames::BeginGroup(info->xdeathstate, 'X');
    count += Frames::BeginGroup(info->deathstate, 'D');
    count += Frames::BeginGroup(info->painstate, 'P');
    count += Frames::BeginGroup(info->missilestate, 'M');
    count += Frames::BeginGroup(info->meleestate, 'L');
    count += Frames::BeginGroup(info->seestate, 'E');
    count += Frames::BeginGroup(info->spawnstate, 'S');

    // A thing without states still gets one idle frame, with translucency 0% so that its candle
    // sprite isn't seen. The spawn spot is expected to have none and gives no warning.
    if (count == 0)
    {
        if (!NameIs(info, "BRAIN_SPAWNSPOT"))
            PrintWarn("Mobj [%s:%d] has no states.\n", info->name, info->ednum);
        WAD::Printf("TRANSLUCENCY = 0%%;\n");
        WAD::Printf("\n");
        WAD::Printf("STATES(IDLE) = %s:A:-1:NORMAL:NOTHING;\n", TextStr::GetSprite(SPR_CAND));
        return;
    }

    Frames::SpreadGroups();
    Frames::OutputGroup(info->spawnstate, 'S');
    Frames::OutputGroup(info->seestate, 'E');
    Frames::OutputGroup(info->meleestate, 'L');
    Frames::OutputGroup(info->missilestate, 'M');
    Frames::OutputGroup(info->painstate, 'P');
    Frames::OutputGroup(info->deathstate, 'D');
    Frames::OutputGroup(info->xdeathstate, 'X');
    Frames::OutputGroup(info->raisestate, 'R');

    if (Frames::act_flags & AF_RAISER)
    {
        // The healing states of the arch-vile: the resurrect chase uses them.
        Frames::BeginGroup(266, 'H');
        Frames::SpreadGroups();
        Frames::OutputGroup(266, 'H');
    }

    // For older targets, a thing that looks for targets but has no see state gets a one-tic CHASE
    // state built from its first spawn frame, which then removes it.
    if (target_version < 128 && (Frames::act_flags & AF_LOOK) && info->seestate == 0 &&
        info->spawnstate > 0 && info->spawnstate < NUMSTATES_BEX)
    {
        const state_t &st = states[info->spawnstate];
        WAD::Printf("\n");
        WAD::Printf("// A_Look with missing seestate workaround\n");
        // The mask keeps the frame number and drops the higher bits, such as full brightness:
        // 32769 & 31 is 1, giving the letter 'B'.
        WAD::Printf("STATES(CHASE) = %s:%c:1:NORMAL:NOTHING,#REMOVE;\n",
                    TextStr::GetSprite(st.sprite), 'A' + (st.frame & 31));
    }
}

// Returns the extflaglist letters for a thing. The result is never null, so HandleFlags can search
// it directly; an empty string matches no entry.
static const char *ExtraLetters(const mobjinfo_t *info, int player)
{
    if (player > 0)
        return "D";

    static const struct
    {
        const char *name;
        const char *letters;
    } extra[] = {
        {"ZOMBIEMAN", "D"}, {"SHOTGUN_GUY", "D"}, {"HEAVY_WEAPON_DUDE", "D"},
        {"ARCHVILE", "GR"}, {"REVENANT", "H"}, {"LOST_SOUL", "DHM"},
        {"THE_SPIDER_MASTERMIND", "BHR"}, {"THE_CYBERDEMON", "BHR"},
        {"BRAIN_SHOOTER", "B"}, {"INVULNERABILITY_SPHERE", "I"}, {"BLURSPHERE", "I"},
    };

    if (NameIs(info, "BOSS_BRAIN"))
        return target_version > 128 ? "L" : "B";
    for (const auto &e : extra)
        if (NameIs(info, e.name))
            return e.letters;
    return "";
}

// Turns the flag bits into a special line plus separate lines for colour, translucency and side.
// Each bit is cleared from the local copy once dealt with, so whatever is left at the end had no
// conversion and is reported. The thing itself isn't changed.
void HandleFlags(const mobjinfo_t *info, int mt_num, int player)
{
    int flags = info->flags;
    if (player > 0)
        flags |= MF_SLIDE;
    else
        flags &= ~MF_PICKUP;

    if (NameIs(info, "TELEPORT_FLASH"))
        flags &= ~MF_NOSECTOR;
    // A negative mass is turned into hanging from the ceiling without gravity; ConvertMobj writes
    // no MASS line for it.
    if (info->mass < 0)
        flags |= MF_SPAWNCEILING | MF_NOGRAVITY;

    bool monster = CheckIsMonster(info, mt_num, player, true);
    bool infight = monster && Misc::monster_infight == 221;

    bool written = false;
    // The first word brings the keyword and later ones a comma, so a thing without specials gets
    // no line. Names starting with '*' use the projectile keyword; ConvertMobj skips those, so
    // they come from other callers.
    auto write = [&written, info](const char *name) {
        if (!written)
            WAD::Printf(info->name[0] == '*' ? "PROJECTILE_SPECIAL = " : "SPECIAL = ");
        else
            WAD::Printf(",");
        WAD::Printf("%s", name);
        written = true;
    };

    for (const flagname_t &flag : flagnamelist)
    {
        if (!flag.qsl_name || !(flags & flag.bit))
            continue;
        write(flag.qsl_name);
        flags &= ~flag.bit;
    }

    const char *letters = ExtraLetters(info, player);
    for (const extflag_t &ext : extflaglist)
    {
        if (!strchr(letters, ext.letter))
            continue;
        // Held back rather than written, because the infighting setting may ask for the same
        // words. The shared variable makes sure they appear once.
        if (ext.letter == 'D')
            infight = true;
        else
            write(ext.qsl_text);
    }

    if (infight)
        write("DISLOYAL,ATTACK_HURTS");
    if (monster)
        write("MONSTER");

    if (written)
        WAD::Printf(";\n");

    // The two bits form one value from 0 to 3: the first alone gives dark grey, the second alone
    // brown, both together dull red, and none leaves the colours as they are.
    int translation = flags & 0xC000000;
    if (translation == 0x4000000)
        WAD::Printf("PALETTE_REMAP = PLAYER_DK_GREY;\n");
    else if (translation == 0x8000000)
        WAD::Printf("PALETTE_REMAP = PLAYER_BROWN;\n");
    else if (translation == 0xC000000)
        WAD::Printf("PALETTE_REMAP = PLAYER_DULL_RED;\n");
    flags &= ~0xC000000;

    if (flags & 0x40000000)
    {
        WAD::Printf("TRANSLUCENCY = 50%%;\n");
        flags &= ~0x40000000;
    }

    if (flags & 0x200000)
    {
        // 16777215 is 0xFFFFFF, which contains all eight side bits that HandlePlayer gives out.
        // Players have their own SIDE line already, so the bit is just cleared for them.
        if (player == 0)
            WAD::Printf("SIDE = 16777215;\n");
        flags &= ~0x200000;
    }

    if (flags)
        PrintWarn("Unconverted flags 0x%08x in entry [%s]\n", (unsigned)flags, info->name);
}

// Writes the attacks that the frame code left in Frames::attack_slot; a null slot means that no
// such attack was found. The second parameter is unused.
void HandleAttacks(const mobjinfo_t *info, int)
{
    if (Frames::attack_slot[RANGE])
    {
        WAD::Printf("RANGE_ATTACK = %s;\n", Frames::attack_slot[RANGE]);
        WAD::Printf("MINATTACK_CHANCE = 25%%;\n");
    }

    // For targets up to 128, a thing with a melee state but no close attack gets a dummy one,
    // along with a warning.
    if (Frames::attack_slot[COMBAT])
        WAD::Printf("CLOSE_ATTACK = %s;\n", Frames::attack_slot[COMBAT]);
    else if (info->meleestate && target_version <= 128)
    {
        PrintWarn("No close attack in melee states of [%s].\n", info->name);
        WAD::Printf("CLOSE_ATTACK = DEMON_CLOSECOMBAT; // dummy attack\n");
    }

    if (Frames::attack_slot[SPARE])
        WAD::Printf("SPARE_ATTACK = %s;\n", Frames::attack_slot[SPARE]);
}

static bool lump_started = false;

// Opens the lump on the first entry and does nothing after that, so the heading is written once
// per conversion.
static void BeginLump()
{
    if (lump_started)
        return;
    WAD::NewLump("QSLTHING");
    WAD::Printf("// Generated by DEH_KRAG v1.3\n\n");
    WAD::Printf("<THINGS>\n\n");
    if (target_version > 128)
        WAD::Printf("#VERSION 1.29\n");
    lump_started = true;
}

// Writes one complete entry. Player is 1 to 8 for the player's row and 0 for other things. Entries
// whose name starts with '*' are skipped, before the lump is opened.
static void ConvertMobj(const mobjinfo_t *info, int mt_num, int player)
{
    if (info->name[0] == '*')
        return;

    BeginLump();

    if (player > 0)
        WAD::Printf("[%s:%d]\n", player_info[player - 1].name, player_info[player - 1].num);
    else if (info->ednum < 0)
        WAD::Printf("[%s]\n", info->name);
    else
        WAD::Printf("[%s:%d]\n", info->name, info->ednum);

    WAD::Printf("RADIUS = %1.1f;\n", (double)info->radius / 65536.0);
    WAD::Printf("HEIGHT = %1.1f;\n", (double)info->height / 65536.0);

    if (info->spawnhealth != 1000)
        WAD::Printf("SPAWNHEALTH = %d;\n", info->spawnhealth);

    if (player > 0)
        WAD::Printf("SPEED = 1;\n");
    else if (info->speed != 0)
        WriteSpeed(info->speed);

    if (info->mass > 0 && info->mass != 100)
        WAD::Printf("MASS = %d;\n", info->mass);
    if (info->reactiontime != 0)
        WAD::Printf("REACTION_TIME = %dT;\n", info->reactiontime);

    // Chances are out of 256, and 0.390625 is 100 / 256: a value of 200 is written as 78.1%.
    // Anything from 256 up is certain.
    if (info->painchance >= 256)
        WAD::Printf("PAINCHANCE = 100%%;\n");
    else if (info->painchance > 0)
        WAD::Printf("PAINCHANCE = %1.1f%%;\n", (double)info->painchance * 0.390625);

    if (NameIs(info, "BRAIN_SHOOTER"))
        WAD::Printf("SPIT_SPOT = BRAIN_SPAWNSPOT;\n");

    HandleCastOrder(info, player);

    if (NameIs(info, "ZOMBIEMAN") || mt_num == MT_WOLFSS)
        WAD::Printf("DROPITEM = \"%s\";\n", "CLIP");
    else if (NameIs(info, "SHOTGUN_GUY"))
        WAD::Printf("DROPITEM = \"%s\";\n", "SHOTGUN");
    else if (NameIs(info, "HEAVY_WEAPON_DUDE"))
        WAD::Printf("DROPITEM = \"%s\";\n", "CHAINGUN");

    if (player > 0)
        HandlePlayer(player);

    if (info->flags & MF_SPECIAL)
        HandleItem(info);

    HandleSounds(info);
    HandleFrames(info);
    WAD::Printf("\n");
    HandleFlags(info, mt_num, player);
    HandleAttacks(info, mt_num);

    // These tests rely on the action flags gathered by HandleFrames for this same thing.
    // AF_EXPLODE has a fixed damage and wins over AF_DETONATE, which takes the thing's own damage
    // field.
    if (Frames::act_flags & AF_EXPLODE)
        WAD::Printf("EXPLODE_DAMAGE.VAL = 128;\n");
    else if (Frames::act_flags & AF_DETONATE)
        WAD::Printf("EXPLODE_DAMAGE.VAL = %d;\n", info->damage);

    if ((Frames::act_flags & AF_WUNKDIE) && target_version <= 128)
        Rscript::MarkWunkDie(mt_num);

    WAD::Printf("\n");
}

void ConvertTHING()
{
    // Reset first, because BeginLump would otherwise treat the lump of an earlier conversion as
    // still open.
    lump_started = false;
    CollectTheCast();

    for (int i = 0; i < NUMMOBJ_BEX; i++)
    {
        if (!mobj_modified[i])
            continue;

        if (i == MT_PLAYER)
            for (int p = 1; p <= 8; p++)
                ConvertMobj(&mobjinfo[i], i, p);
        else
            ConvertMobj(&mobjinfo[i], i, 0);
    }

    // Converted whether or not anything was modified. It also opens the lump if no earlier entry
    // did, and FinishLump stops with an error when none is open.
    ConvertMobj(&brain_explode_mobj, MT_ROCKET, 0);

    WAD::Printf("\n");
    WAD::FinishLump();
}
}
}
