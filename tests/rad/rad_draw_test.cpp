// What the scripts draw, seen through the HUD's recorder: tips in their
// slots' places, colours and opacity, and the script menu's title and
// options.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qsl/styles.h"
#include "src/menu/am_map.h"
#include "src/hud/hu_style.h"
#include "src/engine/e_input.h"
#include "src/rad/rad_defs.h"
#include "src/rad/rad_local.h"
#include "src/rad/rad_main.h"
#include "src/render/v_colour.h"
#include "tests/hud/hud_harness.h"

namespace
{

using hud_test::OP_Quad;
using hud_test::Rec;

// The box around every quad drawn, in window pixels (y upward).
struct box_s
{
    // The bounds start inside out, so the first corner drawn replaces all four of them. With
    // nothing drawn, left stays greater than right and `quads` stays 0.
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    int quads = 0;
};

box_s Drawn(const std::vector<hud_test::op_s> &quads)
{
    box_s b;
    for (const hud_test::op_s &q : quads)
    {
        b.quads++;
        for (const hud_corner_s &c : q.corners)
        {
            b.left = std::min(b.left, c.x);
            b.right = std::max(b.right, c.x);
            b.bottom = std::min(b.bottom, c.y);
            b.top = std::max(b.top, c.y);
        }
    }
    return b;
}

class RadDraw : public hud_test::recorded_test
{
protected:
    void SetUp() override
    {
        recorded_test::SetUp();
        // The base set-up may have skipped or failed the test, so RAD_Init is then left out.
        if (IsSkipped() || HasFatalFailure())
            return;
        RAD_Init();
    }
    void TearDown() override
    {
        // The open menu and the tips are global state. Both are put away before the base fixture
        // is torn down, so the next test starts with neither.
        if (rts_menuactive)
            RAD_FinishMenu(0);
        RAD_ResetTips();
        recorded_test::TearDown();
    }

    // Shows a tip from a trigger that uses the slot (0-based).
    void ShowTip(int slot, const char *text, int time = 105)
    {
        rad_trigger_s trig = {};
        // The slot is the one setting made here; the -1s and the null leave its place, colour and
        // opacity as the slot has them.
        s_tip_props_s props = {slot, -1, -1, -1, nullptr, -1, 0};
        RAD_ActTipProps(&trig, &props);
        s_tip_s tip = {};
        tip.tip_text = const_cast<char *>(text);
        tip.display_time = time;
        RAD_ActTip(&trig, &tip);
        // The trigger lives on this function's stack, so the text it holds is freed before it
        // goes.
        RAD_FreeText(trig.last_console_text);
    }

    static std::vector<hud_test::op_s> DrawTips()
    {
        // A fresh recording keeps earlier frames out of the result. It stays in Rec() afterwards,
        // so a test can also look at the texture operations of the same frame.
        Rec() = hud_test::recording_s();
        RAD_Drawer();
        return Rec().Of(OP_Quad);
    }
};

TEST_F(RadDraw, TipsStandWhereTheirSlotsSay)
{
    // 640 x 480: the virtual screen's point (160, 100) is the window's
    // middle, one virtual unit two pixels wide.
    ShowTip(0, "Hello");
    std::vector<hud_test::op_s> quads = DrawTips();
    box_s b = Drawn(quads);
    // One quad a letter.
    EXPECT_EQ(b.quads, 5);
    EXPECT_NEAR((b.left + b.right) / 2, 320, 2);
    EXPECT_NEAR((b.bottom + b.top) / 2, 240, 2);
    // The vertex colour stays plain white, because the tip's whitening is done by the colour map
    // given at the texture lookup, which the next loop checks.
    for (const hud_test::op_s &q : quads)
    {
        EXPECT_EQ(q.colmap, nullptr);  // the texture is looked up whitened
        EXPECT_FLOAT_EQ(q.corners[0].r, 1);
        EXPECT_FLOAT_EQ(q.corners[0].g, 1);
        EXPECT_FLOAT_EQ(q.corners[0].b, 1);
    }
    for (const hud_test::op_s &op : Rec().ops)
        if (op.kind == hud_test::OP_Texture)
            EXPECT_EQ(op.colmap, font_whiten_map);
    RAD_ResetTips();

    // Slot 2 in scripts: left-justified at (64, 50), the upper left.
    ShowTip(1, "Left");
    b = Drawn(DrawTips());
    // 64 virtual units at two pixels each are 128. As y runs upward, a bottom above 240 means the
    // upper half.
    EXPECT_NEAR(b.left, 128, 2);
    EXPECT_GT(b.bottom, 240);
    RAD_ResetTips();

    // Slot 10 has no colour of its own: the font's own colours.
    ShowTip(9, "Own");
    DrawTips();
    for (const hud_test::op_s &op : Rec().ops)
        if (op.kind == hud_test::OP_Texture)
            EXPECT_EQ(op.colmap, nullptr);
}

TEST_F(RadDraw, FadedTipsAndTheAutomapDrawNothingButCountDown)
{
    ShowTip(0, "Gone", 10);
    // An opacity this near zero drops the tip's quads altogether, while 0.5 below reaches the
    // corners as their alpha.
    tip_slots[0].props.translucency = 0.01f;
    EXPECT_EQ(DrawTips().size(), 0u);
    tip_slots[0].props.translucency = 0.5f;
    std::vector<hud_test::op_s> quads = DrawTips();
    ASSERT_FALSE(quads.empty());
    EXPECT_FLOAT_EQ(quads[0].corners[0].a, 0.5f);

    automapactive = true;
    EXPECT_EQ(DrawTips().size(), 0u);
    // The tip was given 10 tics and drawing used up none of them, so ten tickers end it although
    // the automap hides it.
    for (int i = 0; i < 10; i++)
        RAD_Ticker();
    automapactive = false;
    // The automap is off again, so an empty drawing now means that the tip has run out; a delay of
    // -1 marks its slot as free.
    EXPECT_EQ(DrawTips().size(), 0u);
    EXPECT_EQ(tip_slots[0].delay, -1);
}

TEST_F(RadDraw, TheMenuShowsTitleAndNumberedOptions)
{
    rad_trigger_s trig = {};
    s_show_menu_s menu = {};
    menu.title = const_cast<char *>("Which way?");
    menu.options[0] = const_cast<char *>("Up");
    menu.options[1] = const_cast<char *>("Down");
    RAD_ActShowMenu(&trig, &menu);
    ASSERT_TRUE(rts_menuactive);
    ASSERT_NE(rts_curr_menu->style, nullptr);

    Rec() = hud_test::recording_s();
    RAD_Drawer();
    std::vector<hud_test::op_s> white, blue;
    for (const hud_test::op_s &q : Rec().Of(OP_Quad))
    {
        // The texture test keeps plain filled quads out of the count of title letters.
        if (q.corners[0].r == 1 && q.corners[0].g == 1 && q.corners[0].b == 1 && q.texture)
            white.push_back(q);
        if (q.corners[0].r == q.corners[0].g && q.corners[0].r < 0.6f && q.corners[0].b == 1)
            blue.push_back(q);
    }
    // "Which way?" and "1. Up", "2. Down" without their blanks.
    EXPECT_EQ((int)white.size(), 9);
    // "1." and "Up" make four quads, "2." and "Down" six: ten in all, since a blank draws none.
    EXPECT_EQ((int)blue.size(), 10);
    const box_s title = Drawn(white), items = Drawn(blue);
    EXPECT_NEAR((title.left + title.right) / 2, 320, 2);
    EXPECT_GT(title.bottom, items.top);
    // The whole block is centred on the screen's middle height.
    EXPECT_NEAR((title.top + items.bottom) / 2, 240, 20);

    // The key is taken by the menu, and the answer lands in the trigger that opened it, counted
    // from 1.
    event_t two = {ev_keydown, '2', 0};
    EXPECT_TRUE(RAD_Responder(&two));
    EXPECT_EQ(trig.menu_result, 2);
}

// A trigger without a style name and one naming an unknown style both get "RTS MENU"; a known name
// is used as it is.
TEST_F(RadDraw, MenuStylesFallBackByName)
{
    struct row_s
    {
        const char *asked;
        const char *used;
    };
    const std::vector<row_s> rows = {
        {nullptr, "RTS MENU"}, {"NO SUCH STYLE", "RTS MENU"}, {"DIALOG", "DIALOG"}};
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.asked ? row.asked : "none");
        rad_trigger_s trig = {};
        trig.menu_style_name = RAD_CopyText(row.asked);
        s_show_menu_s menu = {};
        menu.title = const_cast<char *>("Q");
        RAD_ActShowMenu(&trig, &menu);
        ASSERT_NE(rts_curr_menu->style, nullptr);
        EXPECT_EQ(rts_curr_menu->style->def, styledefs.Lookup(row.used));
        // The menu is closed while its trigger and the style name still exist; the name, this
        // test's own copy, is freed after that.
        RAD_FinishMenu(0);
        RAD_FreeText(trig.menu_style_name);
    }
}

}  // namespace
