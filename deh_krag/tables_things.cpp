// The base game's thing table (rows 0 to 136) with the BEX additions (137 to
// 151) and the brain's death missile. Radius and height are 16.16 fixed point.
#include "deh_krag/tables.h"

namespace Deh_Krag
{
namespace
{
// Shortens the size columns below. A size written without it is raw fixed point: the 8192 of the
// point pusher and puller is 8192 / 65536, an eighth of a unit.
constexpr int F = FRACUNIT;
// The shared bits come to 0x10610. A projectile that needs more adds to them, as the brain cube
// does with MF_NOCLIP. PROJ does not apply them by itself, which lets the arch-vile's fire use
// PROJ without being a missile.
constexpr int MISSILE_FLAGS = MF_NOBLOCKMAP | MF_MISSILE | MF_DROPOFF | MF_NOGRAVITY;
// Includes MF_COUNTKILL, so a row that uses it counts as a kill. The lost soul, the boss brain and
// the barrel spell out their own bits for this reason: they can be shot but carry no kill bit.
constexpr int MONSTER_FLAGS = MF_SOLID | MF_SHOOTABLE | MF_COUNTKILL;
}

// name, ednum, spawn, health, see, seesound, reaction, atksound, pain,
// painchance, painsound, melee, missile, death, xdeath, deathsound, speed,
// radius, height, mass, damage, activesound, flags, raise
#define M(name, ed, spawn, hp, see, ssnd, react, asnd, pain, pch, psnd, melee, \
          missile, death, xdeath, dsnd, speed, rad, hgt, mass, dmg, actsnd,     \
          flags, raise)                                                         \
    {name, ed, spawn, hp, see, ssnd, react, asnd, pain, pch, psnd, melee,       \
     missile, death, xdeath, dsnd, speed, rad, hgt, mass, dmg, actsnd, flags, raise}

// A projectile: spawn and death state, sounds, speed, size and damage.
#define PROJ(name, spawn, ssnd, death, dsnd, speed, rad, hgt, dmg, flags)     \
    M(name, -1, spawn, 1000, 0, ssnd, 8, 0, 0, 0, 0, 0, 0, death, 0, dsnd,      \
      speed, rad, hgt, 100, dmg, 0, flags, 0)

// A thing with only a spawn state: items, decorations, effects.
#define ITEM(name, ed, spawn, rad, hgt, flags)                                  \
    M(name, ed, spawn, 1000, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, rad, hgt,  \
      100, 0, 0, flags, 0)

// Adds MF_SPECIAL itself, so a row passes only its extra bits: the health potion passes
// MF_COUNTITEM and ends up with 0x800001, while the green armour passes 0 and gets 0x1. The
// brackets keep a combined argument together.
#define PICKUP(name, ed, spawn, flags) ITEM(name, ed, spawn, 20 * F, 16 * F, MF_SPECIAL | (flags))
// Fixes radius and height at 16 units and takes the flags as given, so a solid decoration must
// pass MF_SOLID. Things of another size use ITEM directly, such as the big tree with its radius of
// 32.
#define DECOR(name, ed, spawn, flags) ITEM(name, ed, spawn, 16 * F, 16 * F, flags)

// The last argument is a flag mask, not a yes or no: pass MF_SOLID or 0. MF_SOLID gives 0x302 and
// 0 gives 0x300, but a plain 1 would set MF_SPECIAL instead of making the thing solid.
#define HANGING(name, ed, spawn, rad, hgt, solid)                               \
    ITEM(name, ed, spawn, rad, hgt, (solid) | MF_SPAWNCEILING | MF_NOGRAVITY)

// A stealth copy of a base monster row.
#define STEALTH(name, ed, base) M(name, ed, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, base, 0)

// A row's position is its thing number, and mobj_e, thing12to166, thing_range and the base numbers
// in the STEALTH rows all rely on it, so a row inserted in the middle would put all of them out of
// step. Too many rows fail to compile, but too few leave zeroed rows at the end without an error.
// State numbers must agree with thing_range: the zombieman spawns in 174, first sees a target in
// 176 and is raised in 203, all within its range of 174 to 206. Where a state or sound column
// holds 0, the thing has none.
mobjinfo_t mobjinfo[NUMMOBJ_BEX] = {
    M("OUR_HERO", -1, 149, 100, 150, 0, 0, 0, 156, 255, sfx_plpain, 0, 154, 158, 165,
      sfx_pldeth, 0, 16 * F, 56 * F, 100, 0, 0,
      MF_SOLID | MF_SHOOTABLE | MF_DROPOFF | MF_PICKUP | MF_NOTDMATCH, 0),
    M("ZOMBIEMAN", 3004, 174, 20, 176, sfx_posit1, 8, sfx_pistol, 187, 200, sfx_popain,
      0, 184, 189, 194, sfx_podth1, 8, 20 * F, 56 * F, 100, 0, sfx_posact, MONSTER_FLAGS, 203),
    M("SHOTGUN_GUY", 9, 207, 30, 209, sfx_posit2, 8, 0, 220, 170, sfx_popain, 0, 217,
      222, 227, sfx_podth2, 8, 20 * F, 56 * F, 100, 0, sfx_posact, MONSTER_FLAGS, 236),
    M("ARCHVILE", 64, 241, 700, 243, sfx_vilsit, 8, 0, 269, 10, sfx_vipain, 0, 255,
      271, 0, sfx_vildth, 15, 20 * F, 56 * F, 500, 0, sfx_vilact, MONSTER_FLAGS, 0),
    PROJ("*ARCHVILE_FIRE", 281, 0, 0, 0, 0, 20 * F, 16 * F, 0, MF_NOBLOCKMAP | MF_NOGRAVITY),
    M("REVENANT", 66, 321, 300, 323, sfx_skesit, 8, 0, 343, 100, sfx_popain, 335, 339,
      345, 0, sfx_skedth, 10, 20 * F, 56 * F, 500, 0, sfx_skeact, MONSTER_FLAGS, 351),
    PROJ("*REVENANT_MISSILE", 316, sfx_skeatk, 318, sfx_barexp, 10 * F, 11 * F, 8 * F, 10,
         MISSILE_FLAGS),
    ITEM("SMOKE", -1, 311, 20 * F, 16 * F, MF_NOBLOCKMAP | MF_NOGRAVITY),
    M("MANCUBUS", 67, 362, 600, 364, sfx_mansit, 8, 0, 386, 80, sfx_mnpain, 0, 376, 388,
      0, sfx_mandth, 8, 48 * F, 64 * F, 1000, 0, sfx_posact, MONSTER_FLAGS, 398),
    PROJ("*MANCUBUS_FIREBALL", 357, sfx_firsht, 359, sfx_firxpl, 20 * F, 6 * F, 8 * F, 8,
         MISSILE_FLAGS),
    M("HEAVY_WEAPON_DUDE", 65, 406, 70, 408, sfx_posit2, 8, 0, 420, 170, sfx_popain, 0,
      416, 422, 429, sfx_podth2, 8, 20 * F, 56 * F, 100, 0, sfx_posact, MONSTER_FLAGS, 435),
    M("IMP", 3001, 442, 60, 444, sfx_bgsit1, 8, 0, 455, 200, sfx_popain, 452, 452, 457,
      462, sfx_bgdth1, 8, 20 * F, 56 * F, 100, 0, sfx_bgact, MONSTER_FLAGS, 470),
    M("DEMON", 3002, 475, 150, 477, sfx_sgtsit, 8, sfx_sgtatk, 488, 180, sfx_dmpain, 485,
      0, 490, 0, sfx_sgtdth, 10, 30 * F, 56 * F, 400, 0, sfx_dmact, MONSTER_FLAGS, 496),
    M("SPECTRE", 58, 475, 150, 477, sfx_sgtsit, 8, sfx_sgtatk, 488, 180, sfx_dmpain, 485,
      0, 490, 0, sfx_sgtdth, 10, 30 * F, 56 * F, 400, 0, sfx_dmact,
      MONSTER_FLAGS | MF_SHADOW, 496),
    M("CACODEMON", 3005, 502, 400, 503, sfx_cacsit, 8, 0, 507, 128, sfx_dmpain, 0, 504,
      510, 0, sfx_cacdth, 8, 31 * F, 56 * F, 400, 0, sfx_dmact,
      MONSTER_FLAGS | MF_FLOAT | MF_NOGRAVITY, 516),
    M("BARON_OF_HELL", 3003, 527, 1000, 529, sfx_brssit, 8, 0, 540, 50, sfx_dmpain, 537,
      537, 542, 0, sfx_brsdth, 8, 24 * F, 64 * F, 1000, 0, sfx_dmact, MONSTER_FLAGS, 549),
    PROJ("*BARON_FIREBALL", 522, sfx_firsht, 524, sfx_firxpl, 15 * F, 6 * F, 8 * F, 8,
         MISSILE_FLAGS),
    M("HELL_KNIGHT", 69, 556, 500, 558, sfx_kntsit, 8, 0, 569, 50, sfx_dmpain, 566, 566,
      571, 0, sfx_kntdth, 8, 24 * F, 64 * F, 1000, 0, sfx_dmact, MONSTER_FLAGS, 578),
    M("LOST_SOUL", 3006, 585, 100, 587, 0, 8, sfx_sklatk, 593, 256, sfx_dmpain, 0, 589,
      595, 0, sfx_firxpl, 8, 16 * F, 56 * F, 50, 3, sfx_dmact,
      MF_SOLID | MF_SHOOTABLE | MF_FLOAT | MF_NOGRAVITY, 0),
    M("THE_SPIDER_MASTERMIND", 7, 601, 3000, 603, sfx_spisit, 8, sfx_shotgn, 619, 40,
      sfx_dmpain, 0, 615, 621, 0, sfx_spidth, 12, 128 * F, 100 * F, 1000, 0, sfx_dmact,
      MONSTER_FLAGS, 0),
    M("ARACHNOTRON", 68, 632, 500, 634, sfx_bspsit, 8, 0, 651, 128, sfx_dmpain, 0, 647,
      653, 0, sfx_bspdth, 12, 64 * F, 64 * F, 600, 0, sfx_bspact, MONSTER_FLAGS, 660),
    M("THE_CYBERDEMON", 16, 674, 4000, 676, sfx_cybsit, 8, 0, 690, 20, sfx_dmpain, 0,
      684, 691, 0, sfx_cybdth, 16, 40 * F, 110 * F, 1000, 0, sfx_dmact, MONSTER_FLAGS, 0),
    M("PAIN_ELEMENTAL", 71, 701, 400, 702, sfx_pesit, 8, 0, 712, 128, sfx_pepain, 0,
      708, 714, 0, sfx_pedth, 8, 31 * F, 56 * F, 400, 0, sfx_dmact,
      MONSTER_FLAGS | MF_FLOAT | MF_NOGRAVITY, 720),
    M("OLD_SOLDIER", 84, 726, 50, 728, sfx_sssit, 8, 0, 742, 170, sfx_popain, 0, 736,
      744, 749, sfx_ssdth, 8, 20 * F, 56 * F, 100, 0, sfx_posact, MONSTER_FLAGS, 758),
    M("WUNK", 72, 763, 100, 0, 0, 8, 0, 776, 256, sfx_wunkpn, 0, 0, 764, 0, sfx_wunkdt,
      0, 16 * F, 72 * F, 10000000, 0, 0,
      MONSTER_FLAGS | MF_SPAWNCEILING | MF_NOGRAVITY, 0),
    M("BOSS_BRAIN", 88, 778, 250, 0, 0, 8, 0, 779, 255, sfx_bospn, 0, 0, 780, 0,
      sfx_bosdth, 0, 16 * F, 16 * F, 10000000, 0, 0, MF_SOLID | MF_SHOOTABLE, 0),
    M("BRAIN_SHOOTER", 89, 784, 1000, 785, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20 * F,
      32 * F, 100, 0, 0, MF_NOBLOCKMAP | MF_NOSECTOR, 0),
    ITEM("BRAIN_SPAWNSPOT", 87, 0, 20 * F, 32 * F, MF_NOBLOCKMAP | MF_NOSECTOR),
    PROJ("*BRAIN_CUBE", 787, sfx_bospit, 0, sfx_firxpl, 10 * F, 6 * F, 32 * F, 3,
         MISSILE_FLAGS | MF_NOCLIP),
    ITEM("*", -1, 791, 20 * F, 16 * F, MF_NOBLOCKMAP | MF_NOGRAVITY),
    M("BARREL", 2035, 806, 20, 0, 0, 8, 0, 0, 0, 0, 0, 0, 808, 0, sfx_barexp, 0, 10 * F,
      42 * F, 100, 0, 0, MF_SOLID | MF_SHOOTABLE | MF_NOBLOOD, 0),
    PROJ("*IMP_FIREBALL", 97, sfx_firsht, 99, sfx_firxpl, 10 * F, 6 * F, 8 * F, 3,
         MISSILE_FLAGS),
    PROJ("*CACO_FIREBALL", 102, sfx_firsht, 104, sfx_firxpl, 10 * F, 6 * F, 8 * F, 5,
         MISSILE_FLAGS),
    PROJ("*CYBERDEMON_MISSILE", 114, sfx_rlaunc, 127, sfx_barexp, 20 * F, 11 * F, 8 * F,
         20, MISSILE_FLAGS),
    PROJ("*PLAYER_PLASMA", 107, sfx_plasma, 109, sfx_firxpl, 25 * F, 13 * F, 8 * F, 5,
         MISSILE_FLAGS),
    PROJ("*PLAYER_BFG9000", 115, 0, 117, sfx_rxplod, 25 * F, 13 * F, 8 * F, 100,
         MISSILE_FLAGS),
    PROJ("*ARACHNOTRON_PLASMA", 667, sfx_plasma, 669, sfx_firxpl, 25 * F, 13 * F, 8 * F,
         5, MISSILE_FLAGS),
    ITEM("PUFF", -1, 93, 20 * F, 16 * F, MF_NOBLOCKMAP | MF_NOGRAVITY),
    ITEM("BLOOD", -1, 90, 20 * F, 16 * F, MF_NOBLOCKMAP),
    ITEM("TELEPORT_FOG", -1, 130, 20 * F, 16 * F, MF_NOBLOCKMAP | MF_NOGRAVITY),
    ITEM("RESPAWN_FOG", -1, 142, 20 * F, 16 * F, MF_NOBLOCKMAP | MF_NOGRAVITY),
    ITEM("TELEPORT_FLASH", 14, 0, 20 * F, 16 * F, MF_NOBLOCKMAP | MF_NOSECTOR),
    ITEM("*BFG9000_SPRAY", -1, 123, 20 * F, 16 * F, MF_NOBLOCKMAP | MF_NOGRAVITY),
    PICKUP("GREEN_ARMOUR", 2018, 802, 0),
    PICKUP("BLUE_ARMOUR", 2019, 804, 0),
    PICKUP("HEALTH_POTION", 2014, 816, MF_COUNTITEM),
    PICKUP("ARMOUR_HELMET", 2015, 822, MF_COUNTITEM),
    PICKUP("BLUE_KEY", 5, 828, MF_NOTDMATCH),
    PICKUP("RED_KEY", 13, 830, MF_NOTDMATCH),
    PICKUP("YELLOW_KEY", 6, 832, MF_NOTDMATCH),
    PICKUP("YELLOW_SKULLKEY", 39, 838, MF_NOTDMATCH),
    PICKUP("RED_SKULLKEY", 38, 836, MF_NOTDMATCH),
    PICKUP("BLUE_SKULLKEY", 40, 834, MF_NOTDMATCH),
    PICKUP("STIMPACK", 2011, 840, 0),
    PICKUP("MEDIKIT", 2012, 841, 0),
    PICKUP("SOULSPHERE", 2013, 842, MF_COUNTITEM),
    PICKUP("INVULNERABILITY_SPHERE", 2022, 848, MF_COUNTITEM),
    PICKUP("BERSERKER", 2023, 852, MF_COUNTITEM),
    PICKUP("BLURSPHERE", 2024, 853, MF_COUNTITEM),
    PICKUP("RADIATION_SUIT", 2025, 861, 0),
    PICKUP("AUTOMAP", 2026, 862, MF_COUNTITEM),
    PICKUP("LIGHT_SPECS", 2045, 868, MF_COUNTITEM),
    PICKUP("MEGASPHERE", 83, 857, MF_COUNTITEM),
    PICKUP("CLIP", 2007, 870, 0),
    PICKUP("BOX_OF_BULLETS", 2048, 871, 0),
    PICKUP("ROCKET", 2010, 872, 0),
    PICKUP("BOX_OF_ROCKETS", 2046, 873, 0),
    PICKUP("CELLS", 2047, 874, 0),
    PICKUP("CELL_PACK", 17, 875, 0),
    PICKUP("SHELLS", 2008, 876, 0),
    PICKUP("BOX_OF_SHELLS", 2049, 877, 0),
    PICKUP("BACKPACK", 8, 878, 0),
    PICKUP("BFG", 2006, 879, 0),
    PICKUP("CHAINGUN", 2002, 880, 0),
    PICKUP("CHAINSAW", 2005, 881, 0),
    PICKUP("MISSILE_LAUNCHER", 2003, 882, 0),
    PICKUP("PLASMA_RIFLE", 2004, 883, 0),
    PICKUP("SHOTGUN", 2001, 884, 0),
    PICKUP("SUPER_SHOTGUN", 82, 885, 0),
    DECOR("TALL_TECH_LAMP", 85, 959, MF_SOLID),
    DECOR("SMALL_TECH_LAMP", 86, 963, MF_SOLID),
    DECOR("SMALL_BOLLARD_LAMP", 2028, 886, MF_SOLID),
    DECOR("TALL_GREEN_COLUMN", 30, 907, MF_SOLID),
    DECOR("SHORT_GREEN_COLUMN", 31, 908, MF_SOLID),
    DECOR("TALL_RED_COLUMN", 32, 909, MF_SOLID),
    DECOR("SHORT_RED_COLUMN", 33, 910, MF_SOLID),
    DECOR("SKULL_ON_COLUMN", 37, 913, MF_SOLID),
    DECOR("BEATING_HEART_COLUMN", 36, 924, MF_SOLID),
    DECOR("EYE_SYMBOL", 41, 917, MF_SOLID),
    DECOR("FLOATING_SKULLROCK", 42, 921, MF_SOLID),
    DECOR("TORCHED_TREE", 43, 914, MF_SOLID),
    DECOR("BRONZE_BLUE_TORCH", 44, 926, MF_SOLID),
    DECOR("BRONZE_GREEN_TORCH", 45, 930, MF_SOLID),
    DECOR("BRONZE_RED_TORCH", 46, 934, MF_SOLID),
    DECOR("WOODEN_BLUE_TORCH", 55, 938, MF_SOLID),
    DECOR("WOODEN_GREEN_TORCH", 56, 942, MF_SOLID),
    DECOR("WOODEN_RED_TORCH", 57, 946, MF_SOLID),
    DECOR("SPIKY_STUMP", 47, 906, MF_SOLID),
    DECOR("TECHNOCOLUMN", 48, 916, MF_SOLID),
    ITEM("BLACK_CANDLE", 34, 911, 20 * F, 16 * F, 0),
    DECOR("CANDELABRA", 35, 912, MF_SOLID),
    HANGING("TWITCHING_BLOKE_I", 49, 888, 16 * F, 68 * F, MF_SOLID),
    HANGING("HANGING_DEAD_BLOKE_I", 50, 902, 16 * F, 84 * F, MF_SOLID),
    HANGING("HANGING_DEAD_BLOKE_II", 51, 903, 16 * F, 84 * F, MF_SOLID),
    HANGING("HANGING_DEAD_BLOKE_III", 52, 904, 16 * F, 68 * F, MF_SOLID),
    HANGING("HANGING_DEAD_BLOKE_IV", 53, 905, 16 * F, 52 * F, MF_SOLID),
    HANGING("HANGING_DEAD_BLOKE_V", 59, 902, 20 * F, 84 * F, 0),
    HANGING("HANGING_DEAD_BLOKE_VI", 60, 904, 20 * F, 68 * F, 0),
    HANGING("HANGING_DEAD_BLOKE_VII", 61, 903, 20 * F, 52 * F, 0),
    HANGING("HANGING_DEAD_BLOKE_VIII", 62, 905, 20 * F, 52 * F, 0),
    HANGING("TWITCHING_BLOKE_II", 63, 888, 20 * F, 68 * F, 0),
    ITEM("DEAD_CACODEMON", 22, 515, 20 * F, 16 * F, 0),
    ITEM("DEAD_PLAYER", 15, 164, 20 * F, 16 * F, 0),
    ITEM("DEAD_FORMER_HUMAN", 18, 193, 20 * F, 16 * F, 0),
    ITEM("DEAD_DEMON", 21, 495, 20 * F, 16 * F, 0),
    ITEM("DEAD_LOSTSOUL", 23, 600, 20 * F, 16 * F, 0),
    ITEM("DEAD_IMP", 20, 461, 20 * F, 16 * F, 0),
    ITEM("DEAD_FORMER_SARG", 19, 226, 20 * F, 16 * F, 0),
    ITEM("DEAD_GIBBER_PLAYER1", 10, 173, 20 * F, 16 * F, 0),
    ITEM("DEAD_GIBBED_PLAYER2", 12, 173, 20 * F, 16 * F, 0),
    DECOR("HEADS_ON_A_STICK", 28, 894, MF_SOLID),
    ITEM("POOL_OF_BLOOD", 24, 895, 20 * F, 16 * F, 0),
    DECOR("SKULL_ON_A_STICK", 27, 896, MF_SOLID),
    DECOR("SKULL_CENTREPIECE", 29, 897, MF_SOLID),
    DECOR("SKEWERED_BLOKE", 25, 899, MF_SOLID),
    DECOR("DYING_SKEWERED_BLOKE", 26, 900, MF_SOLID),
    ITEM("BIG_TREE", 54, 915, 32 * F, 16 * F, MF_SOLID),
    DECOR("BURNING_BARREL", 70, 813, MF_SOLID),
    HANGING("GUTTED_HUNG_BLOKE_I", 73, 950, 16 * F, 88 * F, MF_SOLID),
    HANGING("GUTTED_HUNG_BLOKE_II", 74, 951, 16 * F, 88 * F, MF_SOLID),
    HANGING("GUTTED_TORSO_I", 75, 952, 16 * F, 64 * F, MF_SOLID),
    HANGING("GUTTED_TORSO_II", 76, 953, 16 * F, 64 * F, MF_SOLID),
    HANGING("GUTTED_TORSO_III", 77, 954, 16 * F, 64 * F, MF_SOLID),
    HANGING("GUTTED_TORSO_IV", 78, 955, 16 * F, 64 * F, MF_SOLID),
    ITEM("POOL_OF_BLOOD_I", 79, 956, 20 * F, 16 * F, MF_NOBLOCKMAP),
    ITEM("POOL_OF_BLOOD_II", 80, 957, 20 * F, 16 * F, MF_NOBLOCKMAP),
    ITEM("BRAINSTEM", 81, 958, 20 * F, 16 * F, MF_NOBLOCKMAP),
    // The BEX additions.
    M("POINT_PUSHER", 5001, 967, 1000, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8192, 8192,
      10, 0, 0, MF_NOBLOCKMAP, 0),
    M("POINT_PULLER", 5002, 967, 1000, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8192, 8192,
      10, 0, 0, MF_NOBLOCKMAP, 0),
    M("DOG", 888, 972, 500, 974, sfx_dgsit, 8, sfx_dgatk, 985, 180, sfx_dgpain, 982, 0,
      987, 0, sfx_dgdth, 10, 12 * F, 28 * F, 100, 0, sfx_dgact, MONSTER_FLAGS, 993),
    // The stealth monsters are filled from their base rows by Tables::Startup.
    STEALTH("STEALTH_ARACHNOTRON", 4050, 20),
    STEALTH("STEALTH_ARCHVILE", 4051, 3),
    STEALTH("STEALTH_BARON_OF_HELL", 4052, 15),
    STEALTH("STEALTH_CACODEMON", 4053, 14),
    STEALTH("STEALTH_HEAVY_WEAPON_DUDE", 4054, 10),
    STEALTH("STEALTH_DEMON", 4055, 12),
    STEALTH("STEALTH_HELL_KNIGHT", 4056, 17),
    STEALTH("STEALTH_IMP", 4057, 11),
    STEALTH("STEALTH_MANCUBUS", 4058, 8),
    STEALTH("STEALTH_REVENANT", 4059, 5),
    STEALTH("STEALTH_SHOTGUN_GUY", 4060, 2),
    STEALTH("STEALTH_ZOMBIEMAN", 4061, 1),
};

// Has the same sounds, speed, radius and height as the cyberdemon missile in row 33, but a damage
// of 128 where that has 20, and no death state. Its spawn state, 799, lies in no entry of
// thing_range, so its states cannot be traced to it through that table. It is built with M, so it
// has to stand before the macro is undefined.
mobjinfo_t brain_explode_mobj =
    M("BRAIN_DEATH_MISSILE", -1, 799, 1000, 0, sfx_rlaunc, 8, 0, 0, 0, 0, 0, 0, 0, 0,
      sfx_barexp, 20 * F, 11 * F, 8 * F, 100, 128, 0, MISSILE_FLAGS, 0);

namespace Tables
{
// The stealth rows hold their base row's number in the flags cell until
// they are filled here, once per process (the table is restored after every
// conversion, so the copies stay intact).
void FillStealthRows()
{
    // A second pass would be harmful, not just wasteful. After the first, the flags cell of the
    // stealth imp holds 0x10400006 instead of 11, and using that as a row number would read far
    // outside the table.
    static bool filled = false;
    if (filled)
        return;
    filled = true;

    // Row 140 is the first stealth row. The rows just before it, the point pusher, point puller
    // and dog, hold real flags that must not be taken for row numbers, so this start has to move
    // if rows are added ahead of the stealth block.
    for (int i = 140; i < NUMMOBJ_BEX; i++)
    {
        mobjinfo_t &row = mobjinfo[i];
        // The row number has to be read before the row is overwritten, because the copy below
        // replaces flags. The base numbers lie between 1 and 20, so a base is never itself a
        // stealth row and the order in which rows are filled makes no difference.
        const mobjinfo_t &base = mobjinfo[row.flags];
        // The name and map number are the two fields that set a stealth row apart from its base,
        // so they are kept aside while the rest is replaced. Without this, the stealth imp would
        // become a second IMP with map number 3001 instead of 4057.
        const char *name = row.name;
        int ednum = row.ednum;
        // Copies health, states, sounds, sizes and flags in one step. The result is a snapshot: a
        // later change to the base row does not reach the stealth row, so the base must still hold
        // its built-in values here. State numbers are copied as they are, which means both
        // monsters run through the same states, and a change to one of those states affects both.
        row = base;
        row.name = name;
        row.ednum = ednum;
        // Adds the bit to the flags just copied, so the base monster's own behaviour stays: the
        // stealth cacodemon still floats without gravity and goes from 0x404206 to 0x10404206.
        // Plain assignment here would leave a thing that is neither solid nor shootable.
        row.flags |= MF_STEALTH;
    }
}
}

#undef M
#undef PROJ
#undef ITEM
#undef PICKUP
#undef DECOR
#undef HANGING
#undef STEALTH
}
