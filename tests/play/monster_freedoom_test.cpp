// Monster behaviour on Freedoom's levels: a shot's noise against an
// independent flood fill of MAP01, who wakes to it, the gunners' shots
// heard, a monster pushing through a door, and the boss brain's spits and
// cubes on MAP30.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "qsl/attacks.h"
#include "qsl/lines.h"
#include "qsl/sounds.h"
#include "qsl/things.h"
#include "src/engine/e_player.h"
#include "src/engine/m_random.h"
#include "src/play/p_action.h"
#include "src/play/p_blockmap.h"
#include "src/play/p_gaps.h"
#include "src/play/p_enemy.h"
#include "src/play/p_mobj.h"
#include "src/play/p_plane.h"
#include "src/play/p_sight.h"
#include "src/play/p_spec.h"
#include "src/play/p_traverse.h"
#include "src/play/p_level.h"
#include "src/sound/s_sound.h"
#include "tests/support/play_input.h"
#include "tests/support/play_world.h"
#include "tests/support/sound_record.h"

namespace
{

class MonsterFreedoom2 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
            GTEST_SKIP() << "freedoom2.wad is not installed";
        krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir());
    }
    // What the tests removed waits in the removal queue: free it all.
    void TearDown() override { P_RemoveAllMobjs(); }

    static player_s *Player() { return players[consoleplayer1]; }
};

// Noise depth by sector, worked out by relaxing every line until nothing
// changes: -1 unreached, else the sound-blocking lines crossed (0 or 1).
std::vector<int> FloodNoise(const sector_s *start)
{
    std::vector<int> depth(numsectors, -1);
    depth[start - sectors] = 0;
    for (bool changed = true; changed;)
    {
        changed = false;
        for (int i = 0; i < numlines; i++)
        {
            const line_s &ld = lines[i];
            if (!(ld.flags & MLF_TwoSided) || ld.gap_num == 0 || !ld.backsector)
                continue;
            if (ld.slide_door && !ld.slide_door->s.see_through && !ld.slider_move)
                continue;
            const int a = static_cast<int>(ld.frontsector - sectors);
            const int b = static_cast<int>(ld.backsector - sectors);
            const int cost = (ld.flags & MLF_SoundBlock) ? 1 : 0;
            for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}})
            {
                if (depth[from] < 0)
                    continue;
                const int d = depth[from] + cost;
                if (d > 1 || (depth[to] >= 0 && depth[to] <= d))
                    continue;
                depth[to] = d;
                changed = true;
            }
        }
    }
    return depth;
}

// The monsters whose sector a noise from that sector reaches.
int MonstersReached(const std::vector<int> &depth)
{
    int n = 0;
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
        n += (mo->extendedflags & EF_MONSTER) && depth[mo->subsector->sector - sectors] >= 0;
    return n;
}

TEST_F(MonsterFreedoom2, AShotIsHeardExactlyWhereTheNoiseReachesAndWakesAllButBlindAmbushers)
{
    ASSERT_TRUE(krag_test::StartNewGame("MAP01", 2));
    player_s *p = Player();
    mobj_s *body = p->mo;
    // One tic so that everything has entered its first state.
    krag_test::RunPlayTic();

    // The shot is fired from where the most monsters can hear it: the
    // place of some monster, the player's body moved there.
    float best_x = body->x, best_y = body->y;
    int best = MonstersReached(FloodNoise(body->subsector->sector));
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
    {
        if (!(mo->extendedflags & EF_MONSTER))
            continue;
        const int n = MonstersReached(FloodNoise(mo->subsector->sector));
        if (n > best)
        {
            best = n;
            best_x = mo->x + mo->radius + body->radius + 1;
            best_y = mo->y;
        }
    }
    P_ChangeThingPosition(body, best_x, best_y, body->z);
    body->z = body->floorz = body->subsector->sector->f_h;

    P_NoiseAlert(p);
    const int stamp = validcount;
    const std::vector<int> depth = FloodNoise(body->subsector->sector);
    int reached = 0, across_a_block = 0;
    for (int i = 0; i < numsectors; i++)
    {
        const sector_s &sec = sectors[i];
        const bool marked = sec.validcount == stamp && sec.sound_player == p->pnum;
        EXPECT_EQ(marked, depth[i] >= 0) << "sector " << i;
        if (depth[i] < 0)
            continue;
        EXPECT_EQ(sec.soundtraversed, depth[i] + 1) << "sector " << i;
        reached++;
        across_a_block += depth[i] == 1;
    }
    EXPECT_GT(reached, 1);
    EXPECT_LT(reached, numsectors) << "some sectors are closed off";
    RecordProperty("sectors_reached", reached);
    RecordProperty("across_a_block", across_a_block);

    // Every monster that hears it wakes and chases, but an ambusher that
    // does not see the player; the rest wake only when they see it.
    int woke = 0, blind_ambushers = 0;
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
    {
        if (!(mo->extendedflags & EF_MONSTER) || mo->health <= 0 || !mo->info->chase_state)
            continue;
        const bool heard = depth[mo->subsector->sector - sectors] >= 0;
        const bool sees = P_CheckSight(mo, body);
        mo->SetTarget(nullptr);
        mo->next_state = mo->state;
        P_ActStandardLook(mo);
        const bool woken = mo->next_state == &states[mo->info->chase_state];
        if (heard && (!(mo->flags & MF_AMBUSH) || sees))
        {
            EXPECT_TRUE(woken) << mo->info->name << " in sector " << mo->subsector->sector - sectors;
            EXPECT_EQ(mo->target, body);
        }
        else if (!sees)
            EXPECT_FALSE(woken) << mo->info->name << " cannot hear or see the player";
        blind_ambushers += heard && (mo->flags & MF_AMBUSH) && !sees;
        woke += woken;
    }
    EXPECT_GT(woke, 0);
    RecordProperty("blind_ambushers", blind_ambushers);
}

TEST_F(MonsterFreedoom2, FiringThePistolMakesTheNoise)
{
    ASSERT_TRUE(krag_test::StartNewGame("MAP01", 2));
    player_s *p = Player();
    for (int i = 0; i < numsectors; i++)
        ASSERT_NE(sectors[i].sound_player, p->pnum) << "no noise before the shot";
    ticcmd_t fire = {};
    fire.button_bits = 1;
    krag_test::tic_script_c script({{0, 70, fire}});
    script.Attach(p);
    for (int tic = 0; tic < 70; tic++)
        krag_test::RunPlayTic();
    EXPECT_EQ(p->mo->subsector->sector->sound_player, p->pnum);
}

// The base game's gunners are heard at each shot, from their own body in
// the monsters' category.
TEST_F(MonsterFreedoom2, EachGunnerIsHeardWhenItShoots)
{
    ASSERT_TRUE(krag_test::StartNewGame("MAP01", 2));
    mobj_s *player = Player()->mo;
    const struct
    {
        const char *thing, *sound;
    } cases[] = {
        {"ZOMBIEMAN", "PISTOL"},         {"SHOTGUN_GUY", "SHOTGN"}, {"HEAVY_WEAPON_DUDE", "SHOTGN"},
        {"THE_SPIDER_MASTERMIND", "SHOTGN"}, {"OLD_SOLDIER", "SHOTGN"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.thing);
        const mobjtype_c *type = mobjtypes.Lookup(c.thing);
        ASSERT_NE(type, nullptr);
        sfx_s *want = sfxdefs.GetEffect(c.sound);
        ASSERT_NE(want, nullptr);
        mobj_s *mo = P_MobjCreateObject(player->x + 200, player->y, player->z, type);
        mo->SetTarget(player);

        krag_test::sound_recorder_c sounds;
        P_ActRangeAttack(mo);
        int heard = 0;
        for (const krag_test::sound_event_s &e : sounds.started)
            if (e.sound == want)
            {
                heard++;
                EXPECT_EQ(e.category, SNCAT_MONSTER);
                EXPECT_EQ(e.origin, mo);
            }
        EXPECT_EQ(heard, 1) << c.sound;
        P_RemoveMobj(mo);
    }
}

// A monster walking into a closed door it may open uses the door; the
// step reports success 230 times in 256, by the draw after the use.
// A closed door a monster may open, with an axis-aligned face whose front
// is open enough to stand in; the direction walks into it.
const line_s *FindMonsterDoor(const mobjtype_c *type, int *movedir)
{
    for (int i = 0; i < numlines; i++)
    {
        const line_s &ld = lines[i];
        if (!ld.special || ld.special->type != line_manual || !(ld.special->obj & trig_monster) ||
            !ld.backsector || ld.backsector->c_h > ld.backsector->f_h || ld.special->keys)
            continue;
        if (ld.frontsector->c_h - ld.frontsector->f_h < type->height)
            continue;
        // The front lies to the right of v1 -> v2; walk toward the left.
        if (ld.dx == 0)
            *movedir = ld.dy > 0 ? 4 : 0;
        else if (ld.dy == 0)
            *movedir = ld.dx > 0 ? 2 : 6;
        else
            continue;
        return &ld;
    }
    return nullptr;
}

TEST_F(MonsterFreedoom2, AMonsterPushingADoorGetsThroughByTheDraw)
{
    const mobjtype_c *imp = mobjtypes.Lookup("IMP");
    const line_s *door = nullptr;
    int movedir = -1;
    std::string map;
    for (const std::string &name : krag_test::MapNames())
    {
        ASSERT_TRUE(krag_test::StartNewGame(name, 2));
        if ((door = FindMonsterDoor(imp, &movedir)))
        {
            map = name;
            break;
        }
    }
    ASSERT_NE(door, nullptr) << "some level has a closed door monsters open";
    RecordProperty("map", map);

    const float mx = (door->v1->x + door->v2->x) / 2, my = (door->v1->y + door->v2->y) / 2;
    const float nx = movedir == 0 ? -1.0f : movedir == 4 ? 1.0f : 0.0f;
    const float ny = movedir == 2 ? -1.0f : movedir == 6 ? 1.0f : 0.0f;
    mobj_s *mo = P_MobjCreateObject(mx + nx * (imp->radius + 4), my + ny * (imp->radius + 4),
                                    ONFLOORZ, imp);
    const float ceiling = door->backsector->c_h;

    int got_through = 0;
    for (int index = 0; index < 256; index++)
    {
        const int seed = 0x5100 + index;
        mo->movedir = movedir;
        P_WriteRandomState(seed);
        const bool moved = P_Move(mo, false);
        const int end = P_ReadRandomState();
        EXPECT_EQ(mo->movedir, 8) << "a line was used";
        // The step's own draw is its last.
        P_WriteRandomState(seed);
        int r = -1;
        while (P_ReadRandomState() != end)
            r = P_Random();
        ASSERT_GE(r, 0) << "the step drew";
        EXPECT_EQ(moved, r < 230) << "seed " << seed;
        got_through += moved;
        // The door starts to open only at the next tic: put it back.
        P_DestroyAllPlanes();
        EXPECT_EQ(door->backsector->c_h, ceiling);
    }
    EXPECT_NEAR(got_through, 230, 12);
    RecordProperty("got_through_of_256", got_through);
}

TEST_F(MonsterFreedoom2, TheBossBrainSpitsOnlyAtItsSpotsAndItsCubesMakeMonsters)
{
    ASSERT_TRUE(krag_test::StartNewGame("MAP30", 2));
    const mobjtype_c *spot_type = mobjtypes.Lookup("BRAIN_SPAWNSPOT");
    const atkdef_c *cube = atkdefs.Lookup("BRAIN_CUBE");
    ASSERT_NE(cube, nullptr);
    std::set<const mobj_s *> spots;
    std::vector<mobj_s *> shooters;
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
    {
        if (mo->info == spot_type)
            spots.insert(mo);
        if (mo->info->spitspot)
            shooters.push_back(mo);
    }
    ASSERT_FALSE(shooters.empty());
    ASSERT_EQ(spots.size(), 10u) << "MAP30 has ten spots";
    for (mobj_s *shooter : shooters)
    {
        shooter->SetTarget(Player()->mo);
        P_SetMobjState(shooter, shooter->info->chase_state);
    }

    // A cube is new when it was not in the list a tic before: burst cubes
    // are freed and their memory may serve a later one.
    std::set<const mobj_s *> previous, aimed_at, monsters;
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
        if (mo->extendedflags & EF_MONSTER)
            monsters.insert(mo);
    const std::set<std::string> kinds = {"IMP",       "DEMON",       "SPECTRE",  "PAIN_ELEMENTAL",
                                         "CACODEMON", "ARCHVILE",    "REVENANT", "ARACHNOTRON",
                                         "MANCUBUS",  "HELL_KNIGHT", "BARON_OF_HELL"};
    int cubes = 0, made = 0;
    for (int tic = 0; tic < 35 * 60; tic++)
    {
        krag_test::RunPlayTic();
        std::set<const mobj_s *> current;
        for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
        {
            // A monster that was not there before came from a cube.
            if ((mo->extendedflags & EF_MONSTER) && monsters.insert(mo).second)
            {
                made++;
                EXPECT_TRUE(kinds.count(mo->info->name)) << mo->info->name << " at tic " << tic;
            }
            if (mo->info != cube->implicit_thing)
                continue;
            current.insert(mo);
            if (previous.count(mo))
                continue;
            cubes++;
            EXPECT_TRUE(spots.count(mo->target)) << "a cube at tic " << tic;
            aimed_at.insert(mo->target);
        }
        previous = current;
    }
    EXPECT_GE(cubes, 12) << "a spit every 150 tics";
    EXPECT_GE(made, 5) << "the cubes that reached their spot made monsters";
    EXPECT_GE(aimed_at.size(), 3u) << "the spots are chosen at random";
}

TEST_F(MonsterFreedoom2, ACubeMakesAMonsterByTheTable)
{
    ASSERT_TRUE(krag_test::StartNewGame("MAP30", 2));
    const atkdef_c *cube_attack = atkdefs.Lookup("BRAIN_CUBE");
    mobj_s *spot = nullptr;
    for (mobj_s *mo = mobjlisthead; mo && !spot; mo = mo->next)
        if (mo->info->name == "BRAIN_SPAWNSPOT")
            spot = mo;
    ASSERT_NE(spot, nullptr);

    // The draw picks the kind; each kind from the first byte of its band
    // that the random table holds.
    const struct band_s
    {
        int first, end;
        const char *kind;
    } bands[] = {{0, 50, "IMP"},          {50, 90, "DEMON"},         {90, 120, "SPECTRE"},
                 {120, 130, "PAIN_ELEMENTAL"}, {130, 160, "CACODEMON"}, {160, 162, "ARCHVILE"},
                 {162, 172, "REVENANT"},  {172, 192, "ARACHNOTRON"}, {192, 222, "MANCUBUS"},
                 {222, 246, "HELL_KNIGHT"}, {246, 256, "BARON_OF_HELL"}};
    for (const band_s &band : bands)
    {
        for (int r : {band.first, band.end - 1})
        {
            int seed = -1;
            for (int s = 0; s < 65536 && seed < 0; s++)
            {
                P_WriteRandomState(s);
                if (P_Random() == r)
                    seed = s;
            }
            if (seed < 0)
                continue;  // the table never gives that byte
            mobj_s *cube = P_MobjCreateObject(spot->x, spot->y, spot->z, cube_attack->implicit_thing);
            cube->currentattack = cube_attack;
            cube->SetTarget(spot);
            P_WriteRandomState(seed);
            P_ActCubeSpawn(cube);
            const mobj_s *made = mobjlisthead;
            ASSERT_NE(made, cube) << "r = " << r;
            EXPECT_EQ(made->info->name, band.kind) << "r = " << r;
            P_RemoveMobj(cube);
            P_RemoveMobj(const_cast<mobj_s *>(made));
        }
    }
}

}  // namespace
