// The play code's action tables and their handing to the definitions: every
// keyword row is there, and state keywords read through the engine's host
// bind to the play routines.
#include <gtest/gtest.h>

#include <string>

#include "qsl/readers.h"
#include "qsl/things.h"
#include "qsl/weapons.h"
#include "src/engine/l_qsl.h"
#include "src/engine/m_math.h"
#include "src/play/p_action.h"
#include "src/play/p_action_table.h"
#include "src/play/p_weapon.h"

namespace
{
// Counts up to the first row whose name is null. That closing row isn't counted, and a table
// without one would be read past its end.
int Rows(const actioncode_t *table)
{
    int rows = 0;
    while (table[rows].name)
        rows++;
    return rows;
}

class ActionTable : public testing::Test
{
protected:
    void SetUp() override
    {
        // Runs before each test, so the host and the definitions are set up before any test reads
        // a definition.
        L_SetDefinitionHost();
        QSL_Init(204);
    }
};

TEST_F(ActionTable, EveryKeywordHasItsRow)
{
    EXPECT_EQ(Rows(thing_actions), 86);
    EXPECT_EQ(Rows(weapon_actions), 39);
}

TEST_F(ActionTable, StatesBindToThePlayRoutines)
{
    std::string things = "<THINGS>\n[A]\nSTATES(SPAWN) = TROO:A:10:NORMAL:LOOKOUT, "
                         "TROO:A:10:NORMAL:CHASE;\n";
    ASSERT_TRUE(QSL_ReadThings(things.data(), (int)things.size()));
    // The two SPAWN entries are expected in consecutive states, so spawn[0] holds LOOKOUT and
    // spawn[1] holds CHASE.
    const state_s *spawn = &states[mobjtypes[mobjtypes.FindLast("A", -1)]->spawn_state];
    EXPECT_EQ(spawn[0].action, P_ActStandardLook);
    EXPECT_EQ(spawn[1].action, P_ActStandardChase);

    std::string weapons = "<WEAPONS>\n[W]\nSTATES(READY) = PISG:A:1:NORMAL:READY;\n"
                          "STATES(ATTACK) = PISG:B:4:NORMAL:DLIGHT_SET(80);\n";
    ASSERT_TRUE(QSL_ReadWeapons(weapons.data(), (int)weapons.size()));
    const weapondef_c *w = weapondefs.Lookup("W");
    ASSERT_TRUE(w);
    EXPECT_EQ(states[w->ready_state].action, A_WeaponReady);
    // The keyword has to bind with its argument attached; the 80 itself isn't checked here.
    EXPECT_EQ(states[w->attack_state[0]].action, P_ActDLightSet);
}

TEST_F(ActionTable, SlopesUseTheEngineTangent)
{
    // The comparison is exact, without tolerance, so a slope from a slightly different tangent
    // would fail.
    EXPECT_EQ(QSL_DegreesToSlope(45.0f), M_Tan(ANG45));
}
}
