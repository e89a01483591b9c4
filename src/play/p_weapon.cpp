// Weapon sprites of the play simulation: bringing weapons up and down,
// choosing which weapon to use, clips and reloads, and the routines that
// the states of weapons run for the player who holds the weapon.
#include "src/play/p_weapon.h"

#include <algorithm>
#include <cmath>

#include "qsl/attacks.h"
#include "qsl/things.h"
#include "qsl/weapons.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/system/i_system.h"
#include "src/engine/m_misc.h"
#include "src/engine/m_random.h"
#include "src/play/p_action.h"
#include "src/play/p_map.h"
#include "src/play/p_shoot.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "src/play/p_setup.h"
#include "src/engine/con_var.h"
#include "src/render/r_main.h"
#include "src/rad/rad_main.h"
#include "src/sound/s_sound.h"
#include "src/render/w_sprite.h"

// The weapon sprite's height while fully down; 0 is fully up.
static constexpr float WEAPONBOTTOM = 96.0f;
// A full travel of 96 takes A_Raise or A_Lower 16 calls.
static constexpr float RAISE_SPEED = 6.0f;

// A sprite passes at most this many zero-tic states in one tic.
static constexpr int MAX_PSPRITE_CHANGES = 10;

// The weapon state whose action runs now, so that actions shared with
// things read a weapon state's argument rather than the body's.
static const state_s *running_weapon_state;
// The body that the state above belongs to; any other body gets no weapon state.
static const mobj_s *running_weapon_body;

// Answers only for the body whose weapon action is running, so another thing acting in the course
// of it still reads its own state.
const state_s *P_RunningWeaponState(const mobj_s *mo)
{
    return mo == running_weapon_body ? running_weapon_state : nullptr;
}

static void Check(bool ok, const char *what)
{
    if (!ok)
        I_Error("Assertion '%s' failed.\n", what);
}

//
// Tests
//

static const weapondef_c *ReadyInfo(const player_s *p)
{
    // Needs a weapon in hand, since ready_wp is used as an index here; callers test for none
    // first.
    return p->weapons[p->ready_wp].info;
}

// The index whose ammunition fields and clip an attack uses.
static int AmmoIndex(const weapondef_c *w, int atk)
{
    // With a shared clip the second attack takes size, ammunition type and cost from the first.
    return w->shared_clip ? 0 : atk;
}

// Hands out the stored count itself, so that assigning to the result loads or empties the clip.
// The index is the one AmmoIndex gives where clips may be shared.
static int &Clip(player_s *p, int slot, int a)
{
    return a == 0 ? p->weapons[slot].clip_size : p->weapons[slot].sa_clip_size;
}

static int ClipOf(const player_s *p, int slot, int a)
{
    return a == 0 ? p->weapons[slot].clip_size : p->weapons[slot].sa_clip_size;
}

static int AmmoNum(const player_s *p, int type)
{
    return p->ammo[type].num;
}

// A weapon with a clip is judged by the clip alone, even when the player carries plenty of
// ammunition; one without a clip draws on the carried ammunition directly.
bool P_WeaponCanFire(const player_s *p, int slot, int atk)
{
    const weapondef_c *w = p->weapons[slot].info;
    const int a = AmmoIndex(w, atk);
    if (w->clip_size[a] <= 0)
        return w->ammo[a] == AM_DontCare || AmmoNum(p, w->ammo[a]) >= w->ammopershot[a];
    return ClipOf(p, slot, a) >= w->ammopershot[a];
}

// Tells whether the carried ammunition allows a reload. A normal clip must be filled completely:
// size 30 holding 10 needs 20 carried rounds, and 15 will not do.
bool P_WeaponCanRefill(const player_s *p, int slot, int atk)
{
    const weapondef_c *w = p->weapons[slot].info;
    const int a = AmmoIndex(w, atk);
    if (w->ammo[a] == AM_DontCare)
        return true;
    const int num = AmmoNum(p, w->ammo[a]);
    // A partial reload needs only enough for one shot. This branch does not look at how full the
    // clip is, so callers test ClipFull first.
    if (w->specials[a] & WPSP_Partial)
    {
        // With nothing to take per shot and nothing left there is nothing
        // to reload: no reload of nothing starts.
        if (w->ammopershot[a] == 0 && num == 0)
            return false;
        return num >= w->ammopershot[a];
    }
    const int room = w->clip_size[a] - ClipOf(p, slot, a);
    // A full clip has nothing to refill.
    if (room <= 0)
        return false;
    return num >= room;
}

// The ammunition part of the usable test, for index a.
static bool AmmoUsable(const player_s *p, int slot, int a)
{
    const weapondef_c *w = p->weapons[slot].info;
    if (w->ammo[a] == AM_DontCare)
        return true;
    const int num = AmmoNum(p, w->ammo[a]);
    if (w->clip_size[a] == 0)
        return num >= w->ammopershot[a];
    // A loaded clip is enough, whatever is carried.
    if (ClipOf(p, slot, a) >= w->ammopershot[a])
        return true;
    // An empty clip counts only if a whole new one is carried and the weapon reloads without the
    // reload key, on the trigger or by itself.
    return num >= w->clip_size[a] && (w->specials[a] & (WPSP_Trigger | WPSP_Fresh));
}

// Only the first attack counts: a weapon that could fire just its second one is not usable.
bool P_WeaponUsable(const player_s *p, int slot)
{
    return p->weapons[slot].info->attack_state[0] && AmmoUsable(p, slot, 0);
}

// A weapon that has no up state or lacks its sprites must not be chosen, as it could not be
// brought up.
bool P_CheckWeaponSprite(const weapondef_c *info)
{
    return info->up_state && W_CheckSpritesExist(info->state_grp);
}

// Sorts weapons by priority, then key, then slot. Priority 10, key 3 and slot 5 give 100 * (220 +
// 4) + 5 = 22405. The key part reaches 11 at most, so it never outweighs a priority step of 20.
static int OrderKey(const player_s *p, int slot)
{
    const weapondef_c *w = p->weapons[slot].info;
    const int pri = w->priority >= -1 ? 20 * (std::min(w->priority, 900) + 1) : 0;
    const int key = w->bind_key >= -1 ? std::min(w->bind_key, 10) + 1 : 0;
    return 100 * (pri + key) + slot;
}

//
// Sprites
//

static int WeaponSoundCategory(const player_s *p)
{
    return p->pnum == consoleplayer1 ? SNCAT_OWNWEAPON : SNCAT_OTHERPLAYER;
}

static void WeaponSound(player_s *p, sfx_s *sound)
{
    if (sound)
        S_StartFX(sound, WeaponSoundCategory(p), p->mo, 0);
}

// A null state marks the position as idle; P_MovePsprites skips it and P_SetPspriteDeferred may
// enter a state there at once.
static void ClearPsprite(pspdef_t *psp)
{
    psp->state = nullptr;
    psp->next_state = nullptr;
}

// Enters state n (not 0) and runs its action.
static void EnterPsprite(player_s *p, int position, int n, int last_frame)
{
    pspdef_t *psp = &p->psprites[position];
    state_s *st = &states[n];

    p->weapon_last_frame = last_frame;
    psp->state = st;
    psp->tics = st->tics;
    // State 0 means none, so the sprite ends after this state.
    psp->next_state = st->next_state ? &states[st->next_state] : nullptr;
    // Set before the action runs, because actions find their own sprite and state through it.
    p->action_psp = position;

    if (st->action)
    {
        // An action may enter another state directly, as A_WeaponReady does with the empty state.
        // Saving the pair lets the outer action go on with its own state after the inner one
        // returns.
        const state_s *saved_state = running_weapon_state;
        const mobj_s *saved_body = running_weapon_body;
        running_weapon_state = st;
        running_weapon_body = p->mo;
        st->action(p->mo);
        running_weapon_state = saved_state;
        running_weapon_body = saved_body;
    }
}

// Enters a state at once and runs its action. P_MovePsprites comes through here for each regular
// change of state.
void P_SetPsprite(player_s *p, int position, int n, const weapondef_c *info)
{
    pspdef_t *psp = &p->psprites[position];

    // A labelled state numbered below the start of the weapon's last state group is swapped for
    // the state with the same label among the weapon's own, if there is one.
    if (info && !info->state_grp.empty() && n < info->state_grp.back().first &&
        states[n].label)
    {
        const int own = QSL_StateFindLabel(info->state_grp, states[n].label, true);
        if (own)
            n = own;
    }

    const state_s *old = psp->state;
    const state_s *st = &states[n];
    // The old frame is passed on only between model states of the same sprite, and only if the new
    // state lasts more than one tic; -1 means there is none.
    int last_frame = -1;
    if (old && (old->flags & STATEF_MODEL) && (st->flags & STATEF_MODEL) &&
        old->sprite == st->sprite && st->tics > 1)
        last_frame = old->frame;

    EnterPsprite(p, position, n, last_frame);
}

// Asks for a state change that P_MovePsprites makes later, so an action can call it without
// running another action inside itself.
void P_SetPspriteDeferred(player_s *p, int position, int n)
{
    pspdef_t *psp = &p->psprites[position];
    // State 0 clears the position at once, with no delay.
    if (n == 0)
    {
        ClearPsprite(psp);
        return;
    }
    if (psp->state)
    {
        // Zero tics make the current state run out when P_MovePsprites next comes to it, even a
        // state that would otherwise hold for good.
        psp->next_state = &states[n];
        psp->tics = 0;
        return;
    }
    // An idle position has no state to run out, so the new one is entered now and its action runs
    // within this call.
    EnterPsprite(p, position, n, -1);
}

// Starts the way down only. A_Lower moves the sprite and makes the actual change of weapon once it
// is out of sight.
static void PutDown(player_s *p)
{
    P_SetPspriteDeferred(p, ps_weapon, ReadyInfo(p)->down_state);
    P_SetPspriteDeferred(p, ps_crosshair, 0);
}

// Goes back to the ready loop and shows the weapon's crosshair, which PutDown and the empty state
// clear.
static void GoReady(player_s *p)
{
    const weapondef_c *w = ReadyInfo(p);
    P_SetPspriteDeferred(p, ps_weapon, w->ready_state);
    P_SetPspriteDeferred(p, ps_crosshair, w->crosshair);
}

// The zoom for a weapon that comes up while the player is zoomed: its own if it has one, else the
// general zoom, or none where the level limits it.
static int ZoomWhenKept(const weapondef_c *w)
{
    if (w && w->zoom_fov > 0)
        return P_ZoomDegrees(w->zoom_fov);
    return level_flags.limit_zoom ? 0 : r_zoomfov.d;
}

int P_ZoomDegrees(angle_t zoom_fov)
{
    // A full circle is 2^32, so 2^30 comes out as 90 degrees.
    return static_cast<int>(std::lround(zoom_fov * (360.0 / 4294967296.0)));
}

// Makes the pending weapon the ready one and starts its up state. Something must be pending, be it
// a slot or WPSEL_None.
void P_BringUpWeapon(player_s *p)
{
    const int sel = p->pending_wp;
    Check(sel != WPSEL_NoChange, "sel != WPSEL_NoChange");

    p->ready_wp = sel;
    p->pending_wp = WPSEL_NoChange;
    // Starts fully down, for A_Raise to lift.
    p->psprites[ps_weapon].sy = WEAPONBOTTOM;
    // Remembered places are states of the old weapon and would be wrong for the new one.
    p->remember_atk[0] = p->remember_atk[1] = -1;
    p->idlewait = 0;
    p->weapon_last_frame = -1;

    if (sel == WPSEL_None)
    {
        // With no weapon no state will run to clear these, so the buttons, sprites and zoom are
        // reset here.
        p->attackdown[0] = p->attackdown[1] = false;
        ClearPsprite(&p->psprites[ps_weapon]);
        ClearPsprite(&p->psprites[ps_flash]);
        ClearPsprite(&p->psprites[ps_crosshair]);
        p->zoom_fov = 0;
        return;
    }

    const weapondef_c *w = p->weapons[sel].info;
    // A key outside 0..9 is no key: nothing is recorded for it.
    if (w->bind_key >= 0 && w->bind_key < NUMWEAPONKEYS)
        p->key_choices[w->bind_key] = sel;
    // Animated weapons have their movement in their states; at height 0 the first A_Raise finishes
    // at once.
    if (w->specials[0] & WPSP_Animated)
        p->psprites[ps_weapon].sy = 0;
    // A zoom in use carries over, adjusted to the new weapon; a player who was not zoomed stays
    // so.
    if (p->zoom_fov > 0)
        p->zoom_fov = ZoomWhenKept(w);
    WeaponSound(p, w->start);

    P_SetPspriteDeferred(p, ps_weapon, w->up_state);
    P_SetPspriteDeferred(p, ps_flash, 0);
    P_SetPspriteDeferred(p, ps_crosshair, 0);
    p->refire = w->refire_inacc ? 0 : 1;
}

// Resets all weapon sprites to full visibility and brings a weapon up from the bottom.
void P_SetupPsprites(player_s *p)
{
    for (pspdef_t &psp : p->psprites)
    {
        psp = pspdef_t{};
        psp.visibility = psp.vis_target = 1.0f;
    }
    // Either branch leaves something pending, as P_BringUpWeapon demands: with no weapon ready,
    // the search ends in a slot or in WPSEL_None.
    if (p->ready_wp == WPSEL_None)
        P_SelectNewWeapon(p, -100, AMMO_ANY);
    else
        p->pending_wp = p->ready_wp;
    P_BringUpWeapon(p);
}

// The per-tic step of the weapon sprites: runs out states, enters the next ones and with them the
// weapon actions, then updates fades and the flash position.
void P_MovePsprites(player_s *p)
{
    // With no weapon in hand there is no way down to play, so the new one comes up right away.
    if (p->ready_wp == WPSEL_None && p->pending_wp != WPSEL_NoChange)
        P_BringUpWeapon(p);

    for (int i = 0; i < NUMPSPRITES; i++)
    {
        pspdef_t *psp = &p->psprites[i];
        // A tic count of -1 holds the state until a deferred change sets it to 0.
        if (!psp->state || psp->tics == -1)
            continue;
        for (int n = 0; n < MAX_PSPRITE_CHANGES && psp->state; n++)
        {
            // A state of 1 tic is left at the next call. A zero-tic state entered in this loop
            // drops to -1 and passes on at once.
            psp->tics--;
            if (psp->tics > 0)
                break;
            const state_s *next = psp->next_state;
            if (!next || next == &states[0])
            {
                ClearPsprite(psp);
                break;
            }
            // Looked up for each change, because an action in this loop may have replaced or
            // removed the ready weapon.
            const weapondef_c *info = p->ready_wp >= 0 ? ReadyInfo(p) : nullptr;
            P_SetPsprite(p, i, static_cast<int>(next - states), info);
            // Only a zero-tic state passes on in the same tic; a change its
            // action deferred lands at the next one.
            if (!psp->state || psp->state->tics != 0)
                break;
        }
    }

    // Each tic covers 1/35 of the way to the target: from 1 toward 0 the first step gives about
    // 0.971.
    for (pspdef_t &psp : p->psprites)
        if (psp.state)
            psp.visibility = (34.0f * psp.visibility + psp.vis_target) / 35.0f;

    p->idlewait++;
    // The flash copies the weapon's offsets after the actions have set them, so both move
    // together.
    p->psprites[ps_flash].sx = p->psprites[ps_weapon].sx;
    p->psprites[ps_flash].sy = p->psprites[ps_weapon].sy;
}

//
// Choosing weapons
//

// The usable weapon of the highest priority at or above `priority`; among
// equals the last slot. ammotype -2 means any.
static int BestUsable(const player_s *p, int *priority, int ammotype)
{
    // The priority passed in is the lower bound and comes out as the winner's, or unchanged if no
    // weapon fits.
    int best = WPSEL_NoChange;
    for (int i = 0; i < MAXWEAPONS; i++)
    {
        const playerweapon_t &pw = p->weapons[i];
        // Dangerous weapons are never picked automatically. An equal priority passes, which is why
        // the later slot wins a tie.
        if (!pw.owned || pw.info->dangerous || pw.info->priority < *priority)
            continue;
        // Only the first attack's ammunition is compared.
        if (ammotype != AMMO_ANY && pw.info->ammo[0] != ammotype)
            continue;
        if (!P_WeaponUsable(p, i) || !P_CheckWeaponSprite(pw.info))
            continue;
        best = i;
        *priority = pw.info->priority;
    }
    return best;
}

// Makes the best usable weapon pending, at or above the given priority and, unless any will do,
// using the given ammunition.
void P_SelectNewWeapon(player_s *p, int priority, int ammotype)
{
    const int best = BestUsable(p, &priority, ammotype);
    if (best >= 0)
        p->pending_wp = best;
    // A result below 0 means nothing was found or only a weapon of negative priority. A general
    // search then settles on no weapon, and one for a given ammunition asks for no change.
    if (priority < 0)
        p->pending_wp = ammotype == AMMO_ANY ? WPSEL_None : WPSEL_NoChange;
    else if (p->pending_wp == p->ready_wp)
        p->pending_wp = WPSEL_NoChange;
}

// The weapon in hand can still fire attack atk by the ammunition rule.
static bool StillFires(const player_s *p, int atk)
{
    // Applies the rule of AmmoUsable, so an empty clip that can reload by itself still counts as
    // able to fire.
    const weapondef_c *w = ReadyInfo(p);
    if (!w->attack_state[atk])
        return false;
    return AmmoUsable(p, p->ready_wp, AmmoIndex(w, atk));
}

// Called with a new weapon's slot, or with a negative slot and the type of ammunition gained. It
// only sets what is pending; the sprite states carry out the change.
void P_TrySwitchNewWeapon(player_s *p, int new_weap, int new_ammo)
{
    if (new_weap >= 0)
        p->grin_count = 70;
    // A change that is already wanted is not overridden.
    if (p->pending_wp != WPSEL_NoChange)
        return;

    // Where the level does not switch on pickup, a weapon that can still fire with either attack
    // stays in hand.
    if (!level_flags.weaponswitch && p->ready_wp >= 0 && (StillFires(p, 0) || StillFires(p, 1)))
        return;

    if (new_weap >= 0)
    {
        // A new weapon without usable ammunition is left alone.
        if (P_WeaponUsable(p, new_weap))
            p->pending_wp = new_weap;
        return;
    }

    Check(new_ammo >= 0, "new_ammo >= 0");
    int priority = -100;
    if (p->ready_wp >= 0)
    {
        const weapondef_c *w = ReadyInfo(p);
        // New ammunition draws the player off only a weapon marked for switching away, and then
        // only to one of at least the same priority.
        if (!(w->specials[0] & WPSP_SwitchAway))
            return;
        priority = w->priority;
    }
    P_SelectNewWeapon(p, priority, new_ammo);
}

// Fills a new weapon's clips, each one completely or not at all. With AMMO_ANY the rounds come
// from the carried ammunition, otherwise from *qty: a clip of 30 out of 40 leaves 10 there.
bool P_TryFillNewWeapon(player_s *p, int slot, int ammotype, int *qty)
{
    const weapondef_c *w = p->weapons[slot].info;
    bool filled = false;
    for (int atk = 0; atk < 2; atk++)
    {
        if (!w->attack_state[atk] || w->ammo[atk] == AM_DontCare || w->clip_size[atk] == 0)
            continue;
        if (ammotype == AMMO_ANY)
        {
            playerammo_t &a = p->ammo[w->ammo[atk]];
            if (a.num < w->clip_size[atk])
                continue;
            a.num -= w->clip_size[atk];
        }
        else
        {
            // Rounds of one type load only the clips that take that type.
            if (ammotype != w->ammo[atk])
                continue;
            // The count must be given whenever a specific type is.
            Check(qty != nullptr, "qty");
            if (*qty < w->clip_size[atk])
                continue;
            *qty -= w->clip_size[atk];
        }
        Clip(p, slot, atk) = w->clip_size[atk];
        filled = true;
    }
    return filled;
}

// Sets the clips to full size without taking any ammunition, unlike P_TryFillNewWeapon.
void P_FillWeapon(player_s *p, int slot)
{
    const weapondef_c *w = p->weapons[slot].info;
    for (int atk = 0; atk < 2; atk++)
        if (w->attack_state[atk] && (w->ammo[atk] != AM_DontCare || w->clip_size[atk] > 0))
            Clip(p, slot, atk) = w->clip_size[atk];
}

// Only starts the way down. If the slot is marked PLWEP_Removing, A_Lower empties it once the
// sprite is down.
void P_DropWeapon(player_s *p)
{
    p->remember_atk[0] = p->remember_atk[1] = -1;
    if (p->ready_wp >= 0)
        PutDown(p);
}

// Pressing the key of the weapon in hand steps through the weapons on that key; another key goes
// to the weapon last used with it, or else to the one of highest order. Weapons without ammunition
// can be chosen too.
void P_DesireWeaponChange(player_s *p, int key)
{
    if (p->pending_wp >= 0)
    {
        const weapondef_c *pending = p->weapons[p->pending_wp].info;
        Check(pending != nullptr, "info");
        // Pressing the key again while its weapon is still on the way changes nothing.
        if (pending->bind_key == key)
            return;
    }

    const int cur = p->ready_wp >= 0 ? OrderKey(p, p->ready_wp) : 0;
    // With no weapon in hand the key counts as the same and the order starts from 0, so the lowest
    // weapon on the key is taken.
    const bool same_key = p->ready_wp < 0 || ReadyInfo(p)->bind_key == key;

    int above = -1, above_key = 0, lowest = -1, lowest_key = 0, largest = -1, largest_key = 0;
    bool first = true;
    for (int i = 0; i < MAXWEAPONS; i++)
    {
        if (i == p->ready_wp)
            continue;
        const playerweapon_t &pw = p->weapons[i];
        if (!pw.owned || pw.info->bind_key != key || !P_CheckWeaponSprite(pw.info))
            continue;
        const int k = OrderKey(p, i);
        if (same_key)
        {
            if (k > cur && (above < 0 || k < above_key))
                above = i, above_key = k;
            if (lowest < 0 || k < lowest_key)
                lowest = i, lowest_key = k;
            continue;
        }
        // Another key brings back the weapon last used with it.
        if (first && key >= 0 && key < NUMWEAPONKEYS && p->key_choices[key] >= 0)
        {
            p->pending_wp = p->key_choices[key];
            return;
        }
        first = false;
        if (largest < 0 || k > largest_key)
            largest = i, largest_key = k;
    }

    // With orders 100, 200 and 300 on one key, 200 leads to 300 and 300 wraps round to 100.
    const int choice = same_key ? (above >= 0 ? above : lowest) : largest;
    if (choice >= 0)
        p->pending_wp = choice;
}

// Steps through the usable weapons of all keys in the order of OrderKey and wraps at either end.
void P_NextPrevWeapon(player_s *p, int dir)
{
    // Further presses are ignored until the change under way is done.
    if (p->pending_wp != WPSEL_NoChange)
        return;

    // From empty hands, next finds the lowest weapon and previous wraps to the highest.
    const int cur = p->ready_wp >= 0 ? OrderKey(p, p->ready_wp) : 0;
    int near = -1, near_key = 0, wrap = -1, wrap_key = 0;
    for (int i = 0; i < MAXWEAPONS; i++)
    {
        if (i == p->ready_wp)
            continue;
        // Weapons without a key are left out, and so are those P_WeaponUsable rejects, which
        // P_DesireWeaponChange would still allow.
        const playerweapon_t &pw = p->weapons[i];
        if (!pw.owned || pw.info->bind_key < 0 || !P_WeaponUsable(p, i) ||
            !P_CheckWeaponSprite(pw.info))
            continue;
        const int k = OrderKey(p, i);
        if (dir >= 1)
        {
            if (k > cur && (near < 0 || k < near_key))
                near = i, near_key = k;
            if (wrap < 0 || k < wrap_key)
                wrap = i, wrap_key = k;
        }
        else
        {
            if (k < cur && (near < 0 || k > near_key))
                near = i, near_key = k;
            if (wrap < 0 || k > wrap_key)
                wrap = i, wrap_key = k;
        }
    }
    const int choice = near >= 0 ? near : wrap;
    if (choice >= 0)
        p->pending_wp = choice;
}

//
// Reloading and switching away
//

static void ReloadWeapon(player_s *p, int slot, int atk)
{
    const weapondef_c *w = p->weapons[slot].info;
    // Without a clip there are no rounds to move; the reload is then just the states it plays.
    if (w->clip_size[atk] == 0)
        return;
    int &clip = Clip(p, slot, atk);
    // Such a weapon uses no carried ammunition, so its clip fills for free.
    if (w->ammo[atk] == AM_DontCare)
    {
        clip = w->clip_size[atk];
        return;
    }
    playerammo_t &a = p->ammo[w->ammo[atk]];
    // Takes no more than is carried: with room for 20 and 15 left, the clip gains 15.
    const int qty = std::min(a.num, w->clip_size[atk] - clip);
    // Callers have checked that there is room and ammunition, so moving nothing here is a fatal
    // error.
    Check(qty > 0, "qty > 0");
    clip += qty;
    a.num -= qty;
}

// Moves the rounds at once and then plays the states, so a reload that gets interrupted has
// already loaded the clip.
static void GotoReloadState(player_s *p, int atk)
{
    const weapondef_c *w = ReadyInfo(p);
    if (w->shared_clip)
        atk = 0;
    ReloadWeapon(p, p->ready_wp, atk);

    // The second attack uses the first one's reload state when it has none of its own.
    int reload = w->reload_state[0];
    if (atk == 1 && w->reload_state[1])
        reload = w->reload_state[1];
    if (reload)
    {
        P_SetPspriteDeferred(p, ps_weapon, reload);
        p->idlewait = 0;
    }

    // The body plays its own reload whether or not the weapon has a reload state.
    if (p->mo->info->reload_state)
        P_SetMobjStateDeferred(p->mo, p->mo->info->reload_state, 0);
}

// A weapon without a clip counts as full, since its size is 0.
static bool ClipFull(const player_s *p, int atk)
{
    const weapondef_c *w = ReadyInfo(p);
    const int a = AmmoIndex(w, atk);
    return ClipOf(p, p->ready_wp, a) >= w->clip_size[a];
}

// Decides what follows when an attack cannot go on: a reload if allowed, else a better weapon if
// this one may be left, else the empty state, else back to ready.
static void SwitchAway(player_s *p, int atk, bool reload)
{
    const weapondef_c *w = ReadyInfo(p);
    const int a = AmmoIndex(w, atk);

    if (reload)
    {
        const bool can_fire = P_WeaponCanFire(p, p->ready_wp, atk);
        // A clip weapon reloads when it cannot fire but can be refilled; one without a clip goes
        // to its reload state when it has ammunition for a shot.
        if ((w->clip_size[a] > 0 && !ClipFull(p, atk) && !can_fire &&
             P_WeaponCanRefill(p, p->ready_wp, atk)) ||
            (w->clip_size[a] == 0 && can_fire))
        {
            GotoReloadState(p, atk);
            return;
        }
    }

    if (w->specials[atk] & WPSP_SwitchAway)
    {
        // Only marks the choice as pending, and no state is set here. A_WeaponReady puts the
        // weapon down when the states come back to it.
        int priority = -100;
        const int best = BestUsable(p, &priority, AMMO_ANY);
        if (best >= 0)
            p->pending_wp = best;
        if (priority < 0)
            p->pending_wp = WPSEL_None;
        else if (p->pending_wp == p->ready_wp)
            p->pending_wp = WPSEL_NoChange;
        return;
    }

    if (w->empty_state && !P_WeaponUsable(p, p->ready_wp))
    {
        P_SetPspriteDeferred(p, ps_weapon, w->empty_state);
        P_SetPspriteDeferred(p, ps_crosshair, 0);
    }
    else
    {
        GoReady(p);
    }
}

//
// Actions
//

static player_s *Holder(mobj_s *mo)
{
    // The actions below use the result without a test, so they belong in the states of a player's
    // weapon.
    return mo->player;
}

static const state_s *ActingState(const player_s *p)
{
    // EnterPsprite leaves action_psp at the position entered last. Fetch the state before any call
    // that may enter one at another position.
    return p->psprites[p->action_psp].state;
}

static int ButtonHeld(const player_s *p, int atk)
{
    // Both cases give exactly 0 or 1, so A_WeaponReady can compare the two buttons directly.
    return atk == 0 ? (p->cmd.button_bits & BUTTON_FIRE) != 0
                    : (p->cmd.xbutton_bits & XBUTTON_ALT_ATTACK) != 0;
}

static bool ChangeWanted(player_s *p)
{
    // Only a change to an actual slot counts here; a pending WPSEL_None is left for A_WeaponReady
    // to act on.
    if (p->pending_wp >= 0 || p->health <= 0)
    {
        PutDown(p);
        return true;
    }
    return false;
}

static void BobWeapon(player_s *p, const weapondef_c *w)
{
    pspdef_t *psp = &p->psprites[p->action_psp];
    if (p->powers[PW_Jetpack] > 0)
    {
        // In flight the weapon is held still at its rest position.
        psp->sx = psp->sy = 0;
        return;
    }
    // A sideways swing takes 64 tics, as 64 times 2^26 is a full circle.
    const angle_t t = static_cast<angle_t>(leveltime) << 26;
    psp->sx = p->bob * w->swaying * M_Cos(t);
    // The mask keeps the angle within half a circle, so the sine never goes negative: the weapon
    // dips twice in a swing and does not rise above its rest height.
    psp->sy = p->bob * w->bobbing * M_Sin(t & (ANG180 - 1));
}

// Step 8 of the ready loop: automatic and manual reloads.
static void ReadyReload(player_s *p, const weapondef_c *w)
{
    const bool reload_held = (p->cmd.xbutton_bits & XBUTTON_RELOAD) != 0;
    const int slot = p->ready_wp;
    for (int atk = 0; atk < 2; atk++)
    {
        if (!w->attack_state[atk])
            continue;
        const int a = AmmoIndex(w, atk);
        // Reloads without the key as soon as the clip cannot fire. If that does not apply, a held
        // reload key may still ask for a manual reload below.
        if (w->specials[atk] & WPSP_Fresh)
        {
            if (w->clip_size[atk] <= 0)
                continue;
            if (!P_WeaponCanFire(p, slot, atk) && !ClipFull(p, atk) &&
                P_WeaponCanRefill(p, slot, atk))
            {
                GotoReloadState(p, atk);
                return;
            }
            if (!reload_held)
                continue;
        }
        else if (!reload_held || w->clip_size[atk] <= 0)
        {
            continue;
        }

        // A manual reload needs both the mark and a reload state for this very attack.
        if (!(w->specials[atk] & WPSP_Manual) || !w->reload_state[atk])
            continue;
        const bool can_fire = P_WeaponCanFire(p, slot, atk);
        bool need;
        if (w->clip_size[a] != 0)
        {
            // A clip that can still fire is reloaded early only if the weapon takes partial
            // reloads.
            if (ClipFull(p, atk) || (can_fire && !(w->specials[a] & WPSP_Partial)))
                continue;
            need = P_WeaponCanRefill(p, slot, atk);
        }
        else
        {
            // Without a clip the key just plays the reload states, provided there is ammunition
            // for a shot.
            need = can_fire;
        }
        if (!need)
            continue;

        if (w->discard_state[atk] && can_fire)
        {
            // The rounds left in the clip are lost and do not return to the carried ammunition.
            Clip(p, slot, atk) = 0;
            P_SetPspriteDeferred(p, ps_weapon, w->discard_state[atk]);
        }
        else
        {
            GotoReloadState(p, atk);
        }
        // At most one reload starts per call, and the first attack is looked at first.
        return;
    }
}

// The heart of the ready loop. In order it handles a wanted change, the empty state, firing, idle
// states, reloads and the bob; each of the first three ends the call if it applies.
void A_WeaponReady(mobj_s *mo)
{
    player_s *p = Holder(mo);
    Check(p->ready_wp != WPSEL_None, "p->ready_wp != WPSEL_None");
    const weapondef_c *w = ReadyInfo(p);

    // This also catches a pending WPSEL_None, which ChangeWanted does not.
    if (p->pending_wp != WPSEL_NoChange || p->health <= 0)
    {
        PutDown(p);
        return;
    }

    const state_s *acting = ActingState(p);
    // The test for the ready state prevents a loop, since the empty state can run this same
    // routine through A_WeaponEmpty.
    if (w->empty_state && !P_WeaponUsable(p, p->ready_wp) && acting == &states[w->ready_state])
    {
        P_SetPsprite(p, ps_weapon, w->empty_state, w);
        return;
    }

    // Only the loop's first state plays the idle sound, so further states of the loop do not
    // repeat it.
    if (acting == &states[w->ready_state] || (w->empty_state && acting == &states[w->empty_state]))
        WeaponSound(p, w->idle);

    const bool fire = ButtonHeld(p, 0);
    const bool sec = ButtonHeld(p, 1);
    // Holding both buttons fires neither attack.
    if (fire != sec)
    {
        int atk = -1;
        // Without autofire the button must have been let go since the last shot.
        if (fire && w->attack_state[0] && (!p->attackdown[0] || w->autofire[0]))
            atk = 0;
        else if (sec && w->attack_state[1] && (!p->attackdown[1] || w->autofire[1]))
            atk = 1;
        if (atk >= 0)
        {
            p->attackdown[atk] = true;
            p->flash = false;
            // An attempt to fire an empty weapon reloads it only if the weapon reloads on the
            // trigger.
            if (!P_WeaponCanFire(p, p->ready_wp, atk))
            {
                SwitchAway(p, atk, (w->specials[atk] & WPSP_Trigger) != 0);
                return;
            }
            // A place kept by the NoFireReturn actions is used once, so the sequence resumes
            // there; otherwise it starts at the warm-up, or at the attack if there is none.
            int next = p->remember_atk[atk];
            if (next >= 0)
                p->remember_atk[atk] = -1;
            else
                next = w->warmup_state[atk] ? w->warmup_state[atk] : w->attack_state[atk];
            if (next)
            {
                P_SetPspriteDeferred(p, ps_weapon, next);
                p->idlewait = 0;
            }
            return;
        }
    }

    // Reached only when no shot was tried, so letting go is what arms the button again.
    if (!fire)
        p->attackdown[0] = false;
    if (!sec)
        p->attackdown[1] = false;

    if (w->idle_state && p->idlewait >= w->idle_wait)
    {
        if (M_RandomTest(w->idle_chance))
        {
            p->idlewait = 0;
            P_SetPspriteDeferred(p, ps_weapon, w->idle_state);
        }
        else
        {
            // After a failed test the next comes sooner: with a wait of 350 the count goes back to
            // 315, which is 35 tics.
            p->idlewait = w->idle_wait * 9 / 10;
        }
    }

    if (!fire && !sec)
        ReadyReload(p, w);

    BobWeapon(p, w);
}

void A_WeaponEmpty(mobj_s *mo)
{
    A_WeaponReady(mo);
}

// One shot: settles which attack to use, takes the ammunition, attacks, and then deals with kick,
// sound, body, flash and noise.
static void DoWeaponShoot(mobj_s *mo, int atk)
{
    player_s *p = Holder(mo);
    Check(p->ready_wp >= 0, "p->ready_wp >= 0");
    const weapondef_c *w = ReadyInfo(p);
    const int a = AmmoIndex(w, atk);

    const state_s *acting = ActingState(p);
    // An attack named by the state goes before the weapon's own, so one sequence can fire
    // different attacks.
    const atkdef_c *attack = acting && acting->action_arg
                                 ? static_cast<const atkdef_c *>(acting->action_arg)
                                 : w->attack[atk];
    if (!attack)
        I_Error("Weapon [%s] missing attack for %s action.\n", w->name.c_str(),
                atk == 0 ? "SHOOT" : "SECSHOOT");

    // A sequence with several shots may run dry midway; the later shot states then do nothing.
    if (!P_WeaponCanFire(p, p->ready_wp, atk))
        return;

    // The cost comes from the clip or from the carried ammunition, never both. A weapon with no
    // clip and AM_DontCare pays nothing.
    if (w->clip_size[a] > 0)
    {
        int &clip = Clip(p, p->ready_wp, a);
        clip -= w->ammopershot[a];
        Check(clip >= 0, "p->weapons[p->ready_wp].clip_size[ATK] >= 0");
    }
    else if (w->ammo[a] != AM_DontCare)
    {
        int &num = p->ammo[w->ammo[a]].num;
        num -= w->ammopershot[a];
        Check(num >= 0, "p->ammo[ammo].num >= 0");
    }

    P_PlayerAttack(mo, attack);

    // The second attack kicks only when it shares the first one's clip.
    if (level_flags.weaponkick && (atk == 0 || w->shared_clip))
    {
        p->deltaviewheight -= w->kick;
        p->kick_offset = w->kick;
    }

    if (!mo->target)
    {
        WeaponSound(p, w->engaged);
    }
    else
    {
        WeaponSound(p, w->hit);
        // Makes P_PlayerThink push the player forward without turning in the next think.
        if (w->feedback)
            mo->flags |= MF_JUSTATTACKED;
    }

    const mobjtype_c *body = mo->info;
    // A close attack on a body without a melee state falls back to the missile state.
    if (attack->attackstyle == ATK_CLOSECOMBAT && body->melee_state)
        P_SetMobjStateDeferred(mo, body->melee_state, 0);
    else if (body->missile_state)
        P_SetMobjStateDeferred(mo, body->missile_state, 0);

    // The mark keeps one shot from flashing twice, here and in the flash actions; it is cleared
    // before the next shot.
    if (w->flash_state[atk] && !p->flash)
    {
        p->flash = true;
        P_SetPspriteDeferred(p, ps_flash, w->flash_state[atk]);
    }

    // Either the weapon or the attack can keep monsters from hearing the shot.
    if (!(w->specials[atk] & WPSP_SilentToMon) && !(attack->flags & AF_SILENTTOMON))
        P_NoiseAlert(p);

    p->idlewait = 0;
}

void A_WeaponShoot(mobj_s *mo)
{
    DoWeaponShoot(mo, 0);
}

void A_WeaponShootSA(mobj_s *mo)
{
    DoWeaponShoot(mo, 1);
}

// Runs an attack without checking or taking ammunition; a state may name its own in place of the
// weapon's.
void A_WeaponEject(mobj_s *mo)
{
    player_s *p = Holder(mo);
    const weapondef_c *w = ReadyInfo(p);
    const state_s *acting = ActingState(p);
    const atkdef_c *attack = acting && acting->action_arg
                                 ? static_cast<const atkdef_c *>(acting->action_arg)
                                 : w->eject_attack;
    if (!attack)
        I_Error("Weapon [%s] missing attack for EJECT action.\n", w->name.c_str());
    P_PlayerAttack(mo, attack);
}

static void ResetRefire(player_s *p, const weapondef_c *w)
{
    // The count starts at 0 only for weapons marked refire_inacc.
    p->refire = w->refire_inacc ? 0 : 1;
}

static bool Released(const player_s *p, const weapondef_c *w, int atk)
{
    // A button still held counts as let go when the weapon has no autofire, so one press gives one
    // run of the sequence.
    return !ButtonHeld(p, atk) || (p->attackdown[atk] && !w->autofire[atk]);
}

static bool StillUsable(const player_s *p, const weapondef_c *w, int atk)
{
    return w->attack_state[atk] && AmmoUsable(p, p->ready_wp, AmmoIndex(w, atk));
}

// The button is still held: one more shot of the sequence, unless the
// weapon cannot fire it.
static bool HeldOn(player_s *p, const weapondef_c *w, int atk)
{
    // Counts the shots of an unbroken burst, until ResetRefire starts it over.
    p->refire++;
    p->flash = false;
    if (P_WeaponCanFire(p, p->ready_wp, atk))
        return true;
    SwitchAway(p, atk, (w->specials[atk] & WPSP_Trigger) != 0);
    return false;
}

// What REFIRE and NOFIRE first do alike: nothing while a weapon change is
// wanted, else forget the remembered place of `atk` and, when its button
// was let go, reset the refire count and switch away from a weapon that can
// no longer be used. The outcome tells the routine how to go on.
enum fire_check_e
{
    FIRE_DONE,      // a change is wanted or the weapon was switched away
    FIRE_RELEASED,  // let go, still usable
    FIRE_HELD
};

static fire_check_e CheckFireButton(player_s *p, int atk, const weapondef_c **w)
{
    // Leaves *w unset, so callers may use it only for the other outcomes.
    if (ChangeWanted(p))
        return FIRE_DONE;
    *w = ReadyInfo(p);
    p->remember_atk[atk] = -1;
    if (!Released(p, *w, atk))
        return FIRE_HELD;
    ResetRefire(p, *w);
    if (!StillUsable(p, *w, atk))
    {
        SwitchAway(p, atk, false);
        return FIRE_DONE;
    }
    return FIRE_RELEASED;
}

// Loops back to the attack while the button is held. Once let go, it changes nothing and the
// sequence runs on to its end.
static void DoReFire(mobj_s *mo, int atk)
{
    player_s *p = Holder(mo);
    const weapondef_c *w = nullptr;
    if (CheckFireButton(p, atk, &w) != FIRE_HELD || !HeldOn(p, w, atk))
        return;
    if (w->attack_state[atk])
    {
        P_SetPspriteDeferred(p, ps_weapon, w->attack_state[atk]);
        p->idlewait = 0;
    }
}

void A_ReFire(mobj_s *mo)
{
    DoReFire(mo, 0);
}

void A_ReFireSA(mobj_s *mo)
{
    DoReFire(mo, 1);
}

// The counterpart of DoReFire: while held, the sequence runs on; once let go, it is cut short and
// the weapon returns to ready.
static void DoNoFire(mobj_s *mo, int atk, bool keep_place)
{
    player_s *p = Holder(mo);
    const weapondef_c *w = nullptr;
    switch (CheckFireButton(p, atk, &w))
    {
    case FIRE_DONE:
        return;
    case FIRE_HELD:
        // The result does not matter, because SwitchAway has already arranged the change if the
        // shot cannot be fired.
        HeldOn(p, w, atk);
        return;
    case FIRE_RELEASED:
        if (keep_place)
        {
            const state_s *acting = ActingState(p);
            // Keeps the state after this one, so the next press in A_WeaponReady goes on from
            // there.
            p->remember_atk[atk] = acting ? acting->next_state : -1;
        }
        GoReady(p);
        return;
    }
}

void A_NoFire(mobj_s *mo)
{
    DoNoFire(mo, 0, false);
}

void A_NoFireSA(mobj_s *mo)
{
    DoNoFire(mo, 1, false);
}

void A_NoFireReturn(mobj_s *mo)
{
    DoNoFire(mo, 0, true);
}

void A_NoFireReturnSA(mobj_s *mo)
{
    DoNoFire(mo, 1, true);
}

// Reloads in the middle of a sequence when needed, or switches away if that is impossible; a
// wanted change comes first.
static void DoCheckReload(mobj_s *mo, int atk)
{
    player_s *p = Holder(mo);
    if (ChangeWanted(p))
        return;
    const weapondef_c *w = ReadyInfo(p);
    const int a = AmmoIndex(w, atk);
    const bool can_fire = P_WeaponCanFire(p, p->ready_wp, atk);

    // Without a clip each check goes to the reload state as long as another shot can be paid for.
    if (w->clip_size[a] == 0)
    {
        if (can_fire)
            GotoReloadState(p, atk);
        else
            SwitchAway(p, atk, false);
        return;
    }
    // A clip good for one more shot is left as it is.
    if (can_fire)
        return;
    if (!ClipFull(p, atk) && P_WeaponCanRefill(p, p->ready_wp, atk))
        GotoReloadState(p, atk);
    else
        SwitchAway(p, atk, false);
}

void A_CheckReload(mobj_s *mo)
{
    DoCheckReload(mo, 0);
}

void A_CheckReloadSA(mobj_s *mo)
{
    DoCheckReload(mo, 1);
}

// Lifts the sprite a step per call; the up state has to repeat it until the height reaches 0.
void A_Raise(mobj_s *mo)
{
    player_s *p = Holder(mo);
    pspdef_t *psp = &p->psprites[p->action_psp];
    psp->sy -= RAISE_SPEED;
    if (psp->sy > 0)
        return;
    psp->sy = 0;

    const weapondef_c *w = ReadyInfo(p);
    // A weapon brought up without ammunition goes to its empty state and shows no crosshair.
    if (w->empty_state && !P_WeaponUsable(p, p->ready_wp))
    {
        P_SetPspriteDeferred(p, ps_weapon, w->empty_state);
        P_SetPspriteDeferred(p, ps_crosshair, 0);
    }
    else
    {
        GoReady(p);
    }
}

// Lowers the sprite a step per call and, at the bottom, settles what comes up next.
void A_Lower(mobj_s *mo)
{
    player_s *p = Holder(mo);
    // Gives up the old weapon's own zoom for the general one; P_BringUpWeapon then sets the new
    // weapon's.
    if (p->zoom_fov > 0)
        p->zoom_fov = level_flags.limit_zoom ? 0 : r_zoomfov.d;

    pspdef_t *psp = &p->psprites[p->action_psp];
    psp->sy += RAISE_SPEED;
    const weapondef_c *w = ReadyInfo(p);
    // Animated weapons skip the slide, as their states show it, and finish in the first call.
    if (!(w->specials[0] & WPSP_Animated) && psp->sy < WEAPONBOTTOM)
        return;
    psp->sy = WEAPONBOTTOM;

    if (p->playerstate == PS_DEAD || p->health <= 0)
    {
        p->ready_wp = WPSEL_None;
        // Cleared so that P_MovePsprites does not bring up a weapon for a dead player.
        p->pending_wp = WPSEL_NoChange;
        ClearPsprite(&p->psprites[ps_weapon]);
        return;
    }

    playerweapon_t &old = p->weapons[p->ready_wp];
    // Removal waits until here, because the states on the way down still need the weapon's
    // definition.
    if (old.flags & PLWEP_Removing)
    {
        old.info = nullptr;
        old.flags &= ~PLWEP_Removing;
        // The emptied slot must not be brought up again.
        if (p->pending_wp == p->ready_wp)
            p->pending_wp = WPSEL_NoChange;
        p->ready_wp = WPSEL_None;
    }

    if (p->pending_wp == WPSEL_NoChange)
    {
        // Set first, or P_SelectNewWeapon would turn a renewed choice of the same slot into no
        // change, which P_BringUpWeapon refuses.
        p->ready_wp = WPSEL_None;
        P_SelectNewWeapon(p, -100, AMMO_ANY);
    }
    P_BringUpWeapon(p);
}

// Lets a weapon time its flash by its own states; it does nothing if this shot has already
// flashed.
void A_GunFlash(mobj_s *mo)
{
    player_s *p = Holder(mo);
    Check(p->ready_wp >= 0, "p->ready_wp >= 0");
    if (p->flash)
        return;
    p->flash = true;
    P_SetPspriteDeferred(p, ps_flash, ReadyInfo(p)->flash_state[0]);
}

void A_GunFlashSA(mobj_s *mo)
{
    player_s *p = Holder(mo);
    Check(p->ready_wp >= 0, "p->ready_wp >= 0");
    if (p->flash)
        return;
    p->flash = true;
    P_SetPspriteDeferred(p, ps_flash, ReadyInfo(p)->flash_state[1]);
}

void A_WeaponKick(mobj_s *mo)
{
    if (!level_flags.weaponkick)
        return;
    player_s *p = Holder(mo);
    const state_s *acting = ActingState(p);
    // The state's argument sets the strength, with 0.05 when there is none.
    const float amount = acting && acting->action_arg
                             ? *static_cast<const float *>(acting->action_arg)
                             : 0.05f;
    p->kick_offset = amount;
    p->deltaviewheight -= amount;
}

void A_WeaponPlaySound(mobj_s *mo)
{
    player_s *p = Holder(mo);
    const state_s *acting = ActingState(p);
    sfx_s *sound = acting ? static_cast<sfx_s *>(acting->action_arg) : nullptr;
    if (!sound)
    {
        M_WarnErrorOnce("A_WeaponPlaySound: missing sound name !\n");
        return;
    }
    WeaponSound(p, sound);
}

void A_WeaponKillSound(mobj_s *mo)
{
    S_StopFX(mo);
}

void A_WeaponSetSkin(mobj_s *mo)
{
    player_s *p = Holder(mo);
    Check(p->ready_wp >= 0, "p->ready_wp >= 0");
    const state_s *acting = ActingState(p);
    if (!acting || !acting->action_arg)
        return;
    const int skin = *static_cast<const int *>(acting->action_arg);
    // Skins run from 0 to 9; anything else is a fatal error.
    if (skin < 0 || skin > 9)
        I_Error("Weapon [%s]: Bad skin number %d in SET_SKIN action.\n",
                ReadyInfo(p)->name.c_str(), skin);
    p->weapons[p->ready_wp].model_skin = skin;
}

// Jumps by chance to the state's labelled target, or else runs on to the normal next state.
void A_WeaponJump(mobj_s *mo)
{
    player_s *p = Holder(mo);
    pspdef_t *psp = &p->psprites[p->action_psp];
    const state_s *acting = psp->state;
    if (!acting || !acting->action_arg)
    {
        M_WarnErrorOnce("JUMP used in weapon [%s] without a label !\n",
                    p->ready_wp >= 0 ? ReadyInfo(p)->name.c_str() : "");
        return;
    }
    const act_jump_info_s *jump = static_cast<const act_jump_info_s *>(acting->action_arg);
    Check(jump->chance >= 0, "jump->chance >= 0");
    Check(jump->chance <= 1, "jump->chance <= 1");
    // Only the successor changes, so the current state still lasts its full tics.
    if (P_RandomTest(jump->chance))
        psp->next_state = acting->jump_state ? &states[acting->jump_state] : nullptr;
}

void A_WeaponUnzoom(mobj_s *mo)
{
    Holder(mo)->zoom_fov = 0;
}

static void WeaponRadTrig(mobj_s *mo, bool disable)
{
    const state_s *acting = ActingState(Holder(mo));
    if (acting && acting->action_arg)
        RAD_EnableByTag(mo, *static_cast<const int *>(acting->action_arg), disable);
}

void A_WeaponEnableRadTrig(mobj_s *mo)
{
    WeaponRadTrig(mo, false);
}

void A_WeaponDisableRadTrig(mobj_s *mo)
{
    WeaponRadTrig(mo, true);
}

void A_Light0(mobj_s *mo)
{
    Holder(mo)->extralight = 0;
}

void A_Light1(mobj_s *mo)
{
    Holder(mo)->extralight = 1;
}

void A_Light2(mobj_s *mo)
{
    Holder(mo)->extralight = 2;
}

// Reads the state's argument as a fraction held to 0 to 1, or gives the fallback when there is
// none.
static float PercentArg(const player_s *p, float fallback)
{
    const state_s *acting = ActingState(p);
    if (!acting || !acting->action_arg)
        return fallback;
    return std::max(0.0f, std::min(1.0f, *static_cast<const float *>(acting->action_arg)));
}

void A_WeaponTransSet(mobj_s *mo)
{
    player_s *p = Holder(mo);
    pspdef_t *psp = &p->psprites[p->action_psp];
    // Value and target are set together, so no fade follows.
    psp->visibility = psp->vis_target = PercentArg(p, 1.0f);
}

void A_WeaponTransFade(mobj_s *mo)
{
    player_s *p = Holder(mo);
    // Moves only the target; P_MovePsprites brings the visibility toward it tic by tic.
    p->psprites[p->action_psp].vis_target = PercentArg(p, 0.0f);
}

void A_SetCrosshair(mobj_s *mo)
{
    player_s *p = Holder(mo);
    const state_s *acting = ActingState(p);
    if (acting && acting->jump_state)
        P_SetPspriteDeferred(p, ps_crosshair, acting->jump_state);
}

// The object the weapon's primary attack would aim at, or none.
static mobj_s *AimedAt(player_s *p)
{
    // Without a weapon or a primary attack there is no range to aim with.
    if (p->ready_wp < 0)
        return nullptr;
    const atkdef_c *attack = ReadyInfo(p)->attack[0];
    if (!attack)
        return nullptr;
    return P_MapTargetAutoAim(p->mo, p->mo->angle, attack->range, true);
}

// Changes the crosshair's state, not the weapon's, while something is in aim.
void A_TargetJump(mobj_s *mo)
{
    player_s *p = Holder(mo);
    const state_s *acting = ActingState(p);
    if (!acting || !acting->jump_state)
        return;
    if (AimedAt(p))
        P_SetPspriteDeferred(p, ps_crosshair, acting->jump_state);
}

void A_FriendJump(mobj_s *mo)
{
    player_s *p = Holder(mo);
    const state_s *acting = ActingState(p);
    if (!acting || !acting->jump_state)
        return;
    mobj_s *obj = AimedAt(p);
    // A friend shares at least one side bit with the player and is not targeting them.
    if (obj && (obj->side & mo->side) && obj->target != mo)
        P_SetPspriteDeferred(p, ps_crosshair, acting->jump_state);
}

void A_SFXWeapon1(mobj_s *mo)
{
    player_s *p = Holder(mo);
    if (p->ready_wp >= 0)
        WeaponSound(p, ReadyInfo(p)->sound1);
}

void A_SFXWeapon2(mobj_s *mo)
{
    player_s *p = Holder(mo);
    if (p->ready_wp >= 0)
        WeaponSound(p, ReadyInfo(p)->sound2);
}

void A_SFXWeapon3(mobj_s *mo)
{
    player_s *p = Holder(mo);
    if (p->ready_wp >= 0)
        WeaponSound(p, ReadyInfo(p)->sound3);
}
