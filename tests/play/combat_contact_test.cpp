// Contacts with hand-made types: what a missile or bullet meeting a thing
// does by side, type, own attack, ghost and immune classes, weak spots and
// tunnel memory; charges that hit, touchy things and usable things.
#include <gtest/gtest.h>

#include "src/engine/m_math.h"
#include "src/play/p_contact.h"
#include "src/play/p_inter.h"
#include "tests/play/combat_harness.h"
#include "tests/support/fatal.h"

using namespace combat_test;

namespace
{

// These tests call the contact functions directly on objects spawned at chosen spots, with no tic
// run in between, and read back the result code, health, momentum, flags and the state that
// NextState gives. For missiles and bullets, 1 goes with a hit that hurt, 0 with a hit that did no
// harm, and -1 with a thing the missile passes over. The fixture's types and attacks are shared
// objects that tests change in place, mostly before the spawn that uses them. A type declared
// inside a test must outlive its objects, so such tests remove their objects before they end.
class ContactTest : public combat_world_c
{
protected:
    void SetUp() override
    {
        combat_world_c::SetUp();
        // Attack classes are bits: this 2 is what a ghost, immunity or weak.classes value of 2
        // matches in the tests below. The damages differ on purpose, since a thing at 100 goes to
        // 80 by the attack and to 93 by the missile type's own explosion, so the health left tells
        // which one was used.
        fireball.attack_class = 2;
        fireball.damage.val = 20;
        fireball.attackstyle = ATK_PROJECTILE;
        missile.explode_damage.val = 7;
    }

    // A missile of the fireball from `source` (or nobody) just west of the
    // origin, at the middle of a monster's height.
    mobj_s *Missile(mobj_s *source, const atkdef_c *attack = nullptr)
    {
        mobj_s *mo = Spawn(&missile, -30, 0, 24);
        mo->SetSource(source);
        // A null attack here means the fireball, not "no attack". Tests that need a missile
        // without one clear currentattack after the call.
        mo->currentattack = attack ? attack : &fireball;
        return mo;
    }

    atkdef_c fireball;
};

TEST_F(ContactTest, AMissileHitsByTheRulesOfSideTypeAndClass)
{
    mobjtype_c thrower;
    Make(thrower, "THROWER", 20, 56);
    thrower.flags = MF_SHOOTABLE;

    struct row_s
    {
        const char *what;
        int thing_side, source_side;
        int hyper, ext;
        bool same_type;
        bool own_attack;
        int ghost, immunity;
        int result;
        float health_left;
    };
    // The two side rules apply when thing and source share a side: with both on 1 the immunity
    // gives 0 and leaves 100, while a source on side 2 hits for 20 and leaves 80. EF_DISLOYALTYPE
    // and EF_OWNATTACKHURTS each lift one protection, so those rows repeat the row above them with
    // just that flag added.
    const row_s rows[] = {
        {"a plain hit", 0, 0, 0, 0, false, false, 0, 0, 1, 80},
        {"a ghost to the class", 0, 0, 0, 0, false, false, 2, 0, -1, 100},
        {"an ally's side ghost", 1, 1, HF_SIDEGHOST, 0, false, false, 0, 0, -1, 100},
        {"an ally's side immunity", 1, 1, HF_SIDEIMMUNE, 0, false, false, 0, 0, 0, 100},
        {"side rules need a shared side", 1, 2, HF_SIDEIMMUNE, 0, false, false, 0, 0, 1, 80},
        {"the shooter's own type", 0, 0, 0, 0, true, false, 0, 0, 0, 100},
        {"its own type, disloyal", 0, 0, 0, EF_DISLOYALTYPE, true, false, 0, 0, 1, 80},
        {"its type's own attack", 0, 0, 0, 0, false, true, 0, 0, 0, 100},
        {"its own attack that hurts", 0, 0, 0, EF_OWNATTACKHURTS, false, true, 0, 0, 1, 80},
        {"invulnerable", 0, 0, HF_INVULNERABLE, 0, false, false, 0, 0, 0, 100},
        {"immune to the class", 0, 0, 0, 0, false, false, 0, 2, 0, 100},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.what);
        // Ghost, immunity and range attack belong to the type and are set anew in each row, so
        // nothing carries over from the row before. Side and flags are set on the spawned thing
        // instead.
        monster.ghost = row.ghost;
        monster.immunity = row.immunity;
        monster.rangeattack = row.own_attack ? &fireball : nullptr;
        mobj_s *source = Spawn(row.same_type ? &monster : &thrower, -300, 0);
        source->side = row.source_side;
        mobj_s *thing = Spawn(&monster, 0, 0);
        thing->side = row.thing_side;
        thing->hyperflags = row.hyper;
        thing->extendedflags |= row.ext;

        EXPECT_EQ(P_MissileContact(Missile(source), thing), row.result);
        EXPECT_FLOAT_EQ(thing->health, row.health_left);
        // The last round's removal also matters, because `thrower` is local and its objects must
        // be gone before it is.
        P_RemoveAllMobjs();
    }
}

TEST_F(ContactTest, WithoutASourceOrAttackTheMissileTypesExplosionHurts)
{
    mobj_s *thing = Spawn(&monster, 0, 0);
    EXPECT_EQ(P_MissileContact(Missile(nullptr), thing), 1);
    EXPECT_FLOAT_EQ(thing->health, 80) << "the attack's damage";

    // The same thing is hit three times and its health runs on: 100 - 20 = 80 with the attack,
    // then 80 - 7 = 73 and 73 - 7 = 66 when the missile has no attack to ask.
    mobj_s *plain = Missile(nullptr);
    plain->currentattack = nullptr;
    EXPECT_EQ(P_MissileContact(plain, thing), 1);
    EXPECT_FLOAT_EQ(thing->health, 73) << "the missile type's EXPLODE_DAMAGE";

    mobj_s *shooter = Spawn(&other, -300, 0);
    mobj_s *owned = Missile(shooter);
    owned->currentattack = nullptr;
    EXPECT_EQ(P_MissileContact(owned, thing), 1);
    EXPECT_FLOAT_EQ(thing->health, 66);
    EXPECT_EQ(thing->target, shooter) << "the source is to blame";
}

TEST_F(ContactTest, AWeakSpotByHeightAndAngleMultipliesTheHit)
{
    // The height bounds are fractions of the thing's height. For a monster 56 high, 0.5 to 1.0 is
    // 28 to 56, so a hit at 40 counts and one at 5 does not.
    monster.weak.classes = 2;
    monster.weak.height[0] = 0.5f;
    monster.weak.height[1] = 1.0f;
    // The front of the thing, from 315 through 0 to 45 degrees.
    monster.weak.angle[0] = ANG270 + ANG45;
    // The range starts at 315 and ends at 45, so its start is larger than its end and the check
    // has to wrap through 0. A hit from (30, 20) comes from about 34 degrees and is inside; one
    // from (-30, 0) comes from 180 and is outside.
    monster.weak.angle[1] = ANG45;
    monster.weak.multiply = 3;

    struct row_s
    {
        const char *what;
        float x, y, z;
        const atkdef_c *attack;
        float health_left;
    };
    // A weak hit by the fireball takes 20 x 3 = 60 and leaves 40. The bullet's class is not in
    // weak.classes, so its 10 stays 10, and a missile without an attack has no class to match and
    // takes its plain 7.
    const row_s rows[] = {
        {"high in front", 30, 0, 40, &fireball, 40},
        {"high, a little to the side", 30, 20, 40, &fireball, 40},
        {"low in front", 30, 0, 5, &fireball, 80},
        {"high behind", -30, 0, 40, &fireball, 80},
        {"another class", 30, 0, 40, &bullet, 90},
        {"no attack is never weak", 30, 0, 40, nullptr, 93},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.what);
        mobj_s *thing = Spawn(&monster, 0, 0);
        mobj_s *mo = Spawn(&missile, row.x, row.y, row.z - 4);
        // Set directly and not through Missile(), which would turn the null of the last row into
        // the fireball.
        mo->currentattack = row.attack;
        P_MissileContact(mo, thing);
        EXPECT_FLOAT_EQ(thing->health, row.health_left);
        P_RemoveAllMobjs();
    }

    mobj_s *shooter = Spawn(&other, 200, 0);
    shooter->currentattack = &fireball;
    mobj_s *thing = Spawn(&monster, 0, 0);
    // The last three numbers are the hit point. At (30, 0, 50) it is in front and at 50/56 of the
    // height, so 10 x 3 = 30 is taken. Invulnerability then turns the same shot into a 0, weak
    // spot or not.
    EXPECT_EQ(P_BulletContact(shooter, thing, 10, &fireball.damage, 30, 0, 50), 1);
    EXPECT_FLOAT_EQ(thing->health, 70) << "a bullet's hit point decides it";
    thing->hyperflags |= HF_INVULNERABLE;
    EXPECT_EQ(P_BulletContact(shooter, thing, 10, &fireball.damage, 30, 0, 50), 0);
}

// The memory holds two things. A contact that is refused does not renew its entry: `a` is touched
// again after `b`, yet `c` still pushes out `a`. So `a` is hurt twice, 100 - 40 = 60, and `b`
// once.
TEST_F(ContactTest, ATunnellingMissileHurtsEachThingOnce)
{
    mobj_s *a = Spawn(&monster, 0, 0);
    mobj_s *b = Spawn(&monster, 0, 100);
    mobj_s *c = Spawn(&monster, 0, 200);
    mobj_s *mo = Missile(nullptr);
    mo->extendedflags |= EF_TUNNEL;

    EXPECT_EQ(P_MissileContact(mo, a), 1);
    EXPECT_EQ(P_MissileContact(mo, a), -1) << "the next tic, still touching";
    EXPECT_EQ(P_MissileContact(mo, b), 1);
    EXPECT_EQ(P_MissileContact(mo, a), -1) << "two are remembered";
    EXPECT_EQ(P_MissileContact(mo, c), 1);
    EXPECT_EQ(P_MissileContact(mo, a), 1) << "the oldest was forgotten";
    EXPECT_FLOAT_EQ(a->health, 60);
    EXPECT_FLOAT_EQ(b->health, 80);
}

TEST_F(ContactTest, OnlyAnObjectCarryingABerserkPlayerMultipliesItsDamage)
{
    player_s *p = MakePlayer(0, -300, 0);
    p->powers[PW_Berserk] = 100;
    fireball.berserk_mul = 10;
    mobj_s *thing = Spawn(&monster, 0, 0);
    // High enough to outlive both hits: 1000 - 20 = 980 without the multiplier, then 20 x 10 = 200
    // more gives 780.
    thing->health = 1000;

    mobj_s *launched = Missile(p->mo);
    P_MissileContact(launched, thing);
    EXPECT_FLOAT_EQ(thing->health, 980) << "a projectile carries only its source";

    mobj_s *carrying = Missile(p->mo);
    carrying->player = p;
    P_MissileContact(carrying, thing);
    // The link is taken off again so that the missile does not enter the teardown as a second body
    // of the player.
    carrying->player = nullptr;
    EXPECT_FLOAT_EQ(thing->health, 780);
}

TEST_F(ContactTest, ABulletOnlyPushesAPlayerWhoCannotBeHurt)
{
    player_s *p = MakePlayer(0, 0, 0);
    mobj_s *shooter = Spawn(&other, -200, 0);
    shooter->currentattack = &bullet;
    for (int guard : {0, 1})
    {
        p->cheats = guard ? 0 : CF_GODMODE;
        p->powers[PW_Invulnerable] = guard ? 10 : 0;
        // Pushes add up, so the speed starts from 0 in both rounds. Each then has to give 25 x 12
        // / 100 = 3.
        p->mo->mom[0] = 0;
        EXPECT_EQ(P_BulletContact(shooter, p->mo, 25, &bullet.damage, -10, 0, 20), 0);
        EXPECT_FLOAT_EQ(p->mo->health, 100);
        EXPECT_FLOAT_EQ(p->mo->mom[0], 25.0f * 12 / 100);
    }
    // The invulnerability power of the loop's last round is still on here, so this shot tests the
    // push alone.
    p->mo->flags |= MF_NOCLIP;
    p->mo->mom[0] = 0;
    P_BulletContact(shooter, p->mo, 25, &bullet.damage, -10, 0, 20);
    EXPECT_EQ(p->mo->mom[0], 0) << "no clipping, no push";

    // With both guards gone the player can be hurt again, although MF_NOCLIP is still set: it
    // stops the push, not the damage.
    p->cheats = 0;
    p->powers[PW_Invulnerable] = 0;
    EXPECT_EQ(P_BulletContact(shooter, p->mo, 0, &bullet.damage, -10, 0, 20), 0) << "no damage";
    EXPECT_EQ(P_BulletContact(shooter, p->mo, 25, &bullet.damage, -10, 0, 20), 1);
    EXPECT_FLOAT_EQ(p->mo->health, 75);
}

TEST_F(ContactTest, AChargeThatHitsStopsAndRests)
{
    atkdef_c charge;
    charge.attack_class = 1;
    charge.damage.val = 12;
    sfx_s slam = {1, {0}};
    charge.sound = &slam;

    mobj_s *flyer = Spawn(&monster, -40, 0);
    flyer->flags |= MF_SKULLFLY;
    flyer->mom[0] = 20;
    flyer->currentattack = &charge;
    mobj_s *thing = Spawn(&other, 0, 0);
    P_SlammedIntoObject(flyer, thing);
    EXPECT_FLOAT_EQ(thing->health, 88);
    EXPECT_FALSE(flyer->flags & MF_SKULLFLY);
    EXPECT_EQ(flyer->mom[0], 0);
    EXPECT_EQ(NextState(flyer), S_IDLE);
    ASSERT_EQ(sounds.started.size(), 1u);
    EXPECT_EQ(sounds.started[0].sound, &slam);

    // The first slam cleared the charge and the speed, so both are set again. A null thing stands
    // for a wall, which ends the charge the same way.
    flyer->flags |= MF_SKULLFLY;
    flyer->mom[0] = 20;
    flyer->tics = -1;
    P_SlammedIntoObject(flyer, nullptr);
    EXPECT_FALSE(flyer->flags & MF_SKULLFLY) << "into a wall";
    EXPECT_EQ(NextState(flyer), S_IDLE);

    mobj_s *restless = Spawn(&other, 300, 0);
    restless->flags |= MF_SKULLFLY;
    P_SlammedIntoObject(restless, nullptr);
    EXPECT_EQ(NextState(restless), -1) << "without an idle state it keeps its state";
    EXPECT_FALSE(restless->isRemoved());
}

TEST_F(ContactTest, ATouchyThingFiresOnceForTheLivingButNotItsOwner)
{
    mobjtype_c mine;
    Make(mine, "MINE", 10, 10);
    mine.flags = MF_TOUCHY;
    mine.touch_state = S_TOUCH;
    mobjtype_c bomb;
    Make(bomb, "BOMB", 10, 10);
    bomb.flags = MF_TOUCHY;
    bomb.death_state = S_DEATH;

    mobj_s *owner = Spawn(&monster, -100, 0);
    mobj_s *walker = Spawn(&monster, 100, 0);
    mobj_s *corpse = Spawn(&monster, 0, 100);
    corpse->health = 0;

    mobj_s *m = Spawn(&mine, 0, 0);
    m->SetSource(owner);
    // The order matters: the owner and the corpse must leave the mine armed, because the walker's
    // touch clears MF_TOUCHY and would hide a wrong trigger after it.
    P_TouchyContact(m, owner);
    P_TouchyContact(m, corpse);
    EXPECT_TRUE(m->flags & MF_TOUCHY);
    EXPECT_EQ(NextState(m), -1);
    P_TouchyContact(m, walker);
    EXPECT_FALSE(m->flags & MF_TOUCHY);
    EXPECT_EQ(m->target, walker);
    EXPECT_EQ(NextState(m), S_TOUCH);

    mobj_s *b = Spawn(&bomb, 0, -100);
    P_TouchyContact(b, walker);
    EXPECT_EQ(NextState(b), S_DEATH) << "no touch state: it explodes";
    P_RemoveAllMobjs();
}

TEST_F(ContactTest, AUsableThingIsUsedWithinReachOfTheOpening)
{
    mobjtype_c lever;
    Make(lever, "LEVER", 10, 20);
    lever.extendedflags = EF_USABLE;
    lever.touch_state = S_TOUCH;
    player_s *p = MakePlayer(0, 0, 0);

    struct row_s
    {
        const char *what;
        float lever_z, bottom, top;
        bool used;
    };
    // The player stands at 0, is 56 high and reaches 32 further, so 88 is the highest floor of a
    // thing or opening it can use and 89 is too far. At the lower end, a lever at -30 with height
    // 20 ends at -10, under the feet.
    const row_s rows[] = {
        {"at its feet", 0, 0, 128, true},
        {"just within reach above", 56 + 32, 0, 200, true},
        {"out of reach above", 56 + 33, 0, 200, false},
        {"the opening's floor is out of reach", 0, 100, 200, false},
        {"below its feet", -30, -100, 128, false},
        {"the opening's top is below its feet", 0, -100, -1, false},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.what);
        mobj_s *thing = Spawn(&lever, 30, 0, row.lever_z);
        // The test never sets MF_TOUCHY on the type; EF_USABLE leads to it at the spawn. Use
        // clears it, which is why a second use fails.
        ASSERT_TRUE(thing->flags & MF_TOUCHY) << "armed at creation";
        EXPECT_EQ(P_UseThing(p->mo, thing, row.bottom, row.top), row.used);
        EXPECT_EQ(NextState(thing), row.used ? S_TOUCH : -1);
        EXPECT_EQ((thing->flags & MF_TOUCHY) == 0, row.used);
        if (row.used)
        {
            EXPECT_FALSE(P_UseThing(p->mo, thing, 0, 128)) << "once";
        }
    }

    // A usable type without a touch state is a fatal error, not an ignored use.
    lever.touch_state = 0;
    mobj_s *broken = Spawn(&lever, 30, 0);
    KRAG_EXPECT_FATAL(P_UseThing(p->mo, broken, 0, 128),
                      "Assertion 'thing->info->touch_state > 0'");
    P_RemoveAllMobjs();
}

}  // namespace
