// Computes the level's 128-unit block grid, fills and packs the BLOCKMAP
// lump (identical block lists shared), and makes the simple REJECT lump
// from the groups of sectors that two-sided lines connect.
#include "nodix/src/blockmap.h"

#include "nodix/src/level.h"
#include "nodix/src/system.h"
#include "nodix/src/wad.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// Lays a grid of square blocks over the map and lists the linedefs that touch each block, then
// writes those lists and the sector visibility table as lumps. InitBlockmap must run first, as it
// sets the origin and size of the grid that the other steps share through these statics.
// PutBlockmap then shrinks the grid if needed, fills the lists, sorts them to find equal ones, and
// writes them in the order fixed by that sort. PutReject is independent of the grid and needs only
// sectors and linedefs.
static int block_x, block_y;
static int block_w, block_h;
static int block_count;
// Average middle of the linedefs, on which a truncated grid is centred.
static int block_mid_x, block_mid_y;
// One growing array per block, laid out by the BK_ offsets below; null while no line has touched
// the block.
static uint16_t **block_lines;
// Offset of each block's list, counted in 16-bit words from the start of the lump.
static uint16_t *block_ptrs;
// Block numbers in sorted order. After compression, DUMMY_DUP stands where a block has no list of
// its own to write.
static int *block_dups;
static int block_compression;
static int block_overflowed;

// Word positions inside a block's array. BK_MAX holds the allocated size in words, these three
// header words included.
enum
{
    BK_NUM = 0,
    BK_MAX = 1,
    BK_XOR = 2,
    BK_FIRST = 3
};
constexpr int BK_QUANTUM = 32;
constexpr int DUMMY_DUP = -1;

// Width and height are counted in blocks, not map units. After PutBlockmap has truncated the grid,
// these are the reduced values.
void GetBlockmapBounds(int *x, int *y, int *w, int *h)
{
    *x = block_x;
    *y = block_y;
    *w = block_w;
    *h = block_h;
}

// Clips the first end against the box, then swaps the ends and does the same for the other. It
// returns 1 once both ends pass in a row without being moved, and 0 when both lie beyond the same
// edge. The edges belong to the box. For the box 0..127, the line (-64,64)-(64,64) is cut to start
// at (0,64), and then both ends pass.
int CheckLinedefInsideBox(int xmin, int ymin, int xmax, int ymax, int x1, int y1, int x2,
                          int y2)
{
    int count = 2;
    for (;;)
    {
        if (y1 > ymax)
        {
            if (y2 > ymax)
                return 0;
            // x1 is worked out before y1 is overwritten, as the formula needs the old y1. The
            // divisor can't be zero, because y2 is not beyond this edge while y1 is. The 64-bit
            // product keeps long lines from overflowing.
            x1 = x1 + (int)((int64_t)(x2 - x1) * (ymax - y1) / (y2 - y1));
            y1 = ymax;
            count = 2;
            continue;
        }
        if (y1 < ymin)
        {
            if (y2 < ymin)
                return 0;
            x1 = x1 + (int)((int64_t)(x2 - x1) * (ymin - y1) / (y2 - y1));
            y1 = ymin;
            count = 2;
            continue;
        }
        if (x1 > xmax)
        {
            if (x2 > xmax)
                return 0;
            y1 = y1 + (int)((int64_t)(y2 - y1) * (xmax - x1) / (x2 - x1));
            x1 = xmax;
            count = 2;
            continue;
        }
        if (x1 < xmin)
        {
            if (x2 < xmin)
                return 0;
            y1 = y1 + (int)((int64_t)(y2 - y1) * (xmin - x1) / (x2 - x1));
            x1 = xmin;
            count = 2;
            continue;
        }
        count--;
        if (count == 0)
            return 1;
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
}

void InitBlockmap()
{
    int min_x = 32767, min_y = 32767, max_x = -32768, max_y = -32768;
    long long sum_x = 0, sum_y = 0;

    for (int i = 0; i < num_linedefs; i++)
    {
        linedef_t *L = lev_linedefs[i];
        if (L->zero_len)
            continue;
        int lx = (int)floor(std::min(L->start->x, L->end->x));
        int ly = (int)floor(std::min(L->start->y, L->end->y));
        int hx = (int)ceil(std::max(L->start->x, L->end->x));
        int hy = (int)ceil(std::max(L->start->y, L->end->y));
        min_x = std::min(min_x, lx);
        min_y = std::min(min_y, ly);
        max_x = std::max(max_x, hx);
        max_y = std::max(max_y, hy);
        // Dividing by 32 here and multiplying the average by 16 below yields the midpoint: a line
        // from 0 to 640 adds 20, and 20 * 16 is 320.
        sum_x += (lx + hx) / 32;
        sum_y += (ly + hy) / 32;
    }
    if (num_linedefs > 0)
    {
        block_mid_x = (int)(sum_x / num_linedefs) * 16;
        block_mid_y = (int)(sum_y / num_linedefs) * 16;
    }
    // Rounds the origin down to a multiple of 8, for negative values too: -13 & 7 is 3, which
    // gives -16.
    block_x = min_x - (min_x & 0x7);
    block_y = min_y - (min_y & 0x7);
    // The extra block covers the remainder: a span of 1024 units gives 9 blocks, so a line on the
    // far edge still has one.
    block_w = ((max_x - block_x) / 128) + 1;
    block_h = ((max_y - block_y) / 128) + 1;
    block_count = block_w * block_h;

    PrintVerbose("Map goes from (%d,%d) to (%d,%d)\n", min_x, min_y, max_x, max_y);
}

static void BlockAdd(int blk_num, int line_index)
{
    if (blk_num < 0 || blk_num >= block_count)
        InternalError("BlockAdd: bad block number %d", blk_num);
    uint16_t *cur = block_lines[blk_num];
    if (!cur)
    {
        cur = (uint16_t *)UtilCalloc(BK_QUANTUM * sizeof(uint16_t));
        cur[BK_NUM] = 0;
        cur[BK_MAX] = BK_QUANTUM;
        cur[BK_XOR] = 0x1234;
        block_lines[blk_num] = cur;
    }
    // The first array has room for 29 lines after its header, so the 30th makes it grow. The array
    // may move, hence the new store into block_lines.
    if (BK_FIRST + cur[BK_NUM] == cur[BK_MAX])
    {
        cur[BK_MAX] += BK_QUANTUM;
        cur = (uint16_t *)UtilRealloc(cur, cur[BK_MAX] * sizeof(uint16_t));
        block_lines[blk_num] = cur;
    }
    cur[BK_XOR] = (uint16_t)(((cur[BK_XOR] << 4) | (cur[BK_XOR] >> 12)) ^ line_index);
    cur[BK_FIRST + cur[BK_NUM]] = (uint16_t)line_index;
    cur[BK_NUM]++;
}

static void BlockAddLine(linedef_t *L)
{
    int x1 = (int)L->start->x, y1 = (int)L->start->y;
    int x2 = (int)L->end->x, y2 = (int)L->end->y;

    int bx1 = std::max(0, (std::min(x1, x2) - block_x) / 128);
    int by1 = std::max(0, (std::min(y1, y2) - block_y) / 128);
    int bx2 = std::min(block_w - 1, (std::max(x1, x2) - block_x) / 128);
    int by2 = std::min(block_h - 1, (std::max(y1, y2) - block_y) / 128);
    // Nothing is left of the range when a line lies outside a truncated grid.
    if (bx1 > bx2 || by1 > by2)
        return;

    // Within a single row or column, the line crosses each block between its two ends, so no box
    // test is needed.
    if (by1 == by2)
    {
        for (int bx = bx1; bx <= bx2; bx++)
            BlockAdd(by1 * block_w + bx, L->index);
        return;
    }
    if (bx1 == bx2)
    {
        for (int by = by1; by <= by2; by++)
            BlockAdd(by * block_w + bx1, L->index);
        return;
    }
    for (int by = by1; by <= by2; by++)
        for (int bx = bx1; bx <= bx2; bx++)
        {
            int minx = block_x + bx * 128;
            int miny = block_y + by * 128;
            if (CheckLinedefInsideBox(minx, miny, minx + 127, miny + 127, x1, y1, x2, y2))
                BlockAdd(by * block_w + bx, L->index);
        }
}

// Gives an order in which equal lists end up side by side. Empty blocks come first; count and
// checksum settle most cases before the full comparison, which alone proves two lists equal.
static int BlockCompare(int blk_a, int blk_b)
{
    const uint16_t *A = block_lines[blk_a];
    const uint16_t *B = block_lines[blk_b];
    if (A == B)
        return 0;
    if (!A)
        return -1;
    if (!B)
        return 1;
    if (A[BK_NUM] != B[BK_NUM])
        return A[BK_NUM] - B[BK_NUM];
    if (A[BK_XOR] != B[BK_XOR])
        return A[BK_XOR] - B[BK_XOR];
    return memcmp(A + BK_FIRST, B + BK_FIRST, A[BK_NUM] * sizeof(uint16_t));
}

// Takes an eighth off each dimension until the count fits. With a limit of 16000, a grid of
// 200x100 becomes 175x88, which is 15400. The grid is then centred on the middle of the map, 64
// being half a block.
static void TruncateBlockmap()
{
    while (block_w * block_h > cur_info->block_limit)
    {
        block_w -= block_w / 8;
        block_h -= block_h / 8;
    }
    block_count = block_w * block_h;
    PrintMiniWarn("Blockmap TOO LARGE!  Truncated to %dx%d blocks\n", block_w, block_h);
    MarkSoftFailure(LIMIT_BMAP_TRUNC);
    block_x = block_mid_x - block_w * 64;
    block_y = block_mid_y - block_h * 64;
}

static void CompressBlockmap()
{
    Ticker();
    for (int i = 0; i < block_count; i++)
        block_dups[i] = i;
    // The block number breaks ties, so the result doesn't depend on how std::sort treats equal
    // elements.
    std::sort(block_dups, block_dups + block_count, [](int a, int b) {
        int c = BlockCompare(a, b);
        return c != 0 ? c < 0 : a < b;
    });

    // Sizes are in 16-bit words: 4 for the header, one pointer per block and 2 for the empty list
    // that all empty blocks share. Take 3 blocks, one empty and two with the same 3 lines: the
    // empty one points to 7, the others both to 9, and the size ends at 14 instead of 19.
    int new_size = 4 + block_count + 2;
    int orig_size = 4 + block_count;
    for (int i = 0; i < block_count; i++)
    {
        int blk_num = block_dups[i];
        if (!block_lines[blk_num])
        {
            block_ptrs[blk_num] = (uint16_t)(4 + block_count);
            block_dups[i] = DUMMY_DUP;
            orig_size += 2;
            continue;
        }
        int count = 2 + block_lines[blk_num][BK_NUM];
        // An equal list follows, so this one is dropped. new_size stays put, which makes the last
        // of the run, the one that is kept, get the same offset.
        if (i + 1 < block_count && BlockCompare(blk_num, block_dups[i + 1]) == 0)
        {
            block_ptrs[blk_num] = (uint16_t)new_size;
            block_dups[i] = DUMMY_DUP;
            UtilFree(block_lines[blk_num]);
            block_lines[blk_num] = nullptr;
            orig_size += count;
            continue;
        }
        // a pointer wider than 16 bits means the lump overflowed (checked below)
        block_ptrs[blk_num] = (uint16_t)new_size;
        new_size += count;
        orig_size += count;
    }

    if (new_size > 65535)
    {
        MarkSoftFailure(LIMIT_BLOCKMAP);
        block_overflowed = 1;
        return;
    }
    // With nothing to share, the extra empty list makes the new size the larger one, hence the
    // floor of 0.
    block_compression = std::max(0, (orig_size - new_size) * 100 / orig_size);
}

static void WriteBlockmap()
{
    lump_t *lump = CreateLevelLump("BLOCKMAP");
    if (block_overflowed)
    {
        PrintVerbose("Blockmap overflowed (lump will be empty)\n");
        return;
    }
    byte_buf_t buf;
    buf.U16(block_x);
    buf.U16(block_y);
    buf.U16(block_w);
    buf.U16(block_h);
    for (int i = 0; i < block_count; i++)
    {
        // Real offsets lie beyond the header and pointers, so 0 can only mean that none was
        // assigned.
        if (block_ptrs[i] == 0)
            InternalError("WriteBlockmap: offset %d not set.", i);
        buf.U16(block_ptrs[i]);
    }
    buf.U16(0x0000);
    buf.U16(0xFFFF);
    // The lists must go out in the order in which CompressBlockmap handed out offsets, or the
    // pointers would miss them.
    for (int i = 0; i < block_count; i++)
    {
        int blk_num = block_dups[i];
        if (blk_num == DUMMY_DUP)
            continue;
        const uint16_t *blk = block_lines[blk_num];
        buf.U16(0x0000);
        for (int j = 0; j < blk[BK_NUM]; j++)
            buf.U16(blk[BK_FIRST + j]);
        buf.U16(0xFFFF);
    }
    AppendLevelLump(lump, buf.Data(), buf.Size());
    PrintVerbose("Completed blockmap, size %dx%d (compression: %d%%)\n", block_w, block_h,
                 block_compression);
}

void PutBlockmap()
{
    block_overflowed = 0;
    block_compression = 0;
    // Must come before the allocations, which are sized by block_count.
    if (block_count > cur_info->block_limit)
        TruncateBlockmap();

    block_lines = (uint16_t **)UtilCalloc(block_count * sizeof(uint16_t *));
    block_ptrs = (uint16_t *)UtilCalloc(block_count * sizeof(uint16_t));
    block_dups = (int *)UtilCalloc(block_count * sizeof(int));

    Ticker();
    // Lines go in by ascending number, so blocks touched by the same lines hold identical lists
    // and can be shared.
    for (int i = 0; i < num_linedefs; i++)
        if (!lev_linedefs[i]->zero_len)
            BlockAddLine(lev_linedefs[i]);

    CompressBlockmap();
    WriteBlockmap();

    for (int i = 0; i < block_count; i++)
        if (block_lines[i])
            UtilFree(block_lines[i]);
    UtilFree(block_lines);
    UtilFree(block_ptrs);
    UtilFree(block_dups);
    block_lines = nullptr;
    block_ptrs = nullptr;
    block_dups = nullptr;
}

// Each sector starts as a group of its own, a ring that contains only itself.
static void InitRejectGroups()
{
    for (int i = 0; i < num_sectors; i++)
    {
        sector_t *sec = lev_sectors[i];
        sec->rej_group = sec->index;
        sec->rej_next = sec->rej_prev = sec;
    }
}

static void GroupSectors()
{
    for (int i = 0; i < num_linedefs; i++)
    {
        linedef_t *line = lev_linedefs[i];
        if (!line->right || !line->left || !line->two_sided)
            continue;
        sector_t *sec1 = line->right->sector;
        sector_t *sec2 = line->left->sector;
        // Sectors already in one group must be skipped, as splicing a ring with itself would split
        // it in two.
        if (!sec1 || !sec2 || sec1 == sec2 || sec1->rej_group == sec2->rej_group)
            continue;
        if (sec1->rej_group > sec2->rej_group)
            std::swap(sec1, sec2);

        // sec1 has the lower number: sec2's whole group joins it
        for (sector_t *tmp = sec2->rej_next; tmp != sec2; tmp = tmp->rej_next)
            tmp->rej_group = sec1->rej_group;
        sec2->rej_group = sec1->rej_group;

        // Joins the two rings. With 0-1 and 2-3 joined at 0 and 2, the ring becomes 0, 3, 2, 1 and
        // back to 0. Both old successors are read before any link changes.
        sector_t *p = sec1->rej_next;
        sector_t *q = sec2->rej_next;
        sec1->rej_next = q;
        q->rej_prev = sec1;
        sec2->rej_next = p;
        p->rej_prev = sec2;
    }
}

void PutReject()
{
    Ticker();
    InitRejectGroups();
    GroupSectors();

    size_t bits = (size_t)num_sectors * num_sectors;
    std::vector<uint8_t> matrix((bits + 7) / 8, 0);
    for (int i = 0; i < num_sectors; i++)
        for (int j = 0; j < i; j++)
        {
            if (lev_sectors[i]->rej_group == lev_sectors[j]->rej_group)
                continue;
            // A set bit means that the two sectors can't see each other, and it is stored for both
            // directions. With 3 sectors, the pair 2 and 0 sets bits 6 and 2 of the first byte.
            size_t p1 = (size_t)i * num_sectors + j;
            size_t p2 = (size_t)j * num_sectors + i;
            matrix[p1 >> 3] |= (1 << (p1 & 7));
            matrix[p2 >> 3] |= (1 << (p2 & 7));
        }

    lump_t *lump = CreateLevelLump("REJECT");
    AppendLevelLump(lump, matrix.data(), (int)matrix.size());
    PrintVerbose("Added simple reject lump\n");
}
