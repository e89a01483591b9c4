// The one-room test level.
#include "tests/support/box_level.h"

#include <gtest/gtest.h>

#include "qsl/states.h"
#include "src/engine/m_math.h"
#include "src/play/p_blockmap.h"
#include "src/play/p_level.h"

namespace krag_test
{

// Fills the engine's global level arrays by hand with one sector, its four walls and a single
// subsector, then builds the block maps from them. The arrays are owned here: making a level first
// frees the one before, and FreeBoxLevel deletes them and clears the pointers and counts.
// ForeverState stands apart and deals only with the state table.
void MakeBoxLevel(float half, float floor_h, float ceil_h)
{
    FreeBoxLevel();

    numvertexes = 4;
    vertexes = new vertex_s[4]{{-half, -half}, {-half, half}, {half, half}, {half, -half}};

    numsectors = 1;
    sectors = new sector_s[1]{};
    sector_s *sec = &sectors[0];
    sec->f_h = sec->old_f_h = floor_h;
    sec->c_h = sec->old_c_h = ceil_h;
    sec->props.lightlevel = 160;
    sec->props.gravity = 8;
    sec->props.friction = 0.9063f;
    sec->props.drag = 0.99f;
    sec->p = &sec->props;
    sec->sound_player = -1;
    // The whole room is one gap that sight passes through.
    static vgap_t room_gap;
    // The sector keeps a pointer to this gap, so it must outlive the call; it is assigned here,
    // not initialised, so that a second level gets its own heights.
    room_gap = {floor_h, ceil_h};
    sec->sight_gaps = &room_gap;
    sec->sight_gap_num = 1;
    sec->max_gaps = 1;

    numsides = 4;
    sides = new side_s[4]{};
    numlines = 4;
    lines = new line_s[4]{};
    linebuffer = new line_s *[4];
    sec->linecount = 4;
    sec->lines = linebuffer;
    // Clockwise, so that every line's front faces into the room.
    for (int i = 0; i < 4; i++)
    {
        line_s *ld = &lines[i];
        ld->v1 = &vertexes[i];
        ld->v2 = &vertexes[(i + 1) % 4];
        ld->dx = ld->v2->x - ld->v1->x;
        ld->dy = ld->v2->y - ld->v1->y;
        ld->length = 2 * half;
        ld->slopetype = ld->dx == 0 ? ST_VERTICAL : ST_HORIZONTAL;
        M_ClearBox(ld->bbox);
        M_AddToBox(ld->bbox, ld->v1->x, ld->v1->y);
        M_AddToBox(ld->bbox, ld->v2->x, ld->v2->y);
        sides[i].sector = sec;
        ld->side[0] = &sides[i];
        ld->frontsector = sec;
        ld->blocked = true;
        linebuffer[i] = ld;
    }

    numsubsectors = 1;
    subsectors = new subsector_s[1]{};
    subsectors[0].sector = sec;
    subsectors[0].bbox = dummy_bbox;
    sec->subsectors = &subsectors[0];
    numnodes = 0;
    // With no nodes the root is the subsector flag with index 0, which is the one subsector.
    root_node = static_cast<int>(NF_SUBSECTOR);

    P_GenerateBlockMap(static_cast<int>(-half), static_cast<int>(-half), static_cast<int>(half),
                       static_cast<int>(half));
    P_CreateThingBlockMap();
}

void FreeBoxLevel()
{
    // The subsector pointer tells whether a level stands, so freeing twice or before the first
    // level does nothing.
    if (!subsectors)
        return;
    // The block maps and touch nodes go first, while the sectors they are freed through still
    // exist.
    P_DestroyBlockMap();
    for (int i = 0; i < numsectors; i++)
        P_FreeSectorTouchNodes(&sectors[i]);
    delete[] vertexes;
    delete[] sectors;
    delete[] sides;
    delete[] lines;
    delete[] linebuffer;
    delete[] subsectors;
    vertexes = nullptr;
    sectors = nullptr;
    sides = nullptr;
    lines = nullptr;
    linebuffer = nullptr;
    subsectors = nullptr;
    numvertexes = numsectors = numsides = numlines = numsubsectors = 0;
}

int ForeverState()
{
    if (!states || num_states < 2)
    {
        static state_s table[2];
        table[1].tics = -1;
        states = table;
        num_states = 2;
        return 1;
    }
    // The search starts at 1, so a result of 0 comes only with the test failure below.
    for (int i = 1; i < num_states; i++)
        if (states[i].tics < 0 && !states[i].action)
            return i;
    ADD_FAILURE() << "no state lasts for ever";
    return 0;
}

}  // namespace krag_test
