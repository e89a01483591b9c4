// Cheat codes: the words (read from the language table at start-up), their
// matching key by key, what each does to the console player, and the level
// and music changes the questions ask for.
#include "src/menu/m_cheat.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "qsl/language.h"
#include "qsl/levels.h"
#include "qsl/things.h"
#include "qsl/weapons.h"
#include "src/engine/con_main.h"
#include "src/engine/con_var.h"
#include "src/engine/e_input.h"
#include "src/engine/e_main.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/system/i_system.h"
#include "src/menu/m_menu.h"
#include "src/play/p_inter.h"
#include "src/play/p_inventory.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "src/play/p_weapon.h"
#include "src/rad/rad_main.h"
#include "src/sound/s_music.h"

// Matches typed keys against a set of words and applies the effect of each completed word to the
// console player. M_CheatInit must run first, since a word with no text never matches.
// M_CheatResponder then feeds a key to four groups in turn, and M_CheckCheat keeps each word's
// progress between keys. Two words only open a text box, whose answer comes back later through
// M_ChangeLevelCheat or M_ChangeMusicCheat.
extern cvar_c debug_hom, debug_fps, debug_pos;

cheatseq_t cheat_amap = {nullptr, nullptr};

namespace
{
constexpr int NUM_POWERUP_WORDS = 9;
constexpr int NUM_WEAPON_WORDS = 11;
// Power-ups given by a word last a minute.
constexpr float POWERUP_TICS = 2100;
constexpr int ALL_KEYS = 0xFFFF;

cheatseq_t cheat_mus, cheat_god, cheat_ammo, cheat_ammonokey, cheat_noclip, cheat_noclip2,
    cheat_hom, cheat_choppers, cheat_clev, cheat_mypos, cheat_killall, cheat_showstats,
    cheat_suicide, cheat_keys, cheat_loaded, cheat_takeall;
cheatseq_t cheat_powerup[NUM_POWERUP_WORDS];
cheatseq_t cheat_giveweapon[NUM_WEAPON_WORDS];

// The names of the numbered words' language entries; a missing entry's
// name is its word, so the names live as long as the words.
char powerup_names[NUM_POWERUP_WORDS][16];
char weapon_names[NUM_WEAPON_WORDS][16];

// Keeps a pointer to the text, not a copy, so the text must outlive the word. Clearing the
// position matters when a word is set again: the old one would still point into the previous text.
void SetWord(cheatseq_t *seq, const char *entry)
{
    seq->sequence = language[entry];
    seq->position = nullptr;
}

void Ammunition(player_s *p)
{
    for (playerammo_t &ammo : p->ammo)
        ammo.num = ammo.max;
}

// Every weapon the cheats may give, filled, with armour and ammunition.
void Arsenal(player_s *p)
{
    p->armours[1] = 200;
    // The armour entry was written directly, so the total has to be worked out again.
    P_UpdateTotalArmour(p);
    Ammunition(p);
    for (int i = 0; i < weapondefs.GetSize(); i++)
        if (!weapondefs[i]->cheat_excluded)
            P_AddWeapon(p, weapondefs[i], nullptr);
    // Filling comes after the adding loop so that newly given weapons are filled as well as those
    // already carried. Empty slots have no info and are skipped.
    for (int slot = 0; slot < MAXWEAPONS; slot++)
        if (p->weapons[slot].info)
            P_FillWeapon(p, slot);
    P_UpdateAvailWeapons(p);
}

void GiveWeaponsOfKey(player_s *p, int key)
{
    for (int i = 0; i < weapondefs.GetSize(); i++)
        if (!weapondefs[i]->cheat_excluded && weapondefs[i]->bind_key == key)
            P_AddWeapon(p, weapondefs[i], nullptr);
    P_UpdateAvailWeapons(p);
}

int KillAllMonsters()
{
    int killed = 0;
    for (mobj_s *mo = mobjlisthead, *next; mo; mo = next)
    {
        // The next link is read before the kill, so the walk does not depend on what the kill does
        // to this object's links.
        next = mo->next;
        // Monsters already at zero health or below are passed over, so they are neither hit again
        // nor counted in the message.
        if ((mo->info->extendedflags & EF_MONSTER) && mo->health > 0)
        {
            P_TelefragMobj(mo, nullptr, nullptr);
            killed++;
        }
    }
    return killed;
}

// Any nonzero value counts as on: 5 becomes 0, and the next flip gives 1.
void FlipCvar(cvar_c &var)
{
    var = var.d ? 0 : 1;
}

// The words of which at most one acts on a key: a later word is tried only
// when no earlier one completed.
void FirstChain(player_s *p, char key)
{
    // M_CheckCheat advances the word as well as testing it, so the order of this chain matters.
    // Once a word completes, the words after it do not see that key at all, and their progress
    // stays as it was.
    if (M_CheckCheat(&cheat_god, key))
    {
        p->cheats ^= CF_GODMODE;
        if (p->cheats & CF_GODMODE)
        {
            // Health is held both in the player and in its map object, so both are set together to
            // keep them equal. A player without an object keeps its health but still gets the
            // flag.
            if (p->mo)
                p->mo->health = p->health = p->mo->info->spawnhealth;
            CON_MessageLDF("GodModeOn");
        }
        else
            CON_MessageLDF("GodModeOff");
    }
    else if (M_CheckCheat(&cheat_ammonokey, key))
    {
        Arsenal(p);
        CON_MessageLDF("AmmoAdded");
    }
    else if (M_CheckCheat(&cheat_ammo, key))
    {
        Arsenal(p);
        p->cards = ALL_KEYS;
        CON_MessageLDF("VeryHappyAmmo");
    }
    else if (M_CheckCheat(&cheat_keys, key))
    {
        p->cards = ALL_KEYS;
        CON_MessageLDF("UnlockCheat");
    }
    else if (M_CheckCheat(&cheat_loaded, key))
    {
        Ammunition(p);
        CON_MessageLDF("LoadedCheat");
    }
    else if (M_CheckCheat(&cheat_suicide, key))
    {
        if (p->mo)
            P_TelefragMobj(p->mo, p->mo, nullptr);
        CON_MessageLDF("SuicideCheat");
    }
    else if (M_CheckCheat(&cheat_killall, key))
    {
        int killed = KillAllMonsters();
        CON_MessageLDF("MonstersKilled", "%d", killed);
    }
    else if (M_CheckCheat(&cheat_noclip, key) || M_CheckCheat(&cheat_noclip2, key))
    {
        p->cheats ^= CF_NOCLIP;
        CON_MessageLDF((p->cheats & CF_NOCLIP) ? "ClipOn" : "ClipOff");
    }
    else if (M_CheckCheat(&cheat_hom, key))
    {
        FlipCvar(debug_hom);
        CON_MessageLDF(debug_hom.d ? "HomDetectOn" : "HomDetectOff");
    }
}

void PowerUps(player_s *p, char key)
{
    // Unlike the chains, this loop offers the key to each word even after one completes. The
    // word's index is also the index of the power it sets.
    for (int i = 0; i < NUM_POWERUP_WORDS; i++)
    {
        if (!M_CheckCheat(&cheat_powerup[i], key))
            continue;
        // The time is set rather than added, so typing the word again restarts the minute instead
        // of extending it.
        p->powers[i] = POWERUP_TICS;
        if (i == PW_Berserk)
            p->keep_powers |= 1 << PW_Berserk;
        CON_MessageLDF("BeholdUsed");
    }
}

void Weapons(player_s *p, char key)
{
    // Word 0 is read but never matched: word k gives the weapons of key k - 1.
    for (int k = 1; k < NUM_WEAPON_WORDS; k++)
        if (M_CheckCheat(&cheat_giveweapon[k], key))
            GiveWeaponsOfKey(p, k - 1);
}

void SecondChain(player_s *p, char key)
{
    if (M_CheckCheat(&cheat_choppers, key))
    {
        weapondef_c *saw = weapondefs.Lookup("CHAINSAW");
        // Without a chainsaw definition the word does nothing: no weapon, no power and no message.
        if (!saw)
            return;
        P_AddWeapon(p, saw, nullptr);
        p->powers[PW_Invulnerable] = 1;
        CON_MessageLDF("CHOPPERSNote");
    }
    else if (M_CheckCheat(&cheat_mypos, key))
    {
        // The angle is a 32-bit fraction of a full circle, so it is scaled by 360 / 2^32:
        // 0x40000000 prints as 90 degrees.
        if (p->mo)
            CON_Message("ang=%f;x,y=(%f,%f)", (double)p->mo->angle * 360.0 / 4294967296.0,
                        (double)p->mo->x, (double)p->mo->y);
    }
}

void ThirdChain(char key)
{
    // These two words only ask a question. The change itself happens when the text box closes and
    // calls the routine passed here, with null if the player pressed Escape.
    if (M_CheckCheat(&cheat_clev, key))
        M_StartMessageInput(language["LevelQ"], M_ChangeLevelCheat);
    else if (M_CheckCheat(&cheat_mus, key))
        M_StartMessageInput(language["MusicQ"], M_ChangeMusicCheat);
    else if (M_CheckCheat(&cheat_showstats, key))
    {
        FlipCvar(debug_fps);
        // Copied rather than flipped on its own, so both displays end up in the same state even if
        // they differed before.
        debug_pos = debug_fps.d;
    }
}
}  // namespace

// The empty-word test has to come first: with no characters to match, the end-of-word test below
// would succeed on the first key.
bool M_CheckCheat(cheatseq_t *seq, char key)
{
    // A language file that blanks a word switches that cheat off.
    if (!seq->sequence || !seq->sequence[0])
        return false;

    if (!seq->position)
        seq->position = seq->sequence;

    // With the word "ab", the keys a, a, b do not complete it: the second a resets the match, and
    // b then fails against the first character.
    if (*seq->position == key)
        seq->position++;
    else
        seq->position = seq->sequence;

    if (*seq->position == 0)
    {
        // Back to the start, so the same word can be typed again, which the on/off cheats rely on.
        seq->position = seq->sequence;
        return true;
    }
    return false;
}

void M_CheatInit()
{
    SetWord(&cheat_mus, "yelpo");
    SetWord(&cheat_god, "zqvkt");
    SetWord(&cheat_ammo, "wbrum");
    SetWord(&cheat_ammonokey, "quib");
    SetWord(&cheat_noclip, "hoxtelvarn");
    SetWord(&cheat_noclip2, "fymbro");
    SetWord(&cheat_hom, "kavre");
    // The entry suffixes run from 1 to 9 while the powers run from 0 to 8. The weapon entries
    // further down use their index unchanged, from 0 to 10.
    for (int i = 0; i < NUM_POWERUP_WORDS; i++)
    {
        std::snprintf(powerup_names[i], sizeof(powerup_names[i]), "pemwaxul%d", i + 1);
        SetWord(&cheat_powerup[i], powerup_names[i]);
    }
    SetWord(&cheat_choppers, "tralgumbix");
    SetWord(&cheat_clev, "skomav");
    SetWord(&cheat_mypos, "velthor");
    SetWord(&cheat_killall, "bontresku");
    SetWord(&cheat_showstats, "meldax");
    SetWord(&cheat_suicide, "pratnovel");
    SetWord(&cheat_keys, "farglipe");
    SetWord(&cheat_loaded, "wostrema");
    SetWord(&cheat_takeall, "gremplaxo");
    for (int i = 0; i < NUM_WEAPON_WORDS; i++)
    {
        std::snprintf(weapon_names[i], sizeof(weapon_names[i]), "hulmet%d", i);
        SetWord(&cheat_giveweapon[i], weapon_names[i]);
    }
}

bool M_CheatResponder(event_t *ev)
{
    if (rts_menuactive || ev->type != ev_keydown || !level_flags.cheats)
        return false;
    // The player is looked up only after this test, as the index may be negative or the slot
    // empty.
    if (consoleplayer1 < 0 || !players[consoleplayer1])
        return false;
    player_s *p = players[consoleplayer1];
    const char key = (char)ev->value;

    // The groups are independent, so one key can complete a word in more than one of them.
    FirstChain(p, key);
    PowerUps(p, key);
    Weapons(p, key);
    SecondChain(p, key);
    ThirdChain(key);
    // The key goes on to the game's other responders.
    return false;
}

void M_ChangeLevelCheat(const char *name)
{
    if (!name)
        return;

    newgame_params_c params;
    params.skill = gameskill;
    params.game_mode = deathmatch;
    // The text box delivers names in upper case with '-' turned into '_', so "map-01" is looked up
    // as "MAP_01". An unknown name returns before anything is started, and the current game goes
    // on.
    params.map = G_LookupMap(name);
    if (!params.map)
    {
        CON_MessageLDF("ImpossibleChange");
        return;
    }
    SYS_ASSERT(G_MapExists(params.map));
    SYS_ASSERT(params.map->episode);

    params.random_state = I_PureRandom();
    if (splitscreen_mode)
        params.Splitscreen();
    else
        params.SinglePlayer(numbots);

    G_DeferredNewGame(params);
    CON_MessageLDF("LevelChange");
}

void M_ChangeMusicCheat(const char *text)
{
    if (!text)
        return;
    // The typed text may be anything: a number too large is no number.
    errno = 0;
    // Parsing stops at the first character that is not part of a number: "12AB" gives 12, and
    // "ABC" or an empty text gives 0.
    long number = std::strtol(text, nullptr, 10);
    // Where long has 64 bits, 3000000000 parses without ERANGE but does not fit the int passed on,
    // so the range is tested as well.
    if (errno == ERANGE || number > 0x7FFFFFFFL || number < -0x7FFFFFFFL)
        number = 0;
    if (number == 0)
        return;
    S_ChangeMusic((int)number, true);
    CON_MessageLDF("MusChange");
}
