// Who may activate a line type, on a real level: keys (any, all, a card
// standing for its skull), reach, monsters and secret lines, bots, and an
// activation that starts nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qsl/lines.h"
#include "qsl/planes.h"
#include "qsl/things.h"
#include "src/engine/e_player.h"
#include "src/play/p_lineact.h"
#include "src/play/p_mobj.h"
#include "src/play/p_plane.h"
#include "src/play/p_spec.h"
#include "src/play/p_level.h"
#include "tests/support/play_world.h"

namespace
{

// Each test works on a freshly started level and a type that passes for players and monsters
// alike, so a test changes only the field it is about and can put a refusal down to that field.
class Activation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
            GTEST_SKIP() << "freedoom2 is not installed";
        ASSERT_TRUE(krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir()));
        ASSERT_TRUE(krag_test::StartNewGame("MAP01", 2));
        player = players[consoleplayer1];
        ASSERT_NE(player, nullptr);
        // A plain line of the level, tagged with the first tagged sector's
        // tag; the type under test sets that sector's light.
        for (int i = 0; i < numsectors && !lit; i++)
            if (sectors[i].tag > 0)
                lit = &sectors[i];
        ASSERT_NE(lit, nullptr);
        for (int i = 0; i < numlines && !line; i++)
            if (!lines[i].special && lines[i].side[0])
                line = &lines[i];
        ASSERT_NE(line, nullptr);
        line->tag = lit->tag;
        type.Default();
        type.type = line_pushable;
        type.obj = trig_player | trig_monster | trig_other;
        type.l.type = LITE_SET;
        type.l.level = 201;
        // With two uses, one success does not use the line up. Acts puts the count and the special
        // back before each call anyway, so calls within a test do not depend on each other.
        type.count = 2;
    }

    // Activates the line by the type; true when the light was set.
    bool Acts(mobj_s *thing, bool can_reach = true)
    {
        // The light starts at 100, so 201 can only come from this very call and not from an
        // earlier one that passed.
        lit->props.lightlevel = 100;
        line->special = &type;
        line->count = type.count;
        const bool passed = P_ActivateSpecialLine(line, &type, line->tag, thing, can_reach, false);
        // The answer and the effect must agree both ways: a refusal that still sets the light
        // fails here, and so does a true answer that leaves it at 100. Every call through Acts
        // gets this check on top of its caller's own.
        EXPECT_EQ(passed, lit->props.lightlevel == 201);
        return passed;
    }

    player_s *player = nullptr;
    sector_s *lit = nullptr;
    line_s *line = nullptr;
    linetype_c type;
};

TEST_F(Activation, KeysOpenByAnyOrAllAndACardMayStandForItsSkull)
{
    // Without KF_STRICTLY_ALL one matching key is enough: blue alone opens a red-or-blue line, and
    // the same key fails once the flag is added. KF_BOOM_SKCK lets a card and a skull of one
    // colour stand for each other; without it the blue skull does not open a blue card line.
    struct row_s
    {
        const char *name;
        int keys;
        int held;
        bool acts;
    } rows[] = {
        {"no keys asked", 0, 0, true},
        {"blue card asked, none held", KF_BlueCard, 0, false},
        {"blue card asked and held", KF_BlueCard, KF_BlueCard, true},
        {"blue card asked, blue skull held", KF_BlueCard, KF_BlueSkull, false},
        {"blue card or skull alike, skull held", KF_BlueCard | KF_BOOM_SKCK, KF_BlueSkull, true},
        {"blue skull or card alike, card held", KF_BlueSkull | KF_BOOM_SKCK, KF_BlueCard, true},
        {"red or blue, blue held", KF_RedCard | KF_BlueCard, KF_BlueCard, true},
        {"red and blue, blue held", KF_RedCard | KF_BlueCard | KF_STRICTLY_ALL, KF_BlueCard,
         false},
        {"red and blue, both held", KF_RedCard | KF_BlueCard | KF_STRICTLY_ALL,
         KF_RedCard | KF_BlueCard, true},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.name);
        type.keys = row.keys;
        player->cards = row.held;
        EXPECT_EQ(Acts(player->mo), row.acts);
    }
}

TEST_F(Activation, MonstersNeverOpenKeyedOrSecretLinesAndBotsNotNoBotLines)
{
    const mobjtype_c *imp = mobjtypes.Lookup(3001);
    ASSERT_NE(imp, nullptr);
    mobj_s *monster = P_MobjCreateObject(player->mo->x, player->mo->y, player->mo->z, imp);
    ASSERT_TRUE(monster->extendedflags & EF_MONSTER);
    // The monster passes while the type asks for nothing special. This baseline gives the refusals
    // below their meaning, and each change is undone before the next so that only one reason to
    // refuse is in force.
    EXPECT_TRUE(Acts(monster));

    type.keys = KF_RedCard;
    EXPECT_FALSE(Acts(monster));
    type.keys = 0;

    line->flags |= 0x20;
    EXPECT_FALSE(Acts(monster));
    EXPECT_TRUE(Acts(player->mo)) << "a player may use a secret line";
    line->flags &= ~0x20;

    type.obj = trig_player;
    EXPECT_FALSE(Acts(monster));

    type.obj = trig_player | trig_nobot;
    player->playerflags |= PFLAG_BOT;
    EXPECT_FALSE(Acts(player->mo));
    player->playerflags &= ~PFLAG_BOT;
    EXPECT_TRUE(Acts(player->mo));
}

TEST_F(Activation, AMustReachLineRefusesAUseThatCannotReachIt)
{
    type.special_flags = 0x1;
    EXPECT_FALSE(Acts(player->mo, false));
    EXPECT_TRUE(Acts(player->mo, true));
    type.special_flags = 0;
    EXPECT_TRUE(Acts(player->mo, false));
}

TEST_F(Activation, AnActivationThatStartsNothingAnswersTrueButKeepsItsCount)
{
    // Only a floor part, on a sector whose floor is already moving.
    type.l.type = LITE_NONE;
    type.f.type = MOV_MOVE;
    type.f.destref = REF_ABSOLUTE;
    type.f.dest = lit->f_h + 64;
    type.f.speed_up = 1;
    ASSERT_TRUE(EV_DoPlane(lit, &type.f, nullptr));
    // Acts is no use here: it expects the light to change and resets the count to 2. A count of 1
    // is the telling case, since spending it would also take the type off the line. No tic runs
    // after EV_DoPlane, so the floor mover is still there when the line is activated.
    line->special = &type;
    line->count = 1;
    EXPECT_TRUE(P_ActivateSpecialLine(line, &type, line->tag, player->mo, true, false));
    EXPECT_EQ(line->count, 1);
    EXPECT_EQ(line->special, &type);
}

}  // namespace
