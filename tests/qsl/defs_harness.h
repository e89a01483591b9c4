// Test support for the definition kinds: a fixture that starts every kind
// afresh, and readers that take a kind's text without its top tag.
#ifndef KRAG_TESTS_QSL_DEFS_HARNESS_H
#define KRAG_TESTS_QSL_DEFS_HARNESS_H

#include <string>

#include "qsl/attacks.h"
#include "qsl/readers.h"
#include "qsl/things.h"
#include "qsl/weapons.h"
#include "tests/qsl/qsl_harness.h"

namespace qsl_test
{
inline void ReadThings(const std::string &entries)
{
    std::string text = "<THINGS>\n" + entries;
    EXPECT_TRUE(QSL_ReadThings(text.data(), (int)text.size()));
}

inline void ReadAttacks(const std::string &entries)
{
    std::string text = "<ATTACKS>\n" + entries;
    EXPECT_TRUE(QSL_ReadAtks(text.data(), (int)text.size()));
}

inline void ReadWeapons(const std::string &entries)
{
    std::string text = "<WEAPONS>\n" + entries;
    EXPECT_TRUE(QSL_ReadWeapons(text.data(), (int)text.size()));
}

// The definition of that name, which must exist.
inline mobjtype_c *Thing(const char *name)
{
    int index = mobjtypes.FindLast(name, -1);
    EXPECT_GE(index, 0) << name;
    return index >= 0 ? mobjtypes[index] : nullptr;
}

inline atkdef_c *Attack(const char *name)
{
    atkdef_c *a = atkdefs.Lookup(name);
    EXPECT_TRUE(a) << name;
    return a;
}

inline weapondef_c *Weapon(const char *name)
{
    weapondef_c *w = weapondefs.Lookup(name);
    EXPECT_TRUE(w) << name;
    return w;
}

// Every kind emptied before each test.
class DefsTest : public LoggedTest
{
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        QSL_Init(engine_version);
    }
};
}

#endif
