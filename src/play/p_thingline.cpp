// Things on a line, found through the GL BSP: only nodes whose child boxes
// overlap the line's box are entered, and the thing lists of the
// subsectors reached are tested.
#include "src/play/p_thingline.h"

#include "qsl/things.h"
#include "src/engine/m_math.h"
#include "src/play/p_geometry.h"
#include "src/play/p_level.h"

static line_s *checkempty_line;

static bool BoxesOverlap(const float *a, const float *b)
{
    return a[BOXRIGHT] >= b[BOXLEFT] && a[BOXLEFT] <= b[BOXRIGHT] &&
           a[BOXTOP] >= b[BOXBOTTOM] && a[BOXBOTTOM] <= b[BOXTOP];
}

// True (go on) when the thing is not on the line or does not block.
static bool PST_CheckThingLine(mobj_s *mo)
{
    if (mo->flags & MF_SPECIAL)
        return true;
    if ((mo->flags & MF_CORPSE) && !(mo->flags & MF_SOLID))
        return true;

    const float square[4] = {mo->y + mo->radius, mo->y - mo->radius, mo->x - mo->radius,
                             mo->x + mo->radius};
    return P_BoxOnLineSide(square, checkempty_line) != -1;
}

static bool TraverseSubsec(int child, const float *box, bool (*func)(mobj_s *))
{
    while (!(unsigned(child) & NF_SUBSECTOR))
    {
        const node_s *node = &nodes[child];
        const bool front = BoxesOverlap(node->bbox[0], box);
        const bool back = BoxesOverlap(node->bbox[1], box);
        if (front && back)
        {
            if (!TraverseSubsec(node->children[0], box, func))
                return false;
            child = node->children[1];
        }
        else if (front)
            child = node->children[0];
        else if (back)
            child = node->children[1];
        else
            return true;
    }

    const subsector_s *sub = &subsectors[unsigned(child) & ~NF_SUBSECTOR];
    for (mobj_s *mo = sub->thinglist; mo; mo = mo->snext)
        if (!func(mo))
            return false;
    return true;
}

bool P_ThingsOnLine(line_s *ld)
{
    checkempty_line = ld;
    // A line of no known slope class has nothing on it.
    if (ld->slopetype < ST_HORIZONTAL || ld->slopetype > ST_NEGATIVE)
        return false;
    return !TraverseSubsec(root_node, ld->bbox, PST_CheckThingLine);
}
