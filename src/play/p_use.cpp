// The player's use action.
#include "src/play/p_use.h"

#include <algorithm>
#include <limits>

#include "qsl/lines.h"
#include "qsl/things.h"
#include "src/engine/e_player.h"
#include "src/engine/m_math.h"
#include "src/play/p_contact.h"
#include "src/play/p_lineact.h"
#include "src/play/p_map.h"
#include "src/play/p_mobj.h"
#include "src/play/p_traverse.h"
#include "src/play/p_level.h"
#include "src/sound/s_sound.h"

namespace
{

// Line flag: a use goes on through this line after using it.
constexpr int MLF_PassThru = 0x200;

// The user and the opening the trace has come through so far.
struct use_state_s
{
    // The body that acts, skipped when the trace meets it.
    mobj_s *usething;
    // Both bounds only tighten as lines are passed: near sectors of 0 to 128 and then 24 to 96
    // leave 24 to 96.
    float use_lower;
    float use_upper;
};

void PlayNoWay(mobj_s *user)
{
    if (user->info && user->info->noway_sound)
        S_StartFX(user->info->noway_sound, P_MobjGetSfxCategory(user), user, 0);
}

// Runs for each crossing, near to far; true lets the trace go on and false ends it.
bool UseTraverse(intercept_s *in, void *data)
{
    use_state_s *st = static_cast<use_state_s *>(data);
    mobj_s *user = st->usething;

    if (in->thing)
    {
        mobj_s *thing = in->thing;
        if (thing == user || !(thing->extendedflags & EF_USABLE) || !thing->info ||
            !thing->info->touch_state)
            return true;
        // A use that P_UseThing reports as done ends the trace, otherwise it goes on behind the
        // thing.
        return !P_UseThing(user, thing, st->use_lower, st->use_upper);
    }

    line_s *ld = in->line;
    // The side is the user's own, so the sector taken is the one on the near side of the line.
    const int side = P_PointOnLineSide(user->x, user->y, ld) == 1 ? 1 : 0;
    const sector_s *sec = side ? ld->backsector : ld->frontsector;
    if (sec)
    {
        st->use_lower = std::max(st->use_lower, sec->f_h);
        st->use_upper = std::min(st->use_upper, sec->c_h);
    }

    // Shootable and walkable specials fall through and count as plain lines.
    if (ld->special && ld->special->type != line_shootable && ld->special->type != line_walkable)
    {
        P_UseSpecialLine(user, ld, side, st->use_lower, st->use_upper);
        return (ld->flags & MLF_PassThru) != 0;
    }

    // A solid line or a closed opening stops the reach.
    if (ld->gap_num == 0 || st->use_upper <= st->use_lower)
    {
        PlayNoWay(user);
        return false;
    }
    return true;
}

}  // namespace

void P_UseLines(player_s *player)
{
    mobj_s *mo = player->mo;
    use_state_s st;
    st.usething = mo;
    // The opening starts unbounded, so the first sector sets both ends.
    st.use_lower = -std::numeric_limits<float>::max();
    st.use_upper = std::numeric_limits<float>::max();
    const float x2 = mo->x + USERANGE * M_Cos(mo->angle);
    const float y2 = mo->y + USERANGE * M_Sin(mo->angle);
    P_PathTraverse(mo->x, mo->y, x2, y2, PT_ADDLINES | PT_ADDTHINGS, UseTraverse, &st);
}
