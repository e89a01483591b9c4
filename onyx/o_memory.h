// Block memory: allocators handing out 32-bit handles (group << 20 |
// block << 12 | offset) instead of pointers, emptied as a whole and never
// freed one allocation at a time.
#ifndef ONYX_O_MEMORY_H
#define ONYX_O_MEMORY_H

#include <stdint.h>

namespace onyx
{
const int BLOCK_SIZE = 4096;
const int POOL_GROUPS = 256;
const int GROUP_BLOCKS = 256;

// The count of used bytes, then the data; a large block's data runs on past
// BLOCK_SIZE. The spare word keeps the data aligned for doubles.
struct block_c
{
    int32_t used;
    int32_t spare;
    char data[BLOCK_SIZE];
};

class bgroup_c
{
  public:
    int pos = 0;
    // The highest block index ever used since the last reset: blocks above
    // it all have a used count of 0.
    int high = 0;
    block_c *blocks[GROUP_BLOCKS] = {};
};

class bmaster_c
{
  public:
    bmaster_c();
    ~bmaster_c();
    bmaster_c(const bmaster_c &) = delete;
    bmaster_c &operator=(const bmaster_c &) = delete;

    // A handle to len bytes (not cleared), 0 for len 0, or -1 when the pool
    // has no room left.
    int alloc(int len);
    void reset();
    int usedMemory() const;
    int totalMemory() const;

    char *deref(int handle) const
    {
        return groups[handle >> 20]->blocks[(handle >> 12) & 255]->data + (handle & 4095);
    }
    // Whether a handle lies in a block that exists (for values a native
    // may have forged).
    bool exists(int handle) const;

    int pos = 0;
    int high = 0;
    bgroup_c *groups[POOL_GROUPS] = {};

  private:
    int AllocSmall(bgroup_c &g, int len);
    int AllocLarge(bgroup_c &g, int len);
    void FreeBlock(block_c *b);

    // Blocks of BLOCK_SIZE held, large blocks counted by their extent: the
    // pool never holds more than its capacity of 256 x 256 blocks.
    int blocks_held = 0;
};
}

#endif
