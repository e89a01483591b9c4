// Map objects: the counted references between them, the sound category of
// their sounds, and the interpolation of their positions and angles
// between tics.
#include "src/play/p_mobj.h"

#include <cmath>
#include <cstdint>

#include "qsl/states.h"
#include "qsl/things.h"
#include "src/engine/e_main.h"
#include "src/engine/n_network.h"
#include "src/play/p_level.h"

// All bits set rather than null, so a walk that strays onto an unlinked object's links cannot take
// them for the end of the list.
mobj_s *const MOBJ_FREED = reinterpret_cast<mobj_s *>(~uintptr_t(0));

mobj_s *mobjlisthead = nullptr;

// A count that drops to zero frees nothing here; only the removal-queue sweep frees. That is why
// setting the same object again may dip its count by one and restore it.
static void ChangeRef(mobj_s *&field, mobj_s *ref)
{
    if (field)
        field->refcount--;
    field = ref;
    if (ref)
        ref->refcount++;
}

void mobj_s::SetTarget(mobj_s *ref) { ChangeRef(target, ref); }
void mobj_s::SetSource(mobj_s *ref) { ChangeRef(source, ref); }
void mobj_s::SetTracer(mobj_s *ref) { ChangeRef(tracer, ref); }
void mobj_s::SetSupportObj(mobj_s *ref) { ChangeRef(supportobj, ref); }
void mobj_s::SetAboveMo(mobj_s *ref) { ChangeRef(above_mo, ref); }
void mobj_s::SetBelowMo(mobj_s *ref) { ChangeRef(below_mo, ref); }

void mobj_s::SetRealSource(mobj_s *ref)
{
    if (ref)
    {
        // With monster A firing missile B and B firing missile C, passing C stores A. A missile
        // without a source ends the walk and is stored itself.
        while (ref->source && (ref->flags & MF_MISSILE))
            ref = ref->source;
    }
    ChangeRef(source, ref);
}

static void ClearIfRemoved(mobj_s *&field)
{
    // Reading through the field is valid even for a removed object: its memory stays as long as
    // the count held here is not given back.
    if (field && field->isRemoved())
    {
        field->refcount--;
        field = nullptr;
    }
}

void mobj_s::ClearStaleRefs()
{
    ClearIfRemoved(target);
    ClearIfRemoved(source);
    ClearIfRemoved(tracer);
    ClearIfRemoved(supportobj);
    ClearIfRemoved(above_mo);
    ClearIfRemoved(below_mo);
}

void P_ClearAllStaleRefs()
{
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
        mo->ClearStaleRefs();
    // The attacker is cleared without touching a refcount, unlike the object fields above.
    for (player_s *p : players)
        if (p && p->attacker && p->attacker->isRemoved())
            p->attacker = nullptr;
}

int P_MobjGetSfxCategory(const mobj_s *mo)
{
    if (mo->player)
    {
        if (splitscreen_mode && mo->player->mo == mo)
            return 1;
        if (mo->player->pnum == displayplayer)
            return 1;
        return 3;
    }
    return (mo->extendedflags & EF_MONSTER) ? 4 : 5;
}

void P_SetMobjDirAndSpeed(mobj_s *mo, angle_t angle, float slope, float speed)
{
    // The slope is a tangent, so speed is the length of the whole 3D vector: slope 1 at speed 20
    // gives about 14.1 upward and 14.1 along the ground.
    mo->angle = angle;
    mo->vertangle = M_ATan(slope);
    const float vc = M_Cos(mo->vertangle);
    mo->mom[2] = M_Sin(mo->vertangle) * speed;
    mo->mom[0] = vc * speed * M_Cos(angle);
    mo->mom[1] = vc * speed * M_Sin(angle);
}

void mobj_s::GetDrawnPosition(float out[3]) const
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
    // Also keeps the division below from dividing by zero. With lerp_num 4 and lerp_pos 1, a move
    // from 0 to 8 is drawn at 2.
    if (lerp_num <= 0)
        return;
    for (int i = 0; i < 3; i++)
        out[i] = lerp_from[i] + (out[i] - lerp_from[i]) * lerp_pos / lerp_num;
}

void mobj_s::GetInterpolatedPosition(float out[3]) const
{
    GetDrawnPosition(out);
    const float f = N_GetInterpolater();
    if (f == 1.0f)
        return;
    for (int i = 0; i < 3; i++)
        out[i] = last_pos[i] * (1.0f - f) + out[i] * f;
}

// From `last` to `now` the short way round.
static float InterpolateAngle(angle_t now, angle_t last)
{
    const float f = N_GetInterpolater();
    const float a = static_cast<float>(now), b = static_cast<float>(last);
    // A full turn is 2^32, so a difference beyond half of that goes the other way round. From 350
    // to 10 degrees, d is -340 and becomes 20; the result then runs up to 370, as it is not
    // wrapped back.
    const float d = a - b;
    if (d < -2147483648.0f)
        return b + f * (d + 4294967296.0f);
    if (d > 2147483648.0f)
        return b + f * (d - 4294967296.0f);
    return b + f * d;
}

float mobj_s::GetInterpolatedAngle() const { return InterpolateAngle(angle, last_angle); }

float mobj_s::GetInterpolatedVertAngle() const
{
    return InterpolateAngle(vertangle, last_vertangle);
}

void mobj_s::UpdateLastTicRender()
{
    // The drawn position, not x, y, z: an object in the middle of a movement interpolation would
    // otherwise jump between frames.
    GetDrawnPosition(last_pos);
    last_angle = angle;
    last_vertangle = vertangle;
    last_model_skin = model_skin;
    last_model_last_frame = model_last_frame;
    last_model_anim = state ? state->md5_anim : 0;
}

void P_UpdateInterpolationHistory()
{
    // This has to run before anything moves in the tic; afterwards the old and new values would be
    // equal and nothing would be interpolated.
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
        mo->UpdateLastTicRender();
    for (int i = 0; i < numsectors; i++)
    {
        sectors[i].old_f_h = sectors[i].f_h;
        sectors[i].old_c_h = sectors[i].c_h;
    }
    for (int i = 0; i < numextrafloors; i++)
    {
        extrafloors[i].old_top_h = extrafloors[i].top_h;
        extrafloors[i].old_bottom_h = extrafloors[i].bottom_h;
    }
}
