// Fixtures of the menu tests: an IWAD's world with the menus started, the
// configuration file and the save folders in a temporary directory, every
// sound recorded, keys handed to the menus' responder, and the drawing
// recorded on the HUD's seam with a way to find where a picture went.
#ifndef KRAG_TESTS_MENU_HARNESS_H
#define KRAG_TESTS_MENU_HARNESS_H

#include <gtest/gtest.h>

#include <strings.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "qsl/language.h"
#include "src/engine/e_dirs.h"
#include "src/engine/e_input.h"
#include "src/engine/g_game.h"
#include "src/menu/m_menu.h"
#include "src/menu/m_menu_local.h"
#include "tests/hud/hud_harness.h"
#include "tests/support/sound_record.h"
#include "tests/support/temp_dir.h"

namespace menu_test
{
inline bool Key(int key)
{
    event_t ev = { ev_keydown, key, 0 };
    return M_Responder(&ev);
}

// Where a drawn picture's top-left corner lies in virtual units, offsets
// taken back out, so that it compares with the position the code names.
struct placed_s
{
    const image_c *image;
    float x, y, w, h;
};

class menu_world : public testing::Test
{
protected:
    virtual const char *Iwad() const { return krag_test::FREEDOOM1_WAD; }

    void SetUp() override
    {
        if (!krag_test::HaveIwad(Iwad()))
            GTEST_SKIP() << Iwad() << " is not installed";
        ASSERT_TRUE(krag_test::LoadWorld(Iwad(), krag_test::SharedCacheDir()));
        V_InitColour();
        // Start-up selects the configured language; the world alone does not.
        if (!language.GetName(-1))
            language.Select("ENGLISH");
        cfgfile = dir.File("KRAG2.cfg");
        save_dir = dir.File("savegame");
        mkdir(save_dir.c_str(), 0755);
        sounds = std::make_unique<krag_test::sound_recorder_c>();
        M_Init();
        gamestate = GS_TITLE;
        gameaction = GA_NONE;
    }
    void TearDown() override
    {
        hud_gl = &hud_real_gl;
        M_ClearMenus();
        msg_mode = 0;
        saveStringEnter = false;
        sounds.reset();
    }

    // How many times `sound` was started since the last call.
    int Played(sfx_s *sound)
    {
        int n = 0;
        for (const krag_test::sound_event_s &e : sounds->started)
            n += e.sound == sound && e.category == 0 && !e.origin;
        sounds->started.clear();
        return n;
    }

    // One frame of the menus on the recording seam.
    std::vector<placed_s> DrawFrame()
    {
        hud_gl = &hud_test::recorder_gl;
        hud_test::Rec() = hud_test::recording_s();
        hud_test::SetScreen(640, 480);
        HUD_FrameSetup(0);
        M_Drawer();
        std::vector<placed_s> out;
        const std::vector<hud_test::op_s> &ops = hud_test::Rec().ops;
        const hud_area_s area = HUD_GetArea();
        for (size_t i = 0; i + 1 < ops.size(); i++)
        {
            if (ops[i].kind != hud_test::OP_Texture || ops[i + 1].kind != hud_test::OP_Quad)
                continue;
            const hud_corner_s *c = ops[i + 1].corners;
            const image_c *img = ops[i].image;
            placed_s p;
            p.image = img;
            p.x = (c[0].x - area.x) * 320 / area.w + img->offset_x * img->scale_x;
            p.y = (area.y - c[2].y) * 200 / area.h + img->offset_y * img->scale_y;
            p.w = (c[1].x - c[0].x) * 320 / area.w;
            p.h = (c[2].y - c[0].y) * 200 / area.h;
            out.push_back(p);
        }
        return out;
    }

    krag_test::temp_dir_c dir;
    std::unique_ptr<krag_test::sound_recorder_c> sounds;
};

// The placements of the picture of that name, in drawing order.
inline std::vector<placed_s> Named(const std::vector<placed_s> &all, const char *name)
{
    std::vector<placed_s> found;
    for (const placed_s &p : all)
        if (strcasecmp(p.image->name, name) == 0)
            found.push_back(p);
    return found;
}
}  // namespace menu_test

#endif
