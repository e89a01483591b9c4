// Calendar dates: validity, comparison and the packed forms.
#include <gtest/gtest.h>

#include "plib/timestamp.h"

using namespace plib;

// Builds dates from plain numbers and checks which are valid, how they order and how packed values
// decode. Set stores impossible dates as given, because rejecting them is the work of IsValid. For
// unequal dates just the sign of Cmp counts.
static timestamp_c Stamp(int day, int month, int year, int hour = 0, int minute = 0, int second = 0)
{
    timestamp_c t;
    t.Set(day, month, year, hour, minute, second);
    return t;
}

TEST(TimestampTest, ClearedIsFirstOf1900)
{
    timestamp_c t = Stamp(5, 6, 2001, 7, 8, 9);
    t.Clear();
    EXPECT_EQ(t.Cmp(Stamp(1, 1, 1900)), 0);
    EXPECT_EQ(timestamp_c().Cmp(t), 0);
    EXPECT_TRUE(t.IsValid());
}

TEST(TimestampTest, Validity)
{
    // 1900 divides by 100 but not by 400, so it has no 29 February, while 2000 has one.
    struct
    {
        timestamp_c stamp;
        bool valid;
    } cases[] = {
        {Stamp(31, 4, 2001), false},
        {Stamp(30, 4, 2001), true},
        {Stamp(31, 3, 2001), true},
        {Stamp(32, 3, 2001), false},
        {Stamp(29, 2, 2000), true},
        {Stamp(29, 2, 1900), false},
        {Stamp(29, 2, 2004), true},
        {Stamp(29, 2, 2001), false},
        {Stamp(28, 2, 2001), true},
        {Stamp(1, 13, 2001), false},
        {Stamp(1, 1, 0), false},
        {Stamp(0, 1, 2001), false},
        {Stamp(1, 0, 2001), false},
        {Stamp(1, 1, 2001, 24), false},
        {Stamp(1, 1, 2001, 23, 60), false},
        {Stamp(1, 1, 2001, 23, 59, 60), false},
        {Stamp(31, 12, 2001, 23, 59, 59), true},
    };
    for (auto &c : cases)
        EXPECT_EQ(c.stamp.IsValid(), c.valid)
            << int(c.stamp.day) << "/" << int(c.stamp.month) << "/" << c.stamp.year << " "
            << int(c.stamp.hour) << ":" << int(c.stamp.minute) << ":" << int(c.stamp.second);
}

TEST(TimestampTest, CompareFieldsInOrder)
{
    EXPECT_LT(Stamp(2, 3, 2001).Cmp(Stamp(1, 4, 2001)), 0);
    EXPECT_GT(Stamp(1, 1, 2002).Cmp(Stamp(31, 12, 2001, 23, 59, 59)), 0);
    EXPECT_LT(Stamp(1, 1, 2001, 10, 0, 1).Cmp(Stamp(1, 1, 2001, 10, 1, 0)), 0);
    EXPECT_EQ(Stamp(1, 1, 2001, 1, 2, 3).Cmp(Stamp(1, 1, 2001, 1, 2, 3)), 0);
}

TEST(TimestampTest, DecodePackedDateAndTime)
{
    timestamp_c t = Stamp(9, 9, 1999, 9, 9, 9);
    // The hour sits in the low five bits and the minute above it. Seconds become 0 and the date
    // stays.
    t.DecodeTime((30 << 5) | 14);
    EXPECT_EQ(t.Cmp(Stamp(9, 9, 1999, 14, 30, 0)), 0);

    // The day is lowest, the month starts at bit 6 and the year at bit 22. 1000 << 22 exceeds a
    // signed 32-bit int, hence the unsigned literal.
    t.DecodeDate((1000u << 22) | (12 << 6) | 25);
    EXPECT_EQ(t.Cmp(Stamp(25, 12, 1000, 14, 30, 0)), 0);
}
