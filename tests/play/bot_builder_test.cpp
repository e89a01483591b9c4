// The bot builder's steps on Freedoom's MAP01 with the shipped weapons and
// pick-ups: confidence, the weapon choice, what pick-ups are worth, the
// command and the player think that carries it out, new directions, and
// that the builder never touches the play random sequence.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "src/engine/m_random.h"
#include "src/play/p_player.h"
#include "src/play/p_map.h"
#include "src/play/p_sight.h"
#include "src/render/r_point.h"
#include "tests/play/bot_harness.h"
#include "tests/support/log_capture.h"
#include "tests/support/play_check.h"
#include "tests/support/play_soak.h"

namespace
{

using bot_test::freedoom_bot_c;

// Steers one bot by hand, a decision at a time. A test sets the player's inventory, health or
// surroundings, calls one BOT_ function and reads what it left in the bot_s or in a ticcmd_t. The
// tests that go further follow the whole path: BOT_EvaluateWeapons puts a slot in new_weapon,
// BOT_BuildCommand turns the bot's wishes into a command, the test copies that to p->cmd, and
// P_PlayerThink acts on it. The player and bot are shared through the fixture, so rows must undo
// one another's state, and new_weapon has to be -1 before an evaluation. Where draws matter, the
// miscellaneous random sequence is aligned first.
class BotBuilderTest : public freedoom_bot_c
{
};

// The rows stand in pairs around each limit: health 33 and 34 around a third, bullets 101 and 100
// around half. A change to a comparison from "less" to "less or equal" therefore shows up here.
TEST_F(BotBuilderTest, ConfidenceFollowsHealthPowersAndAmmunition)
{
    struct row_s
    {
        const char *name;
        float health;
        bool invulnerable;
        const char *weapon;  // in hand; null for none
        int ammo;
        int expected;
    } rows[] = {
        {"invulnerable at low health", 10, true, "PISTOL", 0, 1},
        {"below a third", 33, false, "PISTOL", 200, -1},
        {"just above a third", 34, false, "PISTOL", 200, 0},
        {"healthy with most of its bullets", 80, false, "PISTOL", 101, 1},
        {"healthy with half of its bullets", 80, false, "PISTOL", 100, 0},
        {"healthy with only the fist", 100, false, "FIST", 0, 0},
        {"healthy with three quarters of its health", 75, false, "PISTOL", 200, 0},
        {"no weapon in hand", 100, false, nullptr, 0, 0},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.name);
        // Arm wipes all weapons and ammunition before it adds any, so nothing of the row before is
        // left. With an empty list it leaves ready_wp at -1, which is how the last row gets a bot
        // with no weapon in hand.
        if (row.weapon)
            Arm({row.weapon}, row.ammo);
        else
            Arm({}, 0);
        // Health is kept both in the player and in the body, and the two are set together so that
        // they can't disagree.
        p->mo->health = p->health = row.health;
        // Written in every row, not just the first: an invulnerability left running would make the
        // low health of the second row count for nothing.
        p->powers[PW_Invulnerable] = row.invulnerable ? 100 : 0;
        EXPECT_EQ(BOT_Confidence(bot), row.expected);
    }
}

TEST_F(BotBuilderTest, TheWeaponChosenForAnInventory)
{
    struct row_s
    {
        const char *name;
        std::initializer_list<const char *> weapons;  // the first in hand
        int ammo;
        // Arm gives one amount to the ammunition of every listed weapon. A separate count of cells
        // lets the pistol be dry while the BFG and the plasma rifle, which both burn cells, are
        // just below or at the 40 of a BFG shot.
        int cells;  // -1: as much as the other ammunition
        const char *expected;  // "none" when the one in hand stays
    } rows[] = {
        {"rockets beat the fist", {"FIST", "ROCKET_LAUNCHER"}, 10, -1, "ROCKET_LAUNCHER"},
        // A weapon without ammunition type is always available: the fist
        // and the chainsaw are weighed, never skipped.
        {"the dry pistol gives way to the chainsaw", {"PISTOL", "CHAINSAW"}, 0, -1, "CHAINSAW"},
        {"39 cells are not a shot of the BFG", {"PISTOL", "BFG_9000", "PLASMA_RIFLE"}, 0, 39,
         "PLASMA_RIFLE"},
        {"40 cells are", {"PISTOL", "BFG_9000", "PLASMA_RIFLE"}, 0, 40, "BFG_9000"},
        {"the super shotgun over the pistol", {"PISTOL", "SUPER_SHOTGUN"}, 50, -1, "SUPER_SHOTGUN"},
        {"nothing better than the rockets in hand", {"ROCKET_LAUNCHER", "PISTOL", "SHOTGUN"}, 50,
         -1, "none"},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.name);
        Arm(row.weapons, row.ammo);
        // This has to follow Arm, which sets all ammunition anew.
        if (row.cells >= 0)
            p->ammo[AM_Cell].num = row.cells;
        // The evaluation leaves new_weapon alone when the weapon in hand wins, so the choice of
        // the row before would otherwise pass for this one's. WeaponName turns the -1 into "none".
        bot->new_weapon = -1;
        BOT_EvaluateWeapons(bot);
        EXPECT_STREQ(WeaponName(bot->new_weapon), row.expected);
        // Checked for the row that keeps its weapon too: the counter lies between 30 and 31 * 4 +
        // 30 = 154 whether or not a change was chosen.
        EXPECT_GE(bot->weapon_count, 30);
        EXPECT_LE(bot->weapon_count, 31 * 4 + 30);
    }
}

TEST_F(BotBuilderTest, TheRandomTermDecidesCloseCallsBySeed)
{
    // Pistol in hand (312 + 1024) against the shotgun (2232), each with
    // (M_Random() - 128) * 16 drawn in slot order. From the aligned
    // sequence (draws 0, 8, 109, 220, 222, 241, 149, ...):
    struct row_s
    {
        // Draws thrown away before the evaluation. With none skipped the pistol gets 0 and the
        // shotgun 8, for totals of -712 and 312, and the shotgun wins. With five skipped they get
        // 241 and 149, for 3144 and 2568, and the pistol stays.
        int skipped;
        const char *expected;
    } rows[] = {
        // 1336 - 2048 against 2232 - 1920.
        {0, "SHOTGUN"},
        // 1336 + 1808 against 2232 + 336.
        {5, "none"},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.skipped);
        Arm({"PISTOL", "SHOTGUN"}, 50);
        // The weapon in the lower slot takes the first draw. If the slots were the other way
        // round, the sums above would pair the draws with the wrong weapons.
        ASSERT_LT(p->ready_wp, SlotOf("SHOTGUN"));
        // Aligned anew in each row and only after Arm, so that the evaluation's draws are the ones
        // counted in the table.
        krag_test::AlignMiscellaneousRandom();
        for (int i = 0; i < row.skipped; i++)
            M_Random();
        bot->new_weapon = -1;
        BOT_EvaluateWeapons(bot);
        EXPECT_STREQ(WeaponName(bot->new_weapon), row.expected);
    }

    // Asked for once, the shotgun is pending: the next evaluation keeps it.
    P_PlayerSwitchWeapon(p, weapondefs.Lookup("SHOTGUN"));
    bot->new_weapon = -1;
    BOT_EvaluateWeapons(bot);
    EXPECT_EQ(bot->new_weapon, -1);
}

// A bot can ask for a weapon only through a key number in its command, so one without a key must
// not be chosen, however good it is. With its key the launcher beats the fist, as the table of
// choices shows. Twenty rounds let the random term vary.
TEST_F(BotBuilderTest, AWeaponWithoutAKeyIsNeverChosen)
{
    weapondef_c *rl = weapondefs.Lookup("ROCKET_LAUNCHER");
    // The definition is shared by all tests, so its key is put back at the end. The loop uses
    // EXPECT, which doesn't leave the test on a failure, so that the last line is still reached.
    const int key = rl->bind_key;
    rl->bind_key = -1;
    Arm({"FIST", "ROCKET_LAUNCHER"}, 10);
    for (int i = 0; i < 20; i++)
    {
        bot->new_weapon = -1;
        BOT_EvaluateWeapons(bot);
        EXPECT_EQ(bot->new_weapon, -1);
    }
    rl->bind_key = key;
}

// The slot is set by hand, which keeps the random term out of it and tests only the way from a
// wish to a pending weapon.
TEST_F(BotBuilderTest, TheChosenWeaponIsAskedForByItsKeyAndTheThinkTakesIt)
{
    Arm({"PISTOL", "SHOTGUN"}, 50);
    bot->new_weapon = SlotOf("SHOTGUN");
    ticcmd_t cmd{};
    BOT_BuildCommand(bot, &cmd);
    EXPECT_TRUE(cmd.button_bits & BUTTON_WEAPON);
    // The command carries the key, not the slot: the shotgun is on key 3, and the think has to
    // turn that 3 back into a slot of this player.
    EXPECT_EQ((cmd.button_bits & BUTTON_WEAPON_MASK) >> BUTTON_WEAPON_SHIFT, 3);
    p->cmd = cmd;
    P_PlayerThink(p);
    EXPECT_EQ(p->pending_wp, SlotOf("SHOTGUN"));
}

TEST_F(BotBuilderTest, AKeyThatLandsOnTheOtherWeaponOfItIsPressedAgain)
{
    // The shotgun and the super shotgun share key 3, and the key was last
    // used for the shotgun, so a press brings that back; the bot, wanting
    // the super shotgun, asks again at its next evaluation.
    Arm({"PISTOL", "SHOTGUN", "SUPER_SHOTGUN"}, 50);
    const int wanted = SlotOf("SUPER_SHOTGUN");
    p->key_choices[3] = SlotOf("SHOTGUN");
    // The number of rounds in which the bot asks for a weapon depends on the draws, and the checks
    // at the end count them.
    krag_test::AlignMiscellaneousRandom();
    std::vector<int> got;
    // Two presses are enough; the other rounds are room for evaluations that keep the weapon in
    // hand.
    for (int round = 0; round < 4 && p->ready_wp != wanted; round++)
    {
        bot->new_weapon = -1;
        BOT_EvaluateWeapons(bot);
        // Nothing was asked for, so nothing is pressed or recorded, but the round still counts
        // towards the four.
        if (bot->new_weapon < 0)
            continue;
        EXPECT_EQ(bot->new_weapon, wanted);
        ticcmd_t cmd{};
        BOT_BuildCommand(bot, &cmd);
        p->cmd = cmd;
        P_PlayerThink(p);
        // The weapons change hands before the next evaluation.
        for (int tic = 0; tic < 40; tic++)
        {
            // An empty command keeps the key from being pressed again while the change is under
            // way, which could turn it back to the other weapon.
            p->cmd = ticcmd_t{};
            P_PlayerThink(p);
        }
        got.push_back(p->ready_wp);
    }
    // Fatal, because the next lines index the vector.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], SlotOf("SHOTGUN"));
    EXPECT_EQ(got[1], wanted);
}

// Values are written as sums where a bonus is added to a base: a medikit is 25, plus 40 for a
// scared bot, and a berserk pack 12, plus 20 when hurt.
TEST_F(BotBuilderTest, WhatAPickUpIsWorth)
{
    struct row_s
    {
        const char *name;
        const char *item;
        float health;
        int confidence;
        int players;
        // The value of deathmatch. With 0, the number of players tells a lone game from co-op.
        int mode;
        bool dropped;
        // An owned weapon lying in the map gives -999 in co-op and in deathmatch 1, but 0 when
        // alone, in deathmatch 2 or when it was dropped.
        int expected;
    } rows[] = {
        {"bullets while short of them", "CLIP", 100, 0, 1, 0, false, 10},
        {"health while hurt", "STIMPACK", 50, 0, 1, 0, false, 20},
        {"health at its limit", "STIMPACK", 100, 0, 1, 0, false, 0},
        {"health while scared", "MEDIKIT", 30, -1, 1, 0, false, 25 + 40},
        {"armour", "GREEN_ARMOUR", 100, 0, 1, 0, false, 100 / 10 + 5},
        {"a helmet", "ARMOUR_HELMET", 100, 0, 1, 0, false, 5},
        {"invulnerability", "INVULNERABILITY_SPHERE", 100, 0, 1, 0, false, 18},
        {"berserk at full health", "BERSERKER", 100, 0, 1, 0, false, 12},
        {"berserk while hurt", "BERSERKER", 50, 0, 1, 0, false, 12 + 20},
        {"partial invisibility", "BLURSPHERE", 100, 0, 1, 0, false, 14},
        {"the acid suit", "RADIATION_SUIT", 100, 0, 1, 0, false, 11},
        {"light goggles", "LIGHT_SPECS", 100, 0, 1, 0, false, 0},
        {"a key", "BLUE_KEY", 100, 0, 1, 0, false, 0},
        {"a new weapon with its shells", "SUPER_SHOTGUN", 100, 0, 1, 0, false, 50},
        {"an owned weapon alone", "SHOTGUN", 100, 0, 1, 0, false, 0},
        {"an owned weapon in co-op", "SHOTGUN", 100, 0, 2, 0, false, -999},
        {"an owned weapon in co-op, dropped", "SHOTGUN", 100, 0, 2, 0, true, 0},
        {"an owned weapon in deathmatch 2", "SHOTGUN", 100, 0, 2, 2, false, 0},
        {"an owned weapon in deathmatch 1", "SHOTGUN", 100, 0, 2, 1, false, -999},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.name);
        Arm({"PISTOL", "SHOTGUN"}, 0);
        // Arm was given 0, so the bullets are set here: few enough that a clip still has a value.
        p->ammo[AM_Bullet].num = 50;
        // Full of shells, so that weapons are scored alone.
        p->ammo[AM_Shell].num = p->ammo[AM_Shell].max;
        p->health = p->mo->health = row.health;
        bot->confidence = row.confidence;
        // Both are globals that outlive the test; the fixture's TearDown sets them back to 1 and
        // 0.
        numplayers = row.players;
        deathmatch = row.mode;
        mobj_s *item = Ahead(row.item, 64);
        if (row.dropped)
            item->flags |= MF_DROPPED;
        EXPECT_EQ(BOT_EvaluateItem(bot, item), row.expected);
        P_RemoveMobj(item);
    }
}

// Runs the command tests with mlook on. The flag lives in the global level_flags, so the value
// found is put back afterwards.
class BotCommandTest : public freedoom_bot_c
{
protected:
    void SetUp() override
    {
        freedoom_bot_c::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked about here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        saved_mlook = level_flags.mlook;
        level_flags.mlook = true;
    }
    void TearDown() override
    {
        level_flags.mlook = saved_mlook;
        freedoom_bot_c::TearDown();
    }
    bool saved_mlook = false;
};

// A full circle is 2^32 units. The step through a signed 64-bit integer lets negative degrees
// wrap, where converting a negative double straight to an unsigned type is undefined: -60 becomes
// -715827882 and then 3579139414, which is 300 degrees.
angle_t Degrees(double d) { return static_cast<angle_t>(static_cast<int64_t>(d / 360.0 * 4294967296.0)); }

// Reads the angle as signed, so that a difference just below zero comes out as a tiny negative
// number and not as nearly 360. 270 degrees gives -90.
double SignedDegrees(angle_t a) { return static_cast<int32_t>(a) * (360.0 / 4294967296.0); }

// Facing and movement are separate wishes. The direction is a world angle, while the command holds
// forward and side speeds relative to the body, so the test compares the momentum after the think
// and not just the command. Facing 30 and moving towards 120, for example, is a pure strafe to the
// left.
TEST_F(BotCommandTest, TheThinkTurnsTheBodyOntoTheWantedAngleAndMovesAlongTheDirection)
{
    struct row_s
    {
        const char *name;
        double body, wanted, move;  // degrees
        int speed;
    } rows[] = {
        {"straight on", 0, 0, 0, 50},
        {"a quarter turn left, then forward", 10, 100, 100, 45},
        {"a turn right", 200, 170, 170, 36},
        {"strafing left of the facing", 30, 30, 120, 50},
        {"strafing right of the facing", 30, 30, -60, 50},
        {"backing off diagonally", 90, 90, 225, 50},
        {"facing only, no move", 45, 300, 0, 0},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.name);
        mobj_s *mo = p->mo;
        mo->angle = Degrees(row.body);
        mo->vertangle = 0;
        // One think adds the thrust of one command; momentum left from the row before would bend
        // the measured direction.
        mo->mom[0] = mo->mom[1] = mo->mom[2] = 0;
        *bot = bot_s{};
        // The reset above also wiped the link back to the player.
        bot->pl = p;
        // 0 is a slot, so a cleared new_weapon would put a weapon key into the command.
        bot->new_weapon = -1;
        bot->angle = Degrees(row.wanted);
        bot->cmd_speed = row.speed;
        bot->cmd_direction = Degrees(row.move);
        ticcmd_t cmd{};
        BOT_BuildCommand(bot, &cmd);
        EXPECT_EQ(cmd.up_speed, 0);
        p->cmd = cmd;
        P_PlayerThink(p);
        // Within the command's turn unit.
        EXPECT_NEAR(SignedDegrees(mo->angle - Degrees(row.wanted)), 0, 0.01);
        // Without momentum there is no direction to measure, so only the empty speeds are checked.
        if (row.speed == 0)
        {
            EXPECT_EQ(cmd.forward_speed, 0);
            EXPECT_EQ(cmd.side_speed, 0);
            continue;
        }
        // The speed is split into two parts below; losing up to one unit in each changes the
        // length by at most 1.42, hence the 1.5.
        const double moved = std::atan2(mo->mom[1], mo->mom[0]) * 180 / M_PI;
        EXPECT_NEAR(SignedDegrees(Degrees(moved) - Degrees(row.move)), 0, 2.0);
        EXPECT_NEAR(std::hypot(cmd.forward_speed, cmd.side_speed), row.speed, 1.5);
    }
}

TEST_F(BotCommandTest, FacingAThingAimsTheViewAtIt)
{
    mobj_s *mo = p->mo;
    mo->angle = 0;
    mobj_s *high = Ahead("CLIP", 128, ANG90);
    high->z += 64;
    *bot = bot_s{};
        bot->pl = p;
    bot->new_weapon = -1;
    // The reset left bot->angle at 0 and the body faces 0 too, so the 90 degrees found at the end
    // can only come from this thing.
    bot->face_mo = high;
    bot->attack = bot->use = true;
    ticcmd_t cmd{};
    BOT_BuildCommand(bot, &cmd);
    EXPECT_EQ(cmd.button_bits & (BUTTON_FIRE | BUTTON_USE), BUTTON_FIRE | BUTTON_USE);
    EXPECT_EQ(cmd.player_num, p->pnum);
    p->cmd = cmd;
    cmd.button_bits = 0;
    // The presses have been checked; without them the think only turns the body and neither fires
    // nor uses anything.
    p->cmd.button_bits = 0;
    P_PlayerThink(p);
    EXPECT_NEAR(SignedDegrees(mo->angle), 90, 0.01);
    // Up by the slope of the offset: 64 over 128.
    EXPECT_NEAR(SignedDegrees(mo->vertangle), std::atan(0.5) * 180 / M_PI, 0.1);
}

TEST_F(BotBuilderTest, StuckBotsPickAnyDirectionMovingOnesTurnALittle)
{
    mobj_s *mo = p->mo;
    mo->SetTarget(nullptr);
    std::set<int> quadrants;
    for (int i = 0; i < 256; i++)
    {
        // An odd start value with low bits set: the next check finds them cleared, so the
        // direction was replaced and not merely turned.
        bot->angle = 12345;
        BOT_NewChaseDir(bot, false);
        EXPECT_EQ(bot->angle & 0xFFFFFF, 0u);
        // The top two bits of an angle are its quadrant.
        quadrants.insert(static_cast<int>(bot->angle >> 30));
    }
    EXPECT_EQ(quadrants.size(), 4u);

    int turned = 0;
    for (int i = 0; i < 256; i++)
    {
        bot->angle = ANG90;
        BOT_NewChaseDir(bot, true);
        const double turn = SignedDegrees(bot->angle - ANG90);
        EXPECT_LE(std::fabs(turn), 45.0);
        turned += turn != 0;
    }
    // A turn of zero is allowed now and then, so not all 256 have to differ.
    EXPECT_GT(turned, 200);

    // With a target a third of the new directions head for it.
    mobj_s *item = Ahead("CLIP", 200, ANG180);
    mo->SetTarget(item);
    int toward = 0;
    for (int i = 0; i < 300; i++)
    {
        bot->angle = 0;
        BOT_NewChaseDir(bot, false);
        toward += bot->angle == R_PointToAngle(mo->x, mo->y, item->x, item->y);
    }
    // A third of 300 is 100, with 40 either way for the luck of the draws.
    EXPECT_GT(toward, 60);
    EXPECT_LT(toward, 140);
    mo->SetTarget(nullptr);
}

TEST_F(BotBuilderTest, TheBuilderNeverDrawsFromThePlaySequenceAndLogsItsChoices)
{
    // Two more bots in a co-op game on MAP01, every builder call watched.
    P_DestroyAllPlayers();
    P_RemoveAllMobjs();
    krag_test::new_game_s game;
    game.bots = 2;
    ASSERT_TRUE(krag_test::StartNewGame("MAP01", game));
    p = players[consoleplayer1];
    // The console player becomes a bot as well, so three bots are watched.
    P_BotCreate(p, false);
    krag_test::log_capture_c log;
    int calls = 0;
    for (int tic = 0; tic < 1500; tic++)
    {
        for (player_s *pl : players)
        {
            if (!pl || pl->playerstate != PS_ALIVE)
                continue;
            // Read right around the builder: the game tic below is free to draw from the play
            // sequence.
            const int before = P_ReadRandomState();
            ticcmd_t cmd;
            // The command is dropped. RunGameTic has the bots play by themselves, so this is an
            // extra call in each tic.
            P_BotPlayerBuilder(pl, pl->build_data, &cmd);
            ASSERT_EQ(P_ReadRandomState(), before) << "tic " << tic << " player " << pl->pnum;
            calls++;
        }
        krag_test::RunGameTic();
    }
    // Three bots over 1500 tics make 4500 calls at most; the rest is left for time spent dead.
    EXPECT_GT(calls, 3000);
    const std::string text = log.Text();
    EXPECT_NE(text.find("BOT 1: Targeting Agent: "), std::string::npos);
    EXPECT_NE(text.find(": WANT item "), std::string::npos);
    EXPECT_NE(text.find(": Chase "), std::string::npos);
}

TEST_F(BotBuilderTest, ACoopBotKeepsWithAFriendInViewAndStillFindsTheMonsters)
{
    // The players' bodies are the newest things of a level, so the search
    // meets the friend before any monster.
    P_DestroyAllPlayers();
    P_RemoveAllMobjs();
    krag_test::new_game_s game;
    game.bots = 1;
    ASSERT_TRUE(krag_test::StartNewGame("MAP01", game));
    player_s *friend_player = players[consoleplayer1];
    // The fixture's player and bot went with the old game, so both pointers are set to the new
    // bot.
    p = players[1];
    bot = static_cast<bot_s *>(p->build_data);
    mobj_s *mo = p->mo;
    mobj_s *friend_body = friend_player->mo;
    ASSERT_TRUE(P_TeleportMove(friend_body, mo->x + 64 * M_Cos(mo->angle - ANG90),
                               mo->y + 64 * M_Sin(mo->angle - ANG90), mo->z));
    ASSERT_TRUE(P_CheckSight(mo, friend_body));
    // One of the map's own monsters, older than the bodies, brought into
    // view.
    mobj_s *imp = nullptr;
    // Takes the first living monster in the list, of whatever type.
    for (mobj_s *m = mobjlisthead; m && !imp; m = m->next)
        if ((m->extendedflags & EF_MONSTER) && m->health > 0)
            imp = m;
    ASSERT_NE(imp, nullptr);
    ASSERT_TRUE(P_TeleportMove(imp, mo->x + 96 * M_Cos(mo->angle + ANG90),
                               mo->y + 96 * M_Sin(mo->angle + ANG90), mo->z));
    ASSERT_TRUE(P_CheckSight(mo, imp));

    // The first search stops at the friend: it becomes the supportobj, no target is set and the
    // result is false. The second passes the friend it already supports and gets to the monster.
    EXPECT_FALSE(BOT_LookForEnemies(bot));
    EXPECT_EQ(mo->supportobj, friend_body);
    EXPECT_EQ(mo->target, nullptr);
    EXPECT_TRUE(BOT_LookForEnemies(bot));
    EXPECT_EQ(mo->target, imp);
    EXPECT_EQ(mo->supportobj, friend_body);
}

TEST_F(BotBuilderTest, OutsideALevelTheCommandIsEmpty)
{
    const int saved = gamestate;
    gamestate = GS_INTERMISSION;
    // A marker: if the bot did any thinking outside a level, this count could change.
    bot->use_count = -5;
    ticcmd_t cmd;
    // Rubbish on purpose, since the builder has to clear the command itself before it returns
    // early.
    cmd.button_bits = 0xFF;
    cmd.forward_speed = 9;
    P_BotPlayerBuilder(p, bot, &cmd);
    // Put back before the checks, so that the teardown sees the old state whatever they find.
    gamestate = saved;
    EXPECT_EQ(cmd.button_bits, 0);
    EXPECT_EQ(cmd.forward_speed, 0);
    EXPECT_EQ(bot->use_count, -5);
}

TEST_F(BotBuilderTest, CreationNamesAndRecreationKeepsTheName)
{
    EXPECT_STREQ(p->playername, "Bot1");
    EXPECT_TRUE(p->playerflags & PFLAG_BOT);
    EXPECT_EQ(p->builder, P_BotPlayerBuilder);
    snprintf(p->playername, sizeof(p->playername), "Saved");
    // The fixture created the bot with false. With true the name stays, and the existing bot_s is
    // used again, so pointers to it remain valid.
    P_BotCreate(p, true);
    EXPECT_STREQ(p->playername, "Saved");
    EXPECT_EQ(p->build_data, bot);
    EXPECT_EQ(bot->pl, p);
}

}  // namespace
