// Contacts of missiles, bullets, skull-flying bodies and touch-sensitive
// things: whether a meeting passes through, hits without harm or hurts, the
// weak spots of things by height and angle, and what arms a touchy thing.
#include "src/play/p_contact.h"

#include <algorithm>

#include "qsl/attacks.h"
#include "qsl/things.h"
#include "src/system/i_system.h"
#include "src/play/p_inter.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "src/render/r_point.h"
#include "src/sound/s_sound.h"

namespace
{

float Degrees(angle_t a)
{
    return static_cast<float>(a) * (360.0f / 4294967296.0f);
}

// A hit at fraction `h` of the thing's height from the point (x, y) lands
// on the weak spot of its type for attacks of these classes. A contact
// without an attack has no class and is never weak.
bool Weakness_CheckHit(const mobj_s *thing, const atkdef_c *attack, float z, float x, float y)
{
    const weakness_info_c &weak = thing->info->weak;
    if (weak.classes == 0 || !attack)
        return false;
    const int classes = attack->attack_class;
    I_Debugf("Weakness_CheckHit: target=[%s] classes=0x%08x\n", thing->info->name.c_str(),
             classes);
    if (!P_ClassesWithin(classes, weak.classes) || thing->height < 1)
        return false;

    const float h = std::clamp((z - thing->z) / thing->height, 0.01f, 0.99f);
    I_Debugf("HEIGHT CHECK: %1.2f < %1.2f < %1.2f\n", weak.height[0], h, weak.height[1]);
    if (h < weak.height[0] || h > weak.height[1])
        return false;

    const angle_t d = R_PointToAngle(thing->x, thing->y, x, y) - thing->angle;
    const angle_t lo = weak.angle[0], hi = weak.angle[1];
    I_Debugf("ANGLE CHECK: %1.2f < %1.2f < %1.2f\n", Degrees(lo), Degrees(d), Degrees(hi));
    if (lo <= hi)
        return lo <= d && d <= hi;
    // The range wraps through 0.
    return d >= lo || d <= hi;
}

// The side, ghost and own-type rules of a shot from `source`: -1 passes
// through, 0 hits without harm, 1 goes on to the damage.
int SideRules(const mobj_s *source, const mobj_s *thing, const atkdef_c *attack)
{
    if (attack && P_ClassesWithin(attack->attack_class, thing->info->ghost))
        return -1;
    if (source->side & thing->side)
    {
        if (thing->hyperflags & HF_SIDEGHOST)
            return -1;
        if (thing->hyperflags & HF_SIDEIMMUNE)
            return 0;
    }
    if (source->info == thing->info && !(thing->extendedflags & EF_DISLOYALTYPE))
        return 0;
    return 1;
}

// An attack that the thing's own type uses hurts it only with ATTACK_HURTS.
bool IsOwnHarmlessAttack(const mobj_s *thing, const atkdef_c *attack)
{
    if (!attack || (thing->extendedflags & EF_OWNATTACKHURTS))
        return false;
    return attack == thing->info->rangeattack || attack == thing->info->closecombat;
}

// Invulnerability and immunity after the weakness test; false when the hit
// does no harm.
bool Vulnerable(const mobj_s *thing, const atkdef_c *attack, bool weak)
{
    if (thing->hyperflags & HF_INVULNERABLE)
        return false;
    if (weak)
        return true;
    return !(attack && P_ClassesWithin(attack->attack_class, thing->info->immunity));
}

}  // namespace

int P_MissileContact(mobj_s *missile, mobj_s *thing)
{
    mobj_s *source = missile->source;
    const atkdef_c *attack = missile->currentattack;

    const damage_c *damtype = attack ? &attack->damage : &missile->info->explode_damage;
    bool harmless = false;
    if (source)
    {
        const int rule = SideRules(source, thing, attack);
        if (rule <= 0)
            return rule;
        harmless = IsOwnHarmlessAttack(thing, attack);
    }

    float damage = harmless ? 0 : P_DrawDamage(damtype);

    const bool weak = Weakness_CheckHit(thing, attack, missile->z + missile->height / 2,
                                        missile->x, missile->y);
    if (!Vulnerable(thing, attack, weak))
        return 0;
    if (weak)
        damage *= thing->info->weak.multiply;

    if (missile->extendedflags & EF_TUNNEL)
    {
        // A tunnelling missile hurts each thing it passes once, though it
        // touches it on several tics.
        if (thing == missile->tunnel_hits[0] || thing == missile->tunnel_hits[1])
            return -1;
        missile->tunnel_hits[0] = missile->tunnel_hits[1];
        missile->tunnel_hits[1] = thing;
    }

    // Only an object that carries a player gets the berserk factor;
    // projectiles carry their shooter as the source, so theirs never do.
    if (attack && missile->player && missile->player->powers[PW_Berserk] != 0)
        damage *= attack->berserk_mul;

    if (damage == 0)
        return 0;
    P_DamageMobj(thing, missile, source, damage, damtype, weak);
    return 1;
}

int P_BulletContact(mobj_s *source, mobj_s *thing, float damage, const damage_c *damtype, float x,
                    float y, float z)
{
    const atkdef_c *attack = source ? source->currentattack : nullptr;
    if (source)
    {
        const int rule = SideRules(source, thing, attack);
        if (rule <= 0)
            return rule;
        if (IsOwnHarmlessAttack(thing, attack))
            return 0;
    }

    if (const player_s *p = thing->player)
    {
        if ((p->cheats & CF_GODMODE) || p->powers[PW_Invulnerable] > 0)
        {
            if (damage > 0 && !(thing->flags & MF_NOCLIP) && source)
                P_ThrustMobj(thing, source, damage);
            return 0;
        }
    }

    const bool weak = Weakness_CheckHit(thing, attack, z, x, y);
    if (!Vulnerable(thing, attack, weak))
        return 0;
    if (weak)
        damage *= thing->info->weak.multiply;

    if (damage == 0)
        return 0;
    P_DamageMobj(thing, source, source, damage, damtype, weak);
    return 1;
}

void P_SlammedIntoObject(mobj_s *flyer, mobj_s *thing)
{
    if (const atkdef_c *attack = flyer->currentattack)
    {
        if (thing && (thing->flags & MF_SHOOTABLE))
        {
            const float damage = P_DrawDamage(&attack->damage);
            P_DamageMobj(thing, flyer, flyer, damage, &attack->damage, false);
        }
        S_StartFX(attack->sound, P_MobjGetSfxCategory(flyer), flyer, 0);
    }

    flyer->flags &= ~MF_SKULLFLY;
    flyer->mom[0] = flyer->mom[1] = flyer->mom[2] = 0;
    // State 0 would remove the flyer; a type without an idle state stays
    // in the state it charged in.
    if (flyer->info->idle_state)
        P_SetMobjStateDeferred(flyer, flyer->info->idle_state, 0);
}

void P_TouchyContact(mobj_s *touchy, mobj_s *toucher)
{
    if (toucher->health <= 0 || toucher == touchy->source)
        return;
    touchy->SetTarget(toucher);
    touchy->flags &= ~MF_TOUCHY;
    if (touchy->info->touch_state)
        P_SetMobjStateDeferred(touchy, touchy->info->touch_state, 0);
    else
        P_MobjExplodeMissile(touchy);
}

bool P_UseThing(mobj_s *user, mobj_s *thing, float open_bottom, float open_top)
{
    // A usable thing is armed by its TOUCHY flag.
    if (!(thing->flags & MF_TOUCHY))
        return false;
    if (user->z >= std::min(thing->z + thing->height, open_top))
        return false;
    if (std::max(thing->z, open_bottom) > user->z + user->height + 32)
        return false;

    SYS_ASSERT(thing->info->touch_state > 0);
    thing->flags &= ~MF_TOUCHY;
    P_SetMobjStateDeferred(thing, thing->info->touch_state, 0);
    return true;
}
