// Fixtures of the intermission and finale tests: an IWAD's world loaded
// once per process, the 2D layer's GL replaced by the HUD tests' recorder,
// players made by hand, and the pictures a frame drew read back with their
// places in virtual units.
#ifndef KRAG_TESTS_MENU_WI_HARNESS_H
#define KRAG_TESTS_MENU_WI_HARNESS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "qsl/levels.h"
#include "qsl/sounds.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/hud/hu_draw.h"
#include "src/play/p_player.h"
#include "src/render/v_colour.h"
#include "src/render/w_image.h"
#include "tests/hud/hud_harness.h"
#include "tests/support/play_world.h"
#include "tests/support/sound_record.h"

namespace wi_test
{
// One picture of a frame: its name and its top-left corner and size in
// virtual units.
struct drawn_s
{
    std::string name;
    float x, y, w, h;
};

// The pictures drawn since the recording was last cleared, in order.
inline std::vector<drawn_s> Drawn()
{
    std::vector<drawn_s> out;
    const auto &ops = hud_test::Rec().ops;
    hud_area_s a = HUD_GetArea();
    for (size_t i = 0; i + 1 < ops.size(); i++)
    {
        if (ops[i].kind != hud_test::OP_Texture || ops[i + 1].kind != hud_test::OP_Quad)
            continue;
        const hud_test::op_s &q = ops[i + 1];
        float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
        for (const hud_corner_s &c : q.corners)
        {
            left = std::min(left, c.x), right = std::max(right, c.x);
            bottom = std::min(bottom, c.y), top = std::max(top, c.y);
        }
        drawn_s d;
        d.name = ops[i].image ? ops[i].image->name : "";
        d.x = (left - a.x) * 320 / a.w;
        d.y = (a.y - top) * 200 / a.h;
        d.w = (right - left) * 320 / a.w;
        d.h = (top - bottom) * 200 / a.h;
        out.push_back(d);
    }
    return out;
}

inline int CountNamed(const std::vector<drawn_s> &drawn, const std::string &name)
{
    return (int)std::count_if(drawn.begin(), drawn.end(),
                              [&](const drawn_s &d) { return d.name == name; });
}

inline const drawn_s *FindNamed(const std::vector<drawn_s> &drawn, const std::string &name)
{
    for (const drawn_s &d : drawn)
        if (d.name == name)
            return &d;
    return nullptr;
}

inline std::string SoundName(const sfx_s *sfx)
{
    if (!sfx || sfx->num < 1)
        return "";
    const sfxdef_c *def = sfxdefs[sfx->sounds[0]];
    return def ? (const char *)def->name : "";
}

// The names of the sounds heard, in order.
inline std::vector<std::string> Heard(const krag_test::sound_recorder_c &rec, size_t from = 0)
{
    std::vector<std::string> names;
    for (size_t i = from; i < rec.started.size(); i++)
        names.push_back(rec.started[i].sound ? SoundName(rec.started[i].sound) : "");
    return names;
}

class front_end_test : public testing::Test
{
protected:
    // The world of `iwad` (and the PWADs) with the recorder in place of the
    // 2D layer's GL.
    void LoadWorld(const char *iwad, const std::vector<std::string> &pwads = {})
    {
        if (!krag_test::HaveIwad(iwad))
            GTEST_SKIP() << iwad << " is not installed";
        ASSERT_TRUE(krag_test::LoadWorld(iwad, krag_test::SharedCacheDir(), pwads));
        V_InitColour();
        hud_gl = &hud_test::recorder_gl;
        hud_test::Rec() = hud_test::recording_s();
        hud_test::SetScreen(640, 480);
        HUD_FrameSetup(0);
        P_DestroyAllPlayers();
        deathmatch = 0;
        // Headless: a forced wipe draws no frame.
        nodrawers = true;
    }

    void TearDown() override
    {
        hud_gl = &hud_real_gl;
        P_DestroyAllPlayers();
        gamestate = GS_NONE;
        gameaction = GA_NONE;
    }

    // Players in slots 0 .. n-1 (or the given slots), the first the console
    // player.
    static void MakePlayers(const std::vector<int> &slots)
    {
        for (int s : slots)
            P_CreatePlayer(s, false);
        G_SetConsolePlayer(slots.front());
    }
    static void MakePlayers(int n)
    {
        std::vector<int> slots;
        for (int i = 0; i < n; i++)
            slots.push_back(i);
        MakePlayers(slots);
    }

    static mapdef_c *Level(const char *name) { return name ? G_LookupMap(name) : nullptr; }

    // Every present player's buttons for the next tic.
    static void Buttons(int bits)
    {
        for (player_s *p : players)
            if (p)
                p->cmd.button_bits = (uint8_t)bits;
    }

    static std::vector<drawn_s> DrawFrame(void (*drawer)())
    {
        hud_test::Rec().ops.clear();
        HUD_FrameSetup(0);
        drawer();
        return Drawn();
    }
};
}  // namespace wi_test

#endif
