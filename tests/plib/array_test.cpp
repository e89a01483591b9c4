// The record array: growth, insertion and removal by index, the clean-up
// order, sizing and the iterators.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "plib/array.h"

using namespace plib;

namespace
{
// Records of three ints (12 bytes, three words) whose clean-ups are logged
// by the record's first value.
struct rec_s
{
    // `id` names the record in the log; a and b are set to twice and three times its value, so a
    // record copied only in part shows up.
    int id, a, b;
};

// Gives array_c its record size and an overridden clean-up that writes to `cleaned`, from which
// the tests read both which records were cleaned up and in what order.
class logged_array_c : public array_c
{
public:
    logged_array_c() : array_c(sizeof(rec_s)) {}
    // Clear must run here and not be left to the base destructor: by then the virtual call would
    // no longer reach this class's CleanupObject, and `cleaned` would be gone.
    ~logged_array_c() { Clear(); }

    int Add(int id, int position = -1)
    {
        rec_s r = {id, id * 2, id * 3};
        // The array has to copy the bytes, as r dies on return. The result is the index the record
        // got.
        return InsertObject(&r, position);
    }
    // FetchObject gives null for an index out of range and this does not check for it, so pass
    // valid ones only.
    int Id(int index) const { return static_cast<rec_s *>(FetchObject(index))->id; }
    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        for (int i = 0; i < GetSize(); i++)
            ids.push_back(Id(i));
        return ids;
    }

    std::vector<int> cleaned;

protected:
    void CleanupObject(void *record) override
    {
        cleaned.push_back(static_cast<rec_s *>(record)->id);
    }
};
}

TEST(ArrayTest, CapacityDoublesFromTwo)
{
    logged_array_c array;
    // Nothing is allocated before the first insertion.
    EXPECT_EQ(array.GetCapacity(), 0);
    std::vector<int> capacities;
    for (int i = 0; i < 9; i++)
    {
        EXPECT_EQ(array.Add(i), i);
        capacities.push_back(array.GetCapacity());
    }
    // Sampled after each insertion: the first allocates 2, and the third, fifth and ninth each
    // find the store full and double it to 4, 8 and 16.
    EXPECT_EQ(capacities, (std::vector<int>{2, 2, 4, 4, 8, 8, 8, 8, 16}));
    for (int i = 0; i < 9; i++)
    {
        rec_s *r = static_cast<rec_s *>(array.FetchObject(i));
        EXPECT_EQ(r->a, i * 2);
        EXPECT_EQ(r->b, i * 3);
    }
    // Moving records to a larger store is no removal, so growth must not clean anything up.
    EXPECT_TRUE(array.cleaned.empty());
}

TEST(ArrayTest, InsertPositionsAndNull)
{
    logged_array_c array;
    array.Add(10);
    array.Add(11);
    array.Add(12);
    EXPECT_EQ(array.FetchObject(3), nullptr);
    EXPECT_EQ(array.FetchObject(-1), nullptr);

    // A position past the end appends: 7 becomes 3, the next free index.
    EXPECT_EQ(array.Add(13, 7), 3);
    // Inserting at 1 shifts 11, 12 and 13 up by one place.
    EXPECT_EQ(array.Add(14, 1), 1);
    // Other negative positions append just as the default -1 does.
    EXPECT_EQ(array.Add(15, -4), 5);
    EXPECT_EQ(array.Ids(), (std::vector<int>{10, 14, 11, 12, 13, 15}));

    // A null record is refused even though position 0 is valid.
    EXPECT_EQ(array.InsertObject(nullptr, 0), -1);
    EXPECT_EQ(array.GetSize(), 6);
}

TEST(ArrayTest, RemoveCleansUpOnlyValidIndexes)
{
    logged_array_c array;
    for (int i = 0; i < 4; i++)
        array.Add(i);
    array.RemoveObject(-1);
    // With four records, index 4 is the first one out of range.
    array.RemoveObject(4);
    EXPECT_TRUE(array.cleaned.empty());

    array.RemoveObject(1);
    EXPECT_EQ(array.cleaned, (std::vector<int>{1}));
    EXPECT_EQ(array.Ids(), (std::vector<int>{0, 2, 3}));

    // Dropping the tail record does not clean it up.
    array.ShrinkAtTail();
    EXPECT_EQ(array.Ids(), (std::vector<int>{0, 2}));
    EXPECT_EQ(array.cleaned, (std::vector<int>{1}));
}

TEST(ArrayTest, ClearCleansUpFromLastToFirst)
{
    // Clearing an array that never held anything must be harmless too.
    logged_array_c never;
    never.Clear();
    EXPECT_TRUE(never.cleaned.empty());

    logged_array_c array;
    for (int i = 0; i < 5; i++)
        array.Add(i);
    array.Clear();
    EXPECT_EQ(array.cleaned, (std::vector<int>{4, 3, 2, 1, 0}));
    EXPECT_EQ(array.GetSize(), 0);
    // Clear gives the storage back as well as dropping the records.
    EXPECT_EQ(array.GetCapacity(), 0);
    EXPECT_FALSE(array.GetBaseIterator().IsValid());
}

TEST(ArrayTest, SizeAndTrim)
{
    logged_array_c array;
    // With no storage there is nothing to trim, which counts as failure.
    EXPECT_FALSE(array.Trim());
    for (int i = 0; i < 5; i++)
        array.Add(i);

    // Sizes below 1 are refused and leave records and capacity as they were.
    EXPECT_FALSE(array.Size(0));
    EXPECT_FALSE(array.Size(-3));
    EXPECT_EQ(array.GetSize(), 5);
    EXPECT_EQ(array.GetCapacity(), 8);

    EXPECT_TRUE(array.Trim());
    // Five records held room for eight; Trim cuts the store to the count.
    EXPECT_EQ(array.GetCapacity(), 5);

    // Every record that does not fit is cleaned up, index 2 included.
    EXPECT_TRUE(array.Size(2));
    EXPECT_EQ(array.cleaned, (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(array.Ids(), (std::vector<int>{0, 1}));
    EXPECT_EQ(array.GetCapacity(), 2);

    // Growth after Size doubles the count again.
    array.Add(7);
    EXPECT_EQ(array.GetCapacity(), 4);

    EXPECT_TRUE(array.Size(10));
    EXPECT_EQ(array.Ids(), (std::vector<int>{0, 1, 7}));
    // An explicit size is taken as given, not rounded up to a doubling step.
    EXPECT_EQ(array.GetCapacity(), 10);
}

TEST(ArrayTest, ExpandAtTailGivesNewSlot)
{
    logged_array_c array;
    array.Add(1);
    // The new slot already counts as a record, so the caller fills it in place through the
    // pointer.
    rec_s *slot = static_cast<rec_s *>(array.ExpandAtTail());
    ASSERT_NE(slot, nullptr);
    *slot = {2, 0, 0};
    EXPECT_EQ(array.Ids(), (std::vector<int>{1, 2}));
}

TEST(ArrayTest, IteratorsWalkBothWays)
{
    logged_array_c array;
    EXPECT_FALSE(array.GetTailIterator().IsValid());
    EXPECT_FALSE(array.GetBaseIterator().IsValid());

    array.Add(5);
    array_iterator_c only = array.GetTailIterator();
    ASSERT_TRUE(only.IsValid());
    EXPECT_EQ(only.GetPos(), 0);
    // Stepping back from position 0 makes the iterator invalid, which is what ends the backward
    // loop below.
    --only;
    EXPECT_FALSE(only.IsValid());

    array.Add(6);
    array.Add(7);
    std::vector<int> forward, backward;
    for (array_iterator_c it = array.GetBaseIterator(); it.IsValid(); ++it)
        forward.push_back(static_cast<rec_s *>(it.GetPtr())->id);
    // The forward loop reads through GetPtr and this one through GetPos, so both ways to a record
    // are covered.
    for (array_iterator_c it = array.GetTailIterator(); it.IsValid(); --it)
        backward.push_back(array.Id(it.GetPos()));
    EXPECT_EQ(forward, (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(backward, (std::vector<int>{7, 6, 5}));

    array_iterator_c mid = array.GetIterator(1);
    EXPECT_EQ(mid.GetPtr(), array.FetchObject(1));
    EXPECT_FALSE(array.GetIterator(3).IsValid());
}

TEST(ArrayTest, U32ArrayHoldsValues)
{
    u32array_c values;
    // Zero must not pass for an empty entry, and 0xFFFFFFFF must come back with its top bit
    // intact.
    for (uint32_t v : {0u, 1u, 0xFFFFFFFFu, 0x12345678u})
        values.Insert(v);
    ASSERT_EQ(values.GetSize(), 4);
    EXPECT_EQ(values[2], 0xFFFFFFFFu);
    EXPECT_EQ(values[3], 0x12345678u);
}
