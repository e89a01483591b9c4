// A player in Freedoom's MAP01, spawned through the game flow with the
// shipped content and the IWAD's own patch lump, driven by tic rows.
#ifndef KRAG_TESTS_PLAY_PLAYER_HARNESS_H
#define KRAG_TESTS_PLAY_PLAYER_HARNESS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qsl/things.h"
#include "qsl/weapons.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "src/play/p_setup.h"
#include "src/play/p_weapon.h"
#include "tests/support/play_input.h"
#include "tests/support/play_world.h"

namespace player_test
{

class freedoom_player_c : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
            GTEST_SKIP() << "freedoom2.wad is not installed";
        ASSERT_TRUE(krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir()));
        StartMap("MAP01");
    }

    void TearDown() override
    {
        P_DestroyAllPlayers();
        P_RemoveAllMobjs();
    }

    void StartMap(const char *map)
    {
        ASSERT_TRUE(krag_test::StartNewGame(map, 2));
        p = players[consoleplayer1];
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->mo, nullptr);
    }

    // Runs n tics with the command; the script's commands are numbered by
    // level time.
    void Run(int n, const ticcmd_t &cmd)
    {
        script = std::make_unique<krag_test::tic_script_c>(
            std::vector<krag_test::tic_row_s>{{leveltime, leveltime + n - 1, cmd}});
        script->Attach(p);
        for (int i = 0; i < n; i++)
            krag_test::RunPlayTic();
    }

    // The slot of the weapon of that name, -1 when not owned.
    int SlotOf(const char *name) const
    {
        for (int i = 0; i < MAXWEAPONS; i++)
            if (p->weapons[i].owned && p->weapons[i].info->name == name)
                return i;
        return -1;
    }

    player_s *p = nullptr;
    std::unique_ptr<krag_test::tic_script_c> script;
};

inline ticcmd_t Cmd(int fwd = 0, int side = 0, int up = 0, int buttons = 0, int xbuttons = 0)
{
    ticcmd_t c{};
    c.forward_speed = static_cast<int8_t>(fwd);
    c.side_speed = static_cast<int8_t>(side);
    c.up_speed = static_cast<int8_t>(up);
    c.button_bits = static_cast<uint8_t>(buttons);
    c.xbutton_bits = static_cast<uint8_t>(xbuttons);
    return c;
}

}  // namespace player_test

#endif
