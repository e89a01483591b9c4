// The ONYX binding: start-up failures, the base, HUD and player natives in
// tables against freedoom2's MAP01 player, the declarations of our
// onyx_api.kc against the natives' types, and the mended faults.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "qsl/weapons.h"
#include "src/menu/am_map.h"
#include "src/engine/e_main.h"
#include "qsl/things.h"
#include "src/hud/hu_draw.h"
#include "src/hud/hu_stuff.h"
#include "src/play/p_player.h"
#include "tests/hud/hud_vm_harness.h"
#include "tests/support/fatal.h"
#include "tests/support/mount.h"
#include "tests/support/temp_dir.h"

using namespace hud_test;

namespace
{
// Runs small ONYX script texts against the natives and checks the results from C++. Num and Str
// wrap an expression in a fresh function named run, call it, and read back what test.num or
// test.str left in Got(); drawing is checked through the operations kept in Rec(). SetUp makes
// ui_vm once and reuses it, but starts a new MAP01 game and clears the recording for each test.
// Compiled functions and changed globals can therefore outlive a test, so several tests put shared
// state back by hand.
class HudBinding : public vm_test
{
};

TEST_F(HudBinding, ScriptFailuresAreFatalWithTheirText)
{
    krag_test::temp_dir_c dir;
    // The missing value after = lets this file be opened but fails it in the compiler, the second
    // of the two load errors checked here.
    std::string broken = dir.Write("broken.kc", "function draw_all() =\n{\n    var x = \n}\n");
    KRAG_EXPECT_FATAL(VM_LoadOnyxFire("/nonexistent/onyx_api.kc"),
                      "Could not open onyx script: /nonexistent/onyx_api.kc");
    KRAG_EXPECT_FATAL_NAMING(VM_LoadOnyxFire(broken.c_str()), "Errors compiling onyx script: ",
                             "broken.kc", "");
    KRAG_EXPECT_FATAL(VM_CallFunction(ui_vm, "no_such_function"),
                      "Missing onyx function: no_such_function");
    // This draw_all compiles without error and fails its assert when VM_RunHud calls it, which
    // covers errors at run time as opposed to those of the compiler.
    KRAG_EXPECT_FATAL(
        {
            Compile("function draw_all() =\n{\n    assert(0)\n}\n");
            VM_RunHud(0);
        },
        "Onyx script terminated with an error.");
}

TEST_F(HudBinding, BaseNatives)
{
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. Angles are in degrees, and
    // math.atan2 takes x before y: (0, 1) points straight up and gives 90. strings.tonumber reads
    // the number at the front, 12.5 from 12.5abc, and gives 0 when there is none.
    struct
    {
        const char *expr;
        double want;
    } nums[] = {
        {"math.rint(2.5)", 3},     {"math.rint(-2.5)", -3},  {"math.rint(2.4)", 2},
        {"math.floor(-1.5)", -2},  {"math.ceil(1.2)", 2},    {"math.atan2(0, 1)", 90},
        {"math.atan2(1, 0)", 0},   {"math.cos(180)", -1},    {"math.asin(1)", 90},
        {"math.log(1)", 0},        {"strings.len(\"hello\")", 5},
        {"strings.tonumber(\"12.5abc\")", 12.5}, {"strings.tonumber(\"abc\")", 0},
        {"sys.krag_version()", 2.04},
    };
    for (const auto &c : nums)
        EXPECT_NEAR(Num(c.expr), c.want, 1e-9) << c.expr;

    // Positions count from 1 and the end is included, so 2 to 2 of hello is e. Negative ones count
    // from the end: -3 to -1 gives llo. Positions past either end are pulled in, and a start after
    // the end gives an empty string.
    struct
    {
        const char *expr, *want;
    } strs[] = {
        {"strings.sub(\"hello\", -3, -1)", "llo"}, {"strings.sub(\"hello\", 4, 2)", ""},
        {"strings.sub(\"hello\", 0, 99)", "hello"}, {"strings.sub(\"hello\", 2, 2)", "e"},
        {"strings.sub(\"hello\", -99, 2)", "he"},  {"strings.sub(\"\", 1, 1)", ""},
    };
    for (const auto &c : strs)
        EXPECT_EQ(Str(c.expr), c.want) << c.expr;

    // 1 itself is excluded, so a script can scale the value by n, round down and stay below n.
    for (int i = 0; i < 100; i++)
    {
        double r = Num("math.random()");
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 1);
    }
    KRAG_EXPECT_FATAL(Num("math.log(0)"), "math.log: illegal input: 0");
    KRAG_EXPECT_FATAL(Run("sys.error(\"stop here\")"), "stop here");
}

TEST_F(HudBinding, NumbersFromScriptsAreBoundedBeforeAnyCheck)
{
    // NaN becomes 0, values beyond int stop at INT_MIN or INT_MAX, and the rest lose their
    // fraction towards zero, so -2.9 gives -2. In C++ a plain cast of an out-of-range double is
    // undefined, so the bounds must come before the cast.
    struct
    {
        double value;
        int want;
    } cases[] = {
        {NAN, 0}, {1e20, INT_MAX}, {-1e20, INT_MIN}, {2.9, 2}, {-2.9, -2}, {INFINITY, INT_MAX},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VM_ToInt(c.value), c.want) << c.value;
    // 10^20 as an ammunition number reaches the range check, not undefined
    // behaviour.
    KRAG_EXPECT_FATAL(Num("player.ammo(100000 * 100000 * 100000 * 100000)"),
                      "player.ammo: bad ammo number: 2147483647");
    KRAG_EXPECT_FATAL(Run("hud.draw_num(0, 0, 100000 * 100000 * 100000 * 100000, 1)"),
                      "hud.draw_number: bad field length: 2147483647");
}

class HudNatives : public vm_test
{
};

TEST_F(HudNatives, NumbersAreRightAlignedDigitsOfTheirField)
{
    // A field too short for its number keeps the last digits, so 12345 in 3 shows 345. A longer
    // field is not padded: 42 in 5 asks for two pictures, and 0 still shows one digit.
    struct
    {
        int length, number;
        std::vector<std::string> pictures;
    } cases[] = {
        {3, 12345, {"STTNUM3", "STTNUM4", "STTNUM5"}},
        {3, -37, {"STTMINUS"}},
        {3, 0, {"STTNUM0"}},
        {1, -5, {}},
        {5, 42, {"STTNUM4", "STTNUM2"}},
    };
    for (const auto &c : cases)
    {
        Rec() = recording_s();
        Run("hud.text_font(\"BIG_DIGIT\")\nhud.draw_num(100, 50, " + std::to_string(c.length) +
            ", " + std::to_string(c.number) + ")");
        EXPECT_EQ(Pictures(), c.pictures) << c.number << " in " << c.length;
        // The last digit ends at x = 100.
        auto quads = Rec().Of(OP_Quad);
        if (!quads.empty())
        {
            hud_area_s a = HUD_GetArea();
            const image_c *last = Rec().Of(OP_Texture).back().image;
            // The script's 320 units of width are stretched over the area, and the picture's own
            // offset moves it left. With a.x 0, a.w 640 and no offset, x = 100 lands at 200.
            float right = a.x + (100 - last->offset_x) * a.w / 320;
            EXPECT_NEAR(quads.back().corners[1].x, right, 1.5) << c.number;
        }
    }
    for (const char *len : {"0", "21"})
        KRAG_EXPECT_FATAL(Run(std::string("hud.draw_num(0, 0, ") + len + ", 1)"),
                          std::string("hud.draw_number: bad field length: ") + len);
}

TEST_F(HudNatives, ColoursAndTheirNoColourValue)
{
    // The vector '-1 0 0' selects no colour: plain white and no colour map. Otherwise components
    // are held to 0 to 255, so 300 becomes 255 and is drawn as 1, while -5 becomes 0.
    struct
    {
        const char *colour;
        bool tinted;
        float r, g, b;
    } cases[] = {
        {"'-1 0 0'", false, 1, 1, 1},
        {"'1 254 254'", true, 1 / 255.0f, 1, 1},  // 0x01FEFE would mean none: 0x01FFFF
        {"'300 -5 128'", true, 1, 0, 128 / 255.0f},
    };
    for (const auto &c : cases)
    {
        Rec() = recording_s();
        Run(std::string("hud.text_color(") + c.colour + ")\nhud.draw_text(10, 10, \"A\")");
        auto tex = Rec().Of(OP_Texture);
        auto quads = Rec().Of(OP_Quad);
        ASSERT_EQ(quads.size(), 1u) << c.colour;
        EXPECT_EQ(tex[0].colmap != nullptr, c.tinted) << c.colour;
        EXPECT_FLOAT_EQ(quads[0].corners[0].r, c.r) << c.colour;
        EXPECT_FLOAT_EQ(quads[0].corners[0].g, c.g) << c.colour;
        EXPECT_FLOAT_EQ(quads[0].corners[0].b, c.b) << c.colour;
    }
}

TEST_F(HudNatives, AutomapOptionsHoldForOneViewOnly)
{
    AM_SetState(AMST_Follow | AMST_Walls, 1.5f);
    // Script choices are gathered as overrides and not written into the automap: options switched
    // off go to ui_hud_automap_flags[0], those switched on to [1]. Option 5 with 0 thus lands in
    // the first as AMST_Follow. The zoom is held to 0.2 to 100, so 1000 becomes 100.
    Run("hud.automap_option(5, 0)\nhud.automap_option(1, 1)\nhud.automap_zoom(1000)");
    EXPECT_EQ(ui_hud_automap_flags[0], AMST_Follow);
    EXPECT_EQ(ui_hud_automap_flags[1], AMST_Grid);
    EXPECT_FLOAT_EQ(ui_hud_automap_zoom, 100);
    Run("hud.automap_zoom(0)");
    EXPECT_FLOAT_EQ(ui_hud_automap_zoom, 0.2f);

    Run("hud.render_automap(0, 0, 320, 168)");
    int state;
    float zoom;
    AM_GetState(&state, &zoom);
    EXPECT_EQ(state, AMST_Follow | AMST_Walls) << "the automap's own state is put back";
    EXPECT_FLOAT_EQ(zoom, 1.5f);

    // The next view starts from nothing changed.
    VM_RunHud(0);
    EXPECT_EQ(ui_hud_automap_flags[0], 0);
    EXPECT_EQ(ui_hud_automap_flags[1], 0);
    // -1 means no zoom was asked for; it cannot clash with a script's value, which is at least
    // 0.2.
    EXPECT_FLOAT_EQ(ui_hud_automap_zoom, -1);

    KRAG_EXPECT_FATAL(Run("hud.automap_option(7, 1)"), "hud.automap_option: bad option number: 7");
    KRAG_EXPECT_FATAL(Run("hud.automap_color(0, '1 1 1')"), "hud.automap_color: bad color number: 0");
}

TEST_F(HudNatives, ArgumentChecks)
{
    // 63 is one below the smallest height accepted: 64 by 64 passes further down.
    KRAG_EXPECT_FATAL(Run("hud.coord_sys(320, 63)"), "Bad hud.coord_sys size: 320x63");
    KRAG_EXPECT_FATAL(Run("hud.set_scale(0)"), "hud.set_scale: Bad scale value: 0.000");
    // Indexes run from 0 to numplayers inclusive, since 0 is the console player and 1 the display
    // player. With one player, 1 passes and 2 is the first refused.
    KRAG_EXPECT_FATAL(Run("hud.set_render_who(2)"),
                      "hud.set_render_who: bad index value: 2 (numplayers=1)");
    KRAG_EXPECT_FATAL(Run("player.set_who(-1)"), "player.set_who: bad index value: -1 (numplayers=1)");
    Run("hud.coord_sys(64, 64)\nhud.set_render_who(1)\nhud.set_render_who(0)");
    EXPECT_EQ(ui_hud_who, p);
}

TEST_F(HudNatives, TheGameAndLevel)
{
    EXPECT_EQ(Str("hud.game_mode()"), "sp");
    EXPECT_EQ(Str("hud.map_name()"), "MAP01");
    EXPECT_NE(Str("hud.game_name()"), "");
    EXPECT_EQ(Str("hud.map_title()"), w_map_title);
    // screen_hud is a global that outlives the test, so it goes back to 0 after the check.
    screen_hud = 2;
    EXPECT_EQ(Num("hud.which_hud()"), 2);
    screen_hud = 0;
    EXPECT_EQ(Num("hud.check_automap()"), 0);
    EXPECT_EQ(Num("player.num_players()"), 1);
}

// Player choice over slots: 0 the console player, 1 the display player,
// n the (n - 1)-th after the display player, cyclically.
TEST_F(HudNatives, PlayerChoiceCountsFromTheDisplayPlayer)
{
    player_s others[3];
    player_s *saved[MAXPLAYERS];
    // The table is global and is about to hold pointers to locals, which would dangle after the
    // test. The checks use EXPECT, not ASSERT, so a failure still reaches the restoring copy at
    // the end.
    std::copy(std::begin(players), std::end(players), saved);
    int saved_display = displayplayer;
    players[0] = p;
    players[3] = &others[0];
    players[9] = &others[1];
    players[15] = &others[2];
    // With slots 0, 3, 9 and 15 filled and the display player in 9, the order from 1 on is 9, 15,
    // then round to 0, 3 and 9 again; empty slots are skipped.
    displayplayer = 9;

    EXPECT_EQ(VM_ChoosePlayer(0), players[consoleplayer1]);
    EXPECT_EQ(VM_ChoosePlayer(1), &others[1]);
    EXPECT_EQ(VM_ChoosePlayer(2), &others[2]);
    EXPECT_EQ(VM_ChoosePlayer(3), p);
    EXPECT_EQ(VM_ChoosePlayer(4), &others[0]);
    EXPECT_EQ(VM_ChoosePlayer(5), &others[1]);

    std::copy(std::begin(saved), std::end(saved), players);
    displayplayer = saved_display;
}

class PlayerNatives : public vm_test
{
};

TEST_F(PlayerNatives, HealthArmourAndAmmunition)
{
    // Fractions round up, so 0.5 reads as 1 and a player still alive does not show 0. Values below
    // zero are passed on, as -10 shows.
    struct
    {
        float health;
        double want;
    } cases[] = {{50, 50}, {0.5f, 1}, {-10, -10}, {100, 100}, {0, 0}};
    for (const auto &c : cases)
    {
        p->health = c.health;
        EXPECT_EQ(Num("player.health()"), c.want) << c.health;
    }
    // Scripts count armour classes from 1, so class 2 is armours[1]; 24.2 rounds up to 25.
    p->armours[1] = 24.2f;
    p->totalarmour = 24.2f;
    EXPECT_EQ(Num("player.armor(2)"), 25);
    EXPECT_EQ(Num("player.total_armor()"), 25);
    EXPECT_EQ(Num("player.ammo(1)"), p->ammo[0].num);
    EXPECT_EQ(Num("player.ammomax(1)"), p->ammo[0].max);

    for (const char *n : {"0", "17"})
        KRAG_EXPECT_FATAL(Num(std::string("player.ammo(") + n + ")"),
                          std::string("player.ammo: bad ammo number: ") + n);
    KRAG_EXPECT_FATAL(Num("player.armor(6)"), "player.armor: bad armor index: 6");
    KRAG_EXPECT_FATAL(Num("player.has_key(0)"), "player.has_key: bad key number: 0");
    KRAG_EXPECT_FATAL(Num("player.has_weapon_slot(10)"),
                      "player.has_weapon_slot: bad slot number: 10");
    EXPECT_EQ(Num("player.has_weapon_slot(0)"), 0);
    EXPECT_EQ(Num("player.has_weapon_slot(9)"), 0);
    EXPECT_EQ(Num("player.has_weapon_slot(2)"), 1) << "the pistol";
}

TEST_F(PlayerNatives, PowersKeysAndStates)
{
    // Powers are counted in tics, 35 to the second, so 70 gives 2 seconds left.
    p->powers[PW_Invulnerable] = 70;
    EXPECT_EQ(Num("player.power_left(1)"), 2);
    EXPECT_EQ(Num("player.has_power(1)"), 1);
    p->powers[PW_Invulnerable] = 0;
    EXPECT_EQ(Num("player.has_power(1)"), 0);
    p->cheats |= CF_GODMODE;
    EXPECT_EQ(Num("player.has_power(1)"), 1) << "invulnerable by cheat";
    p->cheats &= ~CF_GODMODE;
    // Index 3 is power 4 to a script. A timer of -1 comes back as -1 and is not turned into
    // seconds.
    p->powers[3] = -1;
    EXPECT_EQ(Num("player.power_left(4)"), -1);

    // 0x10 is bit 4, which scripts know as key 5; key n is bit n - 1.
    p->cards = 0x10;
    EXPECT_EQ(Num("player.has_key(5)"), 1);
    EXPECT_EQ(Num("player.has_key(1)"), 0);

    // Rampaging starts at a count of 70, two seconds of tics; 69 is the last value below.
    p->attackdown_count = 69;
    EXPECT_EQ(Num("player.is_rampaging()"), 0);
    p->attackdown_count = 70;
    EXPECT_EQ(Num("player.is_rampaging()"), 1);
    p->grin_count = 5;
    EXPECT_EQ(Num("player.is_grinning()"), 1);
    p->attackdown[1] = true;
    EXPECT_EQ(Num("player.is_attacking()"), 1);
    EXPECT_EQ(Num("player.on_ground()"), 1);
}

TEST_F(PlayerNatives, WeaponsAndTheirClips)
{
    EXPECT_EQ(Str("player.cur_weapon()"), "PISTOL");
    EXPECT_EQ(Num("player.cur_weapon_slot()"), 2);
    EXPECT_EQ(Num("player.main_ammo()"), 50);
    EXPECT_EQ(Num("player.ammo_type(1)"), AM_Bullet + 1);
    EXPECT_EQ(Num("player.has_weapon(\"pistol\")"), 1);
    EXPECT_EQ(Num("player.has_weapon(\"BFG9000\")"), 0);

    // Even a pending weapon equal to the one in hand reads as change; -2 is the value for none
    // pending.
    p->pending_wp = p->ready_wp;
    EXPECT_EQ(Str("player.cur_weapon()"), "change");
    p->pending_wp = -2;

    // A weapon that shows its clip and takes nothing per shot reports the
    // clip's rounds instead of stopping the game.
    weapondef_c *info = const_cast<weapondef_c *>(p->weapons[p->ready_wp].info);
    // The definition is shared game data rather than part of this player, so the changes made
    // through the const_cast would reach later tests unless undone. saved keeps the old fields for
    // that.
    weapondef_c saved;
    saved.CopyDetail(*info);
    info->show_clip = true;
    info->ammopershot[0] = 0;
    p->weapons[p->ready_wp].clip_size = 7;
    EXPECT_EQ(Num("player.main_ammo()"), 7);
    // The clip is now counted in whole shots: 7 rounds at 2 per shot give 3.
    info->ammopershot[0] = 2;
    EXPECT_EQ(Num("player.main_ammo()"), 3);
    info->show_clip = saved.show_clip;
    info->ammopershot[0] = saved.ammopershot[0];

    KRAG_EXPECT_FATAL(Num("player.clip_size(3)"), "player.clip_size: bad attack number: 3");

    int ready = p->ready_wp;
    p->ready_wp = -1;
    EXPECT_EQ(Str("player.cur_weapon()"), "none");
    EXPECT_EQ(Num("player.main_ammo()"), 0);
    EXPECT_EQ(Num("player.cur_weapon_slot()"), -1);
    p->ready_wp = ready;
}

TEST_F(PlayerNatives, WhoHurtThePlayerAndFromWhere)
{
    mobj_s attacker;
    attacker.info = p->mo->info;
    attacker.side = 0;
    // Facing angle 0 looks along +x, so dx is the distance ahead and dy the distance to the left.
    p->mo->angle = 0;
    // hurt_by needs this to be non-zero: at 0 it gives an empty string, as the last check shows.
    p->damagecount = 10;
    p->attacker = &attacker;

    // The direction is -1 for left, 1 for right and 0 for ahead or behind, so only the angle tells
    // those two apart. An attacker 50 ahead and 100 left stands at atan(100 / 50), 63.43 degrees.
    struct
    {
        float dx, dy;
        double dir;
        double angle;
    } cases[] = {
        {100, 0, 0, 0},      // ahead
        {0, 100, -1, 90},    // on the left
        {-100, 0, 0, 180},   // behind
        {0, -100, 1, 270},   // on the right
        {50, 100, -1, 63.43},
    };
    for (const auto &c : cases)
    {
        attacker.x = p->mo->x + c.dx;
        attacker.y = p->mo->y + c.dy;
        EXPECT_EQ(Num("player.hurt_dir()"), c.dir) << c.dx << ", " << c.dy;
        EXPECT_NEAR(Num("player.hurt_angle()"), c.angle, 0.01) << c.dx << ", " << c.dy;
    }
    EXPECT_EQ(Str("player.hurt_by()"), "enemy");
    EXPECT_EQ(Str("player.hurt_mon()"), p->mo->info->name);
    attacker.side = 1;
    p->mo->side = 1;
    EXPECT_EQ(Str("player.hurt_by()"), "friend");
    p->attacker = p->mo;
    EXPECT_EQ(Str("player.hurt_by()"), "self");
    EXPECT_EQ(Str("player.hurt_mon()"), "");
    EXPECT_EQ(Num("player.hurt_dir()"), 0);
    // Damage without an attacker reads as other. Clearing the pointer also keeps p from pointing
    // at the local after the test.
    p->attacker = nullptr;
    EXPECT_EQ(Str("player.hurt_by()"), "other");
    p->damagecount = 0;
    EXPECT_EQ(Str("player.hurt_by()"), "");
}

// Every native of the three tables, called with its parameter types into
// a variable of its result type: our declarations must agree.
TEST_F(HudBinding, EveryNativeIsDeclaredWithItsTypes)
{
    // In args, f is a number, s a string and v a vector; an empty result marks a native that
    // returns nothing.
    struct
    {
        const char *name, *args, *result;
    } natives[] = {
        {"sys.error", "s", ""}, {"sys.print", "s", ""}, {"sys.debug_print", "s", ""},
        {"sys.krag_version", "", "float"}, {"math.rint", "f", "float"}, {"math.floor", "f", "float"},
        {"math.ceil", "f", "float"}, {"math.random", "", "float"}, {"math.cos", "f", "float"},
        {"math.sin", "f", "float"}, {"math.tan", "f", "float"}, {"math.acos", "f", "float"},
        {"math.asin", "f", "float"}, {"math.atan", "f", "float"}, {"math.atan2", "ff", "float"},
        {"math.log", "f", "float"}, {"strings.len", "s", "float"}, {"strings.sub", "sff", "string"},
        {"strings.tonumber", "s", "float"},
        {"hud.game_mode", "", "string"}, {"hud.game_name", "", "string"},
        {"hud.map_name", "", "string"}, {"hud.map_title", "", "string"},
        {"hud.which_hud", "", "float"}, {"hud.check_automap", "", "float"},
        {"hud.get_time", "", "float"}, {"hud.coord_sys", "ff", ""}, {"hud.text_font", "s", ""},
        {"hud.text_color", "v", ""}, {"hud.set_scale", "f", ""}, {"hud.set_alpha", "f", ""},
        {"hud.set_render_who", "f", ""}, {"hud.automap_color", "fv", ""},
        {"hud.automap_option", "ff", ""}, {"hud.automap_zoom", "f", ""},
        {"hud.solid_box", "ffffv", ""}, {"hud.solid_line", "ffffv", ""},
        {"hud.thin_box", "ffffv", ""}, {"hud.gradient_box", "ffffvvvv", ""},
        {"hud.draw_image", "ffs", ""}, {"hud.stretch_image", "ffffs", ""},
        {"hud.tile_image", "ffffsff", ""}, {"hud.draw_text", "ffs", ""},
        {"hud.draw_num2", "ffff", ""}, {"hud.draw_num", "ffff", ""},
        {"hud.render_world", "ffff", ""}, {"hud.render_automap", "ffff", ""},
        {"hud.play_sound", "s", ""},
        {"player.num_players", "", "float"}, {"player.set_who", "f", ""},
        {"player.is_bot", "", "float"}, {"player.get_name", "", "string"},
        {"player.get_pos", "", "vector"}, {"player.get_angle", "", "float"},
        {"player.get_mlook", "", "float"}, {"player.health", "", "float"},
        {"player.armor", "f", "float"}, {"player.total_armor", "", "float"},
        {"player.ammo", "f", "float"}, {"player.ammomax", "f", "float"},
        {"player.frags", "", "float"}, {"player.is_swimming", "", "float"},
        {"player.is_jumping", "", "float"}, {"player.is_crouching", "", "float"},
        {"player.is_using", "", "float"}, {"player.is_action1", "", "float"},
        {"player.is_action2", "", "float"}, {"player.is_attacking", "", "float"},
        {"player.is_rampaging", "", "float"}, {"player.is_grinning", "", "float"},
        {"player.under_water", "", "float"}, {"player.on_ground", "", "float"},
        {"player.move_speed", "", "float"}, {"player.air_in_lungs", "", "float"},
        {"player.has_key", "f", "float"}, {"player.has_power", "f", "float"},
        {"player.power_left", "f", "float"}, {"player.has_weapon", "s", "float"},
        {"player.has_weapon_slot", "f", "float"}, {"player.cur_weapon", "", "string"},
        {"player.cur_weapon_slot", "", "float"}, {"player.main_ammo", "", "float"},
        {"player.ammo_type", "f", "float"}, {"player.ammo_pershot", "f", "float"},
        {"player.clip_ammo", "f", "float"}, {"player.clip_size", "f", "float"},
        {"player.clip_is_shared", "", "float"}, {"player.hurt_by", "", "string"},
        {"player.hurt_mon", "", "string"}, {"player.hurt_pain", "", "float"},
        {"player.hurt_dir", "", "float"}, {"player.hurt_angle", "", "float"},
    };
    // Base, HUD and player natives in that order. The sum is written by hand, so a new native
    // needs both a row above and a higher number here.
    EXPECT_EQ(sizeof(natives) / sizeof(natives[0]), 19u + 29u + 44u);

    std::string body;
    int n = 0;
    for (const auto &nat : natives)
    {
        std::string call = std::string(nat.name) + "(";
        for (const char *a = nat.args; *a; a++)
        {
            if (a != nat.args)
                call += ", ";
            call += *a == 's' ? "\"x\"" : *a == 'v' ? "'1 2 3'" : "1";
        }
        call += ")";
        // For strings.sub with sff this writes: var r14 : string = strings.sub("x", 1, 1). The
        // typed variable is what makes the compiler compare the declared result with the table.
        if (*nat.result)
            body += "    var r" + std::to_string(n++) + " : " + nat.result + " = " + call + "\n";
        else
            body += "    " + call + "\n";
    }
    // Compiled but not run, as the arguments are dummies and sys.error among the calls would stop
    // the program. One mismatch fails the whole text, which Compile then prints.
    Compile("function declared() =\n{\n" + body + "}\n");
}

// The faults the binding mends.
TEST_F(HudBinding, AnEmptySplitSlotDrawsNothingAndLevelStartSeesTheNewPlayers)
{
    splitscreen_mode = true;
    ASSERT_EQ(players[1], nullptr);
    Rec() = recording_s();
    VM_RunHud(2);
    EXPECT_TRUE(Rec().ops.empty()) << "a view without a player";
    VM_RunHud(1);
    EXPECT_FALSE(Rec().ops.empty());
    splitscreen_mode = false;

    // begin_level reads the players of the level just set up.
    Compile("function begin_level() =\n{\n    test.num(player.health())\n}\n");
    // SetUp has already set both, so they are cleared to prove that VM_BeginLevel sets them before
    // the script asks for the player's health.
    ui_hud_who = ui_player_who = nullptr;
    p->health = 42;
    Got().num = -1;
    VM_BeginLevel();
    EXPECT_EQ(Got().num, 42);
    EXPECT_EQ(ui_hud_who, p);
    EXPECT_EQ(ui_player_who, p);
}
}
