// The superblock trees of the division: a tree that starts at the box where
// its set branches must end up, seg for seg and box for box, as the tree
// filed from the level's whole area would be.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "nodix/src/seg.h"

namespace
{
constexpr int kLevelSize = 4096;

// Every box that holds segs or branches, in walk order, with its area,
// counts, seg extent and segs; the boxes that only lead down are skipped,
// as the partition search skips them.
void Describe(const superblock_t *block, std::string *out)
{
    block = TreeTop(const_cast<superblock_t *>(block));
    char text[200];
    snprintf(text, sizeof text, "[%d,%d-%d,%d r%d m%d %.4f,%.4f-%.4f,%.4f:", block->x1, block->y1,
             block->x2, block->y2, block->real_num, block->mini_num, block->seg_x1, block->seg_y1,
             block->seg_x2, block->seg_y2);
    *out += text;
    for (const seg_t *seg = block->segs; seg; seg = seg->next)
    {
        *out += ' ';
        *out += std::to_string(seg->index);
        EXPECT_EQ(seg->block, block);
    }
    for (int num = 0; num < 2; num++)
        if (block->subs[num])
        {
            EXPECT_EQ(block->subs[num]->parent, block);
            Describe(block->subs[num], out);
        }
    *out += ']';
}

std::string Describe(const superblock_t *block)
{
    std::string out;
    Describe(block, &out);
    return out;
}

superblock_t *LevelBox()
{
    superblock_t *box = NewSuperBlock();
    box->x2 = box->y2 = kLevelSize;
    return box;
}

struct seg_case_s
{
    const char *what;
    double x1, y1, x2, y2;
    bool grows;  // whether the tree must gain boxes above its first box
};

// The set already held (1000,1000)-(1010,1010), which lies in the box
// (768,768)-(1024,1024): the tree of the divided set starts there.
const seg_case_s kCases[] = {
    {"inside the box", 800, 800, 900, 900, false},
    {"a hair inside its upper corner", 1023.999, 1023.999, 1000, 1000, false},
    {"on its lower sides", 768, 768, 900, 768, false},
    {"a hair across its left side", 767.999, 800, 900, 800, true},
    {"ending on its right side, which the upper half holds", 1000, 1000, 1024, 1000, true},
    {"ending on its top side", 900, 1000, 900, 1024, true},
    {"across the whole level", 100, 100, 4000, 4000, true},
    {"in another quarter of the level", 3000, 3000, 3100, 3100, true},
};

class NodixSuperblock : public testing::Test
{
protected:
    void SetUp() override { SetLevelArea(0, 0, kLevelSize, kLevelSize); }

    seg_t MakeSeg(int index, double x1, double y1, double x2, double y2, bool real)
    {
        seg_t seg = {};
        seg.index = index;
        seg.psx = x1;
        seg.psy = y1;
        seg.pex = x2;
        seg.pey = y2;
        seg.linedef = real ? &line_ : nullptr;
        return seg;
    }

    // Files into the tree holding `block` the way every tree is filled:
    // uncounted, then summed once.
    void File(superblock_t *block, seg_t *seg) { FileSeg(block, seg); }

    void Finish(superblock_t *block) { SumSuper(TreeRoot(block)); }

    linedef_t line_ = {};
};

TEST_F(NodixSuperblock, ATreeStartingBelowTheLevelAreaFilesAsTheWholeTreeWould)
{
    for (const seg_case_s &c : kCases)
    {
        SCOPED_TRACE(c.what);
        seg_t old_whole = MakeSeg(1, 1000, 1000, 1010, 1010, true);
        seg_t old_part = MakeSeg(1, 1000, 1000, 1010, 1010, true);
        seg_t new_whole = MakeSeg(2, c.x1, c.y1, c.x2, c.y2, true);
        seg_t new_part = MakeSeg(2, c.x1, c.y1, c.x2, c.y2, true);
        seg_t mini_whole = MakeSeg(3, 1001, 1002, 1003, 1004, false);
        seg_t mini_part = MakeSeg(3, 1001, 1002, 1003, 1004, false);

        // the old seg's own filing shows where the divided set's tree starts
        superblock_t *whole = LevelBox();
        File(whole, &old_whole);
        superblock_t *top = TreeTop(whole);
        ASSERT_EQ(top->x1, 768);
        ASSERT_EQ(top->y1, 768);
        ASSERT_EQ(top->x2, 1024);
        ASSERT_EQ(top->y2, 1024);
        superblock_t *part = NewSuperBlock();
        part->x1 = top->x1;
        part->y1 = top->y1;
        part->x2 = top->x2;
        part->y2 = top->y2;
        File(part, &old_part);

        File(whole, &new_whole);
        File(part, &new_part);
        File(whole, &mini_whole);
        File(part, &mini_part);
        Finish(whole);
        Finish(part);

        superblock_t *root = TreeRoot(part);
        EXPECT_EQ(root != part, c.grows);
        if (c.grows)
        {
            EXPECT_EQ(root->x1, 0);
            EXPECT_EQ(root->y1, 0);
            EXPECT_EQ(root->x2, kLevelSize);
            EXPECT_EQ(root->y2, kLevelSize);
        }
        EXPECT_EQ(Describe(root), Describe(whole));
        EXPECT_EQ(root->real_num, 2);
        EXPECT_EQ(root->mini_num, 1);
        FreeSuper(whole);
        FreeSuper(root);
    }
}

}  // namespace
