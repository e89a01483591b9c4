// Block memory: handles, stepping back, large blocks, resets and refusal.
#include "onyx/o_memory.h"

#include <gtest/gtest.h>

using onyx::bmaster_c;

TEST(OnyxMemory, SmallAllocationsFillBlocksInOrder)
{
    bmaster_c pool;
    EXPECT_EQ(pool.alloc(0), 0);
    EXPECT_EQ(pool.usedMemory(), 0);
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(pool.alloc(16), i * 16);
    EXPECT_EQ(pool.alloc(16), 1 << 12);
    EXPECT_EQ(pool.usedMemory(), 257 * 16);
    EXPECT_EQ(pool.totalMemory(), 1028 + 1028 + 2 * 4100);
}

TEST(OnyxMemory, LargeAllocationTakesItsOwnSlot)
{
    bmaster_c pool;
    EXPECT_EQ(pool.alloc(100), 0);
    int large = pool.alloc(5000);
    EXPECT_EQ(large, 1 << 12);
    EXPECT_EQ(large & 4095, 0);
    // The next small allocation goes to a later slot.
    EXPECT_EQ(pool.alloc(10), 2 << 12);
    // A large block's data runs past one block.
    char *p = pool.deref(large);
    for (int i = 0; i < 5000; i++)
        p[i] = (char)i;
    EXPECT_EQ(pool.usedMemory(), 5110);
    EXPECT_EQ(pool.totalMemory(), 1028 + 1028 + 4100 + 2 * 4100 + 4100);
}

TEST(OnyxMemory, ConsecutiveStatementsCrossBlocksAndGroups)
{
    bmaster_c pool;
    int prev = pool.alloc(16);
    for (int i = 1; i < 256 * 256 + 10; i++)
    {
        int h = pool.alloc(16);
        ASSERT_EQ(h, prev + 16) << i;
        prev = h;
    }
    EXPECT_EQ(prev >> 20, 1);
}

TEST(OnyxMemory, ResetReachesEveryBlockEverUsed)
{
    bmaster_c pool;
    // Fill many blocks so the search has stepped back over them, with
    // large blocks in between, then empty the pool.
    for (int round = 0; round < 3; round++)
    {
        for (int i = 0; i < 40; i++)
        {
            pool.alloc(3000);
            pool.alloc(9000);
        }
        // A last small request steps back into an earlier block, below
        // the blocks filled so far.
        EXPECT_EQ(pool.alloc(100) >> 12, 70);
        int total = pool.totalMemory();
        pool.reset();
        EXPECT_EQ(pool.usedMemory(), 0);
        EXPECT_EQ(pool.alloc(16), 0);
        // No block stays full: 4096 bytes fit in block 1 at once.
        EXPECT_EQ(pool.alloc(4096), 1 << 12);
        pool.reset();
        if (round > 0)
        {
            EXPECT_LE(pool.totalMemory(), total);
        }
    }
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(pool.alloc(4096), i << 12);
}

TEST(OnyxMemory, FullPoolIsRefused)
{
    bmaster_c pool;
    // Each of these fills a whole group's worth of blocks.
    int refused = 0;
    for (int i = 0; i < 300 && !refused; i++)
        if (pool.alloc(255 * 4096 + 100) < 0)
            refused = i;
    EXPECT_EQ(refused, 256);
    EXPECT_LT(pool.alloc(16), 0);
    EXPECT_LT(pool.alloc(1 << 21), 0);
    pool.reset();
    EXPECT_EQ(pool.alloc(16), 0);
}
