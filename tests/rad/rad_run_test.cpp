// Live triggers on a real level (freedoom2 MAP01, headless): spawning,
// the per-tic tests and waits, tag groups, repeats, deaths, heights,
// paths, the actions' effects on the world, tips and the script menu.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "qsl/host.h"
#include "qsl/things.h"
#include "src/engine/con_main.h"
#include "src/engine/e_input.h"
#include "src/engine/e_keys.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/engine/m_math.h"
#include "src/play/p_blockmap.h"
#include "src/play/p_map.h"
#include "src/play/p_mobj.h"
#include "src/play/p_setup.h"
#include "src/play/p_weapon.h"
#include "src/play/p_level.h"
#include "src/render/r_main.h"
#include "src/render/r_point.h"
#include "src/rad/rad_local.h"
#include "src/rad/rad_main.h"
#include "src/render/w_image.h"
#include "tests/support/log_capture.h"
#include "tests/hud/hud_harness.h"
#include "tests/play/player_harness.h"
#include "tests/support/play_input.h"
#include "tests/support/play_world.h"
#include "tests/support/sound_record.h"

namespace
{

// Runs small trigger scripts against the loaded level and checks what each tic does to it. SetUp
// picks a start point, a spot far away and a sector whose light serves as a run counter. A test
// composes script text with Trigger, OnMap and Count, hands it to Load, moves the player with In
// and Out, steps with Tics and reads the result from Runs. The counter sector keeps its light
// across Load, so a test that counts again must first set counter_base to the current light.
// TearDown undoes the global state that SetUp changed.
class RadMap01 : public player_test::freedoom_player_c
{
protected:
    void SetUp() override
    {
        // A skip or fatal failure in the base only returns from that SetUp, so it is tested again
        // here before the player or the level is touched.
        freedoom_player_c::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RAD_Init();
        player = p;
        // Tips are drawn into the HUD's recorder.
        V_InitColour();
        hud_gl = &hud_test::recorder_gl;
        hud_test::SetScreen(640, 480);
        HUD_FrameSetup(0);
        // The start is remembered because the scripts are written around it, while the player is
        // moved about later.
        start_x = player->mo->x;
        start_y = player->mo->y;

        // A place far from the start where a thing stands: out of every
        // small area around the start.
        float best = 0;
        for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
        {
            float d = R_PointToDist(start_x, start_y, mo->x, mo->y);
            if (d > best)
                best = d, away_x = mo->x, away_y = mo->y;
        }
        // The areas placed around the start have a radius of at most 128, so a spot more than 512
        // away lies outside them with plenty to spare.
        ASSERT_GT(best, 512);

        // A sector whose light nothing else changes counts the runs of
        // "sectorl" states.
        for (int i = 0; i < numsectors && counter < 0; i++)
            if (!sectors[i].props.special && &sectors[i] != player->mo->subsector->sector)
                counter = i;
        // The loop leaves counter at -1 when it finds no sector, and using that as an index would
        // read before the array.
        ASSERT_GE(counter, 0);
        counter_base = sectors[counter].props.lightlevel;
    }

    void TearDown() override
    {
        // A menu can still be open when a test ends early or leaves it so. It is closed with 0,
        // the cancelled answer, while the triggers still exist.
        if (rts_menuactive)
            RAD_FinishMenu(0);
        RAD_ClearTriggers();
        RAD_ReadScript("#CLEARALL\n", 10);
        hud_gl = &hud_real_gl;
        freedoom_player_c::TearDown();
    }

    // Reads the text as the only scripts and starts the level's triggers.
    void Load(const std::string &text)
    {
        // Live triggers point at their scripts through info, so they go before the scripts are
        // cleared. Only then is the new text read and spawned. The 10 is the length of the
        // clearing line with its newline and without the final null.
        RAD_ClearTriggers();
        RAD_ReadScript("#CLEARALL\n", 10);
        RAD_ReadScript(text.data(), static_cast<int>(text.size()));
        RAD_SpawnTriggers("MAP01");
    }

    // A trigger of radius 64 around the start (or the given head).
    std::string Trigger(const std::string &body, const std::string &head = "") const
    {
        // A given head replaces the whole radius_trigger line, so it has to bring its own position
        // and radius. A radius of -1 makes the area cover the whole map.
        std::string h = head.empty() ? "radius_trigger " + std::to_string(start_x) + " " +
                                           std::to_string(start_y) + " 64\n"
                                     : head + "\n";
        return h + body + "end_radius_trigger\n";
    }
    std::string OnMap(const std::string &triggers) const
    {
        return "start_map MAP01\n" + triggers + "end_map\n";
    }
    // The state that counts a run.
    std::string Count() const { return "sectorl " + std::to_string(counter) + " 1\n"; }
    // Each run of Count adds 1 to the light, so the difference from the base is the number of runs
    // since the base was last taken.
    int Runs() const { return sectors[counter].props.lightlevel - counter_base; }

    // Teleports the player without walking there. The position check fills tm_I with the floor and
    // ceiling at the new spot, so it must come before those are copied, and z is then set on that
    // floor. The momentum is cleared, or the player would slide on out of a small area in the
    // following tics.
    void Place(float x, float y)
    {
        mobj_s *mo = player->mo;
        P_ChangeThingPosition(mo, x, y, mo->z);
        P_CheckRelPosition(mo, x, y);
        mo->floorz = tm_I.floorz;
        mo->ceilingz = tm_I.ceilnz;
        mo->z = mo->floorz;
        mo->mom[0] = mo->mom[1] = mo->mom[2] = 0;
    }
    void In() { Place(start_x, start_y); }
    void Out() { Place(away_x, away_y); }

    static void Tics(int n)
    {
        for (int i = 0; i < n; i++)
            krag_test::RunPlayTic();
    }

    // Walks the live list, so a trigger that has finished and been removed no longer counts, while
    // a disabled one still does.
    static int CountTriggers()
    {
        int n = 0;
        for (rad_trigger_s *t = active_triggers; t; t = t->next)
            n++;
        return n;
    }

    // Feeds one key press straight to the script menu and returns whether it was used, which tells
    // an ignored key from an answering one.
    static bool Key(int key)
    {
        event_t ev = {ev_keydown, key, 0};
        return RAD_Responder(&ev);
    }

    player_s *player = nullptr;
    float start_x = 0, start_y = 0, away_x = 0, away_y = 0;
    int counter = -1, counter_base = 0;
};

TEST_F(RadMap01, TriggersOfTheLevelAreSpawnedInWrittenOrder)
{
    // One trigger for each reason to be kept or dropped: ALL counts for this map, MAP02 does not,
    // the skill and the player number do not match this game, and a trigger without states is not
    // spawned at all.
    std::string text = "start_map ALL\n" + Trigger("name all\n" + Count()) + "end_map\n" +
                       "start_map MAP02\n" + Trigger("name other\n" + Count()) + "end_map\n" +
                       OnMap(Trigger("name first\n" + Count()) +
                             Trigger("name hard\nwhen_appear 5\n" + Count()) +
                             Trigger("name crowd\nwhen_player_num 2\n" + Count()) +
                             Trigger("name empty\n") + Trigger("name last\n" + Count()));
    Load(text);
    std::vector<std::string> names;
    for (rad_trigger_s *t = active_triggers; t; t = t->next)
        names.push_back(t->info->name);
    EXPECT_EQ(names, (std::vector<std::string>{"all", "first", "last"}));
}

TEST_F(RadMap01, WaitsCountOnlyWhileTheTestsPass)
{
    // The wait holds for 70 passing tics and the count runs on the 71st. In the first row 35 + 35
    // = 70 tics pass, so nothing has run yet; in the second 35 + 36 = 71 give one run. The
    // independent trigger needs the player just for its first tic, and 1 + 70 = 71 brings it to
    // its run while the player is away.
    struct row_s
    {
        const char *what;
        std::string head;
        // Tics in, tics out, tics back in; runs expected after each part.
        int in, out, back;
        int runs_in, runs_out, runs_back;
    };
    const std::vector<row_s> rows = {
        {"a wait pauses while the player is away", "", 35, 100, 35, 0, 0, 0},
        {"and resumes where it stood", "", 35, 100, 36, 0, 0, 1},
        {"an independent trigger runs on alone", "tagged_independent\n", 1, 70, 0, 0, 1, 1},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.what);
        // The rows share one level, so the light raised by an earlier row becomes the new zero.
        counter_base = sectors[counter].props.lightlevel;
        Load(OnMap(Trigger(row.head + "wait 70T\n" + Count())));
        In();
        Tics(row.in);
        EXPECT_EQ(Runs(), row.runs_in);
        Out();
        Tics(row.out);
        EXPECT_EQ(Runs(), row.runs_out);
        In();
        Tics(row.back);
        EXPECT_EQ(Runs(), row.runs_back);
    }
}

TEST_F(RadMap01, APlayerWalkingOutPausesTheScript)
{
    // A radius of 8 instead of 64 lets a short walk leave the area.
    Load(OnMap(Trigger("wait 70T\n" + Count(),
                       "radius_trigger " + std::to_string(start_x) + " " +
                           std::to_string(start_y) + " 8")));
    // Walking away from the start, forward and then sideways.
    Run(20, player_test::Cmd(50));
    Run(20, player_test::Cmd(0, 50));
    const rad_script_s *area = active_triggers->info;
    ASSERT_FALSE(RAD_WithinRadius(player->mo, area)) << "the player did not get away";
    // These 100 tics are more than the whole wait of 70, so a wait that went on without the player
    // would have ended and shown a run.
    Run(100, player_test::Cmd());
    EXPECT_EQ(Runs(), 0);
    // The number of tics spent inside depends on how fast the player got away, so the rest of the
    // wait is read from the trigger instead of being worked out. After exactly that many tics
    // nothing has run, and one more tic runs the count.
    const int left = active_triggers->wait_tics;
    EXPECT_GT(left, 0);
    In();
    Run(left, player_test::Cmd());
    EXPECT_EQ(Runs(), 0);
    Run(1, player_test::Cmd());
    EXPECT_EQ(Runs(), 1);
}

TEST_F(RadMap01, RepeatsRestAndEnd)
{
    krag_test::sound_recorder_c sounds;
    // The first run comes on tic 1. Tics 2 to 11 are the rest of 10T, the second run is on tic 12
    // and the third on tic 23, well within the 40 tics that follow. After the third the trigger is
    // removed.
    Load(OnMap(Trigger("tagged_repeatable 3 10T\n" + Count() + "playsound PISTOL\n")));
    In();
    Tics(1);
    EXPECT_EQ(Runs(), 1);
    Tics(10);
    EXPECT_EQ(Runs(), 1);
    Tics(1);
    EXPECT_EQ(Runs(), 2);
    // Taken before the last run, so that the check below sees just the stop that comes with the
    // trigger's removal.
    const int stops = sounds.stops;
    Tics(40);
    EXPECT_EQ(Runs(), 3);
    EXPECT_EQ(CountTriggers(), 0);
    EXPECT_EQ(sounds.stops, stops + 1);  // its sound stopped as it went
    ASSERT_EQ(sounds.started.size(), 3u);

    // Endless repeats keep the trigger.
    counter_base = sectors[counter].props.lightlevel;
    Load(OnMap(Trigger("tagged_repeatable\n" + Count())));
    Tics(20);
    // Without a rest between them the repeats still take two tics each, so 20 tics give 10 runs.
    EXPECT_EQ(Runs(), 10);
    EXPECT_EQ(CountTriggers(), 1);
}

TEST_F(RadMap01, DisabledTriggersWakeByTagAndByName)
{
    // Two triggers share tag 5 to show that a tag wakes its whole group. The last one wakes the
    // sleeper by name, which reaches a trigger that has no tag.
    Load(OnMap(Trigger("tag 5\ntagged_disabled\n" + Count()) +
               Trigger("tag 5\ntagged_disabled\n" + Count()) +
               Trigger("name sleeper\ntagged_disabled\n" + Count()) +
               Trigger("tag 6\ntagged_disabled\nenable_script sleeper\n")));
    In();
    Tics(5);
    EXPECT_EQ(Runs(), 0);

    // The false in the last argument asks for enabling; the flag stands for disabling.
    RAD_EnableByTag(nullptr, 5, false);
    Tics(1);
    EXPECT_EQ(Runs(), 2);

    RAD_EnableByTag(nullptr, 6, false);
    // Two tics, because the sleeper stands before its waker in the list and may get its turn only
    // in the tic after it was woken.
    Tics(2);
    EXPECT_EQ(Runs(), 3);

    // A weapon state's RTS_ENABLE_TAGGED(0) from content warns and changes
    // nothing; with a real tag it wakes the group.
    Load(OnMap(Trigger("tag 7\ntagged_disabled\n" + Count())));
    // The weapon action reads its tag from the state of the player's current weapon sprite, so a
    // made-up state is put there for the two calls. Its argument points at the local tag, so
    // changing that variable from 0 to 7 changes the argument too.
    state_s *held = player->psprites[player->action_psp].state;
    state_s acting = {};
    int tag = 0;
    acting.action_arg = &tag;
    player->psprites[player->action_psp].state = &acting;
    {
        krag_test::log_capture_c log;
        A_WeaponEnableRadTrig(player->mo);
        EXPECT_NE(log.Text().find("RAD_EnableByTag: bad tag 0"), std::string::npos);
    }
    EXPECT_TRUE(active_triggers->disabled);
    tag = 7;
    A_WeaponEnableRadTrig(player->mo);
    // The made-up state lives on the stack and must not stay in the player's sprite after the test
    // returns.
    player->psprites[player->action_psp].state = held;
    EXPECT_FALSE(active_triggers->disabled);
}

TEST_F(RadMap01, UseHeightAndDeathConditions)
{
    // Use: only while the use button is held.
    Load(OnMap(Trigger("tagged_use\ntagged_repeatable\n" + Count())));
    In();
    Tics(3);
    EXPECT_EQ(Runs(), 0);
    Run(3, player_test::Cmd(0, 0, 0, BUTTON_USE));
    EXPECT_GT(Runs(), 0);
    // An empty command lets go of the use button, so that it is not held in the parts that follow.
    Run(1, player_test::Cmd());

    // Height: the floor of the sector under the centre, the whole map
    // around.
    counter_base = sectors[counter].props.lightlevel;
    sector_s *under = R_PointInSubsector(start_x, start_y)->sector;
    const float floor = under->f_h;
    // The window runs from 8 to 16 above the present floor. The floor itself is below it and
    // fails, and floor + 12 is in its middle and passes.
    Load(OnMap(Trigger("onheight " + std::to_string(floor + 8) + " " +
                           std::to_string(floor + 16) + "\n" + Count(),
                       "radius_trigger " + std::to_string(start_x) + " " +
                           std::to_string(start_y) + " -1")));
    // With the player far off, a pass can come only from the floor under the trigger's centre and
    // not from the player's own height.
    Out();
    Tics(3);
    EXPECT_EQ(Runs(), 0);
    under->f_h = floor + 12;
    Tics(1);
    // The height is written straight into the sector, without a mover, so it is put back at once
    // after the one tic that needs it.
    under->f_h = floor;
    EXPECT_EQ(Runs(), 1);

    // Deaths: acts once at most `threshold` living things of the type are
    // left.
    counter_base = sectors[counter].props.lightlevel;
    // The first living monster found fixes the type, and the group takes in just the living things
    // of that same type.
    const mobjtype_c *type = nullptr;
    std::vector<mobj_s *> group;
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
        if ((mo->extendedflags & EF_MONSTER) && mo->health > 0 && (!type || mo->info == type))
        {
            type = mo->info;
            group.push_back(mo);
        }
    ASSERT_GE(group.size(), 3u);
    Load(OnMap(Trigger("ondeath " + type->name + " 2\n" + Count(), "radius_trigger 0 0 -1")));
    // Leaves three alive, one above the threshold of 2. With five in the group, 0 and 1 die here
    // and 2 dies below, which leaves the two that let the trigger act. Writing i + 3 < size avoids
    // a subtraction that would wrap round for a small unsigned size.
    for (size_t i = 0; i + 3 < group.size(); i++)
        group[i]->health = 0;
    Tics(2);
    EXPECT_EQ(Runs(), 0);
    group[group.size() - 3]->health = 0;
    Tics(1);
    EXPECT_EQ(Runs(), 1);
}

TEST_F(RadMap01, PathsSendThingsOn)
{
    const std::string there = "radius_trigger " + std::to_string(away_x) + " " +
                              std::to_string(away_y) + " 32";
    const std::string here = "radius_trigger " + std::to_string(start_x) + " " +
                             std::to_string(start_y) + " 128";
    // The thing appears 80 from the start, inside the first area of radius 128, so its first check
    // already counts as reached. The goal is disabled and lies far off, so it can be woken only by
    // the thing's arrival.
    Load(OnMap(Trigger("name start\ntagged_path goal\nspawnthing IMP " +
                           std::to_string(start_x + 80) + " " + std::to_string(start_y) + "\n",
                       here) +
               Trigger("name goal\ntagged_disabled\npath_event PAIN\n" + Count(), there)));
    In();
    // New things go to the head of the list, so a changed head is the thing just spawned.
    mobj_s *before = mobjlisthead;
    Tics(1);
    mobj_s *imp = mobjlisthead;
    ASSERT_NE(imp, before);
    // A spawned thing begins its path at the script that spawned it, and not yet at the goal.
    ASSERT_EQ(imp->path_trigger, RAD_FindScriptByName("MAP01", "start"));

    // Where it stands it is in the first area: on to the goal.
    EXPECT_TRUE(RAD_CheckReachedTrigger(imp));
    rad_trigger_s *goal = RAD_FindTriggerByName("goal");
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(imp->path_trigger, goal->info);
    // The thing has not moved and now heads for the far area, so a second check must not count the
    // same spot again.
    EXPECT_FALSE(RAD_CheckReachedTrigger(imp));

    P_ChangeThingPosition(imp, away_x, away_y, imp->z);
    // Arrival does three things at once: it wakes the goal, ends the path because the goal names
    // no further one, and sends the thing to its event label.
    EXPECT_TRUE(goal->disabled);
    EXPECT_TRUE(RAD_CheckReachedTrigger(imp));
    EXPECT_FALSE(goal->disabled);
    EXPECT_EQ(imp->path_trigger, nullptr);
    // A label that is not found gives 0, and there is then no state to compare with.
    const int pain = P_MobjFindLabel(imp, "PAIN");
    if (pain)
    {
        EXPECT_EQ(imp->next_state, &states[pain]);
    }
}

TEST_F(RadMap01, AMenuStopsTheRestOfTheTic)
{
    Load(OnMap(Trigger("show_menu \"Go?\"\n" + Count()) + Trigger(Count())));
    In();
    const int time = leveltime;
    Tics(1);
    ASSERT_TRUE(rts_menuactive);
    // Neither the rest of the script that showed the menu nor the second trigger has run in this
    // tic. Once the menu is answered, one tic runs both, which makes the two runs at the end.
    EXPECT_EQ(Runs(), 0);
    // The world stands still and no trigger runs while it is shown.
    Tics(5);
    EXPECT_LE(leveltime, time + 1);
    EXPECT_EQ(Runs(), 0);
    EXPECT_TRUE(Key(KEYD_ENTER));
    EXPECT_FALSE(rts_menuactive);
    Tics(1);
    EXPECT_EQ(Runs(), 2);
}

TEST_F(RadMap01, ActionsChangeTheWorld)
{
    // One action per row. The body is a function so that it can use values known only at run time;
    // before sets up the world and after checks it one tic after loading.
    struct row_s
    {
        const char *what;
        std::function<std::string()> body;
        std::function<void()> before;
        std::function<void()> after;
    };
    // These two outlive the single calls, so a row's before can leave a value for its after.
    mobj_s *made = nullptr;
    float height = 0;
    auto newest = [&]() { return mobjlisthead; };
    const std::vector<row_s> rows = {
        {"healing stops at the limit", [] { return std::string("healplayer 50\n"); },
         [&] { player->health = player->mo->health = 180; },
         [&] {
             // 180 + 50 would be 230, so the limit of 200 cuts it. The player and its thing each
             // keep a health, and both have to agree.
             EXPECT_EQ(player->health, 200);
             EXPECT_EQ(player->mo->health, 200);
         }},
        {"no healing at the limit", [] { return std::string("healplayer 50\n"); },
         [&] { player->health = player->mo->health = 200; },
         [&] { EXPECT_EQ(player->health, 200); }},
        {"armour of a class up to the total's limit",
         [] { return std::string("givearmour blue 50\n"); },
         [&] {
             for (float &a : player->armours)
                 a = 0;
             player->armours[0] = 100;
             player->totalarmour = 100;
         },
         [&] {
             // Blue is class 1. Here 100 + 50 = 150 stays under the total's limit of 200, so the
             // full amount is given; in the next row 190 leaves room for just 10 of the 50.
             EXPECT_EQ(player->armours[1], 50);
             EXPECT_EQ(player->totalarmour, 150);
         }},
        {"armour fills only the room left", [] { return std::string("givearmour blue 50\n"); },
         [&] {
             for (float &a : player->armours)
                 a = 0;
             player->armours[0] = 190;
             player->totalarmour = 190;
         },
         [&] { EXPECT_EQ(player->armours[1], 10); }},
        {"a sector's light, relative and absolute",
         [&] {
             // The signed value is added to the light: 100 - 10.5 = 89.5, which is kept as the
             // whole number 89.
             return "sectorl " + std::to_string(counter) + " -10.5\n";
         },
         [&] { sectors[counter].props.lightlevel = 100; },
         [&] { EXPECT_EQ(sectors[counter].props.lightlevel, 89); }},
        {"a floor moved by a sector number",
         [&] { return "sectorv " + std::to_string(counter) + " -8 true\n"; },
         [&] { height = sectors[counter].f_h; },
         [&] { EXPECT_EQ(sectors[counter].f_h, height - 8); }},
        {"a thing at the centre facing its angle",
         [] { return std::string("tagged_immediate\nspawnthing IMP 90\n"); }, [&] { Out(); },
         [&] {
             mobj_s *mo = newest();
             EXPECT_STREQ(mo->info->name.c_str(), "IMP");
             EXPECT_FLOAT_EQ(mo->x, start_x);
             // One degree is the whole number 11930465, so 90 degrees come to 1073741850, slightly
             // over the exact quarter turn of 1073741824. The expected value is built the same way
             // to match exactly. The player is moved away first, as it would otherwise stand on
             // the spot.
             EXPECT_EQ(mo->angle, 90u * 11930465u);
         }},
        {"a whole turn faces east",
         [&] {
             return "spawnthing IMP " + std::to_string(start_x + 80) + " " +
                    std::to_string(start_y) + " ANGLE=360\n";
         },
         [] {},
         [&] {
             mobj_s *mo = newest();
             EXPECT_STREQ(mo->info->name.c_str(), "IMP");
             // Multiplying 360 by 11930465 in 32 bits would wrap to 104, so an exact 0 shows that
             // the whole turn is brought back to none first.
             EXPECT_EQ(mo->angle, 0u);
             EXPECT_FLOAT_EQ(mo->spawnpoint.x, start_x + 80);
         }},
        {"a blocked spot leaves nothing behind",
         [] { return std::string("spawnthing_ambush IMP\n"); },
         [&] { made = newest(); },
         [&] {
             // Things made in this tic stand before the old head, so the walk ends there and skips
             // the things of earlier rows. The player stands at the centre and blocks it.
             for (mobj_s *mo = mobjlisthead; mo != made; mo = mo->next)
                 EXPECT_NE(mo->info->name, "IMP");
         }},
        {"an exit is scheduled", [] { return std::string("exitlevel 7T\n"); },
         [] { exittime = 0x7FFFFFFF; },
         [] {
             // The level's time moved on after the triggers ran.
             EXPECT_EQ(exittime, leveltime - 1 + 7);
             // Puts the exit far off again, so that the scheduled one cannot end the level during
             // a later row.
             exittime = 0x7FFFFFFF;
         }},
        {"the skill and its flags", [] { return std::string("skill 5 true true\n"); }, [] {},
         [] {
             // Scripts count skills from 1 and gameskill counts from 0, so 5 becomes 4. The skill
             // and both flags are global and are set back for what follows.
             EXPECT_EQ(gameskill, 4);
             EXPECT_TRUE(level_flags.respawn);
             EXPECT_TRUE(level_flags.fastparm);
             gameskill = 2;
             level_flags.respawn = level_flags.fastparm = false;
         }},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.what);
        // The player goes to the start before the row's own setup, so that a row can still move it
        // away.
        In();
        row.before();
        Load(OnMap(Trigger(row.body())));
        Tics(1);
        row.after();
    }
}

TEST_F(RadMap01, ThingsInTheArea)
{
    // Every living monster of the map, none of the other things.
    std::vector<mobj_s *> others;
    // Gathered before the damage, because afterwards low health could not tell a thing that was
    // hurt from one that was already dead.
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
        if (!(mo->extendedflags & EF_MONSTER) && mo->health > 0 && !mo->player)
            others.push_back(mo);
    Load(OnMap(Trigger("damage_monsters ANY 1000\n", "radius_trigger 0 0 -1")));
    Tics(1);
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
        if (mo->extendedflags & EF_MONSTER)
            EXPECT_LE(mo->health, 0) << mo->info->name;
    for (mobj_s *mo : others)
        EXPECT_GT(mo->health, 0) << mo->info->name;

    // Waiting for a thing that is not there waits for ever.
    counter_base = sectors[counter].props.lightlevel;
    Load(OnMap(Trigger("wait_until_dead THE_CYBERDEMON\n" + Count())));
    In();
    Tics(20);
    EXPECT_EQ(Runs(), 0);

    // A loop through a jump runs its states at most once a tic: the jump
    // itself costs one.
    counter_base = sectors[counter].props.lightlevel;
    Load(OnMap(Trigger("label top\n" + Count() + "jump top\n")));
    Tics(10);
    // Two tics a round give five runs in ten tics.
    EXPECT_EQ(Runs(), 5);
}

TEST_F(RadMap01, LinesAndTextures)
{
    // The tag of a two-sided line of the map.
    line_s *tagged = nullptr;
    // The line needs a second side so that it can be open at all, and a tag above 0 so that the
    // script can name it.
    for (int i = 0; i < numlines && !tagged; i++)
        if (lines[i].tag > 0 && lines[i].side[1])
            tagged = &lines[i];
    ASSERT_NE(tagged, nullptr);
    const std::string tag = std::to_string(tagged->tag);

    Load(OnMap(Trigger("block_lines " + tag + "\n")));
    In();
    Tics(1);
    EXPECT_EQ(tagged->flags & 3, 3);
    // Unblocking has to clear more bits than blocking sets, so the others are set by hand first;
    // 0x1803 is these together with the low two.
    tagged->flags |= 0x1800;
    Load(OnMap(Trigger("unblock_lines " + tag + "\n")));
    Tics(1);
    EXPECT_EQ(tagged->flags & 0x1803, 0);

    const image_c *sky = sky_image;
    Load(OnMap(Trigger("change_tex right_middle STARTAN3 " + tag + "\nchange_tex sky SKY3\n")));
    Tics(1);
    // The right side is side 0. The sky is not part of the line, so its change ignores the tag and
    // replaces one global image, which is put back below.
    EXPECT_EQ(tagged->side[0]->middle.image, W_ImageLookup("STARTAN3", INS_Texture, 0));
    EXPECT_EQ(sky_image, W_ImageLookup("SKY3", INS_Texture, 0));
    sky_image = sky;
}

// Tips: slots, their defaults, the console, fades and the sound.
TEST_F(RadMap01, TipsFillTheirSlots)
{
    krag_test::sound_recorder_c sounds;
    Load(OnMap(Trigger("tip \"Hello\" 5T true\n")));
    In();
    Tics(1);
    // Slots are numbered from 1 in scripts and from 0 here, and a tip without a tip_slot goes to
    // the first.
    drawtip_s &slot = tip_slots[0];
    EXPECT_STREQ(slot.tip_text, "Hello");
    EXPECT_EQ(slot.delay, 5);
    EXPECT_FLOAT_EQ(slot.props.x_pos, 0.5f);
    EXPECT_FLOAT_EQ(slot.props.y_pos, 0.5f);
    EXPECT_EQ(slot.props.left_just, 0);
    // Drawing starts a new tip: it works out the colour and plays the sound. The second draw finds
    // the tip already started and must not play it again.
    RAD_DisplayTips();
    EXPECT_EQ(slot.color, 0xFFFFFFu);
    RAD_DisplayTips();
    ASSERT_EQ(sounds.started.size(), 1u);  // the tip sound, once
    // RAD_Ticker counts the tip's time down, so five calls take 5 to 0. The next draw then marks
    // the slot as finished with -1.
    for (int i = 0; i < 5; i++)
        RAD_Ticker();
    EXPECT_EQ(slot.delay, 0);
    RAD_DisplayTips();
    EXPECT_EQ(slot.delay, -1);

    // The console hears a tip once, however often its trigger repeats it.
    Load(OnMap(Trigger("tagged_repeatable 3 1T\ntip \"Said once\"\n")));
    // Enough tics for all three repeats, so three tips are shown while the console should hold one
    // line.
    Tics(10);
    int said = 0;
    // The newest few lines are searched, as others may have been printed meanwhile, and a missing
    // line comes back as null.
    for (int i = 0; i < 6; i++)
        if (const char *line = CON_GetLine(i, nullptr))
            said += std::string(line) == "Said once";
    EXPECT_EQ(said, 1);

    // A second slot and its row of defaults; rows 10 to 12 have no colour.
    Load(OnMap(Trigger("tip_slot 2\ntip \"a\"\n") +
               Trigger("tip_slot 11\ntip \"b\"\n") + Trigger("tip_slot 16\ntip \"c\"\n")));
    Tics(1);
    EXPECT_FLOAT_EQ(tip_slots[1].props.x_pos, 0.2f);
    EXPECT_FLOAT_EQ(tip_slots[1].props.y_pos, 0.25f);
    EXPECT_EQ(tip_slots[1].props.left_just, 1);
    RAD_DisplayTips();
    EXPECT_EQ(tip_slots[10].color, 0x01FEFEu);
    EXPECT_EQ(tip_slots[15].props.x_pos, tip_slots[0].props.x_pos);
    EXPECT_STREQ(tip_slots[15].props.colour_name, "#FFFFFF");

    // A fade to nothing over a second, in a straight line.
    Load(OnMap(Trigger("tip \"fade\" 100\ntip_set_trans 0% 35T\n")));
    Tics(1);
    for (int i = 0; i < 17; i++)
        RAD_Ticker();
    // After 17 of the 35 tics the tip has lost 17/35 and about 0.514 is left; 18 more make 35 and
    // reach 0. The tip's own time is longer than the fade, so its delay still runs on.
    EXPECT_NEAR(tip_slots[0].props.translucency, 1 - 17.0f / 35, 1e-4);
    for (int i = 0; i < 18; i++)
        RAD_Ticker();
    EXPECT_EQ(tip_slots[0].props.translucency, 0);
    EXPECT_GT(tip_slots[0].delay, 0);

    // Another tip to the slot restarts the time and keeps the fade's end.
    Load(OnMap(Trigger("tip_set_trans 50%\ntip \"one\" 10T\nwait 2T\ntip \"two\" 10T\n")));
    Tics(1);
    // Takes a tic off the first tip's time and settles the change to 50%, so the full 10 found
    // later can come only from the second tip.
    RAD_Ticker();
    Tics(3);
    EXPECT_STREQ(tip_slots[0].tip_text, "two");
    EXPECT_EQ(tip_slots[0].delay, 10);
    EXPECT_FLOAT_EQ(tip_slots[0].props.translucency, 0.5f);

    // A trigger another player set off shows nothing here.
    numplayers = 2;
    rad_trigger_s other = {};
    other.acti_players = 1 << (consoleplayer1 ^ 1);
    s_tip_s tip = {};
    tip.tip_text = const_cast<char *>("theirs");
    tip.display_time = 10;
    RAD_ActTip(&other, &tip);
    numplayers = 1;
    EXPECT_STRNE(tip_slots[0].tip_text, "theirs");
}

TEST_F(RadMap01, MenusAnswerWithKeys)
{
    struct row_s
    {
        const char *what;
        std::string menu;
        std::vector<std::string> items;
        // Keys passed on, then the key that answers.
        std::vector<int> ignored;
        int key;
        int result;
    };
    // Results count from 1, and 0 means cancelled. With two options, 0 and 3 are out of range and
    // Enter and Y are refused, since they do not say which one is meant; with one option or none
    // they are accepted.
    const std::vector<row_s> rows = {
        {"two options are numbered", "show_menu \"T\" \"A\" \"B\"", {"1. A", "2. B"}, {'0', '3', 'y', KEYD_ENTER}, '2', 2},
        {"one option is not; enter takes it", "show_menu \"T\" \"A\"", {"A"}, {'2', 'n'}, KEYD_ENTER, 1},
        {"space and Y take it too", "show_menu \"T\" \"A\"", {"A"}, {}, 'y', 1},
        {"digits up to nine", "show_menu \"T\" 1 2 3 4 5 6 7 8 9", {"1. 1", "2. 2", "3. 3", "4. 4", "5. 5", "6. 6", "7. 7", "8. 8", "9. 9"}, {'0'}, '9', 9},
        {"Q cancels", "show_menu \"T\" \"A\" \"B\"", {"1. A", "2. B"}, {}, 'q', 0},
        {"X cancels", "show_menu \"T\"", {}, {'2'}, 'X', 0},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.what);
        // The wait keeps the trigger alive after the menu, so that its menu_result can still be
        // read.
        Load(OnMap(Trigger("name asker\n" + row.menu + "\nwait 5\n")));
        In();
        Tics(1);
        ASSERT_TRUE(rts_menuactive);
        EXPECT_EQ(rts_curr_menu->title, "T");
        EXPECT_EQ(rts_curr_menu->items, row.items);
        for (int key : row.ignored)
            EXPECT_FALSE(Key(key)) << key;
        EXPECT_TRUE(rts_menuactive);
        EXPECT_TRUE(Key(row.key));
        EXPECT_FALSE(rts_menuactive);
        EXPECT_EQ(RAD_FindTriggerByName("asker")->menu_result, row.result);
    }
}

TEST_F(RadMap01, JumpsOnTheAnswer)
{
    struct row_s
    {
        int key;
        int runs;
    };
    // Choice 1 jumps to one (one run), 2 to two (two), 3 has no label and
    // Q cancels: both fall through to none.
    const std::vector<row_s> rows = {{'1', 1}, {'2', 2}, {'3', 0}, {'q', 0}};
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.key);
        counter_base = sectors[counter].props.lightlevel;
        // The sleeps keep the branches apart: without the one before label two, choice 1 would run
        // on into it and count three times instead of once.
        Load(OnMap(Trigger("show_menu \"T\" a b c\njump_on menu one two\nsleep\nlabel one\n" +
                           Count() + "sleep\nlabel two\n" + Count() + Count() + "sleep\n")));
        In();
        Tics(1);
        ASSERT_TRUE(Key(row.key));
        Tics(3);
        EXPECT_EQ(Runs(), row.runs);
    }

    // A second menu while one is shown counts as cancelled.
    Load(OnMap(Trigger("show_menu \"first\"\n")));
    Tics(1);
    ASSERT_TRUE(rts_menuactive);
    // The result starts at 7 so that the 0 can be seen to have been written, and the title check
    // shows that the first menu stayed up.
    rad_trigger_s other = {};
    other.menu_result = 7;
    s_show_menu_s second = {};
    second.title = const_cast<char *>("second");
    RAD_ActShowMenu(&other, &second);
    EXPECT_EQ(other.menu_result, 0);
    EXPECT_EQ(rts_curr_menu->title, "first");
}

// A shown menu whose trigger is gone closes and writes nowhere: its
// trigger ended with the state that showed it, or the level was loaded
// again while it showed.
TEST_F(RadMap01, AMenuOutlivesItsTrigger)
{
    // The menu is the script's last state, so the trigger ends in the same tic and the answer has
    // no trigger left to go to.
    Load(OnMap(Trigger("show_menu \"Last\" a b\n")));
    In();
    Tics(1);
    ASSERT_TRUE(rts_menuactive);
    EXPECT_EQ(CountTriggers(), 0);
    EXPECT_TRUE(Key('1'));
    EXPECT_FALSE(rts_menuactive);

    // Here the wait keeps the trigger alive until it is cleared with the menu open, so closing the
    // menu must not write a result into it.
    Load(OnMap(Trigger("show_menu \"Kept\" a b\nwait 5\n")));
    Tics(1);
    ASSERT_TRUE(rts_menuactive);
    RAD_ClearTriggers();
    RAD_FinishMenu(0);
    EXPECT_FALSE(rts_menuactive);
}

}  // namespace
