// Bots in small maps written by the tests, with Freedoom's pick-ups and
// monsters: what stops a ray of the item search and which pick-up it
// brings back, a scared bot going for health past a monster, and how often
// a bot fires and which ways it strafes with its target in sight.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "qsl/things.h"
#include "src/engine/e_player.h"
#include "src/engine/m_random.h"
#include "src/play/p_bot.h"
#include "src/play/p_geometry.h"
#include "src/play/p_inventory.h"
#include "src/play/p_map.h"
#include "src/play/p_player.h"
#include "src/play/p_sight.h"
#include "src/play/p_tick.h"
#include "src/play/p_weapon.h"
#include "src/render/w_sprite.h"
#include "tests/play/level_harness.h"
#include "tests/support/play_check.h"
#include "tests/support/play_input.h"

namespace
{

// A thing to shoot at that never dies, moves or fights back, and does not
// block, so that a bot charging it is not held up against it.
const char *const target_things =
    "<THINGS>\n"
    "[BOT_DUMMY:9201]\nRADIUS=20;\nHEIGHT=56;\nSPAWNHEALTH=1000000;\n"
    "SPECIAL=SHOOTABLE,MONSTER;\nSTATES(IDLE)=NULL:A:-1:NORMAL:NOTHING;\n";

class BotMapTest : public play_test::freedoom2_test_c
{
protected:
    void TearDown() override
    {
        if (saved_skill >= 0)
            bot_skill = saved_skill;
        gamestate = GS_NONE;
        P_DestroyAllPlayers();
        P_RemoveAllMobjs();
        play_test::freedoom2_test_c::TearDown();
    }

    // Loads the map with a bot at its player start.
    void Load(const krag_test::map_builder_c &map)
    {
        krag_test::wad_writer_c wad;
        map.AddTo(wad, "MAP01");
        wad.Add("QSLTHING", target_things);
        const std::string path = dir.File("bots" + std::to_string(serial++) + ".wad");
        ASSERT_TRUE(wad.WriteTo(path));
        play_test::MountGame(krag_test::FREEDOOM2, {path}, cache.Path());
        // Weapons need their sprites to be given.
        krag_test::Printed([] { W_InitSprites(); });
        numplayers = 0;
        play_test::LoadLevel("MAP01");
        P_CreatePlayer(0, true);
        consoleplayer1 = 0;
        players[0]->playerstate = PS_REBORN;
        SpawnInitialPlayers(false);
        p = players[0];
        ASSERT_NE(p->mo, nullptr);
        bot = static_cast<bot_s *>(p->build_data);
        ASSERT_NE(bot, nullptr);
        saved_skill = bot_skill;
        // Loaded straight, not through the game flow.
        gamestate = GS_PLAYING;
    }

    mobj_s *Put(const char *type, float x, float y)
    {
        return P_MobjCreateObject(x, y, 0, mobjtypes.Lookup(type));
    }

    // The item search looking east from the body.
    mobj_s *LookEast()
    {
        p->mo->SetTarget(nullptr);
        bot->angle = 0;
        BOT_LookForItems(bot);
        return p->mo->target;
    }

    player_s *p = nullptr;
    bot_s *bot = nullptr;
    int saved_skill = -1;
    int serial = 0;
};

// A corridor of ten cells running east, with a step of `step` units in
// its fourth and fifth cells; the bot at the west end facing east.
krag_test::map_builder_c Corridor(int step)
{
    krag_test::map_builder_c map({"aaabbaaaaa"});
    map.SetSector(0, 0, 128);
    map.SetSector(1, step, 128);
    map.Thing(32, 32, 1);
    return map;
}

TEST_F(BotMapTest, AStepOfMoreThan24OrAWallEndsARay)
{
    struct row_s
    {
        const char *name;
        krag_test::map_builder_c map;
        bool found;
    } rows[] = {
        {"a step of 24", Corridor(24), true},
        {"a step of 25", Corridor(25), false},
        {"a drop of 24", Corridor(-24), true},
        {"a drop of 25", Corridor(-25), false},
        {"a one-sided wall", krag_test::map_builder_c({"aaa.aaaaa"}), false},
    };
    rows[4].map.SetSector(0, 0, 128);
    rows[4].map.Thing(32, 32, 1);
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.name);
        Load(row.map);
        if (HasFatalFailure())
            return;
        mobj_s *item = Put("BLURSPHERE", 480, 32);
        EXPECT_EQ(LookEast() == item, row.found);
        P_DestroyAllPlayers();
        P_RemoveAllMobjs();
    }
}

TEST_F(BotMapTest, TheFirstScoredPickUpOfARayWinsAndTheBestRayOfAll)
{
    Load(Corridor(0));
    ASSERT_FALSE(HasFatalFailure());
    // A key is worth nothing and is passed; the partial invisibility (14)
    // ends the ray before the invulnerability (18) behind it.
    Put("BLUE_KEY", 160, 32);
    mobj_s *near = Put("BLURSPHERE", 288, 32);
    Put("INVULNERABILITY_SPHERE", 480, 32);
    EXPECT_EQ(LookEast(), near);
    EXPECT_GT(bot->patience, 0);

    // In the open, rays fanned every 11.25 degrees: the best of them wins,
    // and of two equal ones the first (counting from the right).
    P_DestroyAllPlayers();
    P_RemoveAllMobjs();
    krag_test::map_builder_c room(std::vector<std::string>(12, std::string(12, 'a')));
    room.SetSector(0, 0, 128);
    room.Thing(64, 384, 1);
    Load(room);
    ASSERT_FALSE(HasFatalFailure());
    const float x = p->mo->x, y = p->mo->y;
    auto on_ray = [&](const char *type, int k, float distance) {
        const angle_t a = static_cast<angle_t>(k) * (ANG45 / 4);
        return Put(type, x + distance * M_Cos(a), y + distance * M_Sin(a));
    };
    mobj_s *blur = on_ray("BLURSPHERE", 0, 300);
    mobj_s *best = on_ray("INVULNERABILITY_SPHERE", 2, 300);
    EXPECT_EQ(LookEast(), best);
    P_RemoveMobj(best);
    P_RemoveMobj(blur);
    mobj_s *right = on_ray("RADIATION_SUIT", -1, 200);
    on_ray("RADIATION_SUIT", 1, 200);
    mobj_s *got = LookEast();
    EXPECT_TRUE(got == right) << (got ? got->info->name : "nothing");
}

TEST_F(BotMapTest, AScaredBotGoesForHealthAndIgnoresTheMonster)
{
    krag_test::map_builder_c room(std::vector<std::string>(8, std::string(8, 'a')));
    room.SetSector(0, 0, 128);
    room.Thing(64, 256, 1);
    Load(room);
    ASSERT_FALSE(HasFatalFailure());
    mobj_s *imp = Put("IMP", 400, 256);
    mobj_s *health = Put("MEDIKIT", 200, 400);
    p->health = p->mo->health = 30;
    p->cheats |= CF_GODMODE;
    ASSERT_TRUE(P_CheckSight(p->mo, imp));

    bot->patience = -1;
    int fired = 0;
    for (int tic = 0; tic < 200 && !health->isRemoved(); tic++)
    {
        ticcmd_t cmd;
        P_BotPlayerBuilder(p, bot, &cmd);
        fired += (cmd.button_bits & BUTTON_FIRE) != 0;
        EXPECT_NE(p->mo->target, imp) << tic;
        p->cmd = cmd;
        P_Ticker();
    }
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(health->isRemoved()) << "the bot never reached the medikit";
}

TEST_F(BotMapTest, AtTheTopSkillATargetInSightIsFiredOnAtItsRate)
{
    // A large room; whenever the bot comes close, the target moves to the
    // corner farthest from it, so that the bot keeps closing in.
    krag_test::map_builder_c room(std::vector<std::string>(20, std::string(20, 'a')));
    room.SetSector(0, 0, 128);
    room.Thing(128, 128, 1);
    Load(room);
    ASSERT_FALSE(HasFatalFailure());
    bot_skill = 2;
    // Shots aim at what the bot faces (the game's default): an aim at
    // nothing would leave the body without its target.
    level_flags.autoaim = 1;
    mobj_s *dummy = Put("BOT_DUMMY", 1152, 1152);
    int slot = -1;
    ASSERT_TRUE(P_AddWeapon(p, weapondefs.Lookup("CHAINGUN"), &slot));
    p->pending_wp = slot;
    P_BringUpWeapon(p);
    p->ammo[AM_Bullet].num = p->ammo[AM_Bullet].max = 100000;
    krag_test::AlignMiscellaneousRandom();

    int seen = 0, fired = 0;
    std::set<int> strafes;
    for (int tic = 0; tic < 2000; tic++)
    {
        ticcmd_t cmd;
        P_BotPlayerBuilder(p, bot, &cmd);
        if (p->mo->target == dummy && P_CheckSight(p->mo, dummy))
        {
            seen++;
            fired += (cmd.button_bits & BUTTON_FIRE) != 0;
            strafes.insert(static_cast<int32_t>(bot->strafedir) / static_cast<int32_t>(ANG45 / 2));
        }
        p->cmd = cmd;
        p->ammo[AM_Bullet].num = 100000;
        P_Ticker();
        if (P_ApproxDistance(dummy->x - p->mo->x, dummy->y - p->mo->y) < 96)
            P_TeleportMove(dummy, p->mo->x < 640 ? 1152 : 128, p->mo->y < 640 ? 1152 : 128, 0);
    }
    // 160 of 256 is 1250 of 2000; the miscellaneous table is not quite
    // uniform and the bot draws from it for other choices in between.
    EXPECT_GT(seen, 1900);
    EXPECT_GT(fired, seen * 160 / 256 - 120);
    EXPECT_LT(fired, seen * 160 / 256 + 120);
    // Strafes in steps of 45 degrees, at most a quarter turn either way.
    for (int s : strafes)
        EXPECT_TRUE(s == 0 || s == 2 || s == -2 || s == 4 || s == -4) << s;
    EXPECT_GE(strafes.size(), 4u);
}

}  // namespace
