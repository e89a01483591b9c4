// Definition containers: owned definitions that keep their address, the
// searches from either end, moving an entry to the end, the linear work of
// the searches while reading, and a kind built on them through the reader
// with its own redefinition rule.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "qsl/containers.h"
#include "qsl/fields.h"
#include "tests/qsl/qsl_harness.h"

namespace
{
int destroyed = 0;

struct test_def_c
{
    explicit test_def_c(const char *name) : name(name) {}
    ~test_def_c() { destroyed++; }

    void Default() { value = 0; }

    plib::strent_c name;
    int value = 0;
};

typedef qsl_container_c<test_def_c> test_container_c;

TEST(QslContainers, DefinitionsStayPutAndAreDeletedWithTheContainer)
{
    destroyed = 0;
    {
        test_container_c defs;
        test_def_c *first = defs.Append(new test_def_c("First"));
        for (int i = 0; i < 100; i++)
            defs.Append(new test_def_c("Other"));
        EXPECT_EQ(defs[0], first);
        EXPECT_EQ(defs.GetSize(), 101);

        defs.RemoveObject(1);
        EXPECT_EQ(destroyed, 1);
        EXPECT_TRUE(defs.Trim());
        EXPECT_EQ(defs.GetCapacity(), 100);
    }
    EXPECT_EQ(destroyed, 101);
}

TEST(QslContainers, SearchesFromEitherEndAndMovesToEnd)
{
    test_container_c defs;
    test_def_c *a1 = defs.Append(new test_def_c("IMP_BALL"));
    test_def_c *b = defs.Append(new test_def_c("Rocket"));
    test_def_c *a2 = defs.Append(new test_def_c("imp ball"));

    EXPECT_EQ(defs.FindFirst("IMPBALL"), 0);
    EXPECT_EQ(defs.FindFirst("IMPBALL", 1), 2);
    EXPECT_EQ(defs.FindLast("IMPBALL"), 2);
    EXPECT_EQ(defs.FindLast("IMPBALL", 1), 0);
    EXPECT_EQ(defs.FindFirst("PLASMA"), -1);
    EXPECT_EQ(defs.FindLast("PLASMA"), -1);

    EXPECT_TRUE(defs.MoveToEnd(0));
    EXPECT_EQ(defs[0], b);
    EXPECT_EQ(defs[1], a2);
    EXPECT_EQ(defs[2], a1);
    EXPECT_FALSE(defs.MoveToEnd(3));
    EXPECT_FALSE(defs.MoveToEnd(-1));
}

// The name index against the linear rule: a long random run of appends,
// moves to the end, renames right after an append (as kinds do), removals
// and lookups from every start gives what a scan of the names gives.
TEST(QslContainers, IndexedSearchesAgreeWithAScan)
{
    const char *const names[] = {"IMP", "imp", "I_M_P", "Rocket", "ROCKET ", "Plasma", "BFG"};
    test_container_c defs;
    auto scan_first = [&](const char *name, int start) {
        for (int i = start < 0 ? 0 : start; i < defs.GetSize(); i++)
            if (QSL_CompareName(QSL_NameText(defs[i]->name), name) == 0)
                return i;
        return -1;
    };
    auto scan_last = [&](const char *name, int start) {
        if (start < 0 || start >= defs.GetSize())
            start = defs.GetSize() - 1;
        for (int i = start; i >= 0; i--)
            if (QSL_CompareName(QSL_NameText(defs[i]->name), name) == 0)
                return i;
        return -1;
    };

    unsigned seed = 12345;
    auto next = [&](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int step = 0; step < 3000; step++)
    {
        switch (next(6))
        {
        case 0:
        case 1:
            defs.Append(new test_def_c(names[next(7)]));
            break;
        case 2:
            defs.Append(new test_def_c(""))->name.Set(names[next(7)]);
            break;
        case 3:
            defs.MoveToEnd((int)next(defs.GetSize() + 1));
            break;
        case 4:
            if (defs.GetSize() > 0 && next(4) == 0)
                defs.RemoveObject((int)next(defs.GetSize()));
            break;
        default:
            break;
        }
        const char *name = names[next(7)];
        int start = (int)next(defs.GetSize() + 2) - 1;
        ASSERT_EQ(defs.FindFirst(name, start), scan_first(name, start)) << step;
        ASSERT_EQ(defs.FindLast(name, start), scan_last(name, start)) << step;
    }
    defs.Clear();
    EXPECT_EQ(defs.FindFirst("IMP"), -1);
    defs.Append(new test_def_c("imp"));
    EXPECT_EQ(defs.FindLast("IMP"), 0);
}

struct numbered_def_c
{
    explicit numbered_def_c(int number) : number(number) {}
    plib::strent_c name;
    int number;
};

// The number index against the linear rule (the cache of 211 slots, then
// the latest entry of the number), with numbers given right after an
// append or a move to the end, as kinds give them.
TEST(QslContainers, NumberSearchesAgreeWithAScan)
{
    numbered_def_c *none = nullptr;
    qsl_numbered_container_c<numbered_def_c> defs(&none);
    numbered_def_c *cache[211] = {};
    auto scan = [&](int number) -> numbered_def_c * {
        numbered_def_c *&slot = cache[QSL_NumberCacheSlot(number, 211)];
        if (slot && slot->number == number)
            return slot;
        for (int i = defs.GetSize() - 1; i >= 0; i--)
            if (defs[i]->number == number)
                return slot = defs[i];
        return nullptr;
    };

    unsigned seed = 777;
    auto next = [&](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int step = 0; step < 3000; step++)
    {
        int number = (int)next(40) - 5;
        switch (next(4))
        {
        case 0:
        case 1:
            defs.Append(new numbered_def_c(0))->number = number;
            break;
        case 2:
            if (defs.MoveToEnd((int)next(defs.GetSize() + 1)))
                defs[defs.GetSize() - 1]->number = number;
            break;
        default:
            if (defs.GetSize() > 0 && next(8) == 0)
            {
                defs.RemoveObject((int)next(defs.GetSize()));
                for (numbered_def_c *&slot : cache)
                    slot = nullptr;
            }
            break;
        }
        int wanted = (int)next(40) - 5;
        if (wanted != 0)
        {
            ASSERT_EQ(defs.Find(wanted), scan(wanted)) << step;
        }
    }
}

// Work is counted in reads of the entries' names and numbers, which every
// search has to make: names through QSL_NameText, numbers through their
// conversion to int.
int name_reads = 0;
int number_reads = 0;

struct counted_name_s
{
    std::string text;
};

const char *QSL_NameText(const counted_name_s &name)
{
    name_reads++;
    return name.text.c_str();
}

struct counted_number_s
{
    int value = 0;
    operator int() const
    {
        number_reads++;
        return value;
    }
};

struct counted_def_c
{
    counted_name_s name;
    counted_number_s number;
};

// Reads `n` new entries as a numbered kind does (each looked up by name and
// by number before it is appended and given them), then looks a tenth of
// them up again; the reads of names and of numbers this took.
std::pair<int, int> ReadsForEntries(int n)
{
    counted_def_c *none = nullptr;
    qsl_numbered_container_c<counted_def_c> defs(&none);
    name_reads = number_reads = 0;
    for (int i = 1; i <= n; i++)
    {
        const std::string name = "THING" + std::to_string(i);
        EXPECT_EQ(defs.FindLast(name.c_str()), -1);
        EXPECT_EQ(defs.Find(i), nullptr);
        counted_def_c *def = defs.Append(new counted_def_c);
        def->name.text = name;
        def->number.value = i;
    }
    for (int i = 1; i <= n; i += 10)
    {
        EXPECT_EQ(defs.FindLast(("THING" + std::to_string(i)).c_str()), i - 1);
        EXPECT_EQ(defs.Find(i), defs[i - 1]);
    }
    return {name_reads, number_reads};
}

// Reading stays linear in the entries: four times as many cost about four
// times the reads, where a scan for each lookup would cost sixteen.
TEST(QslContainers, LookupsWhileReadingStayLinear)
{
    const std::pair<int, int> small = ReadsForEntries(2000);
    const std::pair<int, int> large = ReadsForEntries(8000);
    ASSERT_GT(small.first, 0) << "the names' reads are not seen";
    ASSERT_GT(small.second, 0) << "the numbers' reads are not seen";
    EXPECT_LE(large.first, 5 * small.first);
    EXPECT_LE(large.second, 5 * small.second);
}

// A kind whose redefined entries move to the end and whose lookups search
// from the end, read through the definition reader.
test_container_c kind_defs;
test_def_c *kind_current;

const commandlist_s kind_commands[] = {
    { "VALUE", QSL_MainGetNumeric, QSL_FIELD(test_def_c, value), nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};

void KindBegin(const char *name, bool extend)
{
    int index = kind_defs.FindLast(name);
    if (index < 0)
    {
        kind_current = kind_defs.Append(new test_def_c(name));
        return;
    }
    kind_defs.MoveToEnd(index);
    kind_current = kind_defs[kind_defs.GetSize() - 1];
    if (!extend)
        kind_current->Default();
}

void KindField(const char *field, const char *contents, int, bool)
{
    if (!QSL_MainParseField(kind_commands, field, contents, kind_current))
        QSL_WarnError("Unknown field: %s\n", field);
}

void KindEnd() {}

void KindClear()
{
    kind_defs.Clear();
}

class QslKind : public qsl_test::LoggedTest
{
};

TEST_F(QslKind, RedefinitionsAndExtensionsFollowTheKindsRule)
{
    readinfo_s info = qsl_test::Kind(KindBegin, KindField, KindEnd, KindClear);

    qsl_test::ReadWith(info, "<THINGS>[A]VALUE = 1;[B]VALUE = 2;[C]VALUE = 3;");
    test_def_c *a = kind_defs[0];
    qsl_test::ReadWith(info, "<THINGS>[++A][B]");
    ASSERT_EQ(kind_defs.GetSize(), 3);
    EXPECT_STREQ(kind_defs[0]->name, "C");
    EXPECT_EQ(kind_defs[1], a);
    EXPECT_EQ(a->value, 1);          // extended: values kept
    EXPECT_EQ(kind_defs[2]->value, 0);  // redefined: reset

    qsl_test::ReadWith(info, "<THINGS>\n#CLEARALL\n[D]VALUE = 0x10;");
    ASSERT_EQ(kind_defs.GetSize(), 1);
    EXPECT_EQ(kind_defs[0]->value, 16);
    KindClear();
}
}
