// Damage, death and pick-ups: the one road every hurt takes (classes,
// push, armour, vampire gain, pain, retaliation), the kill with its credits
// and obituary, the telefrag, and the outcome of touching an item.
#include "src/play/p_inter.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "qsl/attacks.h"
#include "qsl/fields.h"
#include "qsl/language.h"
#include "qsl/things.h"
#include "qsl/weapons.h"
#include "src/menu/am_map.h"
#include "src/engine/con_main.h"
#include "src/engine/e_input.h"
#include "src/engine/g_game.h"
#include "src/system/i_system.h"
#include "src/engine/m_random.h"
#include "src/play/p_benefit.h"
#include "src/play/p_geometry.h"
#include "src/play/p_inventory.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "src/play/p_setup.h"
#include "src/play/p_weapon.h"
#include "src/render/r_point.h"
#include "src/rad/rad_main.h"
#include "src/sound/s_sound.h"

namespace
{

// Shares of a hit that armour without a definition takes, green to red.
constexpr float plain_armour_share[NUMARMOUR] = {0.33f, 0.5f, 0.66f, 0.75f, 0.9f};

constexpr int MAX_DAMAGECOUNT = 100;
constexpr int MAX_BONUSCOUNT = 100;
// Low enough that DeathState picks the overkill state for a victim whose spawn health is below
// 1000.
constexpr int TELEFRAG_HEALTH = -1000;

// Null for a hit without an inflictor or with one that carries no attack. Callers then skip the
// tests on attack classes.
const atkdef_c *AttackOf(const mobj_s *mo)
{
    return mo ? mo->currentattack : nullptr;
}

bool SharesSide(const mobj_s *a, const mobj_s *b)
{
    return (a->side & b->side) != 0;
}

// The state that a label with an offset names in the object's own states,
// 0 when the label is empty or missing.
int LabelledState(const mobj_s *mo, const label_offset_c &where)
{
    const char *label = where.label;
    if (!label || !label[0])
        return 0;
    const int st = P_MobjFindLabel(mo, label);
    // The offset is added to a label that was found, so 0 keeps meaning "none" and the caller can
    // fall back to another state.
    return st ? st + where.offset : 0;
}

// Armour definitions may shield from or soften an attack of their classes.
// False when the hit is stopped outright.
bool ArmourClassesLetThrough(const player_s *p, const atkdef_c *attack, float *damage)
{
    if (!attack)
        return true;
    // Armour with no points left or no definition gives neither immunity nor resistance.
    for (int i = NUMARMOUR - 1; i >= 0; i--)
    {
        const mobjtype_c *def = p->armour_types[i];
        if (p->armours[i] <= 0 || !def)
            continue;
        if (!P_ClassesWithin(attack->attack_class, def->armour_class))
            continue;
        if (P_ClassesWithin(attack->attack_class, def->immunity))
            return false;
        // Resistances of several worn armours multiply: 10 damage against two of 0.5 leaves 2.5.
        // The floor of 0.1 keeps a softened hit from vanishing.
        if (*damage > 0.1f && P_ClassesWithin(attack->attack_class, def->resistance))
            *damage = std::max(0.1f, *damage * def->resistance_multiply);
    }
    return true;
}

// Armour takes its share from the highest class down; a class worn out
// hands the rest to the next lower one.
float AbsorbByArmour(player_s *p, const atkdef_c *attack, float damage)
{
    // With plain armour of 10 points in class 1 and 50 in class 0, a hit of 30 asks 15 of class 1,
    // which gives its 10 and is gone. Class 0 then takes 0.33 of the remaining 20, or 6.6, and
    // 13.4 reaches the body.
    for (int i = NUMARMOUR - 1; i >= 0; i--)
    {
        const float a = p->armours[i];
        if (a <= 0)
            continue;
        const mobjtype_c *def = p->armour_types[i];
        if (def)
        {
            // Armour not made for this attack is passed over without wear, and the next lower
            // class gets its turn.
            if (attack && !P_ClassesWithin(attack->attack_class, def->armour_class))
                continue;
            const float s = def->armour_protection * damage;
            if (s >= a)
            {
                damage -= a;
                // Depletion scales the wear, not the protection: below 1, even armour whose points
                // were all called on keeps some of them.
                p->armours[i] = a - a * def->armour_depletion;
            }
            else
            {
                damage -= s;
                p->armours[i] = a - s * def->armour_depletion;
            }
        }
        else
        {
            const float s = damage * plain_armour_share[i];
            if (s >= a)
            {
                damage -= a;
                p->armours[i] = 0;
            }
            else
            {
                damage -= s;
                p->armours[i] = a - s;
            }
        }
        // A class with points left ends the search, so lower classes stay untouched. One that a
        // depletion above 1 drove negative is reset to zero below.
        if (p->armours[i] > 0)
            break;
        p->armours[i] = 0;
    }
    return damage;
}

// What a hit on a player's body still does after cheats, skill and armour
// (the damage left is handed back); false when it does nothing at all.
bool HurtPlayer(mobj_s *target, mobj_s *inflictor, mobj_s *source, float &damage,
                const damage_c *damtype)
{
    player_s *p = target->player;
    // False makes P_DamageMobj stop at once: no vampire gain, pain or retaliation. The push has
    // already been given by then.
    if ((p->cheats & CF_GODMODE) || p->powers[PW_Invulnerable] > 0)
        return false;
    // Halved before the armour is asked, so on this skill armour wears more slowly as well.
    if (gameskill == 0)
        damage *= 0.5f;

    const atkdef_c *attack = AttackOf(inflictor);
    const bool armoured = !(damtype && damtype->bypass_armour);
    if (armoured)
    {
        if (!ArmourClassesLetThrough(p, attack, &damage))
            return false;
        // `damage` is the caller's own variable, so the vampire gain later counts what got through
        // the armour, not the full hit.
        damage = AbsorbByArmour(p, attack, damage);
    }
    P_UpdateTotalArmour(p);
    p->attacker = source;

    if (damage > 0)
    {
        p->damage_pain += damage;
        // Any hit that gets through counts as at least 3 here, and fractions are dropped: 0.4 adds
        // 3, 7.9 adds 7.
        p->damagecount += static_cast<int>(std::max(3.0f, damage));
        p->damagecount = std::min(p->damagecount, MAX_DAMAGECOUNT);
    }
    // The body's health may go below zero, which DeathState needs to recognise an overkill. The
    // player record stops at zero.
    target->health -= damage;
    p->health = std::max(0.0f, target->health);
    return true;
}

void GiveVampireGain(mobj_s *target, mobj_s *inflictor, mobj_s *source, float damage)
{
    if (!source || source == target || !source->info)
        return;
    // Leaving here also protects health above the spawn value, which the std::min below would
    // otherwise cut down.
    if (source->health >= source->info->spawnhealth)
        return;
    const atkdef_c *attack = AttackOf(inflictor);
    if (!(source->hyperflags & HF_VAMPIRE) && !(attack && (attack->flags & AF_VAMPIRE)))
        return;
    // A hit of 40 heals the source by 20 if a player was hurt and by 10 otherwise. The share is
    // taken from the whole hit, even where the victim had less health left.
    const float share = target->player ? 0.5f : 0.25f;
    source->health = std::min(source->info->spawnhealth, source->health + damage * share);
    if (source->player)
        source->player->health = source->health;
}

float PainChance(const mobj_s *target, const mobj_s *inflictor, bool weak)
{
    const mobjtype_c *info = target->info;
    // A negative weak or resistance chance means "not set" and falls through to the next one. Zero
    // counts as set and rules pain out.
    if (weak && info->weak.painchance >= 0)
        return info->weak.painchance;
    const atkdef_c *attack = AttackOf(inflictor);
    if (inflictor && info->resistance_painchance >= 0 && attack &&
        P_ClassesWithin(attack->attack_class, info->resistance))
        return info->resistance_painchance;
    return info->painchance;
}

// The most specific state wins: the weakness label, then the state named by the damage, then the
// object's own. If none exists the object stays in its present state.
void StartPain(mobj_s *target, const damage_c *damtype, bool weak)
{
    int st = 0;
    if (weak)
        st = P_MobjFindLabel(target, "WEAKPAIN");
    if (!st && damtype)
        st = LabelledState(target, damtype->pain_state);
    if (!st)
        st = target->info->pain_state;
    if (st)
        P_SetMobjStateDeferred(target, st, 0);
}

void Retaliate(mobj_s *target, mobj_s *source)
{
    if (!source || source == target)
        return;
    if ((target->hyperflags & HF_ULTRALOYAL) && SharesSide(target, source))
        return;
    // A running threshold makes the target stick to the enemy it has. Setting it to 100 below
    // gives the new enemy the same hold.
    if (target->threshold && !(target->extendedflags & EF_NOGRUDGE))
        return;
    if (source->extendedflags & EF_NEVERTARGET)
        return;

    target->SetTarget(source);
    target->threshold = 100;
    const mobjtype_c *info = target->info;
    // Only a target still in the first state of its idling is sent chasing; one that is busy with
    // something else just changes its enemy.
    if (info->idle_state && target->state == &states[info->idle_state] && info->chase_state)
        P_SetMobjStateDeferred(target, info->chase_state, 0);
}

// The flags, script notice and credits of every death.
void MakeCorpse(mobj_s *source, mobj_s *target)
{
    target->extendedflags &= ~(EF_BOUNCE | EF_CLIMBABLE | EF_USABLE);
    // The cut to a quarter happens here, before KillPlayer derives the view height from it.
    target->height /= 4;
    target->flags &= ~(MF_SPECIAL | MF_SHOOTABLE | MF_FLOAT | MF_SKULLFLY | MF_TOUCHY);
    if (!(target->extendedflags & EF_NOGRAVKILL))
        target->flags &= ~MF_NOGRAVITY;
    target->flags |= MF_CORPSE | MF_DROPOFF;
    RAD_MonsterIsDead(target);

    if (source && source->player)
    {
        player_s *killer = source->player;
        if (target->flags & MF_COUNTKILL)
            killer->killcount++;
        if (target->player)
        {
            // Killing a player who shares a side bit with the killer costs a frag instead of
            // earning one.
            const int change = SharesSide(source, target) ? -1 : 1;
            killer->frags += change;
            killer->totalfrags += change;
        }
    }
    else if (!deathmatch && numplayers <= 1 && (target->flags & MF_COUNTKILL))
    {
        // Without a player as source, a counted monster still goes to the console player in a game
        // of one, so kills by other monsters or by hazards don't spoil the tally.
        if (consoleplayer1 >= 0 && players[consoleplayer1])
            players[consoleplayer1]->killcount++;
    }
}

void ShowObituary(const player_s *p, mobj_s *source, const damage_c *damtype)
{
    if (!var_obituaries)
        return;
    const char *text = nullptr;
    const char *ref = damtype ? damtype->obituary.GetString() : nullptr;
    // An empty reference quietly gets the stock text, while one the language lacks is logged first
    // and then gets it too.
    if (ref && ref[0])
    {
        if (language.IsValidRef(ref))
            text = language[ref];
        else
            I_Debugf("Missing obituary entry in LDF: '%s'\n", ref);
    }
    if (!text)
        text = source ? "%o was killed." : "%o died.";
    // The text goes in as an argument, not as the format, so a percent sign left in it can do no
    // harm to the printing.
    CON_PlayerMessage(p->pnum, "%s", P_FormatObituary(text).c_str());
}

void KillPlayer(mobj_s *source, mobj_s *target, const damage_c *damtype)
{
    player_s *p = target->player;
    ShowObituary(p, source, damtype);
    // A death nobody caused costs the player a frag. With a source, MakeCorpse has already settled
    // the credits.
    if (!source)
    {
        p->frags--;
        p->totalfrags--;
    }

    target->flags &= ~MF_SOLID;
    p->playerstate = PS_DEAD;
    // The height was already quartered by MakeCorpse: a body 56 high is 14 by now, which gives a
    // view height of about 4.7.
    p->std_viewheight = std::min(target->height / 3, 6.0f);
    p->actual_speed = 0;
    P_DropWeapon(p);

    if (p->pnum == consoleplayer1)
    {
        if (automapactive)
            AM_Stop();
        if (p->pnum == consoleplayer1)
            E_ClearInput();
    }
}

// Falls through from special to plain: weakness label, overkill, the damage's own death state, the
// object's death state. A missing state at one step leaves the choice to the next.
int DeathState(mobj_s *target, const damage_c *damtype, bool weak, bool weak_label)
{
    int st = 0;
    if (weak && weak_label)
        st = P_MobjFindLabel(target, "WEAKDEATH");
    // The test is strict: with a spawn health of 60, dying at -60 is an ordinary death and at -61
    // an overkill. A weakness hit counts as overkill at any health.
    if (!st && (weak || target->health < -target->info->spawnhealth))
    {
        if (damtype)
            st = LabelledState(target, damtype->overkill_state);
        if (!st)
            st = target->info->overkill_state;
    }
    if (!st && damtype)
        st = LabelledState(target, damtype->death_state);
    if (!st)
        st = target->info->death_state;
    return st;
}

void DropItem(const mobj_s *target)
{
    const mobjtype_c *item = target->info->dropitem;
    if (!item)
        return;
    // Created at the victim's floor height, so that what a flying monster leaves doesn't start in
    // mid-air. The flag tells P_TouchSpecialThing that it was dropped.
    mobj_s *mo = P_MobjCreateObject(target->x, target->y, target->floorz, item);
    mo->flags |= MF_DROPPED;
}

// A player's second body (a doll standing for the player) dies with the
// real one, and stops standing for the player.
void KillRealBody(mobj_s *source, mobj_s *target, const damage_c *damtype, bool weak)
{
    player_s *p = target->player;
    // Also ends the recursion: P_KillMobj below comes back here with the real body, which is its
    // player's own, and goes straight on to Die.
    if (!p || !p->mo || p->mo == target)
        return;
    P_KillMobj(source, p->mo, damtype, weak);
    // With the link cut, Die treats the doll as an ordinary thing, so the obituary, the frags and
    // the weapon drop are not repeated for it.
    target->player = nullptr;
}

// Everything of a death after the second body: flags, credits, the player,
// the state, the dropped item.
void Die(mobj_s *source, mobj_s *target, const damage_c *damtype, bool weak, bool weak_label)
{
    // The order matters: KillPlayer relies on the corpse's reduced height, and the credits in
    // MakeCorpse need target->player still set.
    MakeCorpse(source, target);
    if (target->player)
        KillPlayer(source, target, damtype);
    const int st = DeathState(target, damtype, weak, weak_label);
    P_SetMobjStateDeferred(target, st, P_Random() & 3);
    DropItem(target);
}

}  // namespace

float P_DrawDamage(const damage_c *damage)
{
    // Division by 255 through its single-precision reciprocal.
    constexpr float per_255 = 0.003921569f;
    // `error` takes precedence over `max`. With val 10, max 20 and a draw of 51 the result is
    // about 12. A fixed value uses up no random number, and a negative result becomes zero.
    float amount;
    if (damage->error > 0)
        amount = damage->val + damage->error * P_RandomNegPos() * per_255;
    else if (damage->max > 0)
        amount = damage->val + (damage->max - damage->val) * P_Random() * per_255;
    else
        amount = damage->val;
    return std::max(0.0f, amount);
}

bool P_ClassesWithin(int classes, int set)
{
    // Each class bit of the attack must be in the set: 0b101 is within 0b111 but not within 0b001.
    // An attack without classes is within none, so immunities and resistances don't apply to it.
    return classes != 0 && (classes & ~set) == 0;
}

void P_DamageMobj(mobj_s *target, mobj_s *inflictor, mobj_s *source, float damage,
                  const damage_c *damtype, bool weak)
{
    // Refusing a target without health keeps a corpse from being killed, and credited, a second
    // time.
    if (!(target->flags & MF_SHOOTABLE) || target->health <= 0 ||
        (target->hyperflags & HF_INVULNERABLE))
        return;

    const mobjtype_c *info = target->info;
    const atkdef_c *attack = AttackOf(inflictor);
    // A weakness hit skips the target's immunity and resistance here, though P_ThrustMobj still
    // denies the push to an immune target.
    if (!weak && attack)
    {
        if (P_ClassesWithin(attack->attack_class, info->immunity))
            return;
        // Hits below 0.1 are left as they are, since the floor would raise them.
        if (damage >= 0.1f && P_ClassesWithin(attack->attack_class, info->resistance))
            damage = std::max(0.1f, damage * info->resistance_multiply);
    }

    if (target->flags & MF_STEALTH)
        target->vis_target = 1.0f;

    // The charge is stopped before the push below, which would otherwise be wiped out with it.
    if (target->flags & MF_SKULLFLY)
    {
        target->mom[0] = target->mom[1] = target->mom[2] = 0;
        target->flags &= ~MF_SKULLFLY;
    }

    const player_s *sp = source ? source->player : nullptr;
    // A negative ready_wp means no weapon in hand, so it is tested before it serves as an index.
    const bool nothrust = sp && sp->ready_wp >= 0 && sp->weapons[sp->ready_wp].info &&
                          sp->weapons[sp->ready_wp].info->nothrust;
    if (inflictor && !(target->flags & MF_NOCLIP) && !nothrust)
    {
        // Pushes by the damage before skill and armour, so a player who ends up unhurt is still
        // moved. In the knock-over case 30 damage becomes -120, and the sign turns the push toward
        // the inflictor.
        float push = damage;
        // A weak blow from far below may knock a dying victim over toward
        // the shot; the random draw comes last so that it is made only then.
        if (damage < 40 && damage > target->health && target->z - inflictor->z > 64 &&
            (P_Random() & 1))
            push = -4 * damage;
        P_ThrustMobj(target, inflictor, push);
    }

    if (target->player)
    {
        if (!HurtPlayer(target, inflictor, source, damage, damtype))
            return;
    }
    else
    {
        target->health -= damage;
    }

    // Comes before the test for death, so that the killing hit heals as well.
    GiveVampireGain(target, inflictor, source, damage);

    if (target->health <= 0)
    {
        P_KillMobj(source, target, damtype, weak);
        return;
    }

    const float chance = PainChance(target, inflictor, weak);
    if (chance > 0 && P_RandomTest(chance))
    {
        target->flags |= MF_JUSTHIT;
        StartPain(target, damtype, weak);
    }

    target->reactiontime = 0;
    Retaliate(target, source);
}

// Momentum is amount * 12 / mass, kept within 40 either way: 20 damage moves a mass of 100 by 2.4,
// while a mass of 5 would get 48 and is held to 40.
void P_ThrustMobj(mobj_s *target, mobj_s *inflictor, float amount)
{
    if (target->hyperflags & HF_INVULNERABLE)
        return;
    const atkdef_c *attack = AttackOf(inflictor);
    if (attack && P_ClassesWithin(attack->attack_class, target->info->immunity))
        return;

    const float dx = target->x - inflictor->x;
    const float dy = target->y - inflictor->y;
    // Less than a unit apart on both axes there is no useful direction to push in.
    if (std::fabs(dx) < 1.0f && std::fabs(dy) < 1.0f)
        return;

    SYS_ASSERT(0 != target->info->mass);
    const float push = std::clamp(amount * 12.0f / target->info->mass, -40.0f, 40.0f);
    // The angle runs from the inflictor to the target, so a positive push drives away and a
    // negative one pulls closer.
    const angle_t a = R_PointToAngle(0, 0, dx, dy);
    target->mom[0] += M_Cos(a) * push;
    target->mom[1] += M_Sin(a) * push;

    if (level_flags.true3dgameplay)
    {
        const float dz = (target->z + target->height / 2) - (inflictor->z + inflictor->height / 2);
        // Measured between the middles of both bodies: 64 units away and 32 higher is a slope of
        // 0.5, so a push of 8 adds 2 upward.
        target->mom[2] += P_ApproxSlope(dx, dy, dz) * push / 2;
    }
}

// Doesn't touch the health itself. The caller must have lowered it, since DeathState reads it to
// choose between overkill and plain death.
void P_KillMobj(mobj_s *source, mobj_s *target, const damage_c *damtype, bool weak)
{
    KillRealBody(source, target, damtype, weak);
    Die(source, target, damtype, weak, true);
}

// Goes round P_DamageMobj on purpose of the outcome: immunity, armour and god mode are not
// consulted, and a victim that has health left dies.
void P_TelefragMobj(mobj_s *victim, mobj_s *killer, const damage_c *damtype)
{
    if (victim->health <= 0)
        return;
    victim->health = TELEFRAG_HEALTH;

    if (victim->flags & MF_STEALTH)
        victim->vis_target = 1.0f;
    if (victim->flags & MF_SKULLFLY)
    {
        victim->mom[0] = victim->mom[1] = victim->mom[2] = 0;
        victim->flags &= ~MF_SKULLFLY;
    }

    if (player_s *p = victim->player)
    {
        p->attacker = killer;
        p->damagecount = MAX_DAMAGECOUNT;
        p->damage_pain = victim->info->spawnhealth;
        // The player record follows its body, as every other death has it.
        p->health = 0;
        KillRealBody(killer, victim, damtype, false);
    }
    Die(killer, victim, damtype, false, false);
}

// "%o lost 5%% to %x!" becomes "the player lost 5% to !": unknown letters and digits vanish with
// their percent sign, while other characters keep it.
std::string P_FormatObituary(const char *text)
{
    std::string out;
    for (const char *s = text; *s; s++)
    {
        if (*s != '%')
        {
            out += *s;
            continue;
        }
        const char c = s[1];
        // A percent sign at the very end is dropped. Stepping over it would carry the loop past
        // the terminator.
        if (!c)
            break;
        s++;
        if (c == 'o')
            out += "the player";
        else if (c == 'k')
            out += "a foe";
        else if (c == '%')
            out += '%';
        else if (std::isalnum(static_cast<unsigned char>(c)))
            continue;
        else
        {
            out += '%';
            out += c;
        }
    }
    return out;
}

void P_TouchSpecialThing(mobj_s *item, mobj_s *toucher)
{
    // The height ranges must meet; merely touching edges still count.
    if (item->z > toucher->z + toucher->height || item->z < toucher->z - item->height)
        return;
    player_s *p = toucher->player;
    if (!p || toucher->health <= 0)
        return;

    const mobjtype_c *info = item->info;
    pickup_info_t pu;
    pu.Init(p, info->lose_benefits, true);
    pu.item = item;
    pu.dropped = (item->flags & MF_DROPPED) != 0;
    // The benefits the item takes away are handled before those it gives, and both passes share
    // one record, so the outcome below covers the two together.
    P_RunBenefitPass(&pu);
    pu.list = info->pickup_benefits;
    pu.lose = false;
    P_RunBenefitPass(&pu);

    bool taken = pu.got_it;
    // A counted item is taken even when the player gained nothing from it.
    if (item->flags & MF_COUNTITEM)
    {
        taken = true;
        p->itemcount++;
    }
    // Overrides a benefit's wish to leave the item in place, so it is removed below in any case.
    if (item->hyperflags & HF_FORCEPICKUP)
    {
        taken = true;
        pu.keep_it = false;
    }
    if (!taken)
        return;

    if (!pu.keep_it)
    {
        // The item leaves the level by way of an ordinary death, with its own death state and
        // drop. Zero health keeps it from counting as an overkill.
        item->health = 0;
        P_KillMobj(toucher, item, nullptr, false);
    }

    if (!pu.silent)
    {
        p->bonuscount = std::min(MAX_BONUSCOUNT, p->bonuscount + 6);
        const char *msg = info->pickup_message;
        if (msg && msg[0] && language.IsValidRef(msg))
            CON_PlayerMessage(p->pnum, "%s", language[msg]);
        S_StartFX(info->activesound, (p->playerflags & PFLAG_CONSOLE) ? 1 : 3, toucher, 0);
        if (pu.new_weapon >= 0 || pu.new_ammo >= 0)
            P_TrySwitchNewWeapon(p, pu.new_weapon, pu.new_ammo);
    }

    // These effects follow for a silent pick-up too, but not for an item that was refused above.
    for (const pickup_effect_c *fx = info->pickup_effects; fx; fx = fx->next)
    {
        // Kept powers are a 32-bit mask with the type wrapped round: type 35 sets bit 3, the same
        // bit as type 3.
        if (fx->type == PICKUP_FX_SWITCH_WEAPON)
            P_PlayerSwitchWeapon(p, fx->sub.weap);
        else if (fx->type == PICKUP_FX_KEEP_POWERUP)
            p->keep_powers |= static_cast<int>(1u << (static_cast<unsigned>(fx->sub.type) % 32));
    }
}
