// Thing actions of the play simulation that are neither attacks nor
// monster behaviour: translucency, dynamic light, skins, facing and
// turning, pushes, sounds, explosions, arming, items and spawns, jumps,
// changes of type and a few checks. Each runs with the object whose state
// names it; the argument is the one the state's reader stored.
#include "src/play/p_action.h"

#include <algorithm>
#include <cmath>

#include "qsl/attacks.h"
#include "qsl/sounds.h"
#include "qsl/states.h"
#include "qsl/things.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/system/i_system.h"
#include "src/engine/m_misc.h"
#include "src/engine/m_random.h"
#include "src/play/p_attack.h"
#include "src/play/p_blockmap.h"
#include "src/play/p_inter.h"
#include "src/play/p_lineact.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "src/play/p_shoot.h"
#include "src/play/p_weapon.h"
#include "src/render/r_shader.h"
#include "src/rad/rad_main.h"
#include "src/sound/s_sound.h"
#include "src/engine/w_wad.h"

namespace
{

// Bit of `extendedflags`: a pulsing translucency is on its way down.
constexpr int EF_LESS_VISIBLE = 0x2;

// The line type a wave of dead bosses opens, on this tag.
constexpr int BOSS_DEATH_TAG = 666;

// Reads the current state's argument as a T, or gives null when there is no state or no argument.
// The cast is unchecked, so T must be the type that the state's reader stored for this very
// action.
template <class T>
const T *Argument(const mobj_s *mo)
{
    return mo->state ? static_cast<const T *>(mo->state->action_arg) : nullptr;
}

// The fallback counts only when the argument is absent; an explicit 0 is kept. Either one is
// clamped, so 1.5 becomes 1 and callers can rely on 0 to 1.
float Percent(const mobj_s *mo, float fallback)
{
    const float *arg = Argument<float>(mo);
    return std::clamp(arg ? *arg : fallback, 0.0f, 1.0f);
}

const char *TypeName(const mobj_s *mo) { return mo->info->name.c_str(); }

void PlayOwnSound(mobj_s *mo, sfx_s *sound, int flags = 0)
{
    S_StartFX(sound, P_MobjGetSfxCategory(mo), mo, flags);
}

int LoudFlag(const mobj_s *mo) { return (mo->info->extendedflags & EF_ALWAYSLOUD) ? FX_BOSS : 0; }

// A sound of the type, or a debug line naming what is missing.
void TypeSound(mobj_s *mo, sfx_s *sound, const char *missing, int flags)
{
    // The text in `missing` is used as a format, so it must hold exactly one %s, for the type's
    // name.
    if (!sound)
    {
        I_Debugf(missing, TypeName(mo));
        return;
    }
    PlayOwnSound(mo, sound, flags);
}

// The light value of a light action: from the acting weapon sprite's state
// when a weapon runs the action, else from the object's own state. Types
// whose light was converted from the old kinds take it as a square root.
bool DLightArgument(const mobj_s *mo, float *value)
{
    const state_s *st = P_RunningWeaponState(mo);
    if (!st)
        st = mo->state;
    // On false `value` is not written, so callers must test the result before they use it. A
    // negative argument counts as 0, which also keeps the square root in DLightValue valid.
    if (!st || !st->action_arg)
        return false;
    *value = std::max(0.0f, static_cast<float>(*static_cast<const int *>(st->action_arg)));
    return true;
}

float DLightValue(const mobj_s *mo, float v)
{
    // For these types 25 becomes 50, 100 stays 100 and 400 becomes 200; other types use the value
    // as it is.
    if (mo->info->hyperflags & HF_QUADRATIC_COMPAT)
        return std::sqrt(v) * 10.0f;
    return v;
}

// The damage is drawn once and doubles as the radius when the type sets none: a draw of 128 then
// reaches 128 units. The blast is passed on with the object's source, so that whoever launched it
// can be told from the object itself.
void ExplosionDamage(mobj_s *mo, bool thrust_only)
{
    const damage_c *dam = &mo->info->explode_damage;
    const float damage = P_DrawDamage(dam);
    const float radius = mo->info->explode_radius ? mo->info->explode_radius : damage;
    // Nothing within no distance: a blast of no size hurts nobody.
    if (radius <= 0)
        return;
    P_RadiusAttack(mo, mo->source, radius, damage, dam, thrust_only);
}

void AttemptSound(mobj_s *mo, const atkdef_c *atk, const char *action, const char *kind,
                  const char *missing)
{
    // A type without the attack is a fatal error in its definition, whereas an attack without a
    // start sound only leaves a debug line.
    if (!atk)
        I_Error("Object [%s] used %s action, but has no %s\n", TypeName(mo), action, kind);
    if (!atk->initsound)
    {
        I_Debugf(missing, TypeName(mo));
        return;
    }
    PlayOwnSound(mo, atk->initsound);
}

}  // namespace

void P_ActMakeCloseAttemptSound(mobj_s *mo)
{
    AttemptSound(mo, mo->info->closecombat, "CLOSEATTEMPTSND", "CLOSE_ATTACK",
                 "%s has no close combat attempt sound\n");
}

void P_ActMakeRangeAttemptSound(mobj_s *mo)
{
    AttemptSound(mo, mo->info->rangeattack, "RANGEATTEMPTSND", "RANGE_ATTACK",
                 "%s has no range attack attempt sound\n");
}

void P_ActPlaySound(mobj_s *mo)
{
    // The argument helper gives a const pointer but the sound call takes a plain one, hence the
    // cast.
    sfx_s *sound = const_cast<sfx_s *>(Argument<sfx_s>(mo));
    if (!sound)
    {
        M_WarnErrorOnce("P_ActPlaySound: missing sound name in %s.\n", TypeName(mo));
        return;
    }
    PlayOwnSound(mo, sound);
}

// Reaches the sounds started through PlayOwnSound, since that passes the object as their origin.
void P_ActKillSound(mobj_s *mo) { S_StopFX(mo); }

void P_ActMakeAmbientSound(mobj_s *mo)
{
    TypeSound(mo, mo->info->sighting_sound, "%s has no ambient sound\n", 0);
}

void P_ActMakeAmbientSoundRandom(mobj_s *mo)
{
    // Tested before the draw, so a type without the sound uses up no random number.
    if (!mo->info->sighting_sound)
    {
        I_Debugf("%s has no ambient sound\n", TypeName(mo));
        return;
    }
    // With draws from 0 to 255, the 50 values 0 to 49 pass, so about one call in five is heard.
    if (M_Random() <= 49)
        PlayOwnSound(mo, mo->info->sighting_sound);
}

void P_ActMakeActiveSound(mobj_s *mo)
{
    TypeSound(mo, mo->info->activesound, "%s has no ambient sound\n", 0);
}

void P_ActMakeDyingSound(mobj_s *mo)
{
    TypeSound(mo, mo->info->deathsound, "%s has no death sound\n", LoudFlag(mo));
}

void P_ActMakePainSound(mobj_s *mo)
{
    TypeSound(mo, mo->info->painsound, "%s has no pain sound\n", LoudFlag(mo));
}

void P_ActMakeOverKillSound(mobj_s *mo)
{
    TypeSound(mo, mo->info->overkill_sound, "%s has no overkill sound\n", LoudFlag(mo));
}

void P_ActPlayerScream(mobj_s *mo)
{
    sfx_s *sound = mo->info->deathsound;
    // Exactly -50 still gives the type's own death sound; -51 is the first health to give the
    // other. The lump is checked as well, because not every game's data has it.
    if (mo->health < -50 && W_CheckNumForName2("DSPDIEHI") >= 0)
        sound = sfxdefs.GetEffect("PDIEHI", true);
    PlayOwnSound(mo, sound);
}

// A stealth thing is faded in fully so that its corpse can be seen. With its tag at 0 it no longer
// answers to its old tag, and without MF_SOLID it no longer blocks the way.
void P_ActMakeIntoCorpse(mobj_s *mo)
{
    if (mo->flags & MF_STEALTH)
        mo->vis_target = 1.0f;
    mo->tag = 0;
    mo->flags &= ~MF_SOLID;
}

// Each death scans the object list for another living thing of the same type and stops at the
// first one found. With three of them, the first two deaths change nothing beyond the corpse, and
// the third activates line type 2 on the boss tag. The dying object is skipped, so its own health
// does not matter.
void P_ActWunkDie(mobj_s *mo)
{
    P_ActMakeIntoCorpse(mo);
    for (const mobj_s *other = mobjlisthead; other; other = other->next)
        if (other != mo && other->info == mo->info && other->health > 0)
            return;
    I_Debugf("P_ActWunkDie: ALL DEAD, activating...\n");
    P_RemoteActivation(nullptr, 2, BOSS_DEATH_TAG, 0, TRIGGER_ANY);
}

// One point more than the health it has left: a thing with 100 health takes 101.
void P_ActDie(mobj_s *mo) { P_DamageMobj(mo, nullptr, nullptr, mo->health + 1, nullptr, false); }

void P_ActDamageExplosion(mobj_s *mo) { ExplosionDamage(mo, false); }

void P_ActThrust(mobj_s *mo) { ExplosionDamage(mo, true); }

void P_ActExplode(mobj_s *mo) { P_MobjExplodeMissile(mo); }

void P_ActCheckBlood(mobj_s *mo)
{
    // Negative tics mean a state that never ends, so such a state is left alone.
    if (level_flags.blood && mo->tics >= 0)
    {
        const int r = P_Random();
        // The cube favours short stays: draws of 0 to 63 shift down to 0 and give 35 tics, 128
        // gives 8 * 35 + 35 = 315, and 255 gives 63 * 35 + 35 = 2240.
        mo->tics = ((r * r * r) >> 18) * 35 + 35;
    }
}

// Sends a thing that has come to rest back to its idle state. Players are judged by their measured
// speed and keep their momentum; other things are judged by horizontal momentum, whose small
// remainder is zeroed. Vertical momentum plays no part in either case.
void P_ActCheckMoving(mobj_s *mo)
{
    if (const player_s *p = mo->player)
    {
        if (p->actual_speed < 1)
        {
            P_SetMobjStateDeferred(mo, mo->info->idle_state, 0);
            mo->tics = 2;
        }
        return;
    }
    if (std::fabs(mo->mom[0]) < 0.07f && std::fabs(mo->mom[1]) < 0.07f)
    {
        mo->mom[0] = mo->mom[1] = 0;
        P_SetMobjStateDeferred(mo, mo->info->idle_state, 0);
    }
}

void P_ActCheckActivity(mobj_s *mo)
{
    const player_s *p = mo->player;
    if (!p)
        return;
    // Only the first condition that holds is considered: swimming, then the jetpack, then a
    // ladder. State 0 means none, so a flyer without a FLY label keeps its present state even on a
    // ladder, while a swimmer without SWIM falls back to the chase state.
    int state = 0;
    if (p->swimming)
    {
        state = P_MobjFindLabel(mo, "SWIM");
        if (!state)
            state = mo->info->chase_state;
    }
    else if (p->powers[PW_Jetpack] > 0)
        state = P_MobjFindLabel(mo, "FLY");
    else if (mo->on_ladder >= 0)
        state = P_MobjFindLabel(mo, "CLIMB");
    if (state)
        P_SetMobjStateDeferred(mo, state, 0);
}

void P_ActJump(mobj_s *mo)
{
    const act_jump_info_s *jump = Argument<act_jump_info_s>(mo);
    if (!jump)
    {
        M_WarnErrorOnce("JUMP action used in [%s] without a label !\n", TypeName(mo));
        return;
    }
    SYS_ASSERT(jump->chance >= 0);
    SYS_ASSERT(jump->chance <= 1);
    // The jump replaces only the state that follows, so the current one still runs its full time.
    // A jump state of 0 becomes null, and a failed test leaves the normal successor in place.
    if (P_RandomTest(jump->chance))
        mo->next_state = mo->state->jump_state ? &states[mo->state->jump_state] : nullptr;
}

// Turns the object into another type in place: the type's size, speed, flags and looks are copied
// over, while this routine leaves health, angle and momentum alone. The new type is looked up by
// name on first use and kept in the state's argument, which things in the same state share.
void P_ActBecome(mobj_s *mo)
{
    act_become_info_s *become =
        mo->state ? static_cast<act_become_info_s *>(mo->state->action_arg) : nullptr;
    if (!become)
        I_Error("BECOME action used in [%s] without arguments!\n", TypeName(mo));
    if (!become->info)
        become->info = mobjtypes.Lookup(become->info_ref.GetString());
    SYS_ASSERT(become->info);

    const mobjtype_c *type = become->info;
    // The object is unlinked while its old radius and flags still hold, and linked again only
    // after the new ones are in. Changing them while it is linked could leave stale links in the
    // map's lists.
    P_UnsetThingPosition(mo);
    mo->info = type;
    mo->radius = type->radius;
    mo->height = type->height;
    mo->speed = type->speed;
    if (level_flags.fastparm)
        mo->speed *= type->fast;
    mo->flags = type->flags;
    mo->extendedflags = type->extendedflags;
    mo->hyperflags = type->hyperflags;
    mo->vis_target = type->translucency;
    mo->model_skin = type->model_skin;
    mo->model_last_frame = -1;
    mo->currentattack = nullptr;
    if (type->dlight[0].type != DLITE_NONE)
    {
        mo->dlight.target = type->dlight[0].radius;
        mo->dlight.color = type->dlight[0].colour;
        // The renderer makes the new light's shader; the old one goes.
        if (mo->dlight.shader)
        {
            R_DestroyShader(mo->dlight.shader);
            mo->dlight.shader = nullptr;
        }
    }
    P_SetThingPosition(mo);

    const char *label = become->start.label.GetString();
    // The label is searched for only now that `info` is the new type, so the frame must exist
    // there, and the error names the new type too. An offset counts on from the label: a label at
    // state 500 with offset 2 starts at 502.
    const int state = P_MobjFindLabel(mo, label);
    if (!state)
        I_Error("BECOME action: frame '%s' in [%s] not found!\n", label, TypeName(mo));
    P_SetMobjStateDeferred(mo, state + become->start.offset, 0);
}

void P_ActActivateLineType(mobj_s *mo)
{
    // The argument is two ints in a row, first the line type and then the tag.
    const int *pair = Argument<int>(mo);
    if (pair)
        P_RemoteActivation(nullptr, pair[0], pair[1], 0, TRIGGER_ANY);
}

// The last argument of RAD_EnableByTag means disable, so false switches the triggers on here and
// true switches them off in the next routine.
void P_ActEnableRadTrig(mobj_s *mo)
{
    if (const int *tag = Argument<int>(mo))
        RAD_EnableByTag(mo, *tag, false);
}

void P_ActDisableRadTrig(mobj_s *mo)
{
    if (const int *tag = Argument<int>(mo))
        RAD_EnableByTag(mo, *tag, true);
}

void P_ActTouchyRearm(mobj_s *mo) { mo->flags |= MF_TOUCHY; }
void P_ActTouchyDisarm(mobj_s *mo) { mo->flags &= ~MF_TOUCHY; }
// The bit records the disarmed condition, so rearming clears it and disarming sets it, the reverse
// of the touchy pair above.
void P_ActBounceRearm(mobj_s *mo) { mo->extendedflags &= ~EF_BOUNCE_DISARMED; }
void P_ActBounceDisarm(mobj_s *mo) { mo->extendedflags |= EF_BOUNCE_DISARMED; }
void P_ActSetInvuln(mobj_s *mo) { mo->hyperflags |= HF_INVULNERABLE; }
void P_ActClearInvuln(mobj_s *mo) { mo->hyperflags &= ~HF_INVULNERABLE; }

void P_ActDropItem(mobj_s *mo)
{
    // A name given in the state wins over the type's own drop item, which is used only when the
    // state has no argument.
    mobj_strref_c *ref = mo->state ? static_cast<mobj_strref_c *>(mo->state->action_arg) : nullptr;
    const mobjtype_c *type = ref ? ref->GetRef() : mo->info->dropitem;
    if (!type)
    {
        M_WarnErrorOnce("P_ActDropItem: %s specifies no item to drop.\n", TypeName(mo));
        return;
    }
    // Each draw is scaled by radius / 255, so with a radius of 20 a draw of 102 shifts the item 8
    // units. The item starts at the dropper's floor height, even when the dropper is in the air.
    const float r1 = static_cast<float>(P_RandomNegPos());
    const float r2 = static_cast<float>(P_RandomNegPos());
    mobj_s *item = P_MobjCreateObject(mo->x + r1 * mo->info->radius / 255.0f,
                                      mo->y + r2 * mo->info->radius / 255.0f, mo->floorz, type);
    SYS_ASSERT(item);
    item->flags &= ~MF_SOLID;
    item->flags |= MF_DROPPED;
    item->angle = mo->angle;
    // The spawn point is cleared first so that fields not set below are zero, then records the
    // item's own place rather than the dropper's.
    item->spawnpoint = {};
    item->spawnpoint.x = item->x;
    item->spawnpoint.y = item->y;
    item->spawnpoint.z = item->z;
    item->spawnpoint.angle = item->angle;
    item->spawnpoint.slope = item->vertangle;
    item->spawnpoint.info = type;
    item->spawnpoint.flags = 0;
}

// Unlike a drop, the new object appears exactly at the spawner's position and height and takes
// over its side, with the spawner as its source. A missing name is fatal here instead of a
// warning.
void P_ActSpawn(mobj_s *mo)
{
    mobj_strref_c *ref = mo->state ? static_cast<mobj_strref_c *>(mo->state->action_arg) : nullptr;
    if (!ref)
        I_Error("SPAWN() action used without a object name!\n");
    const mobjtype_c *info = ref->GetRef();
    SYS_ASSERT(info);
    mobj_s *item = P_MobjCreateObject(mo->x, mo->y, mo->z, info);
    SYS_ASSERT(item);
    item->angle = mo->angle;
    item->side = mo->side;
    item->SetSource(mo);
}

// Setting both values makes the change immediate. The fade below sets only the target and leaves
// the current visibility to catch up; without an argument it heads for fully invisible.
void P_ActTransSet(mobj_s *mo) { mo->visibility = mo->vis_target = Percent(mo, 1.0f); }

void P_ActTransFade(mobj_s *mo) { mo->vis_target = Percent(mo, 0.0f); }

void P_ActTransLess(mobj_s *mo) { mo->vis_target = std::max(0.0f, mo->vis_target - Percent(mo, 0.05f)); }

void P_ActTransMore(mobj_s *mo) { mo->vis_target = std::min(1.0f, mo->vis_target + Percent(mo, 0.05f)); }

// Moves the target one step per call and reverses at either end, with the flag remembering the
// direction. From 0.98 a rising step of 0.05 would give 1.03, so it is held at 1 and the next call
// goes down. An object that starts at 1 with the flag clear spends its first call just turning
// round.
void P_ActTransAlternate(mobj_s *mo)
{
    const float step = Percent(mo, 0.05f);
    if (mo->extendedflags & EF_LESS_VISIBLE)
    {
        mo->vis_target -= step;
        if (mo->vis_target <= 0)
        {
            mo->vis_target = 0;
            mo->extendedflags &= ~EF_LESS_VISIBLE;
        }
    }
    else
    {
        mo->vis_target += step;
        if (mo->vis_target >= 1)
        {
            mo->vis_target = 1;
            mo->extendedflags |= EF_LESS_VISIBLE;
        }
    }
}

void P_ActDLightSet(mobj_s *mo)
{
    float v;
    // The current strength and the target are set together, so nothing is left to fade;
    // P_ActDLightFade sets the target alone.
    if (DLightArgument(mo, &v))
        mo->dlight.qty = mo->dlight.target = DLightValue(mo, v);
}

void P_ActDLightFade(mobj_s *mo)
{
    float v;
    if (DLightArgument(mo, &v))
        mo->dlight.target = DLightValue(mo, v);
}

void P_ActDLightRandom(mobj_s *mo)
{
    // Takes a low and a high bound from the object's own state, without the weapon state that
    // DLightArgument prefers.
    const int *pair = Argument<int>(mo);
    if (!pair)
        return;
    const int low = pair[0], high = pair[1];
    // The draw is spread over the range: for bounds 50 and 100, a draw of 51 gives 51 * 50 / 255 +
    // 50 = 60.
    float v = M_Random() * (high - low) / 255.0f + low;
    v = std::max(0.0f, v);
    mo->dlight.qty = mo->dlight.target = DLightValue(mo, v);
}

void P_ActDLightColour(mobj_s *mo)
{
    if (const int *colour = Argument<int>(mo))
        mo->dlight.color = *colour;
}

void P_ActSetSkin(mobj_s *mo)
{
    const int *skin = Argument<int>(mo);
    if (!skin)
        return;
    if (*skin < 0 || *skin > 9)
        I_Error("Thing [%s]: Bad skin number %d in SET_SKIN action.\n", TypeName(mo), *skin);
    mo->model_skin = *skin;
}

void P_ActFaceDir(mobj_s *mo)
{
    const angle_t *arg = Argument<angle_t>(mo);
    // An absolute angle; without an argument the object faces angle 0, which is east.
    mo->angle = arg ? *arg : 0;
}

void P_ActTurnDir(mobj_s *mo)
{
    const angle_t *arg = Argument<angle_t>(mo);
    // Relative to the present angle, with a half turn as the default. The unsigned angle wraps by
    // itself past a full circle.
    mo->angle += arg ? *arg : ANG180;
}

void P_ActTurnRandom(mobj_s *mo)
{
    const angle_t *arg = Argument<angle_t>(mo);
    // The argument in whole degrees; the turn is always positive.
    const int degrees =
        arg ? static_cast<int>(std::floor(static_cast<double>(*arg) * 360.0 / 4294967296.0 + 1e-4))
            : 359;
    const int r = P_Random();
    // One unit shifted by 22 bits is 1/1024 of a circle, about 0.35 degrees. An argument of 90
    // with a draw of 255 gives 255 units, or about 89.6 degrees; the default of 359 gives at most
    // 1017 units, about 357.5 degrees.
    mo->angle += static_cast<angle_t>((degrees * r) / 90) << 22;
}

void P_ActMlookFace(mobj_s *mo)
{
    const float *arg = Argument<float>(mo);
    // The argument is a slope, not an angle: 1 looks up at 45 degrees, and a missing one looks
    // level.
    mo->vertangle = M_ATan(arg ? *arg : 0.0f);
}

void P_ActMlookTurn(mobj_s *mo)
{
    // Sets the slope outright, as the routine above does, but a missing argument leaves the view
    // as it was.
    if (const float *arg = Argument<float>(mo))
        mo->vertangle = M_ATan(*arg);
}

void P_ActMoveFwd(mobj_s *mo)
{
    if (const float *arg = Argument<float>(mo))
    {
        // The push adds to the momentum already there, so repeated calls build up speed and a
        // negative argument pushes backwards.
        mo->mom[0] += *arg * M_Cos(mo->angle);
        mo->mom[1] += *arg * M_Sin(mo->angle);
    }
}

void P_ActMoveRight(mobj_s *mo)
{
    if (const float *arg = Argument<float>(mo))
    {
        // Right is a quarter turn clockwise: facing north at 90 degrees it is 0, east. Facing 0,
        // the unsigned subtraction wraps to 270 degrees, south.
        const angle_t right = mo->angle - ANG90;
        mo->mom[0] += *arg * M_Cos(right);
        mo->mom[1] += *arg * M_Sin(right);
    }
}

void P_ActMoveUp(mobj_s *mo)
{
    if (const float *arg = Argument<float>(mo))
        mo->mom[2] += *arg;
}

void P_ActStopMoving(mobj_s *mo) { mo->mom[0] = mo->mom[1] = mo->mom[2] = 0; }
