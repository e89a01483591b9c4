// Saved players: every local player with body, view, health, armour,
// powers, keys, weapons, ammunition, statistics and weapon sprites. Loading
// a game replaces all players and puts each into its saved slot; a hub
// load leaves the current players alone.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qsl/states.h"
#include "qsl/weapons.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/play/p_bot.h"
#include "src/play/p_inventory.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "src/play/p_weapon.h"
#include "src/save/sv_local.h"

namespace
{

// The players that are saved: every existing player without a network
// node, in slot order.
player_s *SavedPlayer(int index)
{
    // The index counts only the players that pass, so it is not a slot number: with local players
    // in slots 0 and 3 and a networked one in slot 2, index 1 is the player in slot 3. n++ stands
    // last in the condition, so a player that is passed over does not move the count on.
    int n = 0;
    for (player_s *p : players)
        if (p && p->node == 0 && n++ == index)
            return p;
    // Running out of players is the normal end: SV_PlayerCountElems and SV_PlayerFindElem walk up
    // from 0 until they get this null.
    return nullptr;
}

// The whole character array counts as one element, so its row has a count of 1 and the only valid
// index is 0. A missing text gives an empty name, not the placeholder's.
void SR_PlayerGetName(void *storage, int index, const char *)
{
    SYS_ASSERT(index == 0);
    char *name = static_cast<char *>(storage);
    std::string text;
    if (!SV_GetText(&text))
        text.clear();
    // snprintf ends the text within the 32 bytes, so a name of 40 characters keeps its first 31.
    snprintf(name, 32, "%s", text.c_str());
}

void SR_PlayerPutName(const void *storage, int index, const char *)
{
    SYS_ASSERT(index == 0);
    SV_PutString(static_cast<const char *>(storage));
}

// A weapon definition is saved by name and looked up again here, so the slot does not depend on
// where the definition stands in this game's list. An empty slot is written as a null string and
// comes back as null.
void SR_WeaponGetInfo(void *storage, int index, const char *)
{
    std::string text;
    static_cast<const weapondef_c **>(storage)[index] =
        SV_GetText(&text) ? weapondefs.Lookup(text.c_str()) : nullptr;
}

void SR_WeaponPutInfo(const void *storage, int index, const char *)
{
    const weapondef_c *w = static_cast<const weapondef_c *const *>(storage)[index];
    SV_PutString(w ? w->name.c_str() : nullptr);
}

// For a nested struct the reader goes by the struct's counterpart and the writer by the struct
// itself. The ammunition and weapon sprite pairs below work the same way.
void SR_PlayerGetWeapon(void *storage, int index, const char *)
{
    SV_LoadStruct(static_cast<playerweapon_t *>(storage) + index,
                  sv_struct_playerweapon.counterpart);
}
void SR_PlayerPutWeapon(const void *storage, int index, const char *)
{
    SV_SaveStruct(static_cast<const playerweapon_t *>(storage) + index, &sv_struct_playerweapon);
}
void SR_PlayerGetAmmo(void *storage, int index, const char *)
{
    SV_LoadStruct(static_cast<playerammo_t *>(storage) + index, sv_struct_playerammo.counterpart);
}
void SR_PlayerPutAmmo(const void *storage, int index, const char *)
{
    SV_SaveStruct(static_cast<const playerammo_t *>(storage) + index, &sv_struct_playerammo);
}
void SR_PlayerGetPSprite(void *storage, int index, const char *)
{
    SV_LoadStruct(static_cast<pspdef_t *>(storage) + index, sv_struct_psprite.counterpart);
}
void SR_PlayerPutPSprite(const void *storage, int index, const char *)
{
    SV_SaveStruct(static_cast<const pspdef_t *>(storage) + index, &sv_struct_psprite);
}

// Weapon slots index the 64 weapons: anything else reads as none.
void SR_GetWeaponSlot(void *storage, int index, const char *)
{
    int v = static_cast<int>(SV_GetInt());
    // -1 and -2 are markers and pass unchanged, 63 is the last real slot, and 64 becomes -1 with a
    // warning. Only the range is tested here; whether the slot holds a weapon is left to
    // CheckWeapons, which needs the weapons read as well.
    if (v < -2 || v >= MAXWEAPONS)
    {
        SV_LoadWarning("LOADGAME: bad weapon slot %d\n", v);
        v = -1;
    }
    static_cast<int *>(storage)[index] = v;
}

//
// Weapon states
//

int FirstWeaponState(const weapondef_c *w)
{
    // Takes the start of the group's first entry. A weapon without states gives 0, the number
    // SR_PlayerGetState also takes for no state found.
    return w->state_grp.empty() ? 0 : w->state_grp[0].first;
}

// Writes a state as weapon name, colon and label text, which can be found again even if the state
// numbers have moved. Every path writes exactly one string, so the reader stays in step with the
// file.
void SR_PlayerPutState(const void *storage, int index, const char *)
{
    const state_s *st = static_cast<const state_s *const *>(storage)[index];
    if (!st)
    {
        SV_PutString(nullptr);
        return;
    }
    // A state's number is its distance from the start of the states table. A pointer outside the
    // table gives a number out of range, and the first weapon's first state is taken instead.
    int s = static_cast<int>(st - states);
    if (s < 0 || s >= num_states)
    {
        I_Warning("SAVEGAME: weapon is in invalid state %d\n", s);
        s = weapondefs.GetSize() > 0 ? FirstWeaponState(weapondefs[0]) : 0;
    }
    const weapondef_c *owner = nullptr;
    // The first weapon whose group holds the state is named as its owner and ends the search. It
    // need not be the weapon in the player's hand.
    for (int i = 0; i < weapondefs.GetSize() && !owner; i++)
        if (QSL_StateGroupHasState(weapondefs[i]->state_grp, s))
            owner = weapondefs[i];
    if (!owner)
    {
        I_Warning("SAVEGAME: weapon state %d cannot be found !!\n", s);
        if (weapondefs.GetSize() == 0)
        {
            SV_PutString(nullptr);
            return;
        }
        // A state that belongs to no weapon has no name to be saved under, so the first weapon's
        // first state is written in its place. The owner and s have to change together, or the
        // label would be sought in a group that does not hold the state.
        owner = weapondefs[0];
        s = FirstWeaponState(owner);
    }
    SV_PutString((owner->name + ":" + SV_StateLabelText(owner->state_grp, s)).c_str());
}

// Turns weapon name, label and offset back into a state pointer. A missing text means no state; a
// text that cannot be split, or that names an unknown weapon, leaves the field as it was.
void SR_PlayerGetState(void *storage, int index, const char *)
{
    state_s **field = static_cast<state_s **>(storage) + index;
    std::string text;
    if (!SV_GetText(&text))
    {
        *field = nullptr;
        return;
    }
    std::string who, label, offset;
    if (!SV_SplitStateText(text, &who, &label, &offset,
                           "Corrupt savegame: bad weapon state 1: `%s'\n",
                           "Corrupt savegame: bad weapon state 2: `%s'\n"))
        return;
    const weapondef_c *owner = weapondefs.Lookup(who.c_str());
    if (!owner)
    {
        SV_LoadDamage("LOADGAME: no such weapon %s for state %s:%s\n", who.c_str(), label.c_str(),
                      offset.c_str());
        return;
    }
    const int s = SV_StateOfLabel(owner->state_grp, label, offset);
    // A label that is not found is milder than an unknown weapon: it gives a warning instead of
    // damage, and the sprite falls back on the weapon's ready state, or on no state if the weapon
    // has none.
    if (s == 0)
    {
        SV_LoadWarning("LOADGAME: no such label `%s' for weapon state.\n", label.c_str());
        *field = owner->ready_state > 0 ? &states[owner->ready_state] : nullptr;
        return;
    }
    *field = &states[s];
}

//
// The tables
//

player_s dummy_player;
// Like the other dummies, this holds no data of a game. It gives SV_ROW an object whose members
// the rows can name.
playerweapon_t dummy_weapon;
playerammo_t dummy_ammo;
pspdef_t dummy_psprite;

// Each row ties a member to its name in the file and to its reader and writer. The file name may
// differ from the member's, as with cards_ke and flash_b, and changing it would cut the tie to
// saves already written. The choice of reader also sets what is accepted: SR_GetWeaponSlot guards
// values that are later used to index the weapons. New rows go before SV_END_ROWS, which closes
// the list.
const savefield_s player_fields[] = {
    SV_ROW(dummy_player, pnum, "pnum", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt, SR_PutInt),
    SV_ROW(dummy_player, playerstate, "playerstate", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_ROW(dummy_player, playerflags, "playerflags", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_ROW(dummy_player, playername, "playername", 1, SFKIND_STRING, 0, nullptr,
           SR_PlayerGetName, SR_PlayerPutName),
    SV_ROW(dummy_player, mo, "mo", 1, SFKIND_INDEX, 4, "mobjs", SR_MobjGetMobj, SR_MobjPutMobj),
    SV_ROW(dummy_player, viewz, "viewz", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat, SR_PutFloat),
    SV_ROW(dummy_player, viewheight, "viewheight", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_player, deltaviewheight, "deltaviewheight", 1, SFKIND_NUMERIC, 6, nullptr,
           SR_GetFloat, SR_PutFloat),
    SV_ROW(dummy_player, std_viewheight, "std_viewheight", 1, SFKIND_NUMERIC, 6, nullptr,
           SR_GetFloat, SR_PutFloat),
    SV_ROW(dummy_player, zoom_fov, "zoom_fov", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_ROW(dummy_player, actual_speed, "actual_speed", 1, SFKIND_NUMERIC, 6, nullptr,
           SR_GetFloat, SR_PutFloat),
    SV_ROW(dummy_player, health, "health", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_player, armours, "armours", NUMARMOUR, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_player, armour_types, "armour_types", NUMARMOUR, SFKIND_STRING, 0, nullptr,
           SR_MobjGetType, SR_MobjPutType),
    SV_ROW(dummy_player, powers, "powers", NUMPOWERS, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_player, keep_powers, "keep_powers", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_ROW(dummy_player, cards, "cards_ke", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt, SR_PutInt),
    SV_ROW(dummy_player, frags, "frags", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount, SR_PutInt),
    SV_ROW(dummy_player, totalfrags, "totalfrags", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount,
           SR_PutInt),
    SV_ROW(dummy_player, ready_wp, "ready_wp", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetWeaponSlot,
           SR_PutInt),
    SV_ROW(dummy_player, pending_wp, "pending_wp", 1, SFKIND_NUMERIC, 4, nullptr,
           SR_GetWeaponSlot, SR_PutInt),
    SV_ROW(dummy_player, weapons, "weapons", MAXWEAPONS, SFKIND_STRUCT, 0, "playerweapon_t",
           SR_PlayerGetWeapon, SR_PlayerPutWeapon),
    SV_ROW(dummy_player, ammo, "ammo", NUMAMMO, SFKIND_STRUCT, 0, "playerammo_t",
           SR_PlayerGetAmmo, SR_PlayerPutAmmo),
    SV_ROW(dummy_player, cheats, "cheats", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt, SR_PutInt),
    SV_ROW(dummy_player, refire, "refire", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount, SR_PutInt),
    SV_ROW(dummy_player, killcount, "killcount", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount,
           SR_PutInt),
    SV_ROW(dummy_player, itemcount, "itemcount", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount,
           SR_PutInt),
    SV_ROW(dummy_player, secretcount, "secretcount", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount,
           SR_PutInt),
    SV_ROW(dummy_player, jumpwait, "jumpwait", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount,
           SR_PutInt),
    SV_ROW(dummy_player, idlewait, "idlewait", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount,
           SR_PutInt),
    SV_ROW(dummy_player, air_in_lungs, "air_in_lungs", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount,
           SR_PutInt),
    SV_ROW(dummy_player, underwater, "underwater", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetBoolean,
           SR_PutBoolean),
    SV_ROW(dummy_player, flash, "flash_b", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetBoolean,
           SR_PutBoolean),
    SV_ROW(dummy_player, psprites, "psprites", NUMPSPRITES, SFKIND_STRUCT, 0, "psprite_t",
           SR_PlayerGetPSprite, SR_PlayerPutPSprite),
    // Beyond the classic table: state that play depends on from one tic
    // to the next. Readers that do not know them skip them.
    SV_ROW(dummy_player, attackdown, "attackdown", 2, SFKIND_NUMERIC, 4, nullptr, SR_GetBoolean,
           SR_PutBoolean),
    SV_ROW(dummy_player, usedown, "usedown", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetBoolean,
           SR_PutBoolean),
    SV_ROW(dummy_player, actiondown, "actiondown", 2, SFKIND_NUMERIC, 4, nullptr, SR_GetBoolean,
           SR_PutBoolean),
    SV_ROW(dummy_player, damagecount, "damagecount", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount,
           SR_PutInt),
    SV_ROW(dummy_player, bonuscount, "bonuscount", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount,
           SR_PutInt),
    SV_ROW(dummy_player, attacker, "attacker", 1, SFKIND_INDEX, 4, "mobjs", SR_MobjGetMobj,
           SR_MobjPutMobj),
    SV_ROW(dummy_player, damage_pain, "damage_pain", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_player, extralight, "extralight", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount,
           SR_PutInt),
    SV_ROW(dummy_player, effect_left, "effect_left", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount,
           SR_PutInt),
    SV_ROW(dummy_player, bob, "bob", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat, SR_PutFloat),
    SV_ROW(dummy_player, kick_offset, "kick_offset", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_player, splash_wait, "splash_wait", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount,
           SR_PutInt),
    SV_ROW(dummy_player, swimming, "swimming", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetBoolean,
           SR_PutBoolean),
    SV_ROW(dummy_player, wet_feet, "wet_feet", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetBoolean,
           SR_PutBoolean),
    SV_ROW(dummy_player, grin_count, "grin_count", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount,
           SR_PutInt),
    SV_ROW(dummy_player, attackdown_count, "attackdown_count", 1, SFKIND_NUMERIC, 4, nullptr,
           SR_GetCount, SR_PutInt),
    SV_ROW(dummy_player, remember_atk, "remember_atk", 2, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_ROW(dummy_player, weapon_last_frame, "weapon_last_frame", 1, SFKIND_NUMERIC, 4, nullptr,
           SR_GetInt, SR_PutInt),
    SV_ROW(dummy_player, key_choices, "key_choices", NUMWEAPONKEYS, SFKIND_NUMERIC, 4, nullptr,
           SR_GetWeaponSlot, SR_PutInt),
    SV_ROW(dummy_player, level_time, "level_time", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount,
           SR_PutInt),
    SV_END_ROWS,
};

// One of the player's weapon slots. info may be null as long as owned is false; CheckWeapons
// refuses a slot that is owned but has no definition.
const savefield_s weapon_fields[] = {
    SV_ROW(dummy_weapon, info, "info", 1, SFKIND_STRING, 0, nullptr, SR_WeaponGetInfo,
           SR_WeaponPutInfo),
    SV_ROW(dummy_weapon, owned, "owned", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetBoolean,
           SR_PutBoolean),
    SV_ROW(dummy_weapon, flags, "flags", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt, SR_PutInt),
    SV_ROW(dummy_weapon, clip_size, "clip_size", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount,
           SR_PutInt),
    SV_ROW(dummy_weapon, sa_clip_size, "sa_clip_size", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount,
           SR_PutInt),
    SV_ROW(dummy_weapon, model_skin, "model_skin", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_END_ROWS,
};

// Both numbers go through SR_GetCount, as the player's own counters do, and not through the plain
// SR_GetInt.
const savefield_s ammo_fields[] = {
    SV_ROW(dummy_ammo, num, "num", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount, SR_PutInt),
    SV_ROW(dummy_ammo, max, "max", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount, SR_PutInt),
    SV_END_ROWS,
};

// state and next_state are pointers, which mean nothing in another run, so they go through the
// weapon state pair above as text.
const savefield_s psprite_fields[] = {
    SV_ROW(dummy_psprite, state, "state", 1, SFKIND_STRING, 0, nullptr, SR_PlayerGetState,
           SR_PlayerPutState),
    SV_ROW(dummy_psprite, next_state, "next_state", 1, SFKIND_STRING, 0, nullptr,
           SR_PlayerGetState, SR_PlayerPutState),
    SV_ROW(dummy_psprite, tics, "tics", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount, SR_PutInt),
    SV_ROW(dummy_psprite, visibility, "visibility", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_psprite, vis_target, "vis_target", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    // Beyond the classic table: the sprite's place.
    SV_ROW(dummy_psprite, sx, "sx", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat, SR_PutFloat),
    SV_ROW(dummy_psprite, sy, "sy", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat, SR_PutFloat),
    SV_END_ROWS,
};

//
// The array
//

// A player before the file fills it, in the load and in the check pass.
void MakePlaceholder(player_s *p)
{
    // -1 marks an element the file never filled: PlayerFinalise and CheckPlayers both take a pnum
    // below 0 to mean that the player did not load.
    p->pnum = -1;
    snprintf(p->playername, sizeof(p->playername), "Player%d", 0);
    // -1 is no choice. With 0 here, a file that lacks key_choices would tie the weapon keys to
    // slot 0, and CheckWeapons would object if that slot were empty.
    for (int &k : p->key_choices)
        k = -1;
    // A file that lacks model_skin leaves this 1 standing.
    for (playerweapon_t &w : p->weapons)
        w.model_skin = 1;
}

void PlayerCreate(int count)
{
    I_Debugf("SV_PlayerCreateElems...\n");
    // The old players go before the count is tested, so a file with too many players does not
    // leave the former ones in place.
    P_DestroyAllPlayers();
    if (count > MAXPLAYERS)
    {
        SV_LoadDamage("LOADGAME: too many players (%d)\n", count);
        return;
    }
    for (int i = 0; i < count; i++)
    {
        // Slot i is only where the element waits while it is read. The pnum from the file decides
        // its final slot in PlayerFinalise.
        P_CreatePlayer(i, false);
        MakePlaceholder(players[i]);
    }
    // SV_PlayerGetElem refuses an index from numplayers up, so this has to be set before the
    // elements are asked for.
    numplayers = count;
    // PlayerFinalise counts the bots again from the saved flags.
    numbots = 0;
}

// Moves each loaded player from its waiting place to slot pnum, settles who is at the console and
// whose view is shown, and rebuilds what is not saved. CheckPlayers makes the same tests on the
// check pass's records, so a condition added here belongs there too.
void PlayerFinalise()
{
    // -1 means not found yet, and the fallbacks at the end of the function test for it.
    consoleplayer1 = consoleplayer2 = displayplayer = -1;
    player_s *loaded[MAXPLAYERS];
    // All pointers are taken out before the first is put back. If the file's first player has pnum
    // 1 and its second pnum 0, placing them directly would overwrite slot 1 before it had been
    // read.
    for (int i = 0; i < MAXPLAYERS; i++)
    {
        loaded[i] = players[i];
        players[i] = nullptr;
    }

    player_s *first = nullptr;
    for (int i = 0; i < MAXPLAYERS; i++)
    {
        player_s *p = loaded[i];
        if (!p)
            continue;
        // Both ends of the range are tested before pnum is used as an index into players below.
        if (p->pnum < 0)
            I_Error("LOADGAME: player did not load (index %d) !\n", i);
        if (p->pnum >= MAXPLAYERS)
            I_Error("LOADGAME: player with bad index (%d) !\n", p->pnum);
        if (!p->mo)
            I_Error("LOADGAME: Player %d has no mobj !\n", p->pnum);
        // The slots were all emptied above, so a filled one can only come from an earlier player
        // of this loop.
        if (players[p->pnum])
            I_Error("LOADGAME: Two players with same number !\n");
        players[p->pnum] = p;
        // This is the first in the order of loading, not the lowest number. It becomes the console
        // player if no player carries the flag.
        if (!first)
            first = p;
        // A loaded game has no previous tic for the eye to come from.
        p->prev_viewz = p->viewz;

        // The first player with the flag takes consoleplayer1 and the next one consoleplayer2, in
        // the order of loading and not of pnum.
        if (p->playerflags & PFLAG_CONSOLE)
        {
            if (consoleplayer1 < 0)
                consoleplayer1 = p->pnum;
            else
                consoleplayer2 = p->pnum;
        }
        // If several players carry this flag, the last one loaded is the one shown.
        if (p->playerflags & PFLAG_DISPLAY)
            displayplayer = p->pnum;

        // What builds a player's commands has no row in the table, so it is set up again from the
        // flag: a bot through P_BotCreate, any other player with the console builder and no build
        // data.
        if (p->playerflags & PFLAG_BOT)
        {
            numbots++;
            P_BotCreate(p, true);
        }
        else
        {
            p->builder = P_ConsolePlayerBuilder;
            p->build_data = nullptr;
        }
        // Neither the available weapons nor the armour total has a row in the table, so both are
        // worked out again now that weapons and armours are loaded.
        P_UpdateAvailWeapons(p);
        P_UpdateTotalArmour(p);
    }
    if (!first)
        I_Error("LOADGAME: No players !!\n");
    if (consoleplayer1 < 0)
        G_SetConsolePlayer(first->pnum);
    // This has to follow the choice of console player: with nobody flagged for display, the view
    // goes to consoleplayer1.
    if (displayplayer < 0)
        G_SetDisplayPlayer(consoleplayer1);
}

//
// The check pass's records
//

std::vector<std::unique_ptr<player_s>> checked_players;

// Mirrors PlayerCreate on records of its own, so a file can be read for checking without touching
// players, numplayers or numbots. The limit on the count has to stay the same as there, or the two
// passes would accept different files.
void CheckPlayerCreate(int count)
{
    // Frees the records of an earlier check, so pointers to them must not be used from here on.
    checked_players.clear();
    if (count > MAXPLAYERS)
    {
        SV_LoadDamage("LOADGAME: too many players (%d)\n", count);
        return;
    }
    for (int i = 0; i < count; i++)
    {
        // Each record is allocated by itself and keeps its address while the vector grows.
        // CheckPlayers relies on that address when it compares a record with the player its body
        // points to.
        checked_players.push_back(std::make_unique<player_s>());
        MakePlaceholder(checked_players.back().get());
    }
}

// A bad index reports damage here as well as giving null, while SV_PlayerGetElem gives null
// without a report.
void *CheckPlayerElem(int index)
{
    if (index < 0 || index >= static_cast<int>(checked_players.size()))
    {
        SV_LoadDamage("LOADGAME: Invalid player index: %d\n", index);
        return nullptr;
    }
    return checked_players[index].get();
}

// The range test comes first and guards the array, so a negative marker gives false and not a read
// outside weapons.
bool HoldsWeapon(const player_s *p, int slot)
{
    return slot >= 0 && slot < MAXWEAPONS && p->weapons[slot].info;
}

// The weapon in hand, the one being changed to and the ones the weapon
// keys bring back are taken from their slots' definitions.
void CheckWeapons(const player_s *p)
{
    // An unowned slot may be empty; an owned one needs its definition.
    for (int i = 0; i < MAXWEAPONS; i++)
        if (p->weapons[i].owned && !p->weapons[i].info)
            SV_LoadDamage("LOADGAME: player %d owns weapon slot %d, which holds no weapon\n",
                          p->pnum, i);
    if (p->ready_wp != WPSEL_None && !HoldsWeapon(p, p->ready_wp))
        SV_LoadDamage("LOADGAME: player %d holds the empty weapon slot %d\n", p->pnum,
                      p->ready_wp);
    // Changing to no weapon and making no change are both valid and name no slot. With any other
    // value the slot has to hold a definition.
    if (p->pending_wp != WPSEL_None && p->pending_wp != WPSEL_NoChange &&
        !HoldsWeapon(p, p->pending_wp))
        SV_LoadDamage("LOADGAME: player %d changes to the empty weapon slot %d\n", p->pnum,
                      p->pending_wp);
    // A negative choice means that the key has no slot to bring back, so there is nothing to look
    // up.
    for (int k = 0; k < NUMWEAPONKEYS; k++)
        if (p->key_choices[k] >= 0 && !HoldsWeapon(p, p->key_choices[k]))
            SV_LoadDamage("LOADGAME: player %d keeps the empty weapon slot %d on key %d\n",
                          p->pnum, p->key_choices[k], k);
    // The weapon's actions work on the weapon in hand: with none, nothing
    // of a weapon is shown.
    if (p->ready_wp == WPSEL_None &&
        (p->psprites[ps_weapon].state || p->psprites[ps_flash].state ||
         p->psprites[ps_crosshair].state))
        SV_LoadDamage("LOADGAME: player %d shows a weapon without one in hand\n", p->pnum);
    // The state an attack goes on from when it is fired again.
    for (int state : p->remember_atk)
        if (state < -1 || state >= num_states)
            SV_LoadDamage("LOADGAME: player %d goes on firing from state %d\n", p->pnum, state);
}

// What the players' finalising takes for granted, and bodies that are
// their players' own.
void CheckPlayers()
{
    // The damage is reported once here, and the loop below then has nothing to go through.
    if (checked_players.empty())
        SV_LoadDamage("LOADGAME: No players !!\n");
    // Plays the part that the filled slots have in PlayerFinalise: taken[3] is set once a player
    // numbered 3 has passed the tests, and a second number 3 is refused.
    bool taken[MAXPLAYERS] = {};
    // The loop ends as soon as the read counts as failed, so later players are not tested after
    // that.
    for (size_t i = 0; i < checked_players.size() && !SV_ReadFailed(); i++)
    {
        const player_s *p = checked_players[i].get();
        // The order of this chain matters: pnum is known to be in range before it indexes taken,
        // and mo is known to exist before its player is read.
        if (p->pnum < 0)
            SV_LoadDamage("LOADGAME: player did not load (index %d) !\n", static_cast<int>(i));
        else if (p->pnum >= MAXPLAYERS)
            SV_LoadDamage("LOADGAME: player with bad index (%d) !\n", p->pnum);
        else if (!p->mo)
            SV_LoadDamage("LOADGAME: Player %d has no mobj !\n", p->pnum);
        else if (taken[p->pnum])
            SV_LoadDamage("LOADGAME: Two players with same number !\n");
        else if (p->mo->player != p)
            SV_LoadDamage("LOADGAME: the body of player %d is not its own\n", p->pnum);
        else
        {
            taken[p->pnum] = true;
            CheckWeapons(p);
        }
    }
}

// During a check these three stand where PlayerCreate, SV_PlayerGetElem and PlayerFinalise stand
// in a real load.
const savecheck_s player_check = {CheckPlayerCreate, CheckPlayerElem, CheckPlayers};

}  // namespace

// Finds a player by its place among the saved players, which is not its pnum. During a check the
// place leads to the check records, otherwise to the game's own players. A place past the end
// gives null.
player_s *SV_ReferencedPlayer(uint32_t index)
{
    // A hub load keeps the game's players and reads none of the file's.
    if (sv_checking && !sv_loading_hub)
        return index < checked_players.size() ? checked_players[index].get() : nullptr;
    // An index too large for an int turns negative in the cast, and SV_PlayerGetElem refuses it.
    return static_cast<player_s *>(SV_PlayerGetElem(static_cast<int>(index)));
}

// Counts by asking for players until there is none, so it agrees with SV_PlayerGetElem on who is
// saved. The result can be lower than numplayers when some players are networked.
int SV_PlayerCountElems()
{
    int n = 0;
    while (SavedPlayer(n))
        n++;
    return n;
}

// numplayers is only an outer bound. SavedPlayer still gives null when fewer players than that
// qualify.
void *SV_PlayerGetElem(int index)
{
    if (index < 0 || index >= numplayers)
        return nullptr;
    return SavedPlayer(index);
}

// The inverse of SV_PlayerGetElem: it gives the index under which that function returns p. A null
// pointer or a networked player is never met in the walk and ends in the error.
int SV_PlayerFindElem(const player_s *p)
{
    for (int i = 0; SavedPlayer(i); i++)
        if (SavedPlayer(i) == p)
            return i;
    I_Error("Internal error in SV_PlayerFindElem: No such PlayerPtr: %p\n",
            static_cast<const void *>(p));
}

// The three structs after this one describe parts nested in a player. They are reached through the
// Get and Put pairs above, not through the array below.
savestruct_s sv_struct_player = {"player_t", "play", player_fields, nullptr};
savestruct_s sv_struct_playerweapon = {"playerweapon_t", "weap", weapon_fields, nullptr};
savestruct_s sv_struct_playerammo = {"playerammo_t", "ammo", ammo_fields, nullptr};
savestruct_s sv_struct_psprite = {"pspdef_t", "pspr", psprite_fields, nullptr};

// PlayerCreate makes the elements, SV_PlayerGetElem hands each one out, and PlayerFinalise puts
// them in their slots once they are filled.
savearray_s sv_array_player = {"players",          &sv_struct_player, false,
                               SV_PlayerCountElems, SV_PlayerGetElem,  PlayerCreate,
                               PlayerFinalise,      &player_check,     nullptr};
