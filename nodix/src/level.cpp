// The level's records and arrays, reading the map lumps, merging duplicate
// vertices and sidedefs, pruning unused records and marking overlapping
// linedefs.
#include "nodix/src/level.h"

#include "nodix/src/analyze.h"
#include "nodix/src/system.h"
#include "nodix/src/wad.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Turns the raw map lumps into records that point at each other and offers them to the rest of the
// build through global arrays. LoadLevel drives it: sectors are read before the sidedefs that name
// them, and vertices and sidedefs before the linedefs. Reference counts gathered on the way decide
// what may be pruned, after linedefs have been moved from duplicates to the record that is kept.
// Records live in pools and don't move, so pointers between them hold while the arrays grow or are
// renumbered, until FreeLevel releases everything.
vertex_t **lev_vertices = nullptr;
linedef_t **lev_linedefs = nullptr;
sidedef_t **lev_sidedefs = nullptr;
sector_t **lev_sectors = nullptr;
thing_t **lev_things = nullptr;
seg_t **lev_segs = nullptr;
subsec_t **subsecs = nullptr;
node_t **lev_nodes = nullptr;
wall_tip_t **wall_tips = nullptr;

// Entries in use in the arrays above. Pruning lowers a count without shrinking its array.
int num_vertices = 0, num_linedefs = 0, num_sidedefs = 0, num_sectors = 0,
    num_things = 0;
int num_segs = 0, num_subsecs = 0, num_nodes = 0, num_wall_tips = 0;

// The next number for a normal vertex. Vertices made by splits continue from here, so it has to be
// reset after pruning.
int num_normal_vert = 0;
// The next number for a GL vertex, counted from 0 and kept without the IS_GL_VERTEX bit.
int num_gl_vert = 0;
int num_complete_seg = 0;

// Set by LoadLevel for each level: whether normal nodes are built besides the GL ones.
int lev_doing_normal = 0;
// Whether linedefs and things use the longer Ulvar records. It also turns on the polyobject
// search.
int lev_doing_ulvar = 0;

// The records of one kind for the level being built: they come POOL_CHUNK
// at a time from one allocation, and all go together when the level is
// freed (pruning only drops them from their index array). Each record is
// cleared as it is taken, just before it is filled, rather than a whole
// chunk at once: that pass over the chunk cost a second trip to memory for
// every record, and cleared the unused end of the last chunk for nothing.
constexpr int POOL_CHUNK = 1024;

template <typename T>
struct record_pool_t
{
    std::vector<T *> chunks;
    // Starts out as full, so that the first Take allocates a chunk and an unused pool costs
    // nothing.
    int used = POOL_CHUNK;

    T *Take()
    {
        if (used == POOL_CHUNK)
        {
            chunks.push_back((T *)UtilMalloc(POOL_CHUNK * sizeof(T)));
            used = 0;
        }
        // The vector holds only pointers to chunks, so its growth never moves a record that was
        // already handed out.
        T *rec = chunks.back() + used++;
        ClearRecord(rec);
        return rec;
    }

    // Ends the life of every record taken from this pool. Marking the pool as full again makes the
    // next Take start a fresh chunk.
    void Release()
    {
        for (T *chunk : chunks)
            UtilFree(chunk);
        chunks.clear();
        used = POOL_CHUNK;
    }
};

static record_pool_t<vertex_t> vertex_pool;
static record_pool_t<linedef_t> linedef_pool;
static record_pool_t<sidedef_t> sidedef_pool;
static record_pool_t<sector_t> sector_pool;
static record_pool_t<thing_t> thing_pool;
static record_pool_t<seg_t> seg_pool;
static record_pool_t<subsec_t> subsec_pool;
static record_pool_t<node_t> node_pool;
static record_pool_t<wall_tip_t> wall_tip_pool;

// An index array doubles when full: grown by a fixed step, a level of
// hundreds of thousands of segs spent most of its build copying them where
// realloc cannot grow in place (as under the address checker).
template <typename T>
static T *AppendRecord(T ***array, int *count, record_pool_t<T> *pool)
{
    // The capacity is not stored but follows from the count: 1024 at first, then doubled whenever
    // the count reaches a power of two, so 1024 grows to 2048 and 1500 needs nothing. A count
    // lowered by pruning may lead to a reallocation at a smaller size, which still holds the live
    // entries. The array can move, so don't keep its address across a call.
    int n = *count;
    if (n == 0 || (n >= POOL_CHUNK && (n & (n - 1)) == 0))
        *array = (T **)UtilRealloc(*array, (size_t)(n ? 2 * n : POOL_CHUNK) * sizeof(T *));
    T *rec = pool->Take();
    (*array)[(*count)++] = rec;
    return rec;
}

// These functions append a cleared record but don't number it. The caller sets `index`, which for
// vertices depends on their kind.
vertex_t *NewVertex() { return AppendRecord(&lev_vertices, &num_vertices, &vertex_pool); }
linedef_t *NewLinedef() { return AppendRecord(&lev_linedefs, &num_linedefs, &linedef_pool); }
sidedef_t *NewSidedef() { return AppendRecord(&lev_sidedefs, &num_sidedefs, &sidedef_pool); }
sector_t *NewSector() { return AppendRecord(&lev_sectors, &num_sectors, &sector_pool); }
thing_t *NewThing() { return AppendRecord(&lev_things, &num_things, &thing_pool); }
seg_t *NewSeg() { return AppendRecord(&lev_segs, &num_segs, &seg_pool); }
subsec_t *NewSubsec() { return AppendRecord(&subsecs, &num_subsecs, &subsec_pool); }
node_t *NewNode() { return AppendRecord(&lev_nodes, &num_nodes, &node_pool); }
wall_tip_t *NewWallTip() { return AppendRecord(&wall_tips, &num_wall_tips, &wall_tip_pool); }

// Numbers come straight from the map's lumps, so one that is out of range ends the build with a
// message instead of reading past the array.
template <typename T>
static T *LookupRecord(T **array, int count, int index, const char *what)
{
    if (index < 0 || index >= count)
        FatalError("No such %s number #%d", what, index);
    return array[index];
}

vertex_t *LookupVertex(int i) { return LookupRecord(lev_vertices, num_vertices, i, "vertex"); }
linedef_t *LookupLinedef(int i) { return LookupRecord(lev_linedefs, num_linedefs, i, "linedef"); }
sidedef_t *LookupSidedef(int i) { return LookupRecord(lev_sidedefs, num_sidedefs, i, "sidedef"); }
sector_t *LookupSector(int i) { return LookupRecord(lev_sectors, num_sectors, i, "sector"); }
thing_t *LookupThing(int i) { return LookupRecord(lev_things, num_things, i, "thing"); }
seg_t *LookupSeg(int i) { return LookupRecord(lev_segs, num_segs, i, "seg"); }
subsec_t *LookupSubsec(int i) { return LookupRecord(subsecs, num_subsecs, i, "subsector"); }
node_t *LookupNode(int i) { return LookupRecord(lev_nodes, num_nodes, i, "node"); }

// Leaves array, count and pool as they were at program start, so that the next level can be loaded
// into them.
template <typename T>
static void FreeArray(T ***array, int *count, record_pool_t<T> *pool)
{
    pool->Release();
    if (*array)
        UtilFree(*array);
    *array = nullptr;
    *count = 0;
}

// Pointers between records are not followed here, so the order of these calls doesn't matter. No
// pointer to a record may be used afterwards.
void FreeLevel()
{
    FreeArray(&lev_vertices, &num_vertices, &vertex_pool);
    FreeArray(&lev_linedefs, &num_linedefs, &linedef_pool);
    FreeArray(&lev_sidedefs, &num_sidedefs, &sidedef_pool);
    FreeArray(&lev_sectors, &num_sectors, &sector_pool);
    FreeArray(&lev_things, &num_things, &thing_pool);
    FreeArray(&lev_segs, &num_segs, &seg_pool);
    FreeArray(&subsecs, &num_subsecs, &subsec_pool);
    FreeArray(&lev_nodes, &num_nodes, &node_pool);
    FreeArray(&wall_tips, &num_wall_tips, &wall_tip_pool);
    num_normal_vert = num_gl_vert = num_complete_seg = 0;
}

// Map lumps are little-endian, and reading them byte by byte works on any host and at any
// alignment. The bytes FF FF give 65535 here and -1 from S16.
static int U16(const uint8_t *p) { return p[0] | (p[1] << 8); }
static int S16(const uint8_t *p) { return (int16_t)(p[0] | (p[1] << 8)); }

// The records of a map lump: its data and how many whole records it holds.
static int LumpRecords(const char *name, int size, const uint8_t **data)
{
    // A missing lump and one too short for a single record both give 0 and leave `*data` unset, so
    // callers must test the count before reading. A partial record at the end is ignored: 30 bytes
    // of 14-byte records count as 2.
    lump_t *lump = ReadLevelLump(name);
    if (!lump || lump->length < size)
        return 0;
    *data = lump->data;
    return lump->length / size;
}

static void GetVertices()
{
    const uint8_t *raw;
    int count = LumpRecords("VERTEXES", 4, &raw);
    if (count == 0)
        FatalError("Couldn't find any Vertices");
    Ticker();
    for (int i = 0; i < count; i++, raw += 4)
    {
        vertex_t *vert = NewVertex();
        vert->x = S16(raw);
        vert->y = S16(raw + 2);
        vert->index = i;
    }
    // All vertices read from the map are normal ones. The GL numbers start again from 0 for each
    // level.
    num_normal_vert = num_vertices;
    num_gl_vert = 0;
    num_complete_seg = 0;
}

static void GetSectors()
{
    const uint8_t *raw;
    int count = LumpRecords("SECTORS", 26, &raw);
    if (count == 0)
        FatalError("Couldn't find any Sectors");
    Ticker();
    for (int i = 0; i < count; i++, raw += 26)
    {
        sector_t *sector = NewSector();
        sector->floor_h = S16(raw);
        sector->ceil_h = S16(raw + 2);
        memcpy(sector->floor_tex, raw + 4, 8);
        memcpy(sector->ceil_tex, raw + 12, 8);
        sector->light = U16(raw + 20);
        sector->special = U16(raw + 22);
        sector->tag = S16(raw + 24);
        // Sector tags from 900 to 999 set this mark; GetLinedefs uses the same range for
        // is_precious.
        sector->coalesce = (sector->tag >= 900 && sector->tag < 1000);
        sector->index = i;
        sector->warned_facing = -1;
    }
}

static void GetSidedefs()
{
    const uint8_t *raw;
    int count = LumpRecords("SIDEDEFS", 30, &raw);
    if (count == 0)
        FatalError("Couldn't find any Sidedefs");
    Ticker();
    for (int i = 0; i < count; i++, raw += 30)
    {
        sidedef_t *side = NewSidedef();
        int sec = U16(raw + 28);
        // 0xFFFF means no sector. Any other number must exist, which is why the sectors have to be
        // loaded first.
        side->sector = (sec == 0xFFFF) ? nullptr : LookupSector(sec);
        if (side->sector)
            side->sector->ref_count++;
        side->x_offset = S16(raw);
        side->y_offset = S16(raw + 2);
        memcpy(side->upper_tex, raw + 4, 8);
        memcpy(side->lower_tex, raw + 12, 8);
        memcpy(side->mid_tex, raw + 20, 8);
        side->index = i;
    }
}

// A sidedef reference of a linedef: none for 0xFFFF and for out-of-range
// numbers with bit 15 set.
static sidedef_t *SafeLookupSidedef(int num)
{
    // Bit 15 alone doesn't rule a number out, as a map may have more than 32768 sidedefs. With 100
    // sidedefs, 0xFFFE counts as none, while 200 goes on to the lookup and stops the build.
    if (num == 0xFFFF || (num >= num_sidedefs && (num & 0x8000)))
        return nullptr;
    return LookupSidedef(num);
}

// Completes a linedef of either format by turning its numbers into pointers. The caller must have
// set `flags` and `type` before, because two_sided and on_special are derived from them.
static void FinishLinedef(linedef_t *line, int start, int end, int right, int left)
{
    line->start = LookupVertex(start);
    line->end = LookupVertex(end);
    // Each line end counts as one reference, so a vertex shared by three lines has 3. Pruning
    // relies on these counts being exact.
    line->start->ref_count++;
    line->end->ref_count++;
    line->zero_len = (fabs(line->start->x - line->end->x) < DIST_EPSILON) &&
                     (fabs(line->start->y - line->end->y) < DIST_EPSILON);
    // Taken from the flag alone. A line may carry the flag with a side missing, so code that needs
    // both sides has to check them too.
    line->two_sided = (line->flags & 4) ? 1 : 0;
    line->right = SafeLookupSidedef(right);
    line->left = SafeLookupSidedef(left);
    for (sidedef_t *side : {line->right, line->left})
        if (side)
        {
            side->ref_count++;
            // Sidedefs of lines with a type are kept out of merging by SidedefCompare.
            if (line->type > 0)
                side->on_special = 1;
        }
    line->self_ref = (line->left && line->right && line->left->sector == line->right->sector);
}

static void GetLinedefs()
{
    const uint8_t *raw;
    int count = LumpRecords("LINEDEFS", 14, &raw);
    if (count == 0)
        FatalError("Couldn't find any Linedefs");
    Ticker();
    for (int i = 0; i < count; i++, raw += 14)
    {
        linedef_t *line = NewLinedef();
        line->flags = U16(raw + 4);
        line->type = U16(raw + 6);
        line->tag = S16(raw + 8);
        line->is_precious = (line->tag >= 900 && line->tag < 1000);
        line->index = i;
        FinishLinedef(line, U16(raw), U16(raw + 2), U16(raw + 10), U16(raw + 12));
    }
}

// The 16-byte record has a one-byte type followed by five argument bytes in place of the tag,
// which moves the sidedef numbers to offsets 12 and 14. With no tag to read, is_precious stays
// clear here and is set by the polyobject search instead.
static void GetLinedefsUlvar()
{
    const uint8_t *raw;
    int count = LumpRecords("LINEDEFS", 16, &raw);
    if (count == 0)
        FatalError("Couldn't find any Linedefs");
    Ticker();
    for (int i = 0; i < count; i++, raw += 16)
    {
        linedef_t *line = NewLinedef();
        line->flags = U16(raw + 4);
        line->type = raw[6];
        for (int k = 0; k < 5; k++)
            line->specials[k] = raw[7 + k];
        line->index = i;
        FinishLinedef(line, U16(raw), U16(raw + 2), U16(raw + 12), U16(raw + 14));
    }
}

// Reads both thing formats, which differ only in record size and field positions: y follows x, and
// the options follow the type, by two bytes. A map without things can still be built, so that is
// only a warning.
static void GetThingsOfLayout(int size, int xy_offset, int type_offset)
{
    const uint8_t *raw;
    int count = LumpRecords("THINGS", size, &raw);
    if (count == 0)
    {
        PrintWarn("Couldn't find any Things!\n");
        return;
    }
    Ticker();
    for (int i = 0; i < count; i++, raw += size)
    {
        thing_t *thing = NewThing();
        thing->x = S16(raw + xy_offset);
        thing->y = S16(raw + xy_offset + 2);
        thing->type = U16(raw + type_offset);
        thing->options = U16(raw + type_offset + 2);
        thing->index = i;
    }
}

static void GetThings() { GetThingsOfLayout(10, 0, 6); }
static void GetThingsUlvar() { GetThingsOfLayout(20, 2, 10); }

// Gives each record of a sorted run the earliest equal record as `equiv`.
template <typename T, typename Less, typename Equal>
static void MarkDuplicates(T **array, int count, Less less, Equal equal)
{
    Ticker();
    std::vector<int> order(count);
    for (int i = 0; i < count; i++)
        order[i] = i;
    // The sort is stable, so equal records stay in order of number and the lowest number comes
    // first in its run.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return less(array[a], array[b]); });
    for (int i = 0; i + 1 < count; i++)
    {
        T *A = array[order[i]];
        T *B = array[order[i + 1]];
        // Passing on A's own target makes the whole run point at its first record: if 3, 7 and 9
        // are equal, both 7 and 9 get 3. The records stay in place; only the linedefs are
        // redirected later.
        if (equal(A, B))
            B->equiv = A->equiv ? A->equiv : A;
    }
}

static void DetectDuplicateVertices()
{
    // Map vertices hold whole numbers at this stage, before any split, so the casts lose nothing.
    auto key = [](const vertex_t *v) { return std::make_pair((int)v->x, (int)v->y); };
    MarkDuplicates(
        lev_vertices, num_vertices,
        [&](const vertex_t *a, const vertex_t *b) { return key(a) < key(b); },
        [&](const vertex_t *a, const vertex_t *b) { return key(a) == key(b); });
}

static int SidedefCompare(const sidedef_t *A, const sidedef_t *B)
{
    if (A == B)
        return 0;
    // Comparing by number means that such a side never equals another one, so it keeps a record of
    // its own even if its content matches.
    if (A->on_special || B->on_special)
        return A->index - B->index;
    int sa = A->sector ? A->sector->index : -1;
    int sb = B->sector ? B->sector->index : -1;
    if (sa != sb)
        return sa - sb;
    if (A->x_offset != B->x_offset)
        return A->x_offset - B->x_offset;
    if (A->y_offset != B->y_offset)
        return A->y_offset - B->y_offset;
    int c = memcmp(A->upper_tex, B->upper_tex, 8);
    if (!c)
        c = memcmp(A->lower_tex, B->lower_tex, 8);
    if (!c)
        c = memcmp(A->mid_tex, B->mid_tex, 8);
    return c;
}

static void DetectDuplicateSidedefs()
{
    MarkDuplicates(
        lev_sidedefs, num_sidedefs,
        [](const sidedef_t *a, const sidedef_t *b) { return SidedefCompare(a, b) < 0; },
        [](const sidedef_t *a, const sidedef_t *b) { return SidedefCompare(a, b) == 0; });
}

// Moves one line end to the vertex that is kept and takes its reference along. Once all lines have
// been moved, a duplicate stands at 0 and PruneVertices drops it.
static void FollowVertexEquiv(vertex_t **vert)
{
    while ((*vert)->equiv)
    {
        (*vert)->ref_count--;
        *vert = (*vert)->equiv;
        (*vert)->ref_count++;
    }
}

// Works like the vertex version, but the side may be null, as on a one-sided line.
static void FollowSidedefEquiv(sidedef_t **side)
{
    while (*side && (*side)->equiv)
    {
        (*side)->ref_count--;
        *side = (*side)->equiv;
        (*side)->ref_count++;
    }
}

static void PruneLinedefs()
{
    Ticker();
    int new_num = 0;
    for (int i = 0; i < num_linedefs; i++)
    {
        linedef_t *L = lev_linedefs[i];
        FollowVertexEquiv(&L->start);
        FollowVertexEquiv(&L->end);
        FollowSidedefEquiv(&L->right);
        FollowSidedefEquiv(&L->left);
        // The ends are redirected before this test, so the references given back are those of the
        // kept vertices. A vertex used only by such a line falls to 0 and is pruned next.
        if (L->zero_len)
        {
            L->start->ref_count--;
            L->end->ref_count--;
            continue;
        }
        L->index = new_num;
        // Compacting in place is possible because new_num never runs ahead of i. The dropped
        // record stays in its pool.
        lev_linedefs[new_num++] = L;
    }
    if (new_num < num_linedefs)
    {
        PrintVerbose("Pruned %d zero-length linedefs\n", num_linedefs - new_num);
        num_linedefs = new_num;
    }
    if (new_num == 0)
        FatalError("Couldn't find any Linedefs");
}

// Removes the records nobody refers to, renumbering the rest; `on_remove`
// lets a record release what it refers to itself.
template <typename T, typename OnRemove>
static int PruneRecords(T **array, int *count, const char *what, const char *unused_msg,
                        const char *dup_msg, const char *none_msg, OnRemove on_remove)
{
    Ticker();
    int new_num = 0, unused = 0, dups = 0;
    for (int i = 0; i < *count; i++)
    {
        T *rec = array[i];
        // A negative count means that some reference was released twice, so the numbering can't be
        // relied on.
        if (rec->ref_count < 0)
            InternalError("%s %d ref_count is %d", what, i, rec->ref_count);
        if (rec->ref_count == 0)
        {
            // Both kinds are removed alike, and the split serves only the messages: a record with
            // `equiv` set lost its users to its twin, the others had none.
            if (rec->equiv)
                dups++;
            else
                unused++;
            on_remove(rec);
            continue;
        }
        rec->index = new_num;
        array[new_num++] = rec;
    }
    if (new_num < *count)
    {
        if (unused > 0)
            PrintVerbose(unused_msg, unused);
        if (dups > 0)
            PrintVerbose(dup_msg, dups);
        *count = new_num;
    }
    if (new_num == 0)
        FatalError("%s", none_msg);
    return new_num;
}

static void PruneVertices()
{
    // No split has happened yet, so all vertices are normal and the new count is also the next
    // normal number.
    num_normal_vert = PruneRecords(
        lev_vertices, &num_vertices, "Vertex",
        "Pruned %d unused vertices (this is normal if the nodes were built before)\n",
        "Pruned %d duplicate vertices\n", "Couldn't find any Vertices", [](vertex_t *) {});
}

static void PruneSidedefs()
{
    PruneRecords(lev_sidedefs, &num_sidedefs, "Sidedef", "Pruned %d unused sidedefs\n",
                 "Pruned %d duplicate sidedefs\n", "Couldn't find any Sidedefs",
                 [](sidedef_t *side) {
                     // Without this release, a sector used only by removed sidedefs would keep a
                     // count above 0 and survive PruneSectors.
                     if (side->sector)
                         side->sector->ref_count--;
                 });
}

// Sectors are not merged, so no duplicates are counted here. It has to run after PruneSidedefs,
// which lowers the counts tested below.
static void PruneSectors()
{
    Ticker();
    int new_num = 0, unused = 0;
    for (int i = 0; i < num_sectors; i++)
    {
        sector_t *S = lev_sectors[i];
        if (S->ref_count < 0)
            InternalError("Sector %d ref_count is %d", i, S->ref_count);
        if (S->ref_count == 0)
        {
            unused++;
            continue;
        }
        S->index = new_num;
        lev_sectors[new_num++] = S;
    }
    if (new_num < num_sectors)
    {
        PrintVerbose("Pruned %d unused sectors\n", unused);
        num_sectors = new_num;
    }
    if (new_num == 0)
        FatalError("Couldn't find any Sectors");
}

// Overlapping linedefs join the same two vertex positions, in either
// direction. Each one after the first of its group (by number) points at
// that first.
static void DetectOverlappingLines()
{
    Ticker();
    // the map's vertices have 16-bit coordinates: a position fits in 32
    // bits, a line's two ends (the lower first) in 64
    auto position = [](const vertex_t *v) {
        // The mask keeps negative coordinates from spilling into the other half: -1 becomes
        // 0xFFFF.
        return (uint32_t)((int)v->x & 0xFFFF) << 16 | (uint32_t)((int)v->y & 0xFFFF);
    };
    struct keyed_line_t
    {
        uint64_t ends;
        int index;
    };
    std::vector<keyed_line_t> lines(num_linedefs);
    for (int i = 0; i < num_linedefs; i++)
    {
        uint32_t a = position(lev_linedefs[i]->start), b = position(lev_linedefs[i]->end);
        // Putting the smaller position first makes direction irrelevant: (0,0)-(64,0) and its
        // reverse both give 0x00400000.
        lines[i] = {(uint64_t)std::min(a, b) << 32 | std::max(a, b), i};
    }
    std::sort(lines.begin(), lines.end(), [](const keyed_line_t &a, const keyed_line_t &b) {
        // Ties go by number, so each run begins with its lowest-numbered line, the one that the
        // others will point at.
        return a.ends != b.ends ? a.ends < b.ends : a.index < b.index;
    });

    // every pair of a group counts
    long count = 0;
    // `run` is the place where the current group starts. The first line can't repeat an earlier
    // one, so the loop starts at 1.
    for (size_t i = 1, run = 0; i < lines.size(); i++)
    {
        if (lines[i].ends != lines[i - 1].ends)
        {
            run = i;
            continue;
        }
        lev_linedefs[lines[i].index]->overlap = lev_linedefs[lines[run].index];
        // Adds the pairs that this line forms with the earlier ones of its group: three equal
        // lines give 1 + 2 = 3.
        count += (long)(i - run);
    }
    if (count > 0)
        PrintVerbose("Detected %ld overlapped linedefs\n", count);
}

// NODES only has to be present, while SEGS and SSECTORS must also hold something other than zeros.
// Lumps that were merely filled with zeros count as no nodes, and normal ones are then built.
static int NormalNodesExist()
{
    lump_t *segs_lump = ReadLevelLump("SEGS");
    lump_t *ssec_lump = ReadLevelLump("SSECTORS");
    return FindLevelLump("NODES") && segs_lump && ssec_lump && segs_lump->length > 0 &&
           !CheckLevelLumpZero(segs_lump) && ssec_lump->length > 0 &&
           !CheckLevelLumpZero(ssec_lump);
}

void LoadLevel()
{
    const char *level_name = GetLevelName();

    // a GWA gets no normal nodes, so it never reads the old ones
    lev_doing_normal = !cur_info->gwa_mode &&
                       (cur_info->force_normal || (!cur_info->no_normal && !NormalNodesExist()));
    int has_behavior = FindLevelLump("BEHAVIOR") != nullptr;
    // A BEHAVIOR lump marks the longer record format, and the option can force that format without
    // one.
    lev_doing_ulvar = has_behavior || cur_info->force_ulvar;

    char *message = UtilFormat(lev_doing_normal ? "Building normal and GL nodes on %s%s"
                                                : "Building GL nodes on %s%s",
                               level_name, has_behavior ? " (Ulvar)" : "");
    cur_funcs->display_setBarText(1, message);
    PrintVerbose("\n\n");
    PrintMsg("%s\n", message);
    PrintVerbose("\n");
    free(message);

    // The order matters: each loader turns numbers into pointers at once, so the records it refers
    // to must already exist.
    GetVertices();
    GetSectors();
    GetSidedefs();
    if (lev_doing_ulvar)
    {
        GetLinedefsUlvar();
        GetThingsUlvar();
    }
    else
    {
        GetLinedefs();
        GetThings();
    }
    PrintVerbose("Loaded %d vertices, %d sectors, %d sides, %d lines, %d things\n",
                 num_vertices, num_sectors, num_sidedefs, num_linedefs, num_things);

    // Normal nodes that are kept refer to vertices and linedefs by number, so merging and
    // renumbering is done only when they are rebuilt.
    if (lev_doing_normal)
    {
        if (cur_info->pack_sides)
            DetectDuplicateSidedefs();
        if (cur_info->merge_vert)
            DetectDuplicateVertices();
        // Linedefs go first, as they move references from duplicates to originals and release
        // those of zero-length lines. Vertices and sidedefs can then be judged by their counts,
        // and sectors come last because removed sidedefs release them.
        if (!cur_info->no_prune)
            PruneLinedefs();
        PruneVertices();
        if (!cur_info->no_prune)
            PruneSidedefs();
        if (cur_info->prune_sect)
            PruneSectors();
    }

    // Has to wait for the pruning, so that the tips are attached to the vertices that remain and
    // the lines that met at merged vertices share one list.
    CalculateWallTips();
    if (lev_doing_ulvar)
        DetectPolyobjSectors();
    DetectOverlappingLines();
    // Comes last because it reads both the wall tips and the overlap marks made above.
    if (cur_info->window_fx)
        DetectWindowEffects();
}
