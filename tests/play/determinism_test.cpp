// The play simulation is deterministic: one level, skill, flag set, seed
// and input give the same world tic by tic, twice in one process after a
// full reset and in two processes; another seed gives another game; the
// interpolated reads a renderer makes between tics change nothing; and the
// play random is drawn alike in every tic. A failure names the first tic
// and the first value that differ.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/engine/m_random.h"
#include "src/engine/n_network.h"
#include "src/play/p_action.h"
#include "src/play/p_attack.h"
#include "src/play/p_enemy.h"
#include "src/play/p_mobj.h"
#include "src/play/p_level.h"
#include "tests/support/play_check.h"
#include "tests/support/play_input.h"
#include "tests/support/play_world.h"

namespace
{

struct scenario_s
{
    const char *name;
    const char *iwad;
    const char *map;
    int skill;
    int tics;
    // A demo lump to play, else the scripted walk.
    const char *demo = nullptr;
    bool fast = false, respawn = false, flat = false, itemrespawn = false;
    int game_mode = 0;
};

const scenario_s scenarios[] = {
    {"Map01", krag_test::FREEDOOM2_WAD, "MAP01", 2, 1400},
    {"Map05Barrels", krag_test::FREEDOOM2_WAD, "MAP05", 4, 1400},
    {"Map30BossBrain", krag_test::FREEDOOM2_WAD, "MAP30", 2, 1400},
    {"E1M1Skill0", krag_test::FREEDOOM1_WAD, "E1M1", 0, 1400},
    {"E4M7ManyThings", krag_test::FREEDOOM1_WAD, "E4M7", 2, 1000},
    {"Map01Fast", krag_test::FREEDOOM2_WAD, "MAP01", 3, 1400, nullptr, true},
    {"Map01Respawn", krag_test::FREEDOOM2_WAD, "MAP01", 4, 1400, nullptr, false, true},
    {"Map01Flat", krag_test::FREEDOOM2_WAD, "MAP01", 2, 1400, nullptr, false, false, true},
    {"Map01Deathmatch2ItemRespawn", krag_test::FREEDOOM2_WAD, "MAP01", 2, 1400, nullptr, false,
     false, false, true, 2},
    {"Demo4", krag_test::FREEDOOM1_WAD, nullptr, 0, 5000, "DEMO4"},
};

void PrintTo(const scenario_s &s, std::ostream *os) { *os << s.name; }

// The sanitizer build runs some ten times slower: there the rows play a
// third of their tics, which still crosses every kind of event.
int TicsOf(const scenario_s &s)
{
#if defined(__SANITIZE_ADDRESS__)
    return s.tics / 3;
#else
    return s.tics;
#endif
}

// A walk that turns, runs and shoots, so that the monsters hear it.
std::vector<krag_test::tic_row_s> WalkAndShoot()
{
    std::vector<krag_test::tic_row_s> rows;
    for (int leg = 0; leg < 40; leg++)
    {
        krag_test::tic_row_s row = {leg * 50 + 1, leg * 50 + 50, {}};
        row.cmd.forward_speed = static_cast<int8_t>(leg % 3 == 2 ? -25 : 50);
        row.cmd.side_speed = static_cast<int8_t>(leg % 4 == 1 ? 24 : 0);
        row.cmd.turn_delta = static_cast<int16_t>(leg % 2 ? 640 : -384);
        row.cmd.button_bits = static_cast<uint8_t>(leg % 5 != 4 ? 1 : 0);
        rows.push_back(row);
    }
    return rows;
}

struct run_s
{
    std::vector<uint64_t> hashes;
    std::vector<int> randoms;
};

// What a run in another game left behind that a new game does not reset
// on its own.
void FullReset()
{
    current_spot = 0;
    brain_spit_easy = 0;
    P_FreeShootSpots();
}

// Every interpolated read a frame makes of the world.
void ReadBetweenTics()
{
    N_SetInterpolater();
    volatile float sink = 0;
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
    {
        float pos[3];
        mo->GetInterpolatedPosition(pos);
        sink = sink + pos[0] + mo->GetInterpolatedAngle() + mo->GetInterpolatedVertAngle();
        mo->GetDrawnPosition(pos);
        sink = sink + pos[2];
    }
    for (int i = 0; i < numsectors; i++)
        sink = sink + N_Interpolate(sectors[i].old_f_h, sectors[i].f_h) +
               N_Interpolate(sectors[i].old_c_h, sectors[i].c_h);
}

class game_run_c
{
public:
    game_run_c(const scenario_s &s, int seed) : s(s), script(WalkAndShoot())
    {
        FullReset();
        global_flags = default_gameflags;
        global_flags.fastparm = s.fast;
        global_flags.respawn = s.respawn;
        global_flags.true3dgameplay = !s.flat;
        global_flags.itemrespawn = s.itemrespawn;

        krag_test::new_game_s game;
        game.skill = s.skill;
        game.game_mode = s.game_mode;
        game.random_state = seed;
        std::string map = s.map ? s.map : "";
        if (s.demo)
        {
            std::string error;
            ok = krag_test::ReadDemoLump(s.demo, &demo, &error);
            EXPECT_TRUE(ok) << error;
            if (!ok)
                return;
            map = demo.MapName(true);
            game.skill = demo.skill;
        }
        ok = krag_test::StartNewGame(map, game);
        EXPECT_TRUE(ok) << map;
        krag_test::AlignMiscellaneousRandom();
        if (!ok)
            return;
        player_s *p = players[consoleplayer1];
        if (s.demo)
        {
            input = std::make_unique<krag_test::demo_input_c>(demo, 0);
            input->Attach(p);
        }
        else
            script.Attach(p);
    }

    ~game_run_c() { global_flags = default_gameflags; }

    void Tic(bool read_between)
    {
        krag_test::RunPlayTic();
        if (read_between)
            ReadBetweenTics();
    }

    // The whole run, tic by tic; with `stop_unlike` it ends at the first
    // tic unlike that run's.
    run_s Run(bool read_between = false, const run_s *stop_unlike = nullptr)
    {
        run_s run;
        for (int tic = 1; ok && tic <= TicsOf(s); tic++)
        {
            Tic(read_between);
            run.hashes.push_back(krag_test::HashWorld());
            run.randoms.push_back(P_ReadRandomState());
            if (stop_unlike && (run.hashes.size() > stop_unlike->hashes.size() ||
                                run.hashes.back() != stop_unlike->hashes[run.hashes.size() - 1]))
                break;
        }
        return run;
    }

    bool ok = false;

private:
    const scenario_s &s;
    krag_test::demo_s demo;
    std::unique_ptr<krag_test::demo_input_c> input;
    krag_test::tic_script_c script;
};

int FirstDifferentTic(const std::vector<uint64_t> &a, const std::vector<uint64_t> &b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        if (a[i] != b[i])
            return static_cast<int>(i) + 1;
    return a.size() == b.size() ? 0 : static_cast<int>(std::min(a.size(), b.size())) + 1;
}

// Names the first value that differs at that tic between two runs of the
// scenario (the second with the given seed).
std::string NameDifference(const scenario_s &s, int tic, int seed_a, int seed_b)
{
    krag_test::world_state_s states[2];
    const int seeds[2] = {seed_a, seed_b};
    for (int k = 0; k < 2; k++)
    {
        game_run_c run(s, seeds[k]);
        for (int t = 1; t <= tic; t++)
            run.Tic(false);
        states[k] = krag_test::TakeWorldState();
    }
    return "first difference at tic " + std::to_string(tic) + ": " +
           krag_test::FirstDifference(states[0], states[1]);
}

class Determinism : public ::testing::TestWithParam<scenario_s>
{
protected:
    void SetUp() override
    {
        if (!krag_test::HaveIwad(GetParam().iwad))
            GTEST_SKIP() << GetParam().iwad << " is not installed";
        krag_test::LoadWorld(GetParam().iwad, krag_test::SharedCacheDir());
    }
};

TEST_P(Determinism, TheSameGameRunsTheSameAndAnotherSeedDoesNot)
{
    const scenario_s &s = GetParam();
    run_s first, again, other;
    {
        game_run_c run(s, 0);
        ASSERT_TRUE(run.ok);
        first = run.Run();
    }
    ASSERT_EQ(static_cast<int>(first.hashes.size()), TicsOf(s));
    // Again after a full reset, this time with a renderer's reads between
    // the tics, which must leave the world alone.
    {
        game_run_c run(s, 0);
        again = run.Run(true);
    }
    const int tic = FirstDifferentTic(first.hashes, again.hashes);
    EXPECT_EQ(tic, 0) << NameDifference(s, tic, 0, 0);
    EXPECT_EQ(first.randoms, again.randoms) << "the play random is drawn alike";

    {
        game_run_c run(s, 1234);
        other = run.Run(false, &first);
    }
    EXPECT_NE(FirstDifferentTic(first.hashes, other.hashes), 0) << "another seed, another game";
}

INSTANTIATE_TEST_SUITE_P(Games, Determinism, ::testing::ValuesIn(scenarios),
                         [](const ::testing::TestParamInfo<scenario_s> &info) {
                             return std::string(info.param.name);
                         });

// A second process plays the same game: this program runs itself for one
// scenario with the hash file named in the environment.
const char *const CHILD_ENV = "KRAG_DETERMINISM_CHILD";

TEST(DeterminismChild, WritesTheHashesOfOneScenario)
{
    const char *spec = std::getenv(CHILD_ENV);
    if (!spec)
        GTEST_SKIP() << "run by the two-process rows";
    const std::string text = spec;
    const size_t colon = text.find(':');
    ASSERT_NE(colon, std::string::npos);
    const std::string name = text.substr(0, colon), file = text.substr(colon + 1);
    for (const scenario_s &s : scenarios)
    {
        if (name != s.name)
            continue;
        krag_test::LoadWorld(s.iwad, krag_test::SharedCacheDir());
        game_run_c run(s, 0);
        ASSERT_TRUE(run.ok);
        const run_s result = run.Run();
        std::ofstream out(file);
        for (uint64_t h : result.hashes)
            out << h << "\n";
        return;
    }
    FAIL() << "no scenario " << name;
}

class DeterminismTwoProcesses : public Determinism
{
};

TEST_P(DeterminismTwoProcesses, AnotherProcessPlaysTheSameGame)
{
    const scenario_s &s = GetParam();
    run_s here;
    {
        game_run_c run(s, 0);
        ASSERT_TRUE(run.ok);
        here = run.Run();
    }
    char path[] = "/tmp/krag_determinism_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    char self[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    const std::string command = std::string(CHILD_ENV) + "=" + s.name + ":" + path + " '" +
                                self + "' --gtest_filter=DeterminismChild.* > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::vector<uint64_t> there;
    std::ifstream in(path);
    for (uint64_t h; in >> h;)
        there.push_back(h);
    std::remove(path);
    const int tic = FirstDifferentTic(here.hashes, there);
    EXPECT_EQ(tic, 0) << "the other process differs first at tic " << tic;
}

const scenario_s two_process_scenarios[] = {scenarios[0], scenarios[4]};

INSTANTIATE_TEST_SUITE_P(Games, DeterminismTwoProcesses, ::testing::ValuesIn(two_process_scenarios),
                         [](const ::testing::TestParamInfo<scenario_s> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
