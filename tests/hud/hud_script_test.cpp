// Our HUD script (onyx_hud.kc) on the recording seam with freedoom2's
// pictures: the numbers at the status bar's places, arms, keys, the face
// in each of its moods, every layout, the automap in place of the view,
// both split halves, and no string memory lost frame after frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "qsl/things.h"
#include "src/menu/am_map.h"
#include "src/engine/e_main.h"
#include "src/hud/hu_draw.h"
#include "src/play/p_player.h"
#include "tests/hud/hud_vm_harness.h"
#include "tests/support/mount.h"

using namespace hud_test;

namespace
{
class HudScript : public vm_test
{
protected:
    void TearDown() override
    {
        screen_hud = 0;
        automapactive = false;
        vm_test::TearDown();
    }

    // One frame of the HUD of the whole screen.
    void Frame()
    {
        Rec() = recording_s();
        HUD_FrameSetup(0);
        VM_RunHud(0);
    }

    static bool Drew(const std::string &name)
    {
        auto pics = Pictures();
        return std::find(pics.begin(), pics.end(), name) != pics.end();
    }

    // The quad drawn with the n-th texture request of that picture.
    static const op_s *QuadOf(const std::string &name, int nth = 0)
    {
        const auto &ops = Rec().ops;
        for (size_t i = 0; i < ops.size(); i++)
            if (ops[i].kind == OP_Texture && name == ops[i].image->name && nth-- == 0)
                for (size_t j = i + 1; j < ops.size(); j++)
                    if (ops[j].kind == OP_Quad)
                        return &ops[j];
        return nullptr;
    }

    // The virtual x of a window x.
    static float VirtualX(float x)
    {
        hud_area_s a = HUD_GetArea();
        return (x - a.x) * 320 / a.w;
    }

    std::string Face()
    {
        Frame();
        for (const std::string &name : Pictures())
            if (name.rfind("STF", 0) == 0)
                return name;
        return "";
    }
};

TEST_F(HudScript, HealthAndAmmunitionAtTheBarsPlaces)
{
    p->health = 73;
    Frame();
    const op_s *seven = QuadOf("STTNUM7");
    const op_s *three = QuadOf("STTNUM3");
    const op_s *percent = QuadOf("STTPRCNT");
    ASSERT_TRUE(seven && three && percent);
    const image_c *img3 = W_ImageLookup("STTNUM3");
    const image_c *imgp = W_ImageLookup("STTPRCNT");
    // Right-aligned at x = 90, the percent sign from there on.
    EXPECT_NEAR(VirtualX(three->corners[1].x) + img3->offset_x, 90, 0.6);
    EXPECT_NEAR(VirtualX(seven->corners[1].x), VirtualX(three->corners[0].x), 0.6);
    EXPECT_NEAR(VirtualX(percent->corners[0].x) + imgp->offset_x, 90, 0.6);
    hud_area_s a = HUD_GetArea();
    EXPECT_NEAR(three->corners[2].y, a.y - (171 - img3->offset_y) * a.h / 200, 1.0);

    // The pistol's 50 rounds at x = 44, and the table of all four kinds.
    const op_s *five = QuadOf("STTNUM5");
    ASSERT_NE(five, nullptr);
    EXPECT_NEAR(VirtualX(QuadOf("STTNUM0")->corners[1].x) + W_ImageLookup("STTNUM0")->offset_x, 44,
                0.6);
    EXPECT_TRUE(Drew("STYSNUM5") && Drew("STYSNUM2")) << "200 bullets at most";
    EXPECT_TRUE(Drew("STBAR"));
}

TEST_F(HudScript, ArmsByOwnedSlotAndKeysByColour)
{
    p->cards = 0x1 | 0x40;  // the blue card, the red skull
    Frame();
    // The pistol's slot in yellow, the others grey.
    EXPECT_TRUE(Drew("STYSNUM2"));
    for (const char *grey : {"STGNUM3", "STGNUM4", "STGNUM5", "STGNUM6", "STGNUM7"})
        EXPECT_TRUE(Drew(grey)) << grey;
    EXPECT_FALSE(Drew("STGNUM2"));
    EXPECT_TRUE(Drew("STARMS"));
    EXPECT_TRUE(Drew("STKEYS0"));
    EXPECT_TRUE(Drew("STKEYS5"));
    EXPECT_FALSE(Drew("STKEYS1") || Drew("STKEYS2") || Drew("STKEYS3") || Drew("STKEYS4"));
    const op_s *red = QuadOf("STKEYS5");
    const op_s *blue = QuadOf("STKEYS0");
    EXPECT_LT(red->corners[0].y, blue->corners[0].y) << "red below blue";
}

TEST_F(HudScript, TheFaceShowsHealthHurtAndMood)
{
    mobj_s attacker;
    attacker.info = p->mo->info;
    attacker.side = 0;
    p->mo->angle = 0;

    srand(1);
    EXPECT_EQ(Face().rfind("STFST0", 0), 0u);
    p->health = 10;
    EXPECT_EQ(Face().rfind("STFST4", 0), 0u);
    p->health = 70;
    EXPECT_EQ(Face().rfind("STFST1", 0), 0u);

    struct
    {
        const char *what;
        float dx, dy, pain;
        const char *face;
    } hurts[] = {
        {"from the left", 0, 100, 5, "STFTL10"},
        {"from the right", 0, -100, 5, "STFTR10"},
        {"from ahead", 100, 0, 5, "STFKILL1"},
        {"badly", 0, 100, 30, "STFOUCH1"},
    };
    for (const auto &h : hurts)
    {
        attacker.x = p->mo->x + h.dx;
        attacker.y = p->mo->y + h.dy;
        p->attacker = &attacker;
        p->damagecount = 10;
        p->damage_pain = h.pain;
        EXPECT_EQ(Face(), h.face) << h.what;
    }
    p->attacker = nullptr;
    EXPECT_EQ(Face(), "STFOUCH1") << "hurt by nothing that can be seen";
    p->damagecount = 0;

    p->grin_count = 10;
    EXPECT_EQ(Face(), "STFEVL1");
    p->grin_count = 0;
    p->attackdown_count = 80;
    EXPECT_EQ(Face(), "STFKILL1");
    p->attackdown_count = 0;
    p->cheats |= CF_GODMODE;
    EXPECT_EQ(Face(), "STFGOD0");
    p->cheats = 0;
    p->health = 0;
    EXPECT_EQ(Face(), "STFDEAD0");
}

TEST_F(HudScript, EveryLayoutAndTheAutomap)
{
    hud_area_s a = HUD_GetArea();
    struct
    {
        int layout;
        bool automap;
        bool world, bar, numbers;
        float view_h;
    } cases[] = {
        {0, false, true, true, true, 168},
        {1, false, true, false, true, 200},
        {2, false, true, false, false, 200},
        {0, true, false, true, true, 0},
        {2, true, false, false, false, 0},
        // The layouts repeat along the numbers the menu keys step through.
        {3, false, true, true, true, 168},
        {4, false, true, false, true, 200},
        {119, false, true, false, false, 200},
    };
    for (const auto &c : cases)
    {
        screen_hud = c.layout;
        automapactive = c.automap;
        Frame();
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << (c.automap ? " automap" : ""));
        auto views = Rec().Of(OP_World);
        EXPECT_EQ(!views.empty(), c.world);
        if (!views.empty())
        {
            EXPECT_EQ(views[0].camera, p->mo);
            EXPECT_NEAR(views[0].box[3], c.view_h * a.h / 200, 1.5);
            EXPECT_EQ(views[0].box[2], SCREENWIDTH) << "widened to the window";
        }
        EXPECT_EQ(Drew("STBAR"), c.bar);
        EXPECT_EQ(Drew("STTNUM5"), c.numbers);
    }
}

TEST_F(HudScript, EachSplitHalfHasItsOwnHud)
{
    splitscreen_mode = true;
    players[1] = p;  // the second half shows the same player here
    Rec() = recording_s();
    HUD_FrameSetup(0);
    VM_RunHud(1);
    VM_RunHud(2);
    players[1] = nullptr;
    splitscreen_mode = false;

    const op_s *left = QuadOf("STBAR", 0);
    const op_s *right = QuadOf("STBAR", 1);
    ASSERT_TRUE(left && right);
    // 640 x 480: the halves are 312 pixels wide, from 0 and from 320.
    EXPECT_NEAR(left->corners[0].x, 0, 1);
    EXPECT_NEAR(left->corners[1].x, 312, 1);
    EXPECT_NEAR(right->corners[0].x, 320, 1);
    EXPECT_NEAR(right->corners[1].x, 632, 1);
    auto views = Rec().Of(OP_World);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_LT(views[0].box[0] + views[0].box[2], views[1].box[0]) << "the views do not overlap";
}

// Per-frame texts live in locals: drawing frame after frame keeps the
// machine's string memory where the first frame left it.
TEST_F(HudScript, TenThousandFramesKeepTheStringMemory)
{
    auto string_memory = [] {
        std::string printed = krag_test::Printed([] { ui_vm->ShowStats(); });
        size_t at = printed.find("string memory: ");
        return at == std::string::npos ? std::string() : printed.substr(at, printed.find('\n', at) - at);
    };
    p->damagecount = 10;
    Frame();
    std::string before = string_memory();
    ASSERT_NE(before, "");
    for (int i = 0; i < 10000; i++)
    {
        p->health = (float)(i % 120);
        HUD_FrameSetup(0);
        VM_RunHud(0);
    }
    EXPECT_EQ(string_memory(), before);
}
}
