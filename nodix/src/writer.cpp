// Writing a built level: the GL lumps in the version the level needs
// (upgrading to V5 where the smaller layouts cannot hold it), the normal
// nodes and map lumps when wanted, blockmap, reject and the GL marker keys.
#include "nodix/src/blockmap.h"
#include "nodix/src/level.h"
#include "nodix/src/node.h"
#include "nodix/src/system.h"
#include "nodix/src/wad.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

// Both layout flags are set again by SaveLevel for each level and read by the Put functions, so
// nothing below may run before it has chosen them. They can both be 1 when a V3 request is
// upgraded, which is why V5 is tested first where the two compete.
static int lev_force_v3;
static int lev_force_v5;
// The next node number to give out; PutNodeTree resets it to 0, and PutOneNode advances it through
// the recursion.
static int node_cur_index;

// Records a soft or hard overflow of a lump; a hard one takes precedence.
static void CheckLimits(int count, int soft_limit, int hard_limit, int bit)
{
    // A limit of 0 turns that check off. With limits 32767 and 65534, a count of 40000 marks a
    // soft failure, 65535 marks only a hard one, and 65534 itself is still soft.
    if (hard_limit > 0 && count > hard_limit)
        MarkHardFailure(bit);
    else if (soft_limit > 0 && count > soft_limit)
        MarkSoftFailure(bit);
}

// Ends the buffer's ownership of its bytes and hands them to the lump. The size is fetched in its
// own statement because C++ does not fix the order in which call arguments are evaluated.
static void PutLump(lump_t *lump, byte_buf_t &buf)
{
    int size = buf.Size();
    TakeLumpData(lump, buf.Release(), size);
}

// Writes four bytes per vertex, in array order, for either the GL or the normal vertices. No
// number is stored, so a record's place in the lump is the only thing a seg's vertex reference can
// match.
static void PutVertices(const char *name, int do_gl)
{
    lump_t *lump = do_gl ? CreateGLLump(name) : CreateLevelLump(name);
    byte_buf_t buf;
    buf.Reserve(4 * (size_t)(do_gl ? num_gl_vert : num_normal_vert));
    int count = 0;
    for (int i = 0; i < num_vertices; i++)
    {
        vertex_t *vert = lev_vertices[i];
        // Both sides are reduced to true or false first, so the flag bit compares correctly with
        // any nonzero do_gl.
        if (((vert->index & IS_GL_VERTEX) != 0) != (do_gl != 0))
            continue;
        buf.U16(IRound(vert->x));
        buf.U16(IRound(vert->y));
        count++;
    }
    int expect = do_gl ? num_gl_vert : num_normal_vert;
    if (count != expect)
        InternalError("PutVertices miscounted (%d != %d)", count, expect);
    PutLump(lump, buf);
    // GL vertices have no hard limit here, since SaveLevel moves a V1 or V2 level with more than
    // 32767 of them to the V5 layout.
    if (do_gl)
        CheckLimits(count, 32767, 0, LIMIT_GL_VERT);
    else
        CheckLimits(count, 32767, 65534, LIMIT_VERTEXES);
}

// The GL vertices in 16.16 fixed point, as the V2, V5 and compressed
// layouts hold them; returns how many were written.
static int PutFixedGLVertices(byte_buf_t &buf, const char *who)
{
    int count = 0;
    for (int i = 0; i < num_vertices; i++)
    {
        vertex_t *vert = lev_vertices[i];
        if (!(vert->index & IS_GL_VERTEX))
            continue;
        // The cast drops what is finer than 1/65536, toward zero: 1.5 becomes 0x00018000. Going
        // through int32_t gives negatives their two's complement form, so -1.5 becomes 0xFFFE8000;
        // converting a negative double straight to unsigned would be undefined.
        buf.U32((uint32_t)(int32_t)(vert->x * 65536.0));
        buf.U32((uint32_t)(int32_t)(vert->y * 65536.0));
        count++;
    }
    if (count != num_gl_vert)
        InternalError("%s miscounted (%d != %d)", who, count, num_gl_vert);
    return count;
}

// The V2 and V5 layouts differ only in the four-byte tag; eight bytes per vertex follow it in
// both.
static void PutV2Vertices(int do_v5)
{
    lump_t *lump = CreateGLLump("GL_VERT");
    byte_buf_t buf;
    buf.Reserve(4 + 8 * (size_t)num_gl_vert);
    buf.Raw(do_v5 ? "gNd5" : "gNd2", 4);
    int count = PutFixedGLVertices(buf, "PutV2Vertices");
    PutLump(lump, buf);
    CheckLimits(count, 32767, 0, LIMIT_GL_VERT);
}

// Each record takes 26 bytes. Texture names are copied as fixed fields of eight bytes, with no
// terminator added.
static void PutSectors()
{
    lump_t *lump = CreateLevelLump("SECTORS");
    byte_buf_t buf;
    for (int i = 0; i < num_sectors; i++)
    {
        sector_t *sec = lev_sectors[i];
        buf.U16(sec->floor_h);
        buf.U16(sec->ceil_h);
        buf.Raw(sec->floor_tex, 8);
        buf.Raw(sec->ceil_tex, 8);
        buf.U16(sec->light);
        buf.U16(sec->special);
        buf.U16(sec->tag);
    }
    PutLump(lump, buf);
    CheckLimits(num_sectors, 32767, 65534, LIMIT_SECTORS);
}

// Each record takes 30 bytes, with the textures in the order upper, lower, middle. A side without
// a sector gets 0xFFFF.
static void PutSidedefs()
{
    lump_t *lump = CreateLevelLump("SIDEDEFS");
    byte_buf_t buf;
    for (int i = 0; i < num_sidedefs; i++)
    {
        sidedef_t *side = lev_sidedefs[i];
        buf.U16(side->x_offset);
        buf.U16(side->y_offset);
        buf.Raw(side->upper_tex, 8);
        buf.Raw(side->lower_tex, 8);
        buf.Raw(side->mid_tex, 8);
        buf.U16(side->sector ? side->sector->index : 0xFFFF);
    }
    PutLump(lump, buf);
    CheckLimits(num_sidedefs, 32767, 65534, LIMIT_SIDEDEFS);
}

// Records are 16 bytes with `ulvar` and 14 without: the first form holds a one-byte type and five
// special bytes where the second holds a 16-bit type and tag.
static void PutLinedefs(int ulvar)
{
    lump_t *lump = CreateLevelLump("LINEDEFS");
    byte_buf_t buf;
    for (int i = 0; i < num_linedefs; i++)
    {
        linedef_t *line = lev_linedefs[i];
        buf.U16(line->start->index);
        buf.U16(line->end->index);
        buf.U16(line->flags);
        if (ulvar)
        {
            buf.U8(line->type);
            for (int k = 0; k < 5; k++)
                buf.U8(line->specials[k]);
        }
        else
        {
            buf.U16(line->type);
            buf.U16(line->tag);
        }
        // 0xFFFF marks a missing side, so no real sidedef may carry that number; the hard limit of
        // 65534 in PutSidedefs keeps the numbers below it.
        buf.U16(line->right ? line->right->index : 0xFFFF);
        buf.U16(line->left ? line->left->index : 0xFFFF);
    }
    PutLump(lump, buf);
    CheckLimits(num_linedefs, 32767, 65534, LIMIT_LINEDEFS);
}

// Whether a lump of segs writes `seg`: every seg must have reached a
// subsector, and those dropped or degenerate (and minisegs, for the
// normal lumps) stay out.
static bool IsWrittenSeg(const seg_t *seg, int with_minisegs)
{
    // This test comes first so that an unnumbered seg stops the build even if it is degenerate,
    // instead of being left out silently.
    if (seg->index < 0)
        InternalError("Seg %p never reached a subsector !", (void *)seg);
    if (seg->index >= SEG_DROPPED || seg->degenerate)
        return false;
    return with_minisegs || seg->linedef;
}

// Fills a lump of fixed-size records, `record` bytes each after the `head`
// bytes the buffer holds, with one record for every seg it writes, in
// index order: `put(seg, rec)` fills each. Returns how many there are.
template <typename Put>
static int PutSegRecords(byte_buf_t &buf, size_t record, int with_minisegs, Put put)
{
    // Whatever the caller has already put in the buffer, such as a tag or a count, is kept, and
    // all record offsets are taken from here.
    size_t head = buf.Size();
    // The build numbers the written segs from 0 up without repeats, so
    // each record's place is its seg's number, and the segs are visited as
    // they lie in memory (the order they were made in) rather than fetched
    // one by one in index order, in one pass.
    buf.Resize(head + record * (size_t)num_complete_seg);
    // One mark per record place, used to notice a number that comes up twice before it overwrites
    // an earlier record.
    std::vector<uint8_t> filled(num_complete_seg, 0);
    int count = 0;
    for (int i = 0; i < num_segs; i++)
    {
        seg_t *seg = lev_segs[i];
        if (!IsWrittenSeg(seg, with_minisegs))
            continue;
        // The range test must precede the lookup, which would otherwise read past the marks.
        // Leaving the loop early abandons the direct placement and normally leads to the sorted
        // pass below.
        if (seg->index >= num_complete_seg || filled[seg->index])
            break;
        filled[seg->index] = 1;
        put(seg, buf.Data() + head + record * (size_t)seg->index);
        count++;
    }
    // Distinct numbers below num_complete_seg, and as many of them as that, leave no place empty,
    // so the records are complete and already in index order.
    if (count == num_complete_seg)
        return count;

    // Any other numbering: the segs are sorted by number and written again
    // (a short count is the caller's to report).
    std::vector<seg_t *> list;
    // The list is gathered afresh from all segs, because the first pass may have stopped partway.
    // `put` can therefore run twice for one seg and must depend only on the seg and the record it
    // is given.
    for (int i = 0; i < num_segs; i++)
        if (IsWrittenSeg(lev_segs[i], with_minisegs))
            list.push_back(lev_segs[i]);
    std::sort(list.begin(), list.end(),
              [](const seg_t *a, const seg_t *b) { return a->index < b->index; });
    // The size now follows the list, larger or smaller than first assumed, and the loop overwrites
    // every record left from the first pass.
    buf.Resize(head + record * list.size());
    for (size_t k = 0; k < list.size(); k++)
        put(list[k], buf.Data() + head + record * k);
    return (int)list.size();
}

// Gives -1 when there is no partner or when the partner's number shows that it was not written, so
// a lump never refers to a seg it lacks. Callers turn -1 into all ones at their field's width.
static int SegPartnerIndex(const seg_t *seg)
{
    if (!seg->partner || seg->partner->index < 0 || seg->partner->index >= SEG_DROPPED)
        return -1;
    return seg->partner->index;
}

// Writes 12-byte records without minisegs, which is why `line` can be used unchecked. The angle is
// scaled by 65536/360, so a quarter turn of 90 is stored as 16384.
static void PutSegs()
{
    lump_t *lump = CreateLevelLump("SEGS");
    byte_buf_t buf;
    int count = PutSegRecords(buf, 12, 0, [](const seg_t *seg, uint8_t *rec) {
        const linedef_t *line = seg->linedef;
        // The offset is measured from the end of the line where its side begins: the line's start
        // for side 0, its end for side 1.
        const vertex_t *from = seg->side ? line->end : line->start;
        double dx = seg->start->x - from->x, dy = seg->start->y - from->y;
        StoreU16(rec, seg->start->index);
        StoreU16(rec + 2, seg->end->index);
        // only this lump stores a seg's direction: it is worked out here
        StoreU16(rec + 4, (int)(UtilComputeAngle(seg->pdx, seg->pdy) * 182.04444444444445));
        StoreU16(rec + 6, line->index);
        StoreU16(rec + 8, seg->side);
        // The distance is rounded up to a whole unit: dx 3 and dy 4 give 5, while dx 1 and dy 1
        // give 1.41 and are stored as 2.
        StoreU16(rec + 10, (int)ceil(sqrt(dx * dx + dy * dy)));
    });
    if (count != num_complete_seg)
        InternalError("PutSegs miscounted (%d != %d)", count, num_complete_seg);
    PutLump(lump, buf);
    CheckLimits(count, 32767, 65534, LIMIT_SEGS);
}

// Swaps the in-memory GL mark for the one the layout uses. GL vertex 5 becomes 0x8005 with a flag
// of 0x8000, and normal vertex 5 stays 5. Numbers must stay below the flag bit, or the two kinds
// could not be told apart.
static uint32_t GLVertexRef(const vertex_t *vert, uint32_t gl_flag)
{
    if (vert->index & IS_GL_VERTEX)
        return (uint32_t)(vert->index & ~IS_GL_VERTEX) | gl_flag;
    return (uint32_t)vert->index;
}

// The linedef field of every GL seg layout is 16 bits with 0xFFFF kept for
// minisegs; a higher number cannot be stored, and the level fails rather
// than point its segs at the wrong lines (in GWA mode no LINEDEFS lump
// catches it).
static int GLSegLinedef(const seg_t *seg)
{
    if (!seg->linedef)
        return 0xFFFF;
    if (seg->linedef->index > 65534)
        MarkHardFailure(LIMIT_LINEDEFS);
    return seg->linedef->index;
}

// Writes 10-byte records, minisegs included, with 0x8000 marking a GL vertex and 0xFFFF a missing
// partner.
static void PutGLSegs()
{
    lump_t *lump = CreateGLLump("GL_SEGS");
    byte_buf_t buf;
    int count = PutSegRecords(buf, 10, 1, [](const seg_t *seg, uint8_t *rec) {
        StoreU16(rec, (int)GLVertexRef(seg->start, 0x8000));
        StoreU16(rec + 2, (int)GLVertexRef(seg->end, 0x8000));
        StoreU16(rec + 4, GLSegLinedef(seg));
        StoreU16(rec + 6, seg->side);
        int partner = SegPartnerIndex(seg);
        StoreU16(rec + 8, partner < 0 ? 0xFFFF : partner);
    });
    // Partner numbers must stay clear of 0xFFFF. SaveLevel switches V1 and V2 levels to V5 above
    // this count, so getting here with more means that choice went wrong.
    if (count > 65534)
        InternalError("PutGLSegs with %d (> 65534) segs", count);
    if (count != num_complete_seg)
        InternalError("PutGLSegs miscounted (%d != %d)", count, num_complete_seg);
    PutLump(lump, buf);
    CheckLimits(count, 32767, 0, LIMIT_GL_SEGS);
}

// Writes 16-byte records for both layouts. V3 begins with a tag and marks GL vertices with bit 30;
// V5 has no tag and uses bit 31. Vertex and partner references are 32 bits wide, but the linedef
// is still 16.
static void PutV3Segs(int do_v5)
{
    lump_t *lump = CreateGLLump("GL_SEGS");
    byte_buf_t buf;
    if (!do_v5)
        buf.Raw("gNd3", 4);
    uint32_t gl_flag = do_v5 ? 0x80000000u : 0x40000000u;
    int count = PutSegRecords(buf, 16, 1, [gl_flag](const seg_t *seg, uint8_t *rec) {
        StoreU32(rec, GLVertexRef(seg->start, gl_flag));
        StoreU32(rec + 4, GLVertexRef(seg->end, gl_flag));
        StoreU16(rec + 8, GLSegLinedef(seg));
        StoreU16(rec + 10, seg->side);
        int partner = SegPartnerIndex(seg);
        StoreU32(rec + 12, partner < 0 ? 0xFFFFFFFFu : (uint32_t)partner);
    });
    if (count != num_complete_seg)
        InternalError("PutGLSegs miscounted (%d != %d)", count, num_complete_seg);
    PutLump(lump, buf);
}

// A subsector is stored as a seg count and the number of its first seg, so its segs must be
// numbered consecutively and its list must not be empty. The limit of 32767 exists because node
// children use 0x8000 as the subsector flag.
static void PutSubsecs(const char *name, int do_gl)
{
    lump_t *lump = do_gl ? CreateGLLump(name) : CreateLevelLump(name);
    byte_buf_t buf;
    for (int i = 0; i < num_subsecs; i++)
    {
        subsec_t *sub = subsecs[i];
        buf.U16(sub->seg_count);
        buf.U16(sub->seg_list->index);
    }
    PutLump(lump, buf);
    CheckLimits(num_subsecs, 0, 32767, do_gl ? LIMIT_GL_SSECT : LIMIT_SSECTORS);
}

static void PutV3Subsecs(int do_v5)
{
    lump_t *lump = CreateGLLump("GL_SSECT");
    byte_buf_t buf;
    if (!do_v5)
        buf.Raw("gNd3", 4);
    for (int i = 0; i < num_subsecs; i++)
    {
        subsec_t *sub = subsecs[i];
        buf.U32(sub->seg_count);
        buf.U32(sub->seg_list->index);
    }
    PutLump(lump, buf);
    // Only V5 nodes have 32-bit children. V3 subsectors are still referred to through 16-bit node
    // fields, so the 32767 limit holds for them despite the wider records here.
    if (!do_v5)
        CheckLimits(num_subsecs, 0, 32767, LIMIT_GL_SSECT);
}

// Writes the 24 bytes common to all node layouts; the child references that follow bring a record
// to 28 bytes, or 32 for V5.
static void PutNodeLine(byte_buf_t &buf, const node_t *node)
{
    buf.U16(node->x);
    buf.U16(node->y);
    // An overlong partition line has both deltas halved to fit 16 bits, which keeps its direction:
    // a dx of 40000 is stored as 20000.
    buf.U16(node->too_long ? node->dx / 2 : node->dx);
    buf.U16(node->too_long ? node->dy / 2 : node->dy);
    // The right child's box precedes the left one's, the same order in which PutOneNode writes the
    // child references.
    for (const child_t *child : {&node->r, &node->l})
    {
        buf.U16(child->bounds.maxy);
        buf.U16(child->bounds.miny);
        buf.U16(child->bounds.minx);
        buf.U16(child->bounds.maxx);
    }
}

// The child reference of a node record: a node number, or a subsector
// number with the layout's subsector flag.
static uint32_t ChildRef(const child_t *child, uint32_t subsec_flag, const char *fmt,
                         const node_t *node)
{
    // A child node's number is valid only once that child has been written, which the post-order
    // walk in PutOneNode ensures. Subsector 5 becomes 0x8005 in the small layout and 0x80000005 in
    // V5.
    if (child->node)
        return (uint32_t)child->node->index;
    if (child->subsec)
        return (uint32_t)child->subsec->index | subsec_flag;
    InternalError(fmt, node->index);
}

// Writes a subtree in post-order (right, left, then the node itself), each
// node taking the next number; V5 records have 32-bit children.
static void PutOneNode(byte_buf_t &buf, node_t *node, int do_v5)
{
    if (node->r.node)
        PutOneNode(buf, node->r.node, do_v5);
    if (node->l.node)
        PutOneNode(buf, node->l.node, do_v5);
    // Numbers are given at the moment of writing, so they equal record positions and the root
    // comes last, at num_nodes - 1. Each later write of the tree numbers it anew.
    node->index = node_cur_index++;
    PutNodeLine(buf, node);
    if (do_v5)
    {
        buf.U32(ChildRef(&node->r, 0x80000000u, "Bad right child in V5 node %d", node));
        buf.U32(ChildRef(&node->l, 0x80000000u, "Bad left child in V5 node %d", node));
    }
    else
    {
        buf.U16((int)ChildRef(&node->r, 0x8000, "Bad right child in node %d", node));
        buf.U16((int)ChildRef(&node->l, 0x8000, "Bad left child in node %d", node));
    }
}

// The whole tree, numbered from 0.
static void PutNodeTree(byte_buf_t &buf, node_t *root, int do_v5, const char *who)
{
    node_cur_index = 0;
    if (root)
        PutOneNode(buf, root, do_v5);
    // A null root writes nothing and passes only if num_nodes is 0 too.
    if (node_cur_index != num_nodes)
        InternalError("%s miscounted (%d != %d)", who, node_cur_index, num_nodes);
}

static void PutNodes(const char *name, int do_gl, int do_v5, node_t *root)
{
    lump_t *lump = do_gl ? CreateGLLump(name) : CreateLevelLump(name);
    byte_buf_t buf;
    buf.Reserve((do_v5 ? 32 : 28) * (size_t)num_nodes);
    PutNodeTree(buf, root, do_v5, "PutNodes");
    PutLump(lump, buf);
    // GL nodes need no check here, since SaveLevel has already switched any level with more than
    // 32767 nodes to V5.
    if (!do_gl)
        CheckLimits(num_nodes, 0, 32767, LIMIT_NODES);
}

static void ZAppend(const byte_buf_t &buf)
{
    ZLibAppendLump(buf.Data(), buf.Size());
}

// The normal vertices appear only as a count; their coordinates are in the VERTEXES lump, and just
// the GL ones follow.
static void PutZVertices()
{
    byte_buf_t buf;
    buf.U32(num_normal_vert);
    buf.U32(num_gl_vert);
    PutFixedGLVertices(buf, "PutZVertices");
    ZAppend(buf);
}

// Only seg counts are stored, so a reader must find each first seg by adding up the counts before
// it: with counts 3 and 4, the second subsector starts at seg 3. That is why the lists must run
// through the seg numbers without a gap, and any mismatch stops the build.
static void PutZSubsecs()
{
    byte_buf_t buf;
    buf.U32(num_subsecs);
    int cur_seg_index = 0;
    for (int i = 0; i < num_subsecs; i++)
    {
        subsec_t *sub = subsecs[i];
        buf.U32(sub->seg_count);
        int count = 0;
        for (seg_t *seg = sub->seg_list; seg; seg = seg->next, cur_seg_index++, count++)
            if (cur_seg_index != seg->index)
                InternalError("PutZSubsecs: seg index mismatch in sub %d (%d != %d)\n", i,
                              cur_seg_index, seg->index);
        if (count != sub->seg_count)
            InternalError("PutZSubsecs: miscounted segs in sub %d (%d != %d)\n", i, count,
                          sub->seg_count);
    }
    if (cur_seg_index != num_complete_seg)
        InternalError("PutZSubsecs miscounted segs (%d != %d)", cur_seg_index,
                      num_complete_seg);
    ZAppend(buf);
}

// Writes 11-byte records after a four-byte count, with no partner field. Minisegs are left out, so
// the linedef is always there to be read.
static void PutZSegs()
{
    byte_buf_t buf;
    buf.U32(num_complete_seg);
    int count = PutSegRecords(buf, 11, 0, [&buf](const seg_t *seg, uint8_t *rec) {
        // Recovers the record number from its address, skipping the count: a record 26 bytes in
        // gives (26 - 4) / 11 = 2. The buffer is captured by reference so that its current address
        // is used after PutSegRecords has resized it.
        int slot = (int)((rec - (buf.Data() + 4)) / 11);
        if (slot != seg->index)
            InternalError("PutZSegs: seg index mismatch (%d != %d)\n", slot, seg->index);
        StoreU32(rec, GLVertexRef(seg->start, 0x80000000u));
        StoreU32(rec + 4, GLVertexRef(seg->end, 0x80000000u));
        StoreU16(rec + 8, seg->linedef->index);
        rec[10] = (uint8_t)seg->side;
    });
    if (count != num_complete_seg)
        InternalError("PutZSegs miscounted (%d != %d)", count, num_complete_seg);
    ZAppend(buf);
}

static void PutZNodes(node_t *root)
{
    byte_buf_t buf;
    buf.U32(num_nodes);
    PutNodeTree(buf, root, 1, "PutZNodes");
    ZAppend(buf);
}

// Everything goes into NODES, while SEGS and SSECTORS are created without contents. The ZNOD tag
// is added before compression begins and so stays readable; the four parts after it carry no
// labels, so their order is part of the format.
static void SaveZnodFormat(node_t *root)
{
    CreateLevelLump("SEGS");
    CreateLevelLump("SSECTORS");
    lump_t *lump = CreateLevelLump("NODES");
    AppendLevelLump(lump, "ZNOD", 4);
    ZLibBeginLump(lump);
    PutZVertices();
    PutZSubsecs();
    PutZSegs();
    PutZNodes(root);
    ZLibFinishLump();
}

static uint32_t LevelChecksum()
{
    // With a null buffer adler32 returns its starting value, 1, which is also the result if
    // neither lump has data.
    uLong crc = adler32(0, nullptr, 0);
    for (const char *name : {"VERTEXES", "LINEDEFS"})
    {
        lump_t *lump = ReadLevelLump(name);
        // The length test matters as well as the null test: an empty lump may have null data, and
        // passing that to adler32 would restart the sum and lose what was already added.
        if (lump && lump->length > 0)
            crc = adler32(crc, lump->data, (uInt)lump->length);
    }
    return (uint32_t)crc;
}

// Pairs a switch in buildinfo_t with its command-line text, so PutGLOptions can test them all in
// one loop.
struct option_flag_t
{
    boolean_g buildinfo_t::*field;
    const char *text;
};

// The texts are written in table order, and each starts with the space that separates it from the
// one before.
static const option_flag_t option_flags[] = {
    {&buildinfo_t::fast, " -f"},        {&buildinfo_t::force_normal, " -n"},
    {&buildinfo_t::merge_vert, " -m"},  {&buildinfo_t::pack_sides, " -p"},
    {&buildinfo_t::prune_sect, " -u"},  {&buildinfo_t::skip_self_ref, " -s"},
    {&buildinfo_t::window_fx, " -y"},   {&buildinfo_t::no_normal, " -xn"},
    {&buildinfo_t::no_reject, " -xr"},  {&buildinfo_t::no_prune, " -xu"},
};

static void PutGLOptions()
{
    AddGLTextLine("BUILDER", "NodiX 2.27");

    // The options line is rebuilt from the settings in force, not copied from the command line:
    // version 2, factor 11 and `fast` give "-v2 -factor 11 -f". The version is the one asked for,
    // even if the level was upgraded to V5.
    char *head = UtilFormat("-v%d -factor %d", cur_info->spec_version, cur_info->factor);
    std::string options = head;
    free(head);
    for (const option_flag_t &flag : option_flags)
        if (cur_info->*flag.field)
            options += flag.text;
    AddGLTextLine("OPTIONS", options.c_str());

    char *time_str = UtilTimeString();
    AddGLTextLine("TIME", time_str);
    free(time_str);

    char *sum = UtilFormat("0x%08x", LevelChecksum());
    AddGLTextLine("CHECKSUM", sum);
    free(sum);
}

static void PutGLVertices()
{
    // a V5 upgrade needs the V5 vertex layout whatever was asked
    if (cur_info->spec_version == 1 && !lev_force_v5)
        PutVertices("GL_VERT", 1);
    else
        PutV2Vertices(lev_force_v5);
}

// Runs after the GL lumps are written, because the passes below work on the same tree those lumps
// are made from.
static void PutNormalNodes(node_t *root)
{
    // For version 1 SaveLevel has already done this before the GL lumps. Other versions keep
    // fractional GL vertices, so their rounding waits until now.
    if (cur_info->spec_version != 1)
        RoundOffBspTree(root);
    NormaliseBspTree(root);

    PutVertices("VERTEXES", 0);
    PutSectors();
    PutSidedefs();
    PutLinedefs(lev_doing_ulvar);

    if (lev_force_v5)
    {
        SaveZnodFormat(root);
        // Recorded only when the compressed format results from an upgrade; a request for V5 is no
        // surprise to report.
        if (cur_info->spec_version < 5)
            MarkZnodSwitch();
    }
    else
    {
        PutSegs();
        PutSubsecs("SSECTORS", 0);
        PutNodes("NODES", 0, 0, root);
    }
    PutBlockmap();
    // Skipping the reject takes both the option and an existing REJECT lump; a level without one
    // gets it regardless of the option.
    if (!cur_info->no_reject || !FindLevelLump("REJECT"))
        PutReject();
}

// Settles the layout first, then writes the GL lumps, the normal lumps if wanted, and the marker
// keys. The choice must be complete before the first lump, since vertices, segs, subsectors and
// nodes all have to agree on it.
void SaveLevel(node_t *root)
{
    int version = cur_info->spec_version;
    lev_force_v3 = (version == 3);
    lev_force_v5 = (version == 5);

    if (version == 1)
        RoundOffBspTree(root);

    // Above 32767 a vertex number would run into the 0x8000 flag of the 16-bit GL segs. V3 is
    // exempt because its vertex references are 32 bits wide.
    if (version < 3 && (num_normal_vert > 32767 || num_gl_vert > 32767))
    {
        lev_force_v5 = 1;
        MarkV5Switch(LIMIT_VERTEXES | LIMIT_GL_SEGS);
    }
    // Partner and first-seg fields are 16 bits in the small layouts, with 0xFFFF kept for no
    // partner.
    if (version < 3 && num_complete_seg > 65534)
    {
        lev_force_v5 = 1;
        MarkV5Switch(LIMIT_GL_SEGS | LIMIT_GL_SSECT);
    }
    // This one includes V3, whose nodes still have 16-bit children with 0x8000 as the subsector
    // flag: node 32768 would read as subsector 0.
    if (version < 5 && num_nodes > 32767)
    {
        lev_force_v5 = 1;
        MarkV5Switch(LIMIT_GL_NODES);
    }

    PutGLVertices();
    if (lev_force_v5)
    {
        PutV3Segs(1);
        PutV3Subsecs(1);
    }
    else if (lev_force_v3)
    {
        PutV3Segs(0);
        PutV3Subsecs(0);
    }
    else
    {
        PutGLSegs();
        PutSubsecs("GL_SSECT", 1);
    }
    PutNodes("GL_NODES", 1, lev_force_v5, root);
    // The lump is created but given no contents here.
    CreateGLLump("GL_PVS");

    if (lev_doing_normal)
        PutNormalNodes(root);

    PutGLOptions();
}
