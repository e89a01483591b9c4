// Attacks: the attack actions of the thing table and a player's weapon
// attack choose an attack definition, make it the attacker's current
// attack and carry it out by its type.
#include "src/play/p_attack.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "qsl/attacks.h"
#include "qsl/host.h"
#include "qsl/things.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/system/i_system.h"
#include "src/engine/m_misc.h"
#include "src/engine/m_random.h"
#include "src/play/p_action.h"
#include "src/play/p_blockmap.h"
#include "src/play/p_geometry.h"
#include "src/play/p_inter.h"
#include "src/play/p_map.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "src/play/p_shoot.h"
#include "src/play/p_sight.h"
#include "src/render/r_point.h"
#include "src/sound/s_sound.h"

// Turns an attack definition into its effect in the world. An action takes the definition from the
// state's argument or the thing's type, may turn the attacker and test sight, then stores it as
// the current attack and dispatches on its style. The handlers read facing, pitch and target from
// the attacker, so these must be set before the dispatch. Projectile styles meet in one launcher,
// while shots and blows trace a line at once. What outlives a call sits in the attacker's own
// counters and in this spot list, whose pointers are valid only while the level's objects exist.
brain_spots_s brain_spots;
int current_spot = 0;

namespace
{

constexpr float MISSILE_RANGE = 2000.0f;
// Division by 255 as the single-precision multiplication it always was.
constexpr float ONE_255TH = 0.003921569f;

// The FIXED_SPREADER cycle: an angle offset and whether the attacker turns
// (rather than the projectile).
struct spread_step_s
{
    angle_t offset;
    bool turn;
};
// In degrees the steps are +11.25, +11.25, -11.25, -22.5, -5.625 and +5.625. The two turning steps
// cancel out, so a full cycle leaves the attacker's own angle where it began.
constexpr spread_step_s spreadorder[6] = {
    {0x08000000, true},  {0x08000000, false}, {0xF8000000, true},
    {0xF0000000, false}, {0xFC000000, false}, {0x04000000, false},
};

// A signed amount of angle units as an angle: negative turns wrap, which
// a conversion through a wide signed value keeps well defined.
angle_t SignedAngle(int64_t units) { return static_cast<angle_t>(static_cast<uint64_t>(units)); }

// Goes through a signed integer because converting a negative float straight to an unsigned type
// is undefined. The fraction is dropped toward zero.
angle_t SignedAngle(float units) { return SignedAngle(static_cast<int64_t>(units)); }

// A range of zero or less counts as not given and becomes 2000.
float AttackRange(const atkdef_c *atk) { return atk->range > 0 ? atk->range : MISSILE_RANGE; }

// The target the current attack is aimed at.
mobj_s *AttackTarget(const mobj_s *mo, const atkdef_c *atk)
{
    return (atk->flags & AF_NOTARGET) ? nullptr : mo->target;
}

// The attacker's sound category, a player's own sounds made its weapon's.
int WeaponSfxCategory(const mobj_s *mo)
{
    const int category = P_MobjGetSfxCategory(mo);
    return category == SNCAT_OWNPLAYER ? SNCAT_OWNWEAPON : category;
}

bool HasBerserk(const mobj_s *mo) { return mo->player && mo->player->powers[PW_Berserk] != 0; }

// A player's first shot of a refire-inaccurate weapon goes where aimed.
bool GetsSpread(const mobj_s *mo) { return !mo->player || mo->player->refire > 0; }

// Adds random error to the caller's angle and slope in place, so callers that fire several times
// must pass fresh copies. Each draw is made only if its accuracy is set, and the angle draws
// first; changing that order would hand the random numbers to different uses.
void ApplySpread(const mobj_s *mo, const atkdef_c *atk, angle_t *angle, float *slope)
{
    if (!GetsSpread(mo))
        return;
    // The shift comes before the multiplication, so a draw of 255 gives 255/256 of the stated
    // angle. The slope below is scaled by 1/255 instead and reaches its full value at 255.
    if (atk->accuracy_angle != 0)
        *angle += SignedAngle(static_cast<int64_t>(P_RandomNegPos()) *
                              static_cast<int64_t>(atk->accuracy_angle >> 8));
    if (atk->accuracy_slope > 0)
        *slope += atk->accuracy_slope * P_RandomNegPos() * ONE_255TH;
}

// The damage of one hit, never below 0, with a player's berserk factor.
float AttackDamage(const mobj_s *mo, const atkdef_c *atk)
{
    float damage = P_DrawDamage(&atk->damage);
    if (HasBerserk(mo))
        damage *= atk->berserk_mul;
    return damage;
}

// Measures between centres with the quick approximation. Height counts only under true 3D play;
// otherwise a target far above is as near as one on the same floor.
float TargetDistance(const mobj_s *mo, const mobj_s *target)
{
    float dist = P_ApproxDistance(target->x - mo->x, target->y - mo->y);
    if (level_flags.true3dgameplay)
        dist = P_ApproxDistance(target->z - mo->z, dist);
    return dist;
}

// Launches the current attack's projectile from `source` at the point
// (tx, ty, tz); null when there is no attack or it burst at once.
mobj_s *DoLaunchProjectile(mobj_s *source, float tx, float ty, float tz, mobj_s *target,
                           const mobjtype_c *type)
{
    const atkdef_c *atk = source->currentattack;
    if (!atk || !type)
        return nullptr;

    // A zero offset means half a unit inside the edge of the body: a radius of 16 starts the
    // projectile 15.5 forward. That length is then split by pitch, its cosine going along the
    // ground and its sine into the height.
    const float yoff = atk->yoffset ? atk->yoffset : source->radius - 0.5f;
    const angle_t a = source->angle;
    const angle_t v = source->vertangle;
    // The sideways offset runs along the facing plus 90 degrees, so a positive value lies to the
    // left.
    const float x = source->x + M_Cos(a + ANG90) * atk->xoffset + M_Cos(a) * yoff * M_Cos(v);
    const float y = source->y + M_Sin(a + ANG90) * atk->xoffset + M_Sin(a) * yoff * M_Cos(v);
    // A crouching body shoots from lower down; a type of no height cannot
    // crouch.
    const float crouch =
        source->info->height > 0 ? source->height / source->info->height : 1.0f;
    // With an attack height of 32, a body squeezed from 56 to 28 has a factor of 0.5 and fires
    // from 16 above its feet.
    const float z = source->z + atk->height * crouch + M_Sin(v) * yoff;

    mobj_s *proj = P_MobjCreateObject(x, y, z, type);
    proj->currentattack = atk;
    // The source and the attack are stored before the first test that can explode the projectile,
    // so even one that bursts at once knows who fired it.
    proj->SetRealSource(source);

    // The start point lies away from the shooter's centre and could be beyond a wall. Testing the
    // way there keeps a shooter pressed against a line from firing through it.
    if (P_MapCheckBlockingLine(source, proj))
    {
        P_MobjExplodeMissile(proj);
        return nullptr;
    }

    if (type->sighting_sound)
    {
        const int category = P_MobjGetSfxCategory(source);
        const int flags = (type->extendedflags & EF_ALWAYSLOUD) ? FX_BOSS : 0;
        // The player's own shot sounds from the shooter in the weapon category; for others the
        // sound belongs to the projectile and moves with it.
        if (category == SNCAT_OWNPLAYER || category == SNCAT_OWNWEAPON)
            S_StartFX(type->sighting_sound, SNCAT_OWNWEAPON, source, flags);
        else
            S_StartFX(type->sighting_sound, category, proj, flags);
    }

    // Measured from the start point rather than the shooter's centre, so a shot with a sideways
    // offset still converges on the aim point.
    angle_t angle = R_PointToAngle(x, y, tx, ty);
    proj->SetTarget(target);
    if (target)
    {
        proj->extendedflags |= EF_FIRST_TRACE;
        if (!(atk->flags & AF_PLAYER))
        {
            // A draw of 255 shifts the aim by 255/4096 of a circle, about 22 degrees. Attacks
            // flagged as a player's skip this error.
            if (target->flags & MF_FUZZY)
                angle += SignedAngle(static_cast<int64_t>(P_RandomNegPos()) * (int64_t{1} << 20));
            if (target->visibility < 1.0f)
                angle += SignedAngle((1.0f - target->visibility) *
                                     static_cast<float>(P_RandomNegPos() * 64));
        }
    }
    else
        tz += atk->height;

    // The slope also starts at the muzzle. Without a target the aim point was raised by the attack
    // height just above, to make up for the height already in the muzzle.
    float slope = P_ApproxSlope(tx - x, ty - y, tz - z) + atk->slope_offset;
    // Angles grow to the left, so a positive offset in the definition turns the shot to the right.
    angle -= atk->angle_offset;
    ApplySpread(source, atk, &angle, &slope);

    P_SetMobjDirAndSpeed(proj, angle, slope, proj->speed);

    // Shortens the first state by 0 to 3 tics so that projectiles fired together do not animate in
    // step. The floor of 1 catches short states: 2 tics less a draw of 3 would be -1.
    proj->tics -= P_Random() & 3;
    if (proj->tics < 1)
        proj->tics = 1;

    // Half a step out of the shooter at once, so that a shot point-blank
    // into a wall still explodes there.
    proj->z += proj->mom[2] / 2;
    // A projectile that bursts on this half step is still returned, unlike one stopped by the line
    // test above, so a non-null result does not mean that it is flying.
    if (!P_TryMove(proj, proj->x + proj->mom[0] / 2, proj->y + proj->mom[1] / 2))
        P_MobjExplodeMissile(proj);
    return proj;
}

// The target may be null, as it is for attacks flagged to have none; P_TargetTheory still has to
// supply the point to aim at.
mobj_s *LaunchProjectile(mobj_s *source, mobj_s *target, const mobjtype_c *type)
{
    float tx, ty, tz;
    P_TargetTheory(source, target, &tx, &ty, &tz);
    return DoLaunchProjectile(source, tx, ty, tz, target, type);
}

mobj_s *LaunchAttackProjectile(mobj_s *mo, const atkdef_c *atk)
{
    return LaunchProjectile(mo, AttackTarget(mo, atk), atk->implicit_thing);
}

// Points a launched projectile along a new angle at its own speed.
void TurnProjectile(mobj_s *proj, angle_t turn)
{
    // Only the horizontal momentum is rebuilt. The vertical part stays as the launch set it.
    proj->angle += turn;
    proj->mom[0] = proj->speed * M_Cos(proj->angle);
    proj->mom[1] = proj->speed * M_Sin(proj->angle);
}

// Launches straight first and then turns the projectile by a random angle, with the attacker's
// facing left alone.
void LaunchRandomSpread(mobj_s *mo, const atkdef_c *atk)
{
    mobj_s *proj = LaunchAttackProjectile(mo, atk);
    if (!proj)
        return;
    const int r = P_Random();
    // Bits 1 to 6 give a divisor from 0 to 63 and bit 0 gives the side. A draw of 6 makes n 3 and
    // turns by 90 / 3 = 30 degrees to the left; 7 makes the same n but turns right. Small angles
    // are therefore much more likely than wide ones, and zero must leave early to avoid a division
    // by zero.
    const int n = (r & 0x7F) >> 1;
    if (n == 0)
        return;
    angle_t turn = ANG90 / static_cast<angle_t>(n);
    if (r & 1)
        turn = 0 - turn;
    TurnProjectile(proj, turn);
}

// Walks the six-step cycle one projectile per call, keeping its place in the attacker. A volley is
// made by calling it several times.
void LaunchFixedSpread(mobj_s *mo, const atkdef_c *atk)
{
    // The counter moves in twos, so 0 to 11 maps to table rows 0 to 5. Anything outside would
    // index past the table and restarts the cycle.
    if (mo->spreadcount >= 12 || mo->spreadcount < 0)
        mo->spreadcount = 0;
    const spread_step_s &step = spreadorder[mo->spreadcount / 2];
    if (step.turn)
    {
        // This turn stays in the attacker after the shot, so the steps that follow start from it.
        mo->angle += step.offset;
        LaunchAttackProjectile(mo, atk);
    }
    else if (mobj_s *proj = LaunchAttackProjectile(mo, atk))
        TurnProjectile(proj, step.offset);
    // Advances even when the launch returned null, so a blocked shot does not hold up the pattern.
    mo->spreadcount += 2;
}

// Finds the slope and plays the sound once, then traces each pellet with its own spread and its
// own damage draw.
void ShotAttack(mobj_s *mo, const atkdef_c *atk)
{
    const float range = AttackRange(atk);
    float slope;
    // Without a target to aim at, the shot follows the attacker's pitch. Otherwise the aiming
    // trace supplies the slope.
    if ((mo->player && !mo->target) || (atk->flags & AF_NOTARGET))
        slope = M_Tan(mo->vertangle);
    else
        P_AimLineAttack(mo, mo->angle, range, &slope);

    S_StartFX(atk->sound, WeaponSfxCategory(mo), mo, 0);

    const angle_t angle = mo->angle - atk->angle_offset;
    slope += atk->slope_offset;
    for (int i = 0; i < atk->count; i++)
    {
        // Every pellet starts from the same centre. Adding spread to the shared angle and slope
        // would let the error build up from pellet to pellet.
        angle_t a = angle;
        float s = slope;
        ApplySpread(mo, atk, &a, &s);
        const float damage = AttackDamage(mo, atk);
        P_LineAttack(mo, a, range, s, damage, &atk->damage, atk->puff);
    }
}

void CloseCombatAttack(mobj_s *mo, const atkdef_c *atk)
{
    const float range = AttackRange(atk);
    // Drawn before the reach test, so a hit and a miss use up the same damage draw.
    const float damage = AttackDamage(mo, atk);

    mobj_s *target = mo->target;
    // With a range of 64 and a target radius of 16 the centres must be less than 64 + 16 - 20 = 60
    // apart. Only a blow within that reach, with the target in sight, makes the attack's sound.
    if (target && TargetDistance(mo, target) < atk->range + target->radius - 20 &&
        P_CheckSight(mo, target))
    {
        S_StartFX(atk->sound, WeaponSfxCategory(mo), mo, 0);
        float slope;
        P_AimLineAttack(mo, mo->angle, range, &slope);
        P_LineAttack(mo, mo->angle, range, slope, damage, &atk->damage, atk->puff);
        return;
    }
    // Out of reach the blow still swings along the facing.
    P_LineAttack(mo, mo->angle, range, M_Tan(mo->vertangle), damage, &atk->damage, atk->puff);
}

// Creates one object at the given angle from the attacker, tests whether it fits, and only then
// gives it its target, side and state. The angle is separate from the facing so that the triple
// spawner can call this for three directions.
void ObjectSpawning(mobj_s *mo, angle_t angle)
{
    const atkdef_c *atk = mo->currentattack;
    if (!atk)
        return;
    const mobjtype_c *type = atk->spawned_thing;
    if (!type)
        I_Error("Object [%s] uses spawning attack [%s], but no object specified.\n",
                mo->info->name.c_str(), atk->name.c_str());

    // Counts objects of the type in the whole level, no matter who made them or whether they are
    // alive. The triple spawner tests this each time, so with a limit of 20 and 19 present only
    // one more appears. A limit of zero or less means none.
    if (atk->spawn_limit > 0)
    {
        int count = 0;
        for (const mobj_s *m = mobjlisthead; m; m = m->next)
            if (m->info == type && ++count >= atk->spawn_limit)
                return;
    }

    const float slope = M_Tan(mo->vertangle);
    const angle_t a = angle - atk->angle_offset;
    float x = mo->x, y = mo->y;
    const float z = mo->z + atk->height;
    if (atk->flags & AF_PRESTEP)
    {
        // Puts the new object clear of its maker: radii of 14 and 31 give 4 + 14 + 46.5 = 64.5
        // units between the centres.
        const float prestep = 4.0f + type->radius + 1.5f * mo->radius;
        x += prestep * M_Cos(a);
        y += prestep * M_Sin(a);
    }

    // The object must exist before its place can be tested, since both tests take it as an
    // argument. That is why a failure has to dispose of it again.
    mobj_s *spawned = P_MobjCreateObject(x, y, z, type);
    bool failed = P_MapCheckBlockingLine(mo, spawned);
    if (!failed)
    {
        S_StartFX(atk->sound, WeaponSfxCategory(mo), mo, 0);
        // Moving it to where it already stands asks whether it fits there. The sound has started
        // by then, so a spawn that fails this test is still heard.
        failed = !P_TryMove(spawned, spawned->x, spawned->y);
    }
    if (failed)
    {
        // A failed object either dies in place with the attacker as its killer or vanishes without
        // a death.
        if (atk->flags & AF_KILLFAILED)
            P_KillMobj(mo, spawned, nullptr, false);
        else
            P_RemoveMobj(spawned);
        return;
    }

    if (!(atk->flags & AF_NOTARGET))
        spawned->SetTarget(mo->target);
    // From here on the object stays in the world. It remembers its maker for support, joins the
    // same side and inherits the maker's ambush flag.
    spawned->SetSupportObj(mo);
    spawned->side = mo->side;
    spawned->flags |= mo->flags & MF_AMBUSH;
    if (atk->flags & AF_ANGLEDSPAWN)
        P_SetMobjDirAndSpeed(spawned, a, slope + atk->slope_offset, atk->assault_speed);
    P_SetMobjStateDeferred(spawned, atk->spawn_state, 0);
}

// Places the tracker on the target and ties the three together: the attacker holds it as tracer,
// and it holds the attacker as source and the victim as target. Those links must be set before the
// sight test below, which reads them.
void TrackerAttack(mobj_s *mo, const atkdef_c *atk)
{
    mobj_s *target = mo->target;
    if (!target || !atk->implicit_thing)
        return;
    mobj_s *tracker = P_MobjCreateObject(target->x, target->y, target->z, atk->implicit_thing);
    mo->SetTracer(tracker);
    tracker->SetRealSource(mo);
    tracker->SetTarget(target);
    // If the attacker can see the victim, the tracker moves 24 units in front of the victim's
    // face; otherwise it stays at the victim's own position.
    if (tracker->target && tracker->source && P_CheckSight(tracker->source, tracker->target))
        P_ChangeThingPosition(tracker, target->x + M_Cos(target->angle) * 24,
                              target->y + M_Sin(target->angle) * 24, target->z);
}

// Holds the spot list to the live objects: once a spot has been removed
// the list is made again, so that a freed spot is never aimed at.
void RefreshShootSpots(const mobjtype_c *spot_type)
{
    std::vector<mobj_s *> live;
    for (mobj_s *m = mobjlisthead; m; m = m->next)
        if (m->info == spot_type)
            live.push_back(m);
    std::vector<mobj_s *> sorted = live;
    // Sorted by address for the binary search. Listed pointers are only compared, not followed,
    // because one may belong to an object that is gone.
    std::sort(sorted.begin(), sorted.end());
    for (mobj_s *spot : brain_spots.targets)
        if (!std::binary_search(sorted.begin(), sorted.end(), spot))
        {
            // The rebuild replaces the vector this loop is walking, so the function must return
            // straight after it. Only a removed spot triggers this; a new one joins at the next
            // rebuild.
            P_FreeShootSpots();
            P_LookForShootSpots(spot_type);
            return;
        }
}

void ShootToSpot(mobj_s *mo, const atkdef_c *atk)
{
    const mobjtype_c *spot_type = mo->info->spitspot;
    // A negative number means not looked up yet. Zero means looked up and none found, which is
    // kept so that the search and its warning are not repeated for each shot.
    if (brain_spots.number < 0)
    {
        if (!spot_type)
        {
            M_WarnErrorOnce("Thing [%s] used SHOOT_TO_SPOT attack, but has no SPIT_SPOT\n",
                        mo->info->name.c_str());
            return;
        }
        P_LookForShootSpots(spot_type);
    }
    else if (spot_type && brain_spots.number > 0)
        RefreshShootSpots(spot_type);

    if (brain_spots.number == 0)
        return;
    SYS_ASSERT(brain_spots.number > 0);
    SYS_ASSERT(static_cast<int>(brain_spots.targets.size()) == brain_spots.number);

    // Steps on from the last spot by a random amount: with 5 spots, a last spot of 3 and a draw of
    // 9 it gives 12 % 5 = 2. The remainder also brings an index kept from a level with more spots
    // back into range.
    current_spot = (P_Random() + current_spot) % brain_spots.number;
    mobj_s *spot = (atk->flags & AF_NOTARGET) ? nullptr : brain_spots.targets[current_spot];
    LaunchProjectile(mo, spot, atk->implicit_thing);
}

// Throws the attacker itself along its facing. The target affects only the slope, so the attacker
// has to be turned toward it beforehand.
void SkullFlyAttack(mobj_s *mo, const atkdef_c *atk)
{
    mobj_s *target = AttackTarget(mo, atk);
    // Only a player may charge with no target. A monster without one gets the flag but neither
    // sound nor speed.
    if (!target && !mo->player)
    {
        if (mo->extendedflags & EF_MONSTER)
            mo->flags |= MF_SKULLFLY;
        return;
    }
    float speed = atk->assault_speed;
    if (level_flags.fastparm)
        speed *= mo->info->fast;

    S_StartFX(atk->initsound, P_MobjGetSfxCategory(mo), mo, 0);
    mo->flags |= MF_SKULLFLY;

    float tx, ty, tz;
    P_TargetTheory(mo, target, &tx, &ty, &tz);
    const float slope = P_ApproxSlope(tx - mo->x, ty - mo->y, tz - mo->z);
    P_SetMobjDirAndSpeed(mo, mo->angle, slope, speed);
}

// Aims ahead of a moving target so that the projectile meets it: the
// time t where |D + V t| = s t for the target's offset D from the shooter,
// its velocity V and the projectile speed s.
void SmartProjectile(mobj_s *mo, const atkdef_c *atk)
{
    mobj_s *t = mo->target;
    const mobjtype_c *type = atk->implicit_thing;
    if (!t || !type)
        return;
    float s = type->speed;
    if (level_flags.fastparm)
        s *= type->fast;

    // Squaring the equation gives a t*t + b t + c = 0, where a is |V| squared less s squared, b is
    // twice D times V, and c is |D| squared. When a is zero the target is exactly as fast as the
    // shot, the division below is impossible, and the plain launch is used.
    const float a = t->mom[0] * t->mom[0] + t->mom[1] * t->mom[1] - s * s;
    if (a != 0)
    {
        const float dx = t->x - mo->x;
        const float dy = t->y - mo->y;
        const float b = 2 * (dx * t->mom[0] + dy * t->mom[1]);
        const float d = b * b - 4 * (dx * dx + dy * dy) * a;
        if (d >= 0)
        {
            const float root = static_cast<float>(std::sqrt(static_cast<double>(d)));
            const float t1 = (root - b) / (2 * a);
            const float t2 = -(b + root) / (2 * a);
            // Takes the earlier meeting that is not in the past. For D = (400, 0), V = (0, 6) and
            // s = 10, a is -64 and the root 6400, so t1 is -50 and t2 is 50. The aim point is then
            // (400, 300), 500 units off, which the shot covers in 50 tics.
            const float time = t1 < 0 ? t2 : t2 < 0 ? t1 : std::min(t1, t2);
            if (time > 0)
            {
                DoLaunchProjectile(mo, t->x + t->mom[0] * time, t->y + t->mom[1] * time,
                                   t->z + t->height / 2, t, type);
                return;
            }
        }
    }
    LaunchAttackProjectile(mo, atk);
}

// Casts 40 rays in a fan and damages what each finds. The fan is centred on this object's angle
// but starts at its source, if it has one, so a projectile that bursts far away still hits what
// its shooter faces. One victim may be caught by several rays and is then hurt by each.
void SprayAttack(mobj_s *mo, const atkdef_c *atk)
{
    const float range = AttackRange(atk);
    mobj_s *aimer = mo->source ? mo->source : mo;
    for (int k = 0; k < 40; k++)
    {
        // The step is 2.25 degrees, so the rays run from -45 to +42.75.
        const angle_t angle = mo->angle - ANG45 + static_cast<angle_t>(k) * 0x1999999u;
        mobj_s *victim = P_AimLineAttack(aimer, angle, range, nullptr);
        if (!victim)
            continue;

        // The effect appears before the checks for invulnerability and immunity, so it also shows
        // on victims that take no damage.
        if (atk->implicit_thing)
        {
            mobj_s *effect = P_MobjCreateObject(victim->x, victim->y,
                                                victim->z + victim->height / 4, atk->implicit_thing);
            effect->SetTarget(mo->target);
        }

        if (victim->hyperflags & HF_INVULNERABLE)
            continue;
        // The victim is spared only if it is immune to all classes of the attack. Classes 3
        // against immunity 1 leave bit 2, which hurts; an attack with no class cannot be resisted
        // this way.
        if (atk->attack_class && (atk->attack_class & ~victim->info->immunity) == 0)
            continue;

        float damage = P_DrawDamage(&atk->damage);
        if (damage <= 0)
            continue;
        if (HasBerserk(mo))
            damage *= atk->berserk_mul;
        P_DamageMobj(victim, nullptr, mo->source, damage, &atk->damage, false);
    }
}

// Expects the current attack to be set and facing and target to be settled, as the handlers take
// them from the object.
void P_DoAttack(mobj_s *mo)
{
    const atkdef_c *atk = mo->currentattack;
    SYS_ASSERT(atk);

    switch (atk->attackstyle)
    {
    case ATK_PROJECTILE:
        LaunchAttackProjectile(mo, atk);
        break;
    case ATK_SPAWNER:
        ObjectSpawning(mo, mo->angle);
        break;
    // Spawns to the left, behind and to the right, each with its own limit and fit test.
    case ATK_TRIPLESPAWNER:
        ObjectSpawning(mo, mo->angle + ANG90);
        ObjectSpawning(mo, mo->angle + ANG180);
        ObjectSpawning(mo, mo->angle - ANG90);
        break;
    case ATK_SPREADER:
        LaunchFixedSpread(mo, atk);
        break;
    case ATK_RANDOMSPREAD:
        LaunchRandomSpread(mo, atk);
        break;
    case ATK_SHOT:
        ShotAttack(mo, atk);
        break;
    case ATK_TRACKER:
        TrackerAttack(mo, atk);
        break;
    case ATK_CLOSECOMBAT:
        CloseCombatAttack(mo, atk);
        break;
    case ATK_SHOOTTOSPOT:
        ShootToSpot(mo, atk);
        break;
    case ATK_SKULLFLY:
        SkullFlyAttack(mo, atk);
        break;
    case ATK_SMARTPROJECTILE:
        SmartProjectile(mo, atk);
        break;
    case ATK_SPRAY:
        SprayAttack(mo, atk);
        break;
    // An unknown style is an error only under strict checking; otherwise the attack does nothing.
    default:
        if (strict_errors)
            I_Error("P_DoAttack: %s has an unknown attack type.\n", mo->info->name.c_str());
        break;
    }
}

// The attack of the state's argument, else the type's own.
const atkdef_c *StateAttack(const mobj_s *mo, const atkdef_c *own)
{
    // The argument is untyped and the cast cannot check it, so states that run these actions must
    // carry an attack definition or nothing.
    if (mo->state && mo->state->action_arg)
        return static_cast<const atkdef_c *>(mo->state->action_arg);
    return own;
}

// Stores the attack first because the launcher and the spawner read it from the object. It stays
// there afterwards for P_ActRefireCheck.
void Attack(mobj_s *mo, const atkdef_c *atk)
{
    mo->currentattack = atk;
    P_DoAttack(mo);
}

// Close and range attacks: facing first, and a target that must be seen.
void AimedAttack(mobj_s *mo, const atkdef_c *atk)
{
    // The turn comes before the sight test, so an attacker that cannot see its target still faces
    // it, and its current attack remains the earlier one.
    if (atk->flags & AF_FACETARGET)
        P_ActFaceTarget(mo);
    if (atk->flags & AF_NEEDSIGHT)
    {
        if (!mo->target || !P_CheckSight(mo, mo->target))
            return;
    }
    Attack(mo, atk);
}

}  // namespace

// Replaces the old list outright. The type must not be null, since the warning reads its name.
void P_LookForShootSpots(const mobjtype_c *spot_type)
{
    brain_spots.targets.clear();
    brain_spots.number = 0;
    for (mobj_s *m = mobjlisthead; m; m = m->next)
        if (m->info == spot_type)
            brain_spots.number++;
    if (brain_spots.number == 0)
    {
        I_Warning("No [%s] objects found for BossBrain shooter.\n", spot_type->name.c_str());
        return;
    }
    for (mobj_s *m = mobjlisthead; m; m = m->next)
        if (m->info == spot_type)
            brain_spots.targets.push_back(m);
    SYS_ASSERT(static_cast<int>(brain_spots.targets.size()) == brain_spots.number);
}

// Does nothing if no lookup took place. Setting the number back to -1 is what makes the next aimed
// attack search again.
void P_FreeShootSpots()
{
    if (brain_spots.number < 0)
        return;
    brain_spots.targets.clear();
    brain_spots.targets.shrink_to_fit();
    brain_spots.number = -1;
}

// Turns the attacker to its target in both angles, then spoils the aim for targets that are hard
// to see. It also reveals a stealthy attacker and ends its ambush.
void P_ActFaceTarget(mobj_s *mo)
{
    const mobj_s *t = mo->target;
    if (!t)
        return;
    if (mo->flags & MF_STEALTH)
        mo->vis_target = 1.0f;
    mo->flags &= ~MF_AMBUSH;

    mo->angle = R_PointToAngle(mo->x, mo->y, t->x, t->y);
    const float dist = R_PointToDist(mo->x, mo->y, t->x, t->y);
    // Pitch runs from middle to middle. Almost on top of each other the division would blow up, so
    // the old pitch is kept.
    if (dist >= 0.1f)
        mo->vertangle = M_ATan((t->z + t->height / 2 - (mo->z + mo->height / 2)) / dist);

    if (t->flags & MF_FUZZY)
    {
        // Twice the error a projectile gets: a draw of 255 is about 45 degrees to either side.
        mo->angle += SignedAngle(static_cast<int64_t>(P_RandomNegPos()) * (int64_t{1} << 21));
        mo->vertangle += M_ATan(P_RandomNegPos() / 1024.0f);
    }
    if (t->visibility < 1.0f)
    {
        mo->angle += SignedAngle(static_cast<float>(P_RandomNegPos() * 20) * (1.0f - t->visibility));
        mo->vertangle += M_ATan(P_RandomNegPos() * (1.0f - t->visibility) / 2048.0f);
    }

    // Read as signed so that looking down is negative, then held to 45 degrees either way. A pitch
    // of 0xD0000000 is -67.5 degrees and becomes 0xE0000000, or -45; an unsigned comparison would
    // take it for a steep upward look.
    const int32_t pitch = static_cast<int32_t>(mo->vertangle);
    mo->vertangle = static_cast<angle_t>(std::clamp<int32_t>(pitch, -0x20000000, 0x20000000));
}

void P_ActMeleeAttack(mobj_s *mo)
{
    const atkdef_c *atk = StateAttack(mo, mo->info->closecombat);
    if (!atk)
    {
        M_WarnErrorOnce("P_ActMeleeAttack: %s has no close combat attack.\n", mo->info->name.c_str());
        return;
    }
    AimedAttack(mo, atk);
}

void P_ActRangeAttack(mobj_s *mo)
{
    const atkdef_c *atk = StateAttack(mo, mo->info->rangeattack);
    if (!atk)
    {
        M_WarnErrorOnce("P_ActRangeAttack: %s hasn't got a range attack.\n", mo->info->name.c_str());
        return;
    }
    AimedAttack(mo, atk);
}

// The spare attack may be made without a target at all.
void P_ActSpareAttack(mobj_s *mo)
{
    const atkdef_c *atk = StateAttack(mo, mo->info->spareattack);
    if (!atk)
        return;
    // Facing and sight are required only when there is a target. With none, both steps are skipped
    // and the attack still goes ahead.
    if ((atk->flags & AF_FACETARGET) && mo->target)
        P_ActFaceTarget(mo);
    if ((atk->flags & AF_NEEDSIGHT) && mo->target && !P_CheckSight(mo, mo->target))
        return;
    Attack(mo, atk);
}

void P_ActComboAttack(mobj_s *mo)
{
    mobj_s *target = mo->target;
    if (!target)
        return;
    const atkdef_c *close = mo->info->closecombat;
    // Without a close attack a reach of 64 still marks the near zone, and inside it no attack is
    // made, because the choice below is then null.
    const float reach = close ? close->range : 64.0f;
    const atkdef_c *atk = (TargetDistance(mo, target) < reach + target->radius - 20 &&
                           P_CheckSight(mo, target))
                              ? close
                              : mo->info->rangeattack;
    if (!atk)
        return;
    if (atk->flags & AF_FACETARGET)
        P_ActFaceTarget(mo);
    // The range attack may have been chosen because sight failed, so an attack that needs sight is
    // tested again here.
    if ((atk->flags & AF_NEEDSIGHT) && !P_CheckSight(mo, target))
        return;
    Attack(mo, atk);
}

// Returning leaves the object in its firing states; only the last lines break off to the chase.
void P_ActRefireCheck(mobj_s *mo)
{
    const atkdef_c *atk = mo->currentattack;
    if (!atk)
        return;
    if (atk->flags & AF_FACETARGET)
        P_ActFaceTarget(mo);
    // This chance keeps the attacker firing whether or not the target is dead or hidden.
    if (P_RandomTest(atk->keepfirechance))
        return;

    mobj_s *t = mo->target;
    if (t && t->health > 0 && P_CheckSight(mo, t))
    {
        if (mo->flags & MF_STEALTH)
            mo->vis_target = 1.0f;
        return;
    }
    if (mo->info->chase_state)
        P_SetMobjStateDeferred(mo, mo->info->chase_state, 0);
}

void P_ActReloadCheck(mobj_s *mo)
{
    mo->shot_count++;
    // With 5 shots the fifth call starts the reload. The count restarts even if the type has no
    // reload state.
    if (mo->shot_count >= mo->info->reload_shots)
    {
        mo->shot_count = 0;
        if (mo->info->reload_state)
            P_SetMobjStateDeferred(mo, mo->info->reload_state, 0);
    }
}

void P_ActReloadReset(mobj_s *mo) { mo->shot_count = 0; }

void P_ActResetSpreadCount(mobj_s *mo) { mo->spreadcount = 0; }

void P_PlayerAttack(mobj_s *playerobj, const atkdef_c *attack)
{
    SYS_ASSERT(attack);
    playerobj->currentattack = attack;
    const float range = AttackRange(attack);
    // Every shot picks its target anew, so an old one is not carried over. If none is found, a
    // gunshot follows the player's pitch. This must come before the turn below, which reads the
    // target.
    playerobj->SetTarget(
        P_MapTargetAutoAim(playerobj, playerobj->angle, range, (attack->flags & AF_FORCEAIM) != 0));
    if (attack->flags & AF_FACETARGET)
        P_ActFaceTarget(playerobj);
    P_DoAttack(playerobj);
}
