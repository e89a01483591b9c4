// Owned strings, string lists and packed string boxes.
#include <gtest/gtest.h>

#include "plib/strings.h"
#include "tests/support/fatal.h"

using namespace plib;

// Checks owned strings, string lists and packed boxes through their public calls. Strings enter a
// strlist_c by Insert, a strbox_c packs such a list with Set, and a list can in turn be filled
// from a box. Null entries go along on these trips, because a null must stay distinct from an
// empty string. Comparing pointers as well as text separates a deep copy from a shared one.
TEST(StringsTest, StrentSetCopiesAndCuts)
{
    strent_c s;
    EXPECT_EQ(s.GetString(), nullptr);
    s.Set("abcdef", 3);
    EXPECT_STREQ(s, "abc");
    s.Set("ab", 5);
    EXPECT_STREQ(s, "ab");
    s.Set("ab", 0);
    EXPECT_STREQ(s, "");
    s.Set("ab", -2);
    EXPECT_STREQ(s, "");
    s.Set(nullptr, 4);
    EXPECT_EQ(s.GetString(), nullptr);

    // A writable array: changing its first letter after Set shows whether the string kept its own
    // copy or just the pointer.
    char text[] = "door";
    s.Set(text);
    text[0] = 'f';
    EXPECT_STREQ(s, "door");

    strent_c copy(s);
    s.Set("lift");
    EXPECT_STREQ(copy, "door");
    // Self-assignment must not free the text before it has been copied.
    copy = copy;
    EXPECT_STREQ(copy, "door");
}

TEST(StringsTest, ListRecordsArePointerSized)
{
    strlist_c list;
    // Enough entries to grow and move the storage several times: each
    // record must keep its whole pointer.
    for (int i = 0; i < 100; i++)
        list.Insert(std::to_string(i).c_str());
    list.Insert(nullptr);
    ASSERT_EQ(list.GetSize(), 101);
    for (int i = 0; i < 100; i++)
        EXPECT_EQ(list[i], std::to_string(i));
    EXPECT_EQ(list[100], nullptr);
    // The distance in bytes between two neighbouring records is the record size.
    EXPECT_EQ(static_cast<char *>(list.FetchObject(1)) - static_cast<char *>(list.FetchObject(0)),
              (long)sizeof(char *));
}

TEST(StringsTest, ListFindIsExactAndSkipsNull)
{
    strlist_c list;
    list.Insert(nullptr);
    list.Insert("Door");
    list.Insert("door");
    EXPECT_EQ(list.Find("Door"), 1);
    EXPECT_EQ(list.Find("door"), 2);
    EXPECT_EQ(list.Find("DOOR"), -1);
    EXPECT_EQ(list.Find(""), -1);
}

TEST(StringsTest, ListCopiesOwnTheirStrings)
{
    strlist_c list;
    list.Insert("a");
    list.Insert(nullptr);
    list.Insert("c");

    strlist_c copy(list);
    EXPECT_EQ(copy.GetSize(), 3);
    // The copy reserves room for its three entries and no spare growth.
    EXPECT_EQ(copy.GetCapacity(), 3);
    EXPECT_NE(copy[0], list[0]);
    EXPECT_STREQ(copy[0], "a");
    EXPECT_EQ(copy[1], nullptr);

    strlist_c assigned;
    assigned.Insert("old");
    assigned = list;
    EXPECT_EQ(assigned.GetSize(), 3);
    EXPECT_STREQ(assigned[2], "c");
    assigned = assigned;
    EXPECT_EQ(assigned.GetSize(), 3);

    // Copy keeps this list's entries up to other's count and appends.
    strlist_c appended;
    appended.Insert("x");
    appended.Insert("y");
    appended.Insert("z");
    appended.Insert("w");
    // The other list holds 3 entries, so x, y and z stay, w is dropped, and a, null and c follow
    // at 3 to 5, which makes 6.
    appended.Copy(list);
    ASSERT_EQ(appended.GetSize(), 6);
    EXPECT_STREQ(appended[0], "x");
    EXPECT_STREQ(appended[2], "z");
    EXPECT_STREQ(appended[3], "a");
    EXPECT_STREQ(appended[5], "c");
}

TEST(StringsTest, BoxPacksAtMultiplesOfFour)
{
    strlist_c list;
    list.Insert("a");
    list.Insert(nullptr);
    list.Insert("abcd");

    strbox_c box;
    box.Set(list);
    ASSERT_EQ(box.GetSize(), 3);
    // "a" needs 2 bytes with its terminator and is padded to 4, the null takes none, and "abcd"
    // needs 5 and is padded to 8: 4 + 8 = 12.
    EXPECT_EQ(box.GetDataSize(), 12);
    EXPECT_EQ(box[0] - box.GetData(), 0);
    EXPECT_EQ(box[1], nullptr);
    EXPECT_EQ(box[2] - box.GetData(), 4);
    EXPECT_STREQ(box[2], "abcd");

    strbox_c copy(box);
    strbox_c assigned;
    assigned = box;
    // Emptying the source first proves that both copies hold their own data.
    box.Clear();
    EXPECT_EQ(box.GetSize(), 0);
    for (strbox_c *b : {&copy, &assigned})
    {
        ASSERT_EQ(b->GetSize(), 3);
        EXPECT_EQ((*b)[2] - b->GetData(), 4);
        EXPECT_STREQ((*b)[0], "a");
        EXPECT_EQ((*b)[1], nullptr);
    }

    strlist_c back;
    back.Insert("gone");
    back.Set(copy);
    ASSERT_EQ(back.GetSize(), 3);
    EXPECT_STREQ(back[0], "a");
    EXPECT_EQ(back[1], nullptr);
    EXPECT_STREQ(back[2], "abcd");

    strbox_c empty;
    back.Set(empty);
    EXPECT_EQ(back.GetSize(), 0);
}

TEST(StringsDeathTest, OutOfRangeEntriesAreFatal)
{
    strlist_c list;
    list.Insert("a");
    strbox_c box;
    KRAG_EXPECT_FATAL(list[1], "Assertion 'record'");
    KRAG_EXPECT_FATAL(box[0], "Assertion 'index >= 0 && index < count'");
    KRAG_EXPECT_FATAL(list.Find(nullptr), "Assertion 'text'");
}
