// The converter's copies of the base game's executable tables (states, things,
// sounds, music, sprites, weapons, ammunition, misc values) with the BEX
// additions, the v1.2 renumbering tables and the ownership ranges.
#ifndef DEH_KRAG_TABLES_H
#define DEH_KRAG_TABLES_H

namespace Deh_Krag
{
// Rows below a _166 count belong to the base tables, and rows from there up to the matching _BEX
// count are additions, so one array serves both sizes. States 967 to 999 are such additions: the
// point pusher and puller spawn in 967 and the dog uses 972 to 998.
constexpr int NUMSTATES_166 = 967;
constexpr int NUMSTATES_BEX = 1000;
constexpr int NUMMOBJ_166 = 137;
constexpr int NUMMOBJ_BEX = 152;
constexpr int NUMSFX_166 = 109;
constexpr int NUMSFX_BEX = 114;
constexpr int NUMSPRITE_166 = 138;
constexpr int NUMSPRITE_BEX = 140;
constexpr int NUMMUSIC = 69;
constexpr int NUMWEAPONS = 9;
// Ammunition numbers run from 0 to 3. The fist and chainsaw rows of weapon_info hold 5, which lies
// outside that range, so check a weapon's ammo before using it as an index.
constexpr int NUMAMMO = 4;
constexpr int NUMPOINTERS_166 = 448;
// Upper limit for the list that Tables::Startup gathers; it stops there even if more states have
// an action.
constexpr int NUMPOINTERS_BEX = 468;

// One whole unit in 16.16 fixed point, so a radius of 20 is stored as 1310720. An int holds at
// most 32767 whole units in this form.
constexpr int FRACUNIT = 65536;

// Sprite numbers used by name in the code and the tables.
enum sprite_e
{
    // The order here is the row order of sprnames, so the two must change together. SPR_NULL works
    // out to 138 and SPR_DOGS to 139, which puts both past NUMSPRITE_166.
    SPR_TROO, SPR_SHTG, SPR_PUNG, SPR_PISG, SPR_PISF, SPR_SHTF, SPR_SHT2, SPR_CHGG,
    SPR_CHGF, SPR_MISG, SPR_MISF, SPR_SAWG, SPR_PLSG, SPR_PLSF, SPR_BFGG, SPR_BFGF,
    SPR_BLUD, SPR_PUFF, SPR_BAL1, SPR_BAL2, SPR_PLSS, SPR_PLSE, SPR_MISL, SPR_BFS1,
    SPR_BFE1, SPR_BFE2, SPR_TFOG, SPR_IFOG, SPR_PLAY, SPR_POSS, SPR_SPOS, SPR_VILE,
    SPR_FIRE, SPR_FATB, SPR_FBXP, SPR_SKEL, SPR_MANF, SPR_FATT, SPR_CPOS, SPR_SARG,
    SPR_HEAD, SPR_BAL7, SPR_BOSS, SPR_BOS2, SPR_SKUL, SPR_SPID, SPR_BSPI, SPR_APLS,
    SPR_APBX, SPR_CYBR, SPR_PAIN, SPR_SSWV, SPR_WUNK, SPR_BBRN, SPR_BOSF, SPR_ARM1,
    SPR_ARM2, SPR_BAR1, SPR_BEXP, SPR_FCAN, SPR_BON1, SPR_BON2, SPR_BKEY, SPR_RKEY,
    SPR_YKEY, SPR_BSKU, SPR_RSKU, SPR_YSKU, SPR_STIM, SPR_MEDI, SPR_SOUL, SPR_PINV,
    SPR_PSTR, SPR_PINS, SPR_MEGA, SPR_SUIT, SPR_PMAP, SPR_PVIS, SPR_CLIP, SPR_AMMO,
    SPR_ROCK, SPR_BROK, SPR_CELL, SPR_CELP, SPR_SHEL, SPR_SBOX, SPR_BPAK, SPR_BFUG,
    SPR_MGUN, SPR_CSAW, SPR_LAUN, SPR_PLAS, SPR_SHOT, SPR_SGN2, SPR_COLU, SPR_SMT2,
    SPR_GOR1, SPR_POL2, SPR_POL5, SPR_POL4, SPR_POL3, SPR_POL1, SPR_POL6, SPR_GOR2,
    SPR_GOR3, SPR_GOR4, SPR_GOR5, SPR_SMIT, SPR_COL1, SPR_COL2, SPR_COL3, SPR_COL4,
    SPR_CAND, SPR_CBRA, SPR_COL6, SPR_TRE1, SPR_TRE2, SPR_ELEC, SPR_CEYE, SPR_FSKU,
    SPR_COL5, SPR_TBLU, SPR_TGRN, SPR_TRED, SPR_SMBT, SPR_SMGT, SPR_SMRT, SPR_HDB1,
    SPR_HDB2, SPR_HDB3, SPR_HDB4, SPR_HDB5, SPR_HDB6, SPR_POB1, SPR_POB2, SPR_BRS1,
    SPR_TLMP, SPR_TLP2, SPR_NULL, SPR_DOGS
};

// Action numbers: rows of the action table (frames.cpp).
enum action_e
{
    // A_NULL has to stay 0 and mean "no action", since Tables::Startup skips states that hold it.
    // Add new actions before NUMACTIONS so that it remains the count.
    A_NULL, A_Light0, A_WeaponReady, A_Lower, A_Raise, A_Punch, A_ReFire,
    A_FirePistol, A_Light1, A_FireShotgun, A_Light2, A_FireShotgun2,
    A_CheckReload, A_OpenShotgun2, A_LoadShotgun2, A_CloseShotgun2, A_FireCGun,
    A_GunFlash, A_FireMissile, A_Saw, A_FirePlasma, A_BFGsound, A_FireBFG,
    A_BFGSpray, A_Explode, A_Pain, A_PlayerScream, A_Fall, A_XScream, A_Look,
    A_Chase, A_FaceTarget, A_PosAttack, A_Scream, A_SPosAttack, A_VileChase,
    A_VileStart, A_VileTarget, A_VileAttack, A_StartFire, A_Fire, A_FireCrackle,
    A_Tracer, A_SkelWhoosh, A_SkelFist, A_SkelMissile, A_FatRaise, A_FatAttack1,
    A_FatAttack2, A_FatAttack3, A_BossDeath, A_CPosAttack, A_CPosRefire,
    A_TroopAttack, A_SargAttack, A_HeadAttack, A_BruisAttack, A_SkullAttack,
    A_Metal, A_SpidRefire, A_BabyMetal, A_BspiAttack, A_Hoof, A_CyberAttack,
    A_PainAttack, A_PainDie, A_WunkDie, A_BrainPain, A_BrainScream, A_BrainDie,
    A_BrainAwake, A_BrainSpit, A_SpawnSound, A_SpawnFly, A_BrainExplode,
    A_CubeSpawn, A_Die, A_Stop, A_Detonate, A_Mushroom, A_Spawn, A_Turn, A_Face,
    A_Scratch, A_PlaySound, A_RandomJump, A_LineEffect,
    NUMACTIONS
};

// Sound numbers named in the code.
enum sound_e
{
    // Each position is a row of S_sfx. Zero doubles as "no sound" in the thing rows, and sfx_dgsit
    // comes to 109, the first number past NUMSFX_166.
    sfx_None, sfx_pistol, sfx_shotgn, sfx_sgcock, sfx_dshtgn, sfx_dbopn, sfx_dbcls,
    sfx_dbload, sfx_plasma, sfx_bfg, sfx_sawup, sfx_sawidl, sfx_sawful, sfx_sawhit,
    sfx_rlaunc, sfx_rxplod, sfx_firsht, sfx_firxpl, sfx_pstart, sfx_pstop,
    sfx_doropn, sfx_dorcls, sfx_stnmov, sfx_swtchn, sfx_swtchx, sfx_plpain,
    sfx_dmpain, sfx_popain, sfx_vipain, sfx_mnpain, sfx_pepain, sfx_slop,
    sfx_itemup, sfx_wpnup, sfx_oof, sfx_telept, sfx_posit1, sfx_posit2,
    sfx_posit3, sfx_bgsit1, sfx_bgsit2, sfx_sgtsit, sfx_cacsit, sfx_brssit,
    sfx_cybsit, sfx_spisit, sfx_bspsit, sfx_kntsit, sfx_vilsit, sfx_mansit,
    sfx_pesit, sfx_sklatk, sfx_sgtatk, sfx_skepch, sfx_vilatk, sfx_claw,
    sfx_skeswg, sfx_pldeth, sfx_pdiehi, sfx_podth1, sfx_podth2, sfx_podth3,
    sfx_bgdth1, sfx_bgdth2, sfx_sgtdth, sfx_cacdth, sfx_skldth, sfx_brsdth,
    sfx_cybdth, sfx_spidth, sfx_bspdth, sfx_vildth, sfx_kntdth, sfx_pedth,
    sfx_skedth, sfx_posact, sfx_bgact, sfx_dmact, sfx_bspact, sfx_bspwlk,
    sfx_vilact, sfx_noway, sfx_barexp, sfx_punch, sfx_hoof, sfx_metal, sfx_chgun,
    sfx_tink, sfx_bdopn, sfx_bdcls, sfx_itmbk, sfx_flame, sfx_flamst, sfx_getpow,
    sfx_bospit, sfx_boscub, sfx_bossit, sfx_bospn, sfx_bosdth, sfx_manatk,
    sfx_mandth, sfx_sssit, sfx_ssdth, sfx_wunkpn, sfx_wunkdt, sfx_skeact,
    sfx_skesit, sfx_skeatk, sfx_radio, sfx_dgsit, sfx_dgatk, sfx_dgact,
    sfx_dgdth, sfx_dgpain
};

// Thing numbers named in the code.
enum mobj_e
{
    // Values are written out because the list skips rows (6, 7 and 9, for instance). Each must
    // equal the row's position in mobjinfo: MT_FATSO is 8 and row 8 is the mancubus.
    MT_PLAYER = 0, MT_POSSESSED = 1, MT_SHOTGUY = 2, MT_VILE = 3, MT_FIRE = 4,
    MT_UNDEAD = 5, MT_FATSO = 8, MT_CHAINGUY = 10, MT_TROOP = 11, MT_SERGEANT = 12,
    MT_HEAD = 14, MT_BRUISER = 15, MT_BRUISERSHOT = 16, MT_KNIGHT = 17,
    MT_SKULL = 18, MT_SPIDER = 19, MT_BABY = 20, MT_CYBORG = 21, MT_PAIN = 22,
    MT_WOLFSS = 23, MT_WUNK = 24, MT_BOSSBRAIN = 25, MT_BOSSSPIT = 26,
    MT_BOSSTARGET = 27, MT_SPAWNSHOT = 28, MT_SPAWNFIRE = 29, MT_TROOPSHOT = 31,
    MT_HEADSHOT = 32, MT_ROCKET = 33, MT_BFG = 35, MT_TFOG = 39,
    MT_TELEPORTMAN = 41, MT_BACKPACK = 71
};

// Thing flag bits of the patch formats.
enum mobjflag_e
{
    // The values are single bits meant to be combined with |. MF_STEALTH is not written in any
    // table row; FillStealthRows adds it.
    MF_SPECIAL = 0x1, MF_SOLID = 0x2, MF_SHOOTABLE = 0x4, MF_NOSECTOR = 0x8,
    MF_NOBLOCKMAP = 0x10, MF_AMBUSH = 0x20, MF_SPAWNCEILING = 0x100,
    MF_NOGRAVITY = 0x200, MF_DROPOFF = 0x400, MF_PICKUP = 0x800,
    MF_NOCLIP = 0x1000, MF_SLIDE = 0x2000, MF_FLOAT = 0x4000,
    MF_TELEPORT = 0x8000, MF_MISSILE = 0x10000, MF_SHADOW = 0x40000,
    MF_NOBLOOD = 0x80000, MF_COUNTKILL = 0x400000, MF_COUNTITEM = 0x800000,
    MF_NOTDMATCH = 0x2000000, MF_STEALTH = 0x10000000
};

// Links between states are row numbers, not pointers, so a state can be renumbered or copied
// without fixing addresses.
struct state_t
{
    int sprite;
    int frame;
    int tics;
    int action;
    int nextstate;
    int misc1;
    int misc2;
};

// Rows are filled by position through the M macro in tables_things.cpp, so a field added or moved
// here must be added or moved there too. FillStealthRows copies the whole struct, so a new field
// is inherited from the base monster unless it is restored like name and ednum. A state field of 0
// means there is no such state.
struct mobjinfo_t
{
    const char *name;
    int ednum;  // the number that places it in a map, -1 for none
    int spawnstate;
    int spawnhealth;
    int seestate;
    int seesound;
    int reactiontime;
    int attacksound;
    int painstate;
    // Reaches 256 in the lost soul row, so a byte is too small for it.
    int painchance;
    int painsound;
    int meleestate;
    int missilestate;
    int deathstate;
    int xdeathstate;
    int deathsound;
    // The unit depends on the kind of thing: walking monsters hold a plain number such as 8, while
    // projectiles hold fixed point such as 10 * FRACUNIT.
    int speed;
    int radius;
    int height;
    int mass;
    int damage;
    int activesound;
    // In a stealth row this is a row number, not a set of bits, until FillStealthRows has run.
    int flags;
    int raisestate;
};

struct sfxinfo_t
{
    const char *orig_name;
    int singularity;
    int priority;
    // Number of the sound this one is linked to, or 0 for none. The unlinked rows hold -1 in pitch
    // and volume.
    int link;
    int pitch;
    int volume;
    // Starts as null in each row; orig_name points at a string literal and must not be written to
    // or freed.
    char *new_name;
};

struct musicinfo_t
{
    const char *orig_name;
    int mus_num;
    char *new_name;
};

struct spritename_t
{
    const char *orig_name;
    char *new_name;
};

struct weaponinfo_t
{
    const char *name;
    int ammo;
    int ammo_per_shot;
    int bind_key;
    int priority;
    // A string of option letters, or null when the weapon has none, so test it before reading.
    const char *specials;
    int upstate;
    int downstate;
    int readystate;
    int atkstate;
    int flashstate;
};

// A thing or weapon and the states it owns (second range -1 when none).
struct owner_range_t
{
    int owner;
    // Both ends are inclusive: {0, 2, 9} covers eight states.
    int first, last;
    int first2, last2;
};

extern state_t states[NUMSTATES_BEX];
extern mobjinfo_t mobjinfo[NUMMOBJ_BEX];
// Kept outside mobjinfo, so it has no thing number and a loop over the table does not reach it.
extern mobjinfo_t brain_explode_mobj;
extern sfxinfo_t S_sfx[NUMSFX_BEX];
extern musicinfo_t S_music[NUMMUSIC];
extern spritename_t sprnames[NUMSPRITE_BEX];
extern weaponinfo_t weapon_info[NUMWEAPONS];

// Indexed by the v1.2 number and giving the current one. The bounds are the v1.2 counts, so a
// number read from a patch must be checked against them first.
extern const short thing12to166[103];
extern const short sprite12to166[105];
extern const short sound12to166[63];
// Filled from its runs by Frames::Startup.
extern short frame12to166[512];
// The states addressed by the code pointers, built from `states` at start-up.
extern short pointerToFrame[NUMPOINTERS_BEX];

extern const owner_range_t weapon_range[];
extern const int weapon_range_count;
extern const owner_range_t thing_range[];
extern const int thing_range_count;

namespace Tables
{
// Builds the derived tables (v1.2 frame map, pointer list).
void Startup();
// Copies the stealth monsters from their base rows (once per process).
void FillStealthRows();
}
}

#endif
