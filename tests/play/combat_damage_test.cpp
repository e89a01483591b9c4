// Damage and death with hand-made types: attack classes, armour, skill,
// push, vampire gain, pain and retaliation, kills with their credits and
// states, obituaries, the telefrag and dropped items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qsl/things.h"
#include "src/engine/m_random.h"
#include "src/play/p_inter.h"
#include "src/play/p_inventory.h"
#include "tests/play/combat_harness.h"
#include "tests/support/console.h"
#include "tests/support/fatal.h"

using namespace combat_test;

namespace
{

// These tests put objects at chosen spots, call the damage, kill, thrust and telefrag functions
// directly, and read the health, momentum, flags, credits and the state that NextState gives.
// Shooters and inflictors mostly stand to the west, so a push shows up as positive mom[0]. Tests
// change the fixture's shared types and attacks before they spawn from them, and those with types
// of their own clear the objects away before these types go out of scope. P_DamageMobj takes the
// victim first and the source third, while P_KillMobj takes the killer first and the victim
// second.
class DamageTest : public combat_world_c
{
protected:
    // A shooter holding the bullet attack, as the attack code leaves it.
    mobj_s *Shooter(float x = -200, float y = 0)
    {
        mobj_s *mo = Spawn(&other, x, y);
        mo->currentattack = &bullet;
        return mo;
    }
};

//
// Players: armour, skill and cheats
//

TEST_F(DamageTest, ArmourTakesItsShareClassByClass)
{
    mobjtype_c half_armour;
    Make(half_armour, "HALF_ARMOUR", 20, 16);
    // Protection is the share of the hit the armour takes, and depletion is how much of that share
    // wears it down. Of 40 damage it takes 20, so health ends at 80, and it loses 20 x 0.5 = 10 of
    // its 100 points.
    half_armour.armour_protection = 0.5f;
    half_armour.armour_depletion = 0.5f;
    half_armour.armour_class = 1;
    mobjtype_c other_class_armour;
    Make(other_class_armour, "OTHER_CLASS_ARMOUR", 20, 16);
    other_class_armour.armour_protection = 1.0f;
    other_class_armour.armour_depletion = 1.0f;
    // The bullet is of class 1, so this armour takes no part in the hit and loses nothing, however
    // strong its protection is.
    other_class_armour.armour_class = 2;
    mobjtype_c immune_armour;
    Make(immune_armour, "IMMUNE_ARMOUR", 20, 16);
    immune_armour.armour_protection = 0.5f;
    immune_armour.armour_class = 1;
    // Immunity is stronger than protection here: the whole hit is stopped, not half of it, and the
    // armour does not wear.
    immune_armour.immunity = 1;
    damage_c bypass;
    bypass.bypass_armour = true;

    struct row_s
    {
        const char *what;
        float armour[NUMARMOUR];
        const mobjtype_c *type[NUMARMOUR];
        int skill;
        float damage;
        const damage_c *damtype;
        float health_left;
        float armour_left[NUMARMOUR];
    };
    // Where no definition is given, the built-in shares apply. Green takes 0.33 of 30, which is
    // 9.9, so 20.1 reaches the health. Red is asked before green and can give no more than it has:
    // its last 10 points take 10 of 100, green takes 0.33 of the other 90, which is 29.7, and 60.3
    // gets through.
    const row_s rows[] = {
        {"green 100 against 30", {100}, {}, 2, 30, nullptr, 79.9f, {90.1f}},
        {"skill 0 halves before armour", {}, {}, 0, 10, nullptr, 95, {}},
        {"blue keeps half", {0, 200}, {}, 2, 100, nullptr, 50, {0, 150}},
        {"worn-out red hands the rest to green",
         {50, 0, 0, 0, 10}, {}, 2, 100, nullptr, 100 - 60.3f, {20.3f, 0, 0, 0, 0}},
        {"a definition's protection and depletion",
         {0, 0, 100}, {nullptr, nullptr, &half_armour}, 2, 40, nullptr, 80, {0, 0, 90}},
        {"a definition of other classes is skipped",
         {0, 0, 100}, {nullptr, nullptr, &other_class_armour}, 2, 40, nullptr, 60, {0, 0, 100}},
        {"a definition immune to the class stops the hit",
         {0, 0, 100}, {nullptr, nullptr, &immune_armour}, 2, 40, nullptr, 100, {0, 0, 100}},
        {"no-armour damage passes armour", {100}, {}, 2, 30, &bypass, 70, {100}},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.what);
        gameskill = row.skill;
        player_s *p = MakePlayer(0, 0, 0);
        for (int i = 0; i < NUMARMOUR; i++)
        {
            p->armours[i] = row.armour[i];
            p->armour_types[i] = row.type[i];
        }
        // The amounts were written straight into armours, so the total is brought into line with
        // them before the hit.
        P_UpdateTotalArmour(p);
        mobj_s *shooter = Shooter();

        P_DamageMobj(p->mo, shooter, shooter, row.damage, row.damtype, false);

        EXPECT_NEAR(p->mo->health, row.health_left, 1e-3);
        // The player record keeps its own copy of the health, and a hit has to change both.
        EXPECT_NEAR(p->health, row.health_left, 1e-3);
        for (int i = 0; i < NUMARMOUR; i++)
            EXPECT_NEAR(p->armours[i], row.armour_left[i], 1e-3) << "class " << i;
        // The attacker is recorded only if the hit reached the health. In the row where the armour
        // stops it whole, the player has no attacker.
        EXPECT_EQ(p->attacker, row.health_left < 100 ? shooter : nullptr);
        P_DestroyAllPlayers();
        P_RemoveAllMobjs();
    }
}

TEST_F(DamageTest, APlayersHurtCountsAndCheatsGuard)
{
    player_s *p = MakePlayer(0, 0, 0);
    mobj_s *shooter = Shooter();

    P_DamageMobj(p->mo, shooter, shooter, 1, nullptr, false);
    // The minimum of 3 holds for the count alone; damage_pain keeps the true 1. After that the
    // count runs on: 3 + 50 = 53, then 53 + 48 = 101, which is cut to 100.
    EXPECT_EQ(p->damagecount, 3) << "at least 3 for any hurt";
    EXPECT_FLOAT_EQ(p->damage_pain, 1);
    P_DamageMobj(p->mo, shooter, shooter, 50, nullptr, false);
    EXPECT_EQ(p->damagecount, 53);
    P_DamageMobj(p->mo, shooter, shooter, 48, nullptr, false);
    EXPECT_EQ(p->damagecount, 100) << "capped";
    // The three hits took 1 + 50 + 48 = 99. One point is left for the guarded rounds, so a hit of
    // 30 that got through would show at once.
    EXPECT_FLOAT_EQ(p->mo->health, 1);

    for (int guard : {0, 1})
    {
        SCOPED_TRACE(guard ? "invulnerability" : "god mode");
        p->cheats = guard ? 0 : CF_GODMODE;
        p->powers[PW_Invulnerable] = guard ? 35 : 0;
        // Set back to 0 so that the push measured is this round's own.
        p->mo->mom[0] = 0;
        P_DamageMobj(p->mo, shooter, shooter, 30, nullptr, false);
        EXPECT_FLOAT_EQ(p->mo->health, 1);
        EXPECT_GT(p->mo->mom[0], 0) << "the push still comes";
    }

    p->cheats = 0;
    p->powers[PW_Invulnerable] = 0;
    P_DamageMobj(p->mo, shooter, shooter, 30, nullptr, false);
    // The hit of 30 on 1 health leaves the body below 0, and only the player record stops at 0.
    // Code that needs the overkill has to read the body.
    EXPECT_EQ(p->health, 0) << "never below 0";
    EXPECT_LT(p->mo->health, 0);
    EXPECT_EQ(p->playerstate, PS_DEAD);
}

//
// Classes, push and the things that are never hurt
//

TEST_F(DamageTest, ImmunityResistanceAndWeakHits)
{
    mobj_s *shooter = Shooter();
    struct row_s
    {
        const char *what;
        int immunity, resistance;
        float multiply;
        bool weak;
        float damage;
        float health_left;
        bool pushed;
    };
    // The limit of 0.1 is on the damage and not on the multiplier: 30 x 0.0001 = 0.003 is raised
    // to 0.1, which leaves 99.9. A multiplier raised to 0.1 would have taken 3.
    const row_s rows[] = {
        {"immune: no damage, no push", 1, 0, 0.4f, false, 30, 100, false},
        {"resistant: half", 0, 1, 0.5f, false, 30, 85, true},
        {"resistance never below 0.1", 0, 1, 0.0001f, false, 30, 99.9f, true},
        {"other classes: full", 2, 2, 0.5f, false, 30, 70, true},
        {"a weak hit ignores immunity", 1, 0, 0.4f, true, 30, 70, false},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.what);
        monster.immunity = row.immunity;
        monster.resistance = row.resistance;
        monster.resistance_multiply = row.multiply;
        mobj_s *mo = Spawn(&monster, 0, 0);
        P_DamageMobj(mo, shooter, shooter, row.damage, nullptr, row.weak);
        EXPECT_NEAR(mo->health, row.health_left, 1e-4);
        if (row.pushed)
        {
            EXPECT_GT(mo->mom[0], 0);
        }
        else if (!row.weak)
        {
            // For the weak hit the push is not checked either way, so the false in that row says
            // nothing about it.
            EXPECT_EQ(mo->mom[0], 0);
        }
        P_RemoveMobj(mo);
    }
}

TEST_F(DamageTest, OnlyLiveShootableVulnerableThingsAreHurt)
{
    mobj_s *shooter = Shooter();
    mobj_s *plain = Spawn(&monster, 0, 0);
    // Cleared on the object and not on the type, because the next two things are spawned from the
    // same type and must fail for their own reasons.
    plain->flags &= ~MF_SHOOTABLE;
    mobj_s *invulnerable = Spawn(&monster, 0, 100);
    invulnerable->hyperflags |= HF_INVULNERABLE;
    mobj_s *dead = Spawn(&monster, 0, 200);
    dead->health = 0;
    for (mobj_s *mo : {plain, invulnerable, dead})
    {
        const float before = mo->health;
        P_DamageMobj(mo, shooter, shooter, 30, nullptr, false);
        EXPECT_EQ(mo->health, before);
        // Something that cannot be hurt is not pushed either, unlike a player under god mode or
        // invulnerability.
        EXPECT_EQ(mo->mom[0], 0);
    }
}

TEST_F(DamageTest, ThrustIsWeighedAgainstMassAndCapped)
{
    mobj_s *inflictor = Spawn(&other, -100, 0);
    struct row_s
    {
        float amount, mass;
        float momx;
    };
    // The push is amount x 12 / mass, held between -40 and 40: 50 x 12 / 300 = 2, while 1000 x 12
    // / 100 = 120 is cut to 40. A negative amount pulls towards the inflictor.
    const row_s rows[] = {{100, 100, 12}, {1000, 100, 40}, {-1000, 100, -40}, {50, 300, 2}};
    for (const row_s &row : rows)
    {
        monster.mass = row.mass;
        mobj_s *mo = Spawn(&monster, 0, 0);
        P_ThrustMobj(mo, inflictor, row.amount);
        EXPECT_NEAR(mo->mom[0], row.momx, 1e-4) << row.amount << " against " << row.mass;
        EXPECT_NEAR(mo->mom[1], 0, 1e-4);
    }

    monster.mass = 100;
    // Half a unit away on both axes is too near to give a direction, so no sideways push comes out
    // of it.
    mobj_s *on_top = Spawn(&monster, -100.5f, 0.5f);
    P_ThrustMobj(on_top, inflictor, 100);
    EXPECT_EQ(on_top->mom[0], 0) << "no direction from right above";

    level_flags.true3dgameplay = true;
    // In 3D play the height difference gives a slope, here 100 up over 100 along. Half of the
    // slope times the push of 12 makes 6 upwards.
    mobj_s *above = Spawn(&monster, 0, 0, 100);
    P_ThrustMobj(above, inflictor, 100);
    EXPECT_NEAR(above->mom[2], 1.0f * 12 / 2, 1e-4) << "slope 100/100 of a 12 push, halved";

    monster.mass = 0;
    // The push divides by the mass, so a mass of 0 has to end in the assertion.
    mobj_s *massless = Spawn(&monster, 0, 300);
    KRAG_EXPECT_FATAL(P_ThrustMobj(massless, inflictor, 10),
                      "Assertion '0 != target->info->mass'");
}

TEST_F(DamageTest, AWeaponWithNoThrustGivesNoPushAndNoWeaponIsNoNoThrust)
{
    weapondef_c quiet;
    quiet.nothrust = true;
    player_s *p = MakePlayer(0, -100, 0);
    p->weapons[0].info = &quiet;
    p->weapons[0].owned = true;

    // A ready_wp of -1 means no weapon in hand. The no-thrust flag must then not be looked up at
    // all, and the push comes although the weapon in slot 0 is a quiet one.
    for (int ready : {0, -1})
    {
        p->ready_wp = ready;
        mobj_s *mo = Spawn(&monster, 0, 0);
        P_DamageMobj(mo, p->mo, p->mo, 10, nullptr, false);
        EXPECT_FLOAT_EQ(mo->health, 90);
        if (ready == 0)
        {
            EXPECT_EQ(mo->mom[0], 0);
        }
        else
        {
            EXPECT_GT(mo->mom[0], 0);
        }
        P_RemoveMobj(mo);
    }

    // Damage without an inflictor has no place to push from, and without a source there is no
    // player whose weapon could be asked.
    mobj_s *crushed = Spawn(&monster, 0, 0);
    P_DamageMobj(crushed, nullptr, nullptr, 10, nullptr, false);
    EXPECT_FLOAT_EQ(crushed->health, 90) << "no inflictor, no source";
    EXPECT_EQ(crushed->mom[0], 0);
}

//
// Vampire, pain, retaliation
//

TEST_F(DamageTest, AVampireDrinksAShareOfTheDamageUpToItsSpawnHealth)
{
    player_s *p = MakePlayer(0, 0, 300);
    struct row_s
    {
        const char *what;
        bool flag, attack_flag, at_player;
        float armour;
        float before, after;
    };
    // The vampire gains a quarter of what a monster loses and half of what a player loses: 5 and
    // 10 of 20. The player's share counts after armour: green takes 6.6, 13.4 is left, and half of
    // it is 6.7. The gain stops at the spawn health, so 99 + 5 ends at 100.
    const row_s rows[] = {
        {"vampire flag, a monster hit", true, false, false, 0, 50, 55},
        {"vampire attack, a player hit", false, true, true, 0, 50, 60},
        {"a player's armour leaves less to drink", false, true, true, 100, 50, 56.7f},
        {"never above spawn health", true, false, false, 0, 99, 100},
        {"no vampire", false, false, false, 0, 50, 50},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.what);
        mobj_s *vampire = Shooter();
        // Both ways of being a vampire are written in each row, because the attack is shared and
        // its flag would stay on for the rows that follow.
        vampire->hyperflags = row.flag ? HF_VAMPIRE : 0;
        bullet.flags = row.attack_flag ? AF_VAMPIRE : 0;
        vampire->health = row.before;
        mobj_s *victim = row.at_player ? p->mo : Spawn(&monster, 0, 0);
        // The player is hit in two rows, so its health is put back before each hit.
        victim->health = 100;
        p->armours[0] = row.armour;
        P_DamageMobj(victim, vampire, vampire, 20, nullptr, false);
        EXPECT_NEAR(vampire->health, row.after, 1e-4);
    }
}

TEST_F(DamageTest, PainGoesToTheFirstStateThatExists)
{
    damage_c hurting;
    hurting.pain_state.label.Set("HURT");
    // The offset counts on from the labelled state, so HURT with an offset of 1 leads to
    // S_HURT_NEXT.
    hurting.pain_state.offset = 1;
    damage_c missing;
    missing.pain_state.label.Set("NOWHERE");
    mobjtype_c weak_spots;
    Make(weak_spots, "WEAK_SPOTS", 20, 56);
    weak_spots.flags = MF_SHOOTABLE;
    weak_spots.pain_state = S_PAIN;
    // The group is the range of states that belong to the type, and it is where WEAKPAIN is found.
    // The fixture's monster has no such label and falls back to the choice for a normal hit.
    weak_spots.state_grp = {{1, S_WEAKDEATH}};

    struct row_s
    {
        const char *what;
        const mobjtype_c *type;
        const damage_c *damtype;
        bool weak;
        int state;
    };
    // A weak hit looks for WEAKPAIN first, before the damage type's own label. That is why its row
    // also passes the HURT damage type, which has to lose.
    const row_s rows[] = {
        {"the type's PAIN", &monster, nullptr, false, S_PAIN},
        {"the damage type's label and offset", &monster, &hurting, false, S_HURT_NEXT},
        {"a missing label falls back to PAIN", &monster, &missing, false, S_PAIN},
        {"WEAKPAIN for a weak hit", &weak_spots, &hurting, true, S_WEAKPAIN},
        {"a weak hit without WEAKPAIN", &monster, &hurting, true, S_HURT_NEXT},
    };
    monster.painchance = 1;
    weak_spots.painchance = 1;
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.what);
        mobj_s *mo = Spawn(row.type, 0, 0);
        // A chance of 1 must not draw from the play random numbers, since one more draw would
        // shift the numbers that later play code gets.
        const int random = P_ReadRandomState();
        P_DamageMobj(mo, nullptr, nullptr, 10, row.damtype, row.weak);
        EXPECT_EQ(NextState(mo), row.state);
        EXPECT_TRUE(mo->flags & MF_JUSTHIT);
        EXPECT_EQ(P_ReadRandomState(), random) << "a certain chance draws nothing";
        P_RemoveMobj(mo);
    }

    monster.painchance = 0;
    mobj_s *stoic = Spawn(&monster, 0, 0);
    // A hit that causes no pain still ends the reaction delay, here from 8 to 0.
    stoic->reactiontime = 8;
    P_DamageMobj(stoic, nullptr, nullptr, 10, nullptr, false);
    EXPECT_EQ(NextState(stoic), -1);
    EXPECT_EQ(stoic->reactiontime, 0);

    // With the type's own chance at 0, the pain can only come from the weakness's chance of 1.
    weak_spots.painchance = 0;
    weak_spots.weak.painchance = 1;
    mobj_s *weak_pain = Spawn(&weak_spots, 0, 0);
    P_DamageMobj(weak_pain, nullptr, nullptr, 10, nullptr, true);
    EXPECT_EQ(NextState(weak_pain), S_WEAKPAIN) << "the weakness's own pain chance";
    // The objects must go before the types made here.
    P_RemoveAllMobjs();
}

TEST_F(DamageTest, AHurtMonsterTurnsOnWhoeverHurtIt)
{
    mobj_s *shooter = Shooter();
    mobj_s *first = Spawn(&other, 0, 500);

    mobj_s *idle = Spawn(&monster, 0, 0);
    // A monster still in its idle state is sent to its chase state when it is hurt and takes a
    // target.
    idle->state = &states[S_IDLE];
    P_DamageMobj(idle, shooter, shooter, 1, nullptr, false);
    EXPECT_EQ(idle->target, shooter);
    EXPECT_EQ(idle->threshold, 100);
    EXPECT_EQ(NextState(idle), S_CHASE);

    struct row_s
    {
        const char *what;
        int hyper, ext, threshold, source_ext, side;
        bool retargets;
    };
    // The victim is on side 1 and already has a target. Ultra-loyalty protects a source on the
    // same side and no other, and a threshold above 0 holds the old target unless EF_NOGRUDGE is
    // set.
    const row_s rows[] = {
        {"an ultra-loyal ally keeps its target", HF_ULTRALOYAL, 0, 0, 0, 1, false},
        {"ultra-loyal against another side", HF_ULTRALOYAL, 0, 0, 0, 2, true},
        {"a threshold keeps the target", 0, 0, 50, 0, 0, false},
        {"without grudges a threshold does not", 0, EF_NOGRUDGE, 50, 0, 0, true},
        {"a never-targeted source is ignored", 0, 0, 0, EF_NEVERTARGET, 0, false},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.what);
        mobj_s *mo = Spawn(&monster, 0, 0);
        mo->hyperflags = row.hyper;
        mo->extendedflags |= row.ext;
        mo->threshold = row.threshold;
        mo->side = 1;
        mo->SetTarget(first);
        // The shooter is shared by the rows, so its side and flags are overwritten each time and
        // not added to.
        shooter->side = row.side;
        shooter->extendedflags = row.source_ext;
        P_DamageMobj(mo, shooter, shooter, 1, nullptr, false);
        EXPECT_EQ(mo->target, row.retargets ? shooter : first);
        P_RemoveMobj(mo);
    }

    mobj_s *self = Spawn(&monster, 0, 0);
    P_DamageMobj(self, self, self, 1, nullptr, false);
    EXPECT_EQ(self->target, nullptr) << "never its own target";
}

//
// Death
//

TEST_F(DamageTest, DeathStatesByDamageTypeOverkillAndWeakness)
{
    damage_c typed;
    typed.death_state.label.Set("FRY");
    typed.overkill_state.label.Set("SPLAT");
    mobjtype_c weak_spots;
    Make(weak_spots, "WEAK_SPOTS", 20, 56);
    weak_spots.flags = MF_SHOOTABLE;
    weak_spots.death_state = S_DEATH;
    weak_spots.overkill_state = S_OVERKILL;
    weak_spots.state_grp = {{1, S_WEAKDEATH}};

    struct row_s
    {
        const char *what;
        const mobjtype_c *type;
        float damage;
        const damage_c *damtype;
        bool weak;
        int state;
    };
    // Overkill needs health below minus the spawn health: from 100, a hit of 200 leaves exactly
    // -100 and is a plain death, and 201 leaves -101. A weak kill goes for the overkill states
    // even when it leaves exactly 0, and WEAKDEATH comes before the labels of the damage type.
    const row_s rows[] = {
        {"just dead", &monster, 100, nullptr, false, S_DEATH},
        {"at minus spawn health still dead", &monster, 200, nullptr, false, S_DEATH},
        {"below minus spawn health overkilled", &monster, 201, nullptr, false, S_OVERKILL},
        {"the damage type's death", &monster, 100, &typed, false, S_FRY},
        {"the damage type's overkill", &monster, 300, &typed, false, S_SPLAT},
        {"a weak kill tries the overkill states", &monster, 100, nullptr, true, S_OVERKILL},
        {"a weak kill takes WEAKDEATH", &weak_spots, 100, &typed, true, S_WEAKDEATH},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.what);
        mobj_s *mo = Spawn(row.type, 0, 0);
        P_DamageMobj(mo, nullptr, nullptr, row.damage, row.damtype, row.weak);
        EXPECT_EQ(NextState(mo), row.state);
        EXPECT_FALSE(mo->flags & MF_SHOOTABLE);
        EXPECT_TRUE(mo->flags & MF_CORPSE);
        EXPECT_FLOAT_EQ(mo->height, 14) << "a quarter of 56";
        P_RemoveMobj(mo);
    }

    // The hit leaves -900, well into overkill, but with no overkill state to go to the normal
    // death state is used.
    monster.overkill_state = 0;
    mobj_s *no_overkill = Spawn(&monster, 0, 0);
    P_DamageMobj(no_overkill, nullptr, nullptr, 1000, nullptr, false);
    EXPECT_EQ(NextState(no_overkill), S_DEATH);
    P_RemoveAllMobjs();
}

TEST_F(DamageTest, ACorpseLosesItsLiveFlags)
{
    // Set on the type, since the object takes its flags from there at the spawn. Later spawns from
    // it keep them too, and so the second monster below starts with MF_NOGRAVITY.
    monster.flags |= MF_FLOAT | MF_NOGRAVITY | MF_SPECIAL | MF_TOUCHY;
    monster.extendedflags |= EF_BOUNCE | EF_USABLE | EF_CLIMBABLE;
    mobj_s *falls = Spawn(&monster, 0, 0);
    P_KillMobj(nullptr, falls, nullptr, false);
    EXPECT_EQ(falls->flags & (MF_FLOAT | MF_NOGRAVITY | MF_SPECIAL | MF_TOUCHY | MF_SHOOTABLE), 0);
    EXPECT_EQ(falls->extendedflags & (EF_BOUNCE | EF_USABLE | EF_CLIMBABLE), 0);
    // This flag is gained by the death, not kept from life.
    EXPECT_TRUE(falls->flags & MF_DROPOFF);

    monster.extendedflags |= EF_NOGRAVKILL;
    mobj_s *floats = Spawn(&monster, 0, 100);
    P_KillMobj(nullptr, floats, nullptr, false);
    EXPECT_TRUE(floats->flags & MF_NOGRAVITY) << "stays up without gravity on death";
}

TEST_F(DamageTest, KillsAreCreditedAndFragsCounted)
{
    player_s *a = MakePlayer(0, 0, 0);
    player_s *b = MakePlayer(1, 0, 300);

    mobj_s *mo = Spawn(&monster, 300, 0);
    P_KillMobj(a->mo, mo, nullptr, false);
    EXPECT_EQ(a->killcount, 1);
    // The `other` type does not count as a kill, so the number must stay at 1.
    mobj_s *uncounted = Spawn(&other, 300, 0);
    P_KillMobj(a->mo, uncounted, nullptr, false);
    EXPECT_EQ(a->killcount, 1);

    // The sides decide the sign of a frag: b is on another side and adds one, c shares side 1 and
    // takes one away.
    a->mo->side = 1;
    b->mo->side = 2;
    P_KillMobj(a->mo, b->mo, nullptr, false);
    EXPECT_EQ(a->frags, 1);
    EXPECT_EQ(a->totalfrags, 1);

    player_s *c = MakePlayer(2, 300, 300);
    c->mo->side = 1;
    P_KillMobj(a->mo, c->mo, nullptr, false);
    EXPECT_EQ(a->frags, 0) << "an ally killed takes one away";

    mobj_s *by_crusher = Spawn(&monster, 300, 0);
    P_KillMobj(nullptr, by_crusher, nullptr, false);
    EXPECT_EQ(a->killcount, 1) << "several players: nobody gets an unowned kill";

    // The frags go from 0 to -1, as a death without a killer counts against the dead player. The
    // kill above, also without an owner, changed nobody's count because several players are in the
    // game.
    P_KillMobj(nullptr, a->mo, nullptr, false);
    EXPECT_EQ(a->frags, -1) << "a death of nobody's doing";
    EXPECT_EQ(a->playerstate, PS_DEAD);
    EXPECT_FALSE(a->mo->flags & MF_SOLID);
    // The body shrinks to a quarter of 56, which is 14, and the view height becomes a third of
    // that.
    EXPECT_FLOAT_EQ(a->std_viewheight, 14.0f / 3);
}

TEST_F(DamageTest, InASingleGameTheConsolePlayerGetsUnownedKills)
{
    player_s *p = MakePlayer(0, 0, 0);
    mobj_s *mo = Spawn(&monster, 300, 0);
    P_KillMobj(nullptr, mo, nullptr, false);
    EXPECT_EQ(p->killcount, 1);
}

TEST_F(DamageTest, ObituariesFillTheirWordsAndDropStraySequences)
{
    struct row_s
    {
        const char *text, *shown;
    };
    // A percent sign before a letter or digit that has no meaning goes together with that
    // character, so "%x%1gone" keeps just "gone". Before punctuation it stays as it is, doubled it
    // gives one sign, and alone at the end it is dropped.
    const row_s rows[] = {
        {"%o was killed by %k.", "the player was killed by a foe."},
        {"100%% dead%", "100% dead"},
        {"%x%1gone", "gone"},
        {"%! and %.", "%! and %."},
        {"%", ""},
        {"plain", "plain"},
    };
    for (const row_s &row : rows)
        EXPECT_EQ(P_FormatObituary(row.text), row.shown) << row.text;
}

TEST_F(DamageTest, TheDeadPlayerAloneSeesItsObituary)
{
    player_s *p = MakePlayer(0, 0, 0);
    player_s *q = MakePlayer(1, 0, 300);
    damage_c unknown;
    // A name that leads to no text falls back to the built-in lines. Which one is used depends on
    // whether there is a source: "was killed" with one, "died" without.
    unknown.obituary.Set("NO_SUCH_OBITUARY");

    struct row_s
    {
        player_s *victim;
        bool source;
        const damage_c *damtype;
        const char *line;
    };
    // Player 0 is the one at the console, so the death of q prints nothing here.
    const row_s rows[] = {
        {p, true, nullptr, "the player was killed."},
        {p, false, &unknown, "the player died."},
        {q, true, nullptr, nullptr},
    };
    for (const row_s &row : rows)
    {
        // The first player dies in two rows, so its body is given health again before each kill.
        row.victim->mo->health = 100;
        krag_test::ClearConsole();
        mobj_s *source = row.source ? Spawn(&monster, 300, 0) : nullptr;
        P_KillMobj(source, row.victim->mo, row.damtype, false);
        const std::vector<std::string> lines = krag_test::Printed();
        if (row.line)
        {
            // This has to stop the test, because back() on an empty list is undefined. Further
            // down the call is harmless, as the message is built only when the check fails and the
            // list then has lines.
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), row.line);
        }
        else
        {
            EXPECT_TRUE(lines.empty()) << lines.back();
        }
    }

    var_obituaries = false;
    krag_test::ClearConsole();
    P_KillMobj(nullptr, p->mo, nullptr, false);
    EXPECT_TRUE(krag_test::Printed().empty());
    // The setting is global, so it is switched on again for the tests that run after this one.
    var_obituaries = true;
}

TEST_F(DamageTest, ADroppedItemLandsOnTheFloorBelow)
{
    mobjtype_c clip;
    Make(clip, "CLIP_T", 20, 16);
    monster.dropitem = &clip;
    mobj_s *mo = Spawn(&monster, 100, 100, 64);
    // The monster dies 64 above the floor. The item must come out at this floor height, not at the
    // monster's own z.
    mo->floorz = 0;
    P_KillMobj(nullptr, mo, nullptr, false);
    // New objects go to the head of the list, so the item is found there right after the kill.
    mobj_s *item = mobjlisthead;
    ASSERT_EQ(item->info, &clip);
    EXPECT_EQ(item->x, 100);
    EXPECT_EQ(item->z, 0);
    EXPECT_TRUE(item->flags & MF_DROPPED);
    P_RemoveAllMobjs();
}

TEST_F(DamageTest, KillingAPlayersSecondBodyKillsTheRealOne)
{
    player_s *p = MakePlayer(0, 0, 0);
    mobj_s *doll = Spawn(&hero, 300, 0);
    // The doll points to the player while the player's mo stays the real body. Killing the doll
    // must cut this link and pass the death on to p->mo, or the player would live on after its
    // death.
    doll->player = p;
    P_DamageMobj(doll, nullptr, nullptr, 200, nullptr, false);
    EXPECT_EQ(doll->player, nullptr);
    EXPECT_TRUE(p->mo->flags & MF_CORPSE);
    EXPECT_EQ(p->playerstate, PS_DEAD);
}

TEST_F(DamageTest, ATelefragKillsOutrightAndThePlayerRecordFollows)
{
    player_s *p = MakePlayer(0, 0, 0);
    mobj_s *killer = Spawn(&monster, 0, 0);
    // The body is in a charge and moving, to show that the telefrag stops it.
    p->mo->flags |= MF_SKULLFLY;
    p->mo->mom[0] = 5;
    P_TelefragMobj(p->mo, killer, nullptr);
    // The health is set to a fixed value and not reduced from 100. The player record still stops
    // at 0 and the damage count at its cap of 100.
    EXPECT_FLOAT_EQ(p->mo->health, -1000);
    EXPECT_EQ(p->health, 0);
    EXPECT_EQ(p->attacker, killer);
    EXPECT_EQ(p->damagecount, 100);
    EXPECT_FLOAT_EQ(p->damage_pain, 100);
    EXPECT_EQ(p->playerstate, PS_DEAD);
    EXPECT_EQ(p->mo->mom[0], 0);
    EXPECT_EQ(NextState(p->mo), S_DEATH) << "the hero type has no overkill state";

    mobj_s *mo = Spawn(&monster, 300, 0);
    P_TelefragMobj(mo, killer, nullptr);
    EXPECT_EQ(NextState(mo), S_OVERKILL);
    // Exactly 0 is the edge at which a thing already counts as dead. The unchanged random state
    // shows that the second telefrag returns before it draws any number.
    mo->health = 0;
    const int random = P_ReadRandomState();
    P_TelefragMobj(mo, killer, nullptr);
    EXPECT_EQ(P_ReadRandomState(), random) << "nothing happens to the dead";
}

}  // namespace
