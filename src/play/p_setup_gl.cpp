// The GL-node lumps of a level: GL vertices, segs, subsectors and the BSP
// nodes, in versions 1, 2, 3 and 5.
#include <cfloat>
#include <cstring>
#include <vector>

#include "src/system/i_system.h"
#include "src/engine/m_math.h"
#include "src/play/p_setup_local.h"
#include "src/play/p_level.h"
#include "src/render/r_point.h"

// Turns a level's four GL lumps into linked arrays of vertices, segs, subsectors and BSP nodes.
// The loaders share global arrays and must run in the order vertices, segs, subsectors, nodes,
// after the map's own vertices, lines and sides exist, because each resolves file numbers into
// pointers to what came before. The vertex lump also decides v5_nodes, which selects the record
// layouts of the three later lumps. Numbers read from the lumps are range-checked before they
// index an array, and the code after each check relies on I_Error not returning.
static bool HasMagic(const uint8_t *data, int length, const char *magic)
{
    return length >= 4 && std::memcmp(data, magic, 4) == 0;
}

void LoadGLVertexes(int lump)
{
    int length;
    const uint8_t *data = CacheMapLump(lump, "GL_VERT", &length);

    if (HasMagic(data, length, "gNd4"))
        I_Error("V4 Nodes not supported, please rebuild nodes with NodiX.\n");

    // Version 5 is marked only in this lump, so the flag has to be set before the segs, subsectors
    // and nodes are read.
    if (HasMagic(data, length, "gNd5"))
        v5_nodes = true;

    if (HasMagic(data, length, "gNd5") || HasMagic(data, length, "gNd2"))
    {
        // 16.16 fixed point.
        num_gl_vertexes = (length - 4) / 8;
        // At least one element is allocated, so an empty lump still leaves a real array with a
        // count of 0.
        gl_vertexes = new vertex_s[num_gl_vertexes > 0 ? num_gl_vertexes : 1];
        for (int i = 0; i < num_gl_vertexes; i++)
        {
            const uint8_t *v = data + 4 + (size_t)i * 8;
            // The cast to int32_t keeps the sign: 0x00018000 gives 1.5 and 0xFFFF8000 gives -0.5.
            gl_vertexes[i].x = (float)(int32_t)LumpU32(v) * (1.0f / 65536.0f);
            gl_vertexes[i].y = (float)(int32_t)LumpU32(v + 4) * (1.0f / 65536.0f);
        }
    }
    else
    {
        // Without a magic, each vertex is two signed 16-bit whole units, and there is no header to
        // skip.
        num_gl_vertexes = length / 4;
        gl_vertexes = new vertex_s[num_gl_vertexes > 0 ? num_gl_vertexes : 1];
        for (int i = 0; i < num_gl_vertexes; i++)
        {
            gl_vertexes[i].x = (float)LumpS16(data + i * 4);
            gl_vertexes[i].y = (float)LumpS16(data + i * 4 + 2);
        }
    }
    DoneWithMapLump(data);
}

// A vertex of GL seg i: a GL vertex when the flag bit is set. The numbers
// come from the file, so one beyond its array is the file's fault.
static vertex_s *SegVertex(int i, uint32_t num, uint32_t gl_bit)
{
    if (num & gl_bit)
    {
        // Held in 64 bits so that a large unsigned number stays positive and fails the range check
        // instead of turning into a negative index.
        int64_t gl_index = num & ~gl_bit;
        if (gl_index >= num_gl_vertexes)
            I_Error("Bad GWA file: seg #%d has invalid vertex.\n", i);
        return &gl_vertexes[gl_index];
    }
    int64_t index = num;
    if (index >= numvertexes)
        I_Error("Bad GWA file: seg #%d has invalid vertex.\n", i);
    return &vertexes[index];
}

// The fields every version shares, from the decoded record.
static void SetupSeg(int i, uint32_t v1_num, uint32_t v2_num, uint32_t gl_bit, int line_num,
                     int side, int64_t partner, int64_t no_partner)
{
    // The array was allocated zeroed, so the fields skipped below, such as linedef and sidedef on
    // a miniseg or backsector on a one-sided line, stay null.
    seg_s *seg = &segs[i];
    seg->v1 = SegVertex(i, v1_num, gl_bit);
    seg->v2 = SegVertex(i, v2_num, gl_bit);
    seg->angle = R_PointToAngle(seg->v1->x, seg->v1->y, seg->v2->x, seg->v2->y);
    seg->length = R_PointToDist(seg->v1->x, seg->v1->y, seg->v2->x, seg->v2->y);

    // 0xFFFF marks a seg that lies on no line. It gets no side or sector, so SetupSubsector must
    // test miniseg before it follows sidedef.
    if (line_num == 0xFFFF)
    {
        seg->miniseg = true;
    }
    else
    {
        if (line_num >= numlines)
            I_Error("Bad GWA file: seg #%d has invalid linedef.\n", i);
        line_s *ld = &lines[line_num];
        seg->linedef = ld;
        // The range test comes first because side indexes a two-element array. A line lacking the
        // side that the seg claims is also refused.
        if (side > 1 || !ld->side[side])
            I_Error("Bad GWA file: missing side for seg #%d\n", i);
        seg->side = side;

        // The offset runs from where the line starts as seen from this side, so side 1 measures
        // from v2. On a line from (0,0) to (128,0), a side 1 seg starting at (96,0) has offset 32.
        const vertex_s *from = side ? ld->v2 : ld->v1;
        seg->offset = R_PointToDist(from->x, from->y, seg->v1->x, seg->v1->y);
        seg->sidedef = ld->side[side];
        seg->frontsector = seg->sidedef->sector;
        // Both the flag and the opposite side are needed for a back sector; a line flagged
        // two-sided but missing its other side is treated as one-sided.
        if ((ld->flags & MLF_TwoSided) && ld->side[side ^ 1])
            seg->backsector = ld->side[side ^ 1]->sector;
    }

    if (partner != no_partner)
    {
        if (partner >= numsegs)
            I_Error("Bad GWA file: seg #%d has invalid partner.\n", i);
        // The partner may be a later seg that is not filled in yet. Its address is already final,
        // because the whole array is allocated before the first record is read.
        seg->partner = &segs[partner];
    }
}

// 16-byte records: 32-bit vertices whose GL flag is bit 30 after a "gNd3"
// magic and bit 31 in version 5, and 32-bit partners.
static void LoadV3Segs(const uint8_t *data, int length, uint32_t gl_bit)
{
    // A trailing partial record is dropped by the division.
    numsegs = length / 16;
    if (numsegs == 0)
        I_Error("Bad WAD: level %s contains 0 gl-segs (v3).\n", setup_level_name);
    segs = new seg_s[numsegs]();
    for (int i = 0; i < numsegs; i++)
    {
        const uint8_t *ms = data + (size_t)i * 16;
        // Any nonzero side counts as 1 here, while the 10-byte records pass the raw value and have
        // it checked in SetupSeg.
        SetupSeg(i, LumpU32(ms), LumpU32(ms + 4), gl_bit, LumpU16(ms + 8),
                 LumpU16(ms + 10) ? 1 : 0, LumpU32(ms + 12), 0xFFFFFFFFu);
    }
}

void LoadGLSegs(int lump)
{
    int length;
    const uint8_t *data = CacheMapLump(lump, "GL_SEGS", &length);

    if (HasMagic(data, length, "gNd3"))
    {
        LoadV3Segs(data + 4, length - 4, 0x40000000u);
    }
    else if (v5_nodes)
    {
        LoadV3Segs(data, length, 0x80000000u);
    }
    else
    {
        numsegs = length / 10;
        if (numsegs == 0)
            I_Error("Bad WAD: level %s contains 0 gl-segs.\n", setup_level_name);
        segs = new seg_s[numsegs]();
        for (int i = 0; i < numsegs; i++)
        {
            const uint8_t *ms = data + (size_t)i * 10;
            // Vertex numbers carry their GL flag in bit 15, so 0x8005 is GL vertex 5 and 0x0005 is
            // map vertex 5.
            SetupSeg(i, (uint32_t)LumpU16(ms), (uint32_t)LumpU16(ms + 2), 0x8000u, LumpU16(ms + 4),
                     LumpU16(ms + 6), (uint32_t)LumpU16(ms + 8), 0xFFFFu);
        }
    }
    DoneWithMapLump(data);
}

// One subsector from its seg count and first seg.
static void SetupSubsector(int i, uint32_t count, uint32_t first, uint32_t no_seg, bool v3)
{
    const char *suffix = v3 ? " (V3)" : "";
    // The sum is made in 64 bits because it could wrap in 32: first 0xFFFFFFF0 with count 0x20
    // would come out as 0x10 and pass.
    if (count == 0 || first == no_seg || (uint64_t)first + count > (uint64_t)numsegs)
        I_Error("Bad WAD: level %s has invalid SSECTORS%s.\n", setup_level_name, suffix);

    subsector_s *ss = &subsectors[i];
    // The tail always points at the link to fill next, so the segs are chained in file order
    // without a special case for the first.
    seg_s **tail = &ss->segs;
    for (uint32_t j = 0; j < count; j++)
    {
        seg_s *seg = &segs[first + j];
        // A seg has a single sub_next link, so a second owner would corrupt the first subsector's
        // chain.
        if (seg->front_sub)
            I_Error("Bad GWA file: seg #%d belongs to two subsectors.\n", (int)(first + j));
        seg->front_sub = ss;
        seg->back_sub = nullptr;
        *tail = seg;
        tail = &seg->sub_next;
        // The sector comes from the first seg that lies on a line. A subsector made only of
        // minisegs has none and is rejected below.
        if (!ss->sector && !seg->miniseg)
            ss->sector = seg->sidedef->sector;
    }
    *tail = nullptr;

    if (!ss->sector)
        I_Error("Bad WAD: level %s has crazy SSECTORS%s.\n", setup_level_name, suffix);

    ss->thinglist = nullptr;
    // A placeholder until LoadGLNodes points it at the box stored in the parent node. It remains
    // in use when the level has no nodes.
    ss->bbox = dummy_bbox;
    // Pushes onto the front of the sector's list, which therefore ends up in reverse file order.
    ss->sec_next = ss->sector->subsectors;
    ss->sector->subsectors = ss;
}

void LoadGLSubsectors(int lump)
{
    int length;
    const uint8_t *data = CacheMapLump(lump, "GL_SSECT", &length);

    // A "gNd3" lump carries its magic before the records, as GL_SEGS does.
    bool magic = HasMagic(data, length, "gNd3");
    if (magic || v5_nodes)
    {
        // Version 5 uses the same 8-byte records but has no magic in this lump, so its records
        // start at byte 0.
        const uint8_t *records = magic ? data + 4 : data;
        numsubsectors = (magic ? length - 4 : length) / 8;
        if (numsubsectors == 0)
            I_Error("Bad WAD: level %s contains 0 ssectors (v3).\n", setup_level_name);
        subsectors = new subsector_s[numsubsectors]();
        for (int i = 0; i < numsubsectors; i++)
        {
            const uint8_t *ms = records + (size_t)i * 8;
            SetupSubsector(i, LumpU32(ms), LumpU32(ms + 4), 0xFFFFFFFFu, true);
        }
    }
    else
    {
        numsubsectors = length / 4;
        if (numsubsectors == 0)
            I_Error("Bad WAD: level %s contains 0 ssectors.\n", setup_level_name);
        subsectors = new subsector_s[numsubsectors]();
        for (int i = 0; i < numsubsectors; i++)
        {
            const uint8_t *ms = data + (size_t)i * 4;
            SetupSubsector(i, (uint32_t)LumpU16(ms), (uint32_t)LumpU16(ms + 2), 0xFFFFu, false);
        }
    }
    DoneWithMapLump(data);

    // Every seg lies in exactly one subsector: the grouping and the
    // deep-water pass read each seg's subsector.
    for (int i = 0; i < numsegs; i++)
        if (!segs[i].front_sub)
            I_Error("Bad GWA file: seg #%d belongs to no subsector.\n", i);
}

// Every child names an existing node or subsector, and the walk from the
// root meets no node twice, so later walks of the tree end.
static void CheckNodeTree()
{
    for (int i = 0; i < numnodes; i++)
    {
        for (int side = 0; side < 2; side++)
        {
            unsigned int child = (unsigned int)nodes[i].children[side];
            // The flag chooses which array the remaining bits index, and each is checked against
            // its own count.
            bool ok = (child & NF_SUBSECTOR) ? (child & ~NF_SUBSECTOR) < (unsigned int)numsubsectors
                                             : child < (unsigned int)numnodes;
            if (!ok)
                I_Error("Bad GWA file: node #%d has an invalid child.\n", i);
        }
    }
    if (numnodes == 0)
        return;

    // An explicit stack is used, so a very deep tree does not use up the call stack. The loop
    // above has already proved every child in range, which makes indexing seen valid.
    std::vector<bool> seen(numnodes, false);
    std::vector<int> pending = {root_node};
    while (!pending.empty())
    {
        int n = pending.back();
        pending.pop_back();
        if (seen[n])
            I_Error("Bad GWA file: node #%d is reached twice.\n", n);
        seen[n] = true;
        for (int side = 0; side < 2; side++)
            if (!((unsigned int)nodes[n].children[side] & NF_SUBSECTOR))
                pending.push_back(nodes[n].children[side]);
    }
}

void LoadGLNodes(int lump)
{
    int length;
    const uint8_t *data = CacheMapLump(lump, "GL_NODES", &length);

    // Both layouts share 24 bytes, four for the partition line's values and eight for the boxes,
    // each 16 bits wide; two children of 4 or 2 bytes then give 32 or 28.
    int record = v5_nodes ? 32 : 28;
    numnodes = length / record;
    nodes = new node_s[numnodes > 0 ? numnodes : 1]();
    for (int i = 0; i < numnodes; i++)
    {
        const uint8_t *mn = data + (size_t)i * record;
        node_s *nd = &nodes[i];
        nd->div.x = (float)LumpS16(mn);
        nd->div.y = (float)LumpS16(mn + 2);
        nd->div.dx = (float)LumpS16(mn + 4);
        nd->div.dy = (float)LumpS16(mn + 6);
        nd->div_len = R_PointToDist(0, 0, nd->div.dx, nd->div.dy);
        for (int side = 0; side < 2; side++)
            for (int k = 0; k < 4; k++)
                nd->bbox[side][k] = (float)LumpS16(mn + 8 + side * 8 + k * 2);

        for (int side = 0; side < 2; side++)
        {
            unsigned int child;
            if (v5_nodes)
            {
                child = LumpU32(mn + 24 + side * 4);
            }
            else
            {
                child = (unsigned int)LumpU16(mn + 24 + side * 2);
                // Moves the 16-bit subsector flag to the in-memory one, so 0x8003 becomes
                // NF_SUBSECTOR | 3. Version 5 children are stored as read.
                if (child & 0x8000)
                    child = NF_SUBSECTOR | (child & 0x7FFF);
            }
            nd->children[side] = (int)child;
        }
    }
    DoneWithMapLump(data);

    // The root is the last node in the lump. With no nodes it is subsector 0, which exists because
    // LoadGLSubsectors refuses an empty lump.
    root_node = numnodes > 0 ? numnodes - 1 : (int)NF_SUBSECTOR;
    CheckNodeTree();

    for (int i = 0; i < numnodes; i++)
    {
        for (int side = 0; side < 2; side++)
        {
            unsigned int child = (unsigned int)nodes[i].children[side];
            // The subsector keeps a pointer into the node array, not a copy, so the nodes must
            // live as long as the subsectors use their boxes. This pass has to follow
            // CheckNodeTree, which validates the index.
            if (child & NF_SUBSECTOR)
                subsectors[child & ~NF_SUBSECTOR].bbox = nodes[i].bbox[side];
        }
    }

    // With no nodes there is no parent box to borrow, so the shared placeholder is grown around
    // both ends of every seg. Otherwise it is left cleared.
    M_ClearBox(dummy_bbox);
    if (numnodes == 0)
    {
        for (int i = 0; i < numsegs; i++)
        {
            M_AddToBox(dummy_bbox, segs[i].v1->x, segs[i].v1->y);
            M_AddToBox(dummy_bbox, segs[i].v2->x, segs[i].v2->y);
        }
    }
}
