// The state machine of map objects: entering a state with its action,
// deferring a change to the object's next thinker pass, and sending a
// state reached through another definition's states to the object's own
// state of the same label.
#include "qsl/states.h"
#include "qsl/things.h"
#include "src/engine/e_player.h"
#include "src/system/i_system.h"
#include "src/play/p_mobj.h"

int P_MobjFindLabel(const mobj_s *mo, const char *label)
{
    return QSL_StateFindLabel(mo->info->state_grp, label, true);
}

int P_MobjRedirectState(const mobj_s *mo, int state)
{
    const std::vector<state_range_t> &ranges = mo->info->state_grp;
    if (ranges.empty())
        I_Error("Assertion '%s' failed in %s (%s:%d).\n", "! mobj->info->state_grp.empty()",
                __func__, __FILE__, __LINE__);
    if (state < ranges.back().first && states[state].label)
    {
        const int own = QSL_StateFindLabel(ranges, states[state].label, true);
        if (own)
            return own;
    }
    return state;
}

// The null state removes an object, except a player's own body: the
// player's every tic goes through it, so a definition or patch whose
// states run out for it leaves the body holding its last state. The held
// state is its own successor, so that pain, death, walking and attacks can
// still send the body on; lasting for ever, it never moves there alone.
static bool RemoveUnlessPlayerBody(mobj_s *mo)
{
    if (mo->player && mo->player->mo == mo)
    {
        mo->tics = -1;
        mo->next_state = mo->state;
        return false;
    }
    P_RemoveMobj(mo);
    return false;
}

// Enters state n of a live object; n is not 0.
static bool EnterState(mobj_s *mo, int n)
{
    const state_s *s = &states[n];
    const state_s *o = mo->state;
    if ((s->flags & STATEF_MODEL) && (o->flags & STATEF_MODEL) && s->sprite == o->sprite &&
        s->tics > 1)
    {
        mo->model_last_frame = o->frame;
        mo->model_last_anim = o->md5_anim;
    }
    else
        mo->model_last_frame = -1;

    mo->state = s;
    mo->tics = s->tics;
    mo->next_state = s->next_state ? &states[s->next_state] : nullptr;

    if (s->action)
        s->action(mo);
    return true;
}

bool P_SetMobjState(mobj_s *mo, int n)
{
    if (mo->isRemoved())
        return false;
    if (n == 0)
        return RemoveUnlessPlayerBody(mo);
    return EnterState(mo, n);
}

bool P_SetMobjState2(mobj_s *mo, int n)
{
    if (mo->isRemoved())
        return false;
    if (n == 0)
        return RemoveUnlessPlayerBody(mo);
    n = P_MobjRedirectState(mo, n);
    if (mo->isRemoved())
        return false;
    return EnterState(mo, n);
}

bool P_SetMobjStateDeferred(mobj_s *mo, int n, int tic_skip)
{
    if (mo->isRemoved() || !mo->next_state)
        return false;
    mo->next_state = n ? &states[n] : nullptr;
    mo->tics = 0;
    mo->tic_skip = tic_skip;
    return true;
}
