// Block memory: allocation by a short forward scan, emptying by one pass over
// every block used since the last reset.
#include "onyx/o_memory.h"

#include "onyx/o_assert.h"

#include <new>
#include <stddef.h>

namespace onyx
{
static const int POOL_CAPACITY = POOL_GROUPS * GROUP_BLOCKS;

// Pool blocks charged for a large block: 5000 gives 1 + 1 = 2. An exact multiple is charged one
// more, so 8192 gives 3.
static int LargeExtent(int len)
{
    return (len >> 12) + 1;
}

// The fill alone tells the two kinds apart: AllocSmall never fills past BLOCK_SIZE, and AllocLarge
// is used only above it.
static bool IsLarge(const block_c *b)
{
    return b->used > BLOCK_SIZE;
}

static block_c *NewBlock(int data_len)
{
    block_c *b = static_cast<block_c *>(::operator new(offsetof(block_c, data) + data_len));
    b->used = 0;
    return b;
}

bmaster_c::bmaster_c() {}

// Walks all slots rather than stopping at high, because reset lowers high while keeping emptied
// blocks.
bmaster_c::~bmaster_c()
{
    for (bgroup_c *g : groups)
    {
        if (!g)
            continue;
        for (block_c *b : g->blocks)
            if (b)
                ::operator delete(b);
        delete g;
    }
}

void bmaster_c::FreeBlock(block_c *b)
{
    // Needs b->used as it was when the block was charged. The slot still holds the old pointer
    // afterwards, so a caller that goes on using it must clear it.
    blocks_held -= IsLarge(b) ? LargeExtent(b->used) : 1;
    ::operator delete(b);
}

int bmaster_c::AllocSmall(bgroup_c &g, int len)
{
    // Recently filled blocks are searched again for room.
    if (g.pos >= 10 && g.pos < GROUP_BLOCKS)
        g.pos -= 10;
    for (; g.pos < GROUP_BLOCKS; g.pos++)
    {
        block_c *&b = g.blocks[g.pos];
        if (!b)
        {
            if (blocks_held + 1 > POOL_CAPACITY)
                return -1;
            b = NewBlock(BLOCK_SIZE);
            blocks_held++;
        }
        if (g.pos > g.high)
            g.high = g.pos;
        // A large block met here is already over BLOCK_SIZE, so it is passed over like a full one.
        if (b->used + len <= BLOCK_SIZE)
        {
            // Slot above bit 12, offset below: slot 3 with 100 bytes used gives 3 << 12 | 100 =
            // 12388.
            int handle = g.pos << 12 | b->used;
            b->used += len;
            return handle;
        }
    }
    return -1;
}

int bmaster_c::AllocLarge(bgroup_c &g, int len)
{
    for (; g.pos < GROUP_BLOCKS; g.pos++)
    {
        block_c *&b = g.blocks[g.pos];
        if (b && b->used > 0)
            continue;
        // An emptied small block has room for BLOCK_SIZE bytes only, so it is replaced. Freeing it
        // first also gives back its charge before the capacity test.
        if (b)
        {
            FreeBlock(b);
            b = nullptr;
        }
        if (blocks_held + LargeExtent(len) > POOL_CAPACITY)
            return -1;
        b = NewBlock(len);
        b->used = len;
        blocks_held += LargeExtent(len);
        if (g.pos > g.high)
            g.high = g.pos;
        return g.pos << 12;
    }
    return -1;
}

int bmaster_c::alloc(int len)
{
    ONYX_ASSERT(len >= 0);
    // Takes no memory; the handle 0 is also what the first real allocation after a reset gets.
    if (len == 0)
        return 0;
    // One large block never spans more than a group's worth of blocks.
    if (LargeExtent(len) > GROUP_BLOCKS)
        return -1;
    while (pos < POOL_GROUPS)
    {
        bgroup_c *&g = groups[pos];
        if (!g)
            g = new bgroup_c;
        if (pos > high)
            high = pos;
        int handle = len <= BLOCK_SIZE ? AllocSmall(*g, len) : AllocLarge(*g, len);
        // The group goes above bit 20: group 2 with 12388 gives 2109540.
        if (handle >= 0)
            return pos << 20 | handle;
        // With the pool too full, pos stays put so that a smaller request may still fit. Otherwise
        // the group had no room, and it is left for good until reset.
        if (blocks_held + LargeExtent(len) > POOL_CAPACITY)
            return -1;
        pos++;
    }
    return -1;
}

// Ends every handle given out so far. Small blocks are kept for reuse and stay counted in
// blocks_held; large ones are freed.
void bmaster_c::reset()
{
    for (int gi = 0; gi <= high; gi++)
    {
        bgroup_c *g = groups[gi];
        if (!g)
            continue;
        for (int bi = 0; bi <= g->high; bi++)
        {
            block_c *&b = g->blocks[bi];
            if (!b)
                continue;
            if (IsLarge(b))
            {
                FreeBlock(b);
                b = nullptr;
            }
            else
                b->used = 0;
        }
        g->pos = 0;
        g->high = 0;
    }
    pos = 0;
    high = 0;
}

int bmaster_c::usedMemory() const
{
    int total = 0;
    for (int gi = 0; gi <= high; gi++)
    {
        const bgroup_c *g = groups[gi];
        if (!g)
            continue;
        for (int bi = 0; bi <= g->high; bi++)
            if (g->blocks[bi])
                total += g->blocks[bi]->used;
    }
    return total;
}

// Counts blocks held, not bytes in use, so emptied blocks still add to it. A 5000-byte block adds
// 2 * 4100 = 8200.
int bmaster_c::totalMemory() const
{
    int total = 1028;
    for (const bgroup_c *g : groups)
    {
        if (!g)
            continue;
        total += 1028;
        for (const block_c *b : g->blocks)
            if (b)
                total += (IsLarge(b) ? LargeExtent(b->used) : 1) * 4100;
    }
    return total;
}

// Tells only whether the slot holds a block. The offset is not checked, and a small block kept by
// reset still answers true.
bool bmaster_c::exists(int handle) const
{
    if (handle < 0 || (handle >> 20) >= POOL_GROUPS)
        return false;
    const bgroup_c *g = groups[handle >> 20];
    return g && g->blocks[(handle >> 12) & 255];
}
}
