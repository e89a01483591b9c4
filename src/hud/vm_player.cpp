// The ONYX natives of module "player": read-only reports on one player's
// health, armour, ammunition, weapons, keys, powers, movement, buttons and
// who last hurt them.
#include <cmath>

#include "qsl/main.h"
#include "qsl/things.h"
#include "qsl/weapons.h"
#include "src/engine/e_player.h"
#include "src/system/i_system.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "src/render/r_point.h"
#include "src/hud/vm_local.h"

// The natives that report on the chosen player reach it through here. VM_BeginLevel and VM_RunHud
// set ui_player_who and PL_set_who can change it; a script that runs while it is still null stops
// at the assertion instead of reading through a null pointer.
static player_s *Who()
{
    SYS_ASSERT(ui_player_who);
    return ui_player_who;
}

// Truth values reach the script as the numbers 1 and 0. Callers may pass a masked flag word, since
// the conversion to bool turns a set bit of any weight into 1.
static void ReturnBool(onyx::vm_c *vm, bool value)
{
    vm->ReturnFloat(value ? 1 : 0);
}

// A full circle is 2^32 angle units, so 0x40000000 gives 90. The result runs from 0 to 360 with
// the top included, because float rounds the largest angles up to 2^32.
static float AngleToDegrees(angle_t angle)
{
    return (float)angle * (360.0f / 4294967296.0f);
}

// The ready weapon's record, or null without one.
static const playerweapon_t *ReadyWeapon(const player_s *p)
{
    // The range tests must come before the array access, as a negative ready_wp means no weapon. A
    // slot without info also counts as none, so callers may use info on a non-null result without
    // testing it.
    if (p->ready_wp < 0 || p->ready_wp >= MAXWEAPONS || !p->weapons[p->ready_wp].info)
        return nullptr;
    return &p->weapons[p->ready_wp];
}

// A number parameter checked to lie in lo .. hi; outside is fatal with
// `message` naming it.
static int Checked(onyx::vm_c *vm, int lo, int hi, const char *message)
{
    // Only the script's first parameter is read, so this suits natives whose number comes first.
    // The message needs exactly one %d to receive the rejected number.
    int n = VM_Int(vm, 0);
    if (n < lo || n > hi)
        I_Error(message, n);
    return n;
}

static void PL_num_players(onyx::vm_c *vm, int)
{
    vm->ReturnFloat(numplayers);
}

// Redirects the player natives for the rest of the script run; the HUD natives keep their own
// player in ui_hud_who. VM_RunHud points both at the view's player again before the next drawing.
static void PL_set_who(onyx::vm_c *vm, int)
{
    // The upper bound is numplayers itself because 0 and 1 name the first console player and the
    // display player, and the others start at 2. With four players, 2, 3 and 4 are the three after
    // the display player.
    int index = VM_Int(vm, 0);
    // 0 .. numplayers, as for the HUD's view.
    if (index < 0 || index > numplayers)
        I_Error("player.set_who: bad index value: %d (numplayers=%d)\n", index, numplayers);
    // When no player is found the former choice stays, which keeps Who() from meeting a null.
    if (player_s *p = VM_ChoosePlayer(index))
        ui_player_who = p;
}

static void PL_is_bot(onyx::vm_c *vm, int)
{
    ReturnBool(vm, Who()->playerflags & PFLAG_BOT);
}

static void PL_get_name(onyx::vm_c *vm, int)
{
    vm->ReturnString(Who()->playername);
}

static void PL_get_pos(onyx::vm_c *vm, int)
{
    const mobj_s *mo = Who()->mo;
    // A player without a body is reported at the origin.
    double v[3] = {0, 0, 0};
    if (mo)
        v[0] = mo->x, v[1] = mo->y, v[2] = mo->z;
    vm->ReturnVector(v);
}

static void PL_get_angle(onyx::vm_c *vm, int)
{
    const mobj_s *mo = Who()->mo;
    float a = mo ? AngleToDegrees(mo->angle) : 0;
    if (a > 360)
        a -= 360;
    if (a < 0)
        a += 360;
    vm->ReturnFloat(a);
}

static void PL_get_mlook(onyx::vm_c *vm, int)
{
    const mobj_s *mo = Who()->mo;
    float a = mo ? AngleToDegrees(mo->vertangle) : 0;
    // The unsigned angle holds downward looks as values just below a full circle. 0xF8000000
    // becomes 348.75 and then -11.25, so scripts get a signed pitch with level at 0.
    if (a > 180)
        a -= 360;
    vm->ReturnFloat(a);
}

// Health is given as a percentage of the body's spawn health, not in raw points: 50 points of a
// spawn health of 200 report 25.
static void PL_health(onyx::vm_c *vm, int)
{
    const player_s *p = Who();
    float spawn = p->mo && p->mo->info ? p->mo->info->spawnhealth : 100.0f;
    // Written as a negation so that NaN is caught along with zero and negative values, any of
    // which would spoil the division.
    if (!(spawn > 0))
        spawn = 100.0f;
    // Adding 0.99 before the floor rounds nearly every fraction up, so a player with 0.3 percent
    // left shows 1 and not 0, while exactly 0 stays 0.
    vm->ReturnFloat(std::floor(100.0f * p->health / spawn + 0.99f));
}

static void PL_armor(onyx::vm_c *vm, int)
{
    // Scripts number armours from 1 and the array starts at 0, hence the n - 1 below. Ammunition,
    // keys and powers follow the same scheme.
    int n = Checked(vm, 1, NUMARMOUR, "player.armor: bad armor index: %d\n");
    vm->ReturnFloat(std::floor(Who()->armours[n - 1] + 0.99f));
}

static void PL_total_armor(onyx::vm_c *vm, int)
{
    vm->ReturnFloat(std::floor(Who()->totalarmour + 0.99f));
}

static void PL_ammo(onyx::vm_c *vm, int)
{
    int n = Checked(vm, 1, NUMAMMO, "player.ammo: bad ammo number: %d\n");
    vm->ReturnFloat(Who()->ammo[n - 1].num);
}

static void PL_ammomax(onyx::vm_c *vm, int)
{
    int n = Checked(vm, 1, NUMAMMO, "player.ammomax: bad ammo number: %d\n");
    vm->ReturnFloat(Who()->ammo[n - 1].max);
}

static void PL_frags(onyx::vm_c *vm, int)
{
    vm->ReturnFloat(Who()->frags);
}

static void PL_is_swimming(onyx::vm_c *vm, int)
{
    ReturnBool(vm, Who()->swimming);
}

static void PL_is_jumping(onyx::vm_c *vm, int)
{
    ReturnBool(vm, Who()->jumpwait > 0);
}

static void PL_is_crouching(onyx::vm_c *vm, int)
{
    const mobj_s *mo = Who()->mo;
    ReturnBool(vm, mo && (mo->extendedflags & EF_CROUCHING));
}

static void PL_is_using(onyx::vm_c *vm, int)
{
    ReturnBool(vm, Who()->usedown);
}

static void PL_is_action1(onyx::vm_c *vm, int)
{
    ReturnBool(vm, Who()->actiondown[0]);
}

static void PL_is_action2(onyx::vm_c *vm, int)
{
    ReturnBool(vm, Who()->actiondown[1]);
}

static void PL_is_attacking(onyx::vm_c *vm, int)
{
    ReturnBool(vm, Who()->attackdown[0] || Who()->attackdown[1]);
}

static void PL_is_rampaging(onyx::vm_c *vm, int)
{
    // The threshold is inclusive: a count of 69 reports 0 and 70 reports 1.
    ReturnBool(vm, Who()->attackdown_count >= 70);
}

static void PL_is_grinning(onyx::vm_c *vm, int)
{
    ReturnBool(vm, Who()->grin_count > 0);
}

static void PL_under_water(onyx::vm_c *vm, int)
{
    ReturnBool(vm, Who()->underwater);
}

static void PL_on_ground(onyx::vm_c *vm, int)
{
    const mobj_s *mo = Who()->mo;
    // A body sunk below its floor height also counts as on the ground; a player without a body
    // does not.
    ReturnBool(vm, mo && mo->floorz >= mo->z);
}

static void PL_move_speed(onyx::vm_c *vm, int)
{
    vm->ReturnFloat(Who()->actual_speed);
}

// Air is reported as a percentage of the lung capacity in the body's definition. Empty lungs are
// settled first, so they give 0 even when no capacity is known.
static void PL_air_in_lungs(onyx::vm_c *vm, int)
{
    const player_s *p = Who();
    if (p->air_in_lungs <= 0)
    {
        vm->ReturnFloat(0);
        return;
    }
    int capacity = p->mo && p->mo->info ? p->mo->info->lung_capacity : 0;
    // Without a usable capacity the lungs count as full, which also avoids dividing by zero.
    if (capacity <= 0)
    {
        vm->ReturnFloat(100);
        return;
    }
    // Multiplying by 100.0f first keeps the division in floating point: 350 of 1400 gives 25. Air
    // above the capacity is then held at 100.
    float value = p->air_in_lungs * 100.0f / capacity;
    vm->ReturnFloat(value < 0 ? 0 : value > 100 ? 100 : value);
}

static void PL_has_key(onyx::vm_c *vm, int)
{
    int n = Checked(vm, 1, 16, "player.has_key: bad key number: %d\n");
    // Key n is bit n - 1 of the cards word, so key 5 tests the mask 16.
    ReturnBool(vm, Who()->cards & (1 << (n - 1)));
}

static void PL_has_power(onyx::vm_c *vm, int)
{
    int n = Checked(vm, 1, NUMPOWERS, "player.has_power: bad powerup number: %d\n");
    const player_s *p = Who();
    bool on = p->powers[n - 1] > 0;
    // God mode makes power 1 count as active even when its timer is zero. PL_power_left reads just
    // the timer, so the two natives can differ here.
    if (n == 1 && (p->cheats & CF_GODMODE))
        on = true;
    ReturnBool(vm, on);
}

static void PL_power_left(onyx::vm_c *vm, int)
{
    int n = Checked(vm, 1, NUMPOWERS, "player.power_left: bad powerup number: %d\n");
    float left = Who()->powers[n - 1];
    // Timers count 35 tics a second, so 70 becomes 2 seconds. Zero and negative values pass
    // through undivided, and -1 reaches the script as -1.
    vm->ReturnFloat(left > 0 ? left / 35.0f : left);
}

static void PL_has_weapon(onyx::vm_c *vm, int)
{
    // An unknown weapon name is not an error here and simply gives 0, unlike a bad number
    // elsewhere.
    const char *name = VM_String(vm, 0);
    const player_s *p = Who();
    // A slot must be owned, have bit 0 of its flags clear and have a definition before its name is
    // compared. The info test has to precede the name access.
    for (const playerweapon_t &w : p->weapons)
        if (w.owned && !(w.flags & 1) && w.info && QSL_CompareName(w.info->name.c_str(), name) == 0)
        {
            vm->ReturnFloat(1);
            return;
        }
    vm->ReturnFloat(0);
}

static void PL_has_weapon_slot(onyx::vm_c *vm, int)
{
    // Slots are numbered from 0, unlike ammunition and armour, so n indexes the array directly.
    int n = Checked(vm, 0, NUMWEAPONKEYS - 1, "player.has_weapon_slot: bad slot number: %d\n");
    ReturnBool(vm, Who()->avail_weapons[n] != 0);
}

static void PL_cur_weapon(onyx::vm_c *vm, int)
{
    const player_s *p = Who();
    const playerweapon_t *w = ReadyWeapon(p);
    // A pending change wins over the ready weapon, so scripts see "change" until the switch is
    // over, even while the old weapon is still the ready one.
    if (p->pending_wp >= 0)
        vm->ReturnString("change");
    else if (w)
        vm->ReturnString(w->info->name.c_str(), (int)w->info->name.size());
    else
        vm->ReturnString("none");
}

static void PL_cur_weapon_slot(onyx::vm_c *vm, int)
{
    const playerweapon_t *w = ReadyWeapon(Who());
    // No weapon gives -1 because 0 is itself a slot number.
    vm->ReturnFloat(w ? w->info->bind_key : -1);
}

static void PL_main_ammo(onyx::vm_c *vm, int)
{
    const player_s *p = Who();
    const playerweapon_t *w = ReadyWeapon(p);
    // An ammunition type outside the table, such as -1, means there is nothing to count; this test
    // also guards the p->ammo index further down.
    if (!w || w->info->ammo[0] < 0 || w->info->ammo[0] >= NUMAMMO)
    {
        vm->ReturnFloat(0);
        return;
    }
    const weapondef_c *info = w->info;
    // Such a weapon reports its clip alone, counted in shots: 20 rounds at 2 per shot give 10. The
    // reserve is left out.
    if (info->show_clip)
    {
        // A weapon that takes nothing per shot shows its clip's rounds.
        int per_shot = info->ammopershot[0];
        vm->ReturnFloat(per_shot > 0 ? w->clip_size / per_shot : w->clip_size);
        return;
    }
    int total = p->ammo[info->ammo[0]].num;
    // Rounds loaded in the clip are not part of the reserve number, so they are added: 50 in
    // reserve and 8 in the clip give 58.
    if (info->clip_size[0] > 0)
        total += w->clip_size;
    vm->ReturnFloat(total);
}

// The weapon's value for attack 1 or 2, 0 without a weapon.
template <typename F>
static void AttackValue(onyx::vm_c *vm, const char *message, F value)
{
    // The attack number is checked before the weapon, so a bad one is fatal even with no weapon
    // ready. The callback receives it counted from 0.
    int n = Checked(vm, 1, 2, message);
    const playerweapon_t *w = ReadyWeapon(Who());
    vm->ReturnFloat(w ? value(*w, n - 1) : 0);
}

static void PL_ammo_type(onyx::vm_c *vm, int)
{
    // The added 1 matches the numbering of player.ammo and player.ammomax, so the result can be
    // passed to them. A type of -1 comes out as 0, which those two reject.
    AttackValue(vm, "player.ammo_type: bad attack number: %d\n",
                [](const playerweapon_t &w, int atk) { return w.info->ammo[atk] + 1; });
}

static void PL_ammo_pershot(onyx::vm_c *vm, int)
{
    AttackValue(vm, "player.ammo_pershot: bad attack number: %d\n",
                [](const playerweapon_t &w, int atk) { return w.info->ammopershot[atk]; });
}

static void PL_clip_ammo(onyx::vm_c *vm, int)
{
    AttackValue(vm, "player.clip_ammo: bad attack number: %d\n",
                [](const playerweapon_t &w, int atk) { return atk ? w.sa_clip_size : w.clip_size; });
}

static void PL_clip_size(onyx::vm_c *vm, int)
{
    AttackValue(vm, "player.clip_size: bad attack number: %d\n",
                [](const playerweapon_t &w, int atk) { return w.info->clip_size[atk]; });
}

static void PL_clip_is_shared(onyx::vm_c *vm, int)
{
    const playerweapon_t *w = ReadyWeapon(Who());
    ReturnBool(vm, w && w->info->shared_clip);
}

// The attacker, unless there is none or it is the player's own body.
static const mobj_s *OtherAttacker(const player_s *p)
{
    // Leaving out the player's own body means self-inflicted damage gives no monster name,
    // direction or angle.
    if (!p->attacker || p->attacker == p->mo)
        return nullptr;
    return p->attacker;
}

static void PL_hurt_by(onyx::vm_c *vm, int)
{
    const player_s *p = Who();
    // The order matters: the self test needs a non-null attacker, or a missing attacker and a
    // missing body would compare equal. Past the null test, one shared side bit makes the attacker
    // a friend.
    if (p->damagecount <= 0)
        vm->ReturnString("");
    else if (p->attacker && p->attacker == p->mo)
        vm->ReturnString("self");
    else if (!p->attacker)
        vm->ReturnString("other");
    else if (p->mo && (p->attacker->side & p->mo->side))
        vm->ReturnString("friend");
    else
        vm->ReturnString("enemy");
}

static void PL_hurt_mon(onyx::vm_c *vm, int)
{
    const player_s *p = Who();
    const mobj_s *attacker = OtherAttacker(p);
    // The name is given only while damagecount is above 0. PL_hurt_dir and PL_hurt_angle do not
    // look at that count, so they go on answering for as long as an attacker is recorded.
    if (p->damagecount > 0 && attacker && attacker->info)
        vm->ReturnString(attacker->info->name.c_str(), (int)attacker->info->name.size());
    else
        vm->ReturnString("");
}

static void PL_hurt_pain(onyx::vm_c *vm, int)
{
    vm->ReturnFloat(Who()->damage_pain);
}

static void PL_hurt_dir(onyx::vm_c *vm, int)
{
    const player_s *p = Who();
    const mobj_s *attacker = OtherAttacker(p);
    if (!attacker || !p->mo)
    {
        vm->ReturnFloat(0);
        return;
    }
    // Unsigned subtraction wraps, giving the attacker's bearing relative to the player's facing,
    // counted anticlockwise. Facing 90 degrees with the attacker at 180 leaves 90.
    angle_t d = R_PointToAngle(p->mo->x, p->mo->y, attacker->x, attacker->y) - p->mo->angle;
    // From 45 to 135 degrees is the left side and gives -1; from 225 to 315 is the right side and
    // gives 1. In front and behind both give 0.
    if (d >= 0x20000000u && d <= 0x60000000u)
        vm->ReturnFloat(-1);
    else if (d >= 0xA0000000u && d <= 0xE0000000u)
        vm->ReturnFloat(1);
    else
        vm->ReturnFloat(0);
}

static void PL_hurt_angle(onyx::vm_c *vm, int)
{
    const player_s *p = Who();
    const mobj_s *attacker = OtherAttacker(p);
    if (!attacker || !p->mo)
    {
        vm->ReturnFloat(0);
        return;
    }
    // This is the bearing in the world, not relative to the facing as in PL_hurt_dir; a script
    // must subtract player.get_angle itself. An attacker due east gives 0, the same as no
    // attacker.
    float a = AngleToDegrees(R_PointToAngle(p->mo->x, p->mo->y, attacker->x, attacker->y));
    if (a > 360)
        a -= 360;
    if (a < 0)
        a += 360;
    vm->ReturnFloat(a);
}

// Adds to the global ui_vm, so the machine must exist already; VM_InitOnyx creates it first.
void VM_RegisterPlaysim()
{
    // A new native needs a row here before scripts can call it. The name is the full one, module
    // prefix included.
    static const struct
    {
        const char *name;
        onyx::vm_c::native_t func;
    } natives[] = {
        {"player.num_players", PL_num_players},
        {"player.set_who", PL_set_who},
        {"player.is_bot", PL_is_bot},
        {"player.get_name", PL_get_name},
        {"player.get_pos", PL_get_pos},
        {"player.get_angle", PL_get_angle},
        {"player.get_mlook", PL_get_mlook},
        {"player.health", PL_health},
        {"player.armor", PL_armor},
        {"player.total_armor", PL_total_armor},
        {"player.ammo", PL_ammo},
        {"player.ammomax", PL_ammomax},
        {"player.frags", PL_frags},
        {"player.is_swimming", PL_is_swimming},
        {"player.is_jumping", PL_is_jumping},
        {"player.is_crouching", PL_is_crouching},
        {"player.is_using", PL_is_using},
        {"player.is_action1", PL_is_action1},
        {"player.is_action2", PL_is_action2},
        {"player.is_attacking", PL_is_attacking},
        {"player.is_rampaging", PL_is_rampaging},
        {"player.is_grinning", PL_is_grinning},
        {"player.under_water", PL_under_water},
        {"player.on_ground", PL_on_ground},
        {"player.move_speed", PL_move_speed},
        {"player.air_in_lungs", PL_air_in_lungs},
        {"player.has_key", PL_has_key},
        {"player.has_power", PL_has_power},
        {"player.power_left", PL_power_left},
        {"player.has_weapon", PL_has_weapon},
        {"player.has_weapon_slot", PL_has_weapon_slot},
        {"player.cur_weapon", PL_cur_weapon},
        {"player.cur_weapon_slot", PL_cur_weapon_slot},
        {"player.main_ammo", PL_main_ammo},
        {"player.ammo_type", PL_ammo_type},
        {"player.ammo_pershot", PL_ammo_pershot},
        {"player.clip_ammo", PL_clip_ammo},
        {"player.clip_size", PL_clip_size},
        {"player.clip_is_shared", PL_clip_is_shared},
        {"player.hurt_by", PL_hurt_by},
        {"player.hurt_mon", PL_hurt_mon},
        {"player.hurt_pain", PL_hurt_pain},
        {"player.hurt_dir", PL_hurt_dir},
        {"player.hurt_angle", PL_hurt_angle},
    };
    for (const auto &n : natives)
        ui_vm->AddNativeFunction(n.name, n.func);
}
