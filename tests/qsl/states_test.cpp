// The state table, read through the definition reader by a small kind of
// its own: state text, labels, redirects, #REMOVE and jumps resolved into
// the state graph, and the parsers of action arguments.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "qsl/attacks.h"
#include "qsl/containers.h"
#include "qsl/sounds.h"
#include "qsl/states.h"
#include "qsl/things.h"
#include "tests/qsl/qsl_harness.h"
#include "tests/support/fatal.h"

namespace
{
// A kind with states: entries are reset in place and found from the end.
struct test_obj_c
{
    explicit test_obj_c(const char *name) : name(name) {}

    std::string name;
    // State 0 is the null state, so 0 in these fields means that the label was not given.
    int spawn_state = 0;
    int idle_state = 0;
    int death_state = 0;
    std::vector<state_range_t> state_grp;
};

qsl_container_c<test_obj_c> objects;
// The object being read. ObjBegin sets it and ObjField fills it, and ObjEnd closes its range, so
// the three must run in that order.
test_obj_c *current = nullptr;
// Passed on with each field; it marks the states as weapon states and makes custom labels fall
// through to READY and not to IDLE.
bool reading_weapon = false;

// The actions are never run by these tests; only their addresses are compared.
void A_Look(mobj_s *) {}
void A_Chase(mobj_s *) {}
void A_Jump(mobj_s *) {}

// Each row gives a label, the label to go to when its states end without a redirect, and the field
// that takes its first state. MISSILE has no such field, so its start is found only by label. The
// null row ends the table.
const state_starter_t starters[] = {
    { "SPAWN", "IDLE", QSL_FIELD(test_obj_c, spawn_state) },
    { "IDLE", "IDLE", QSL_FIELD(test_obj_c, idle_state) },
    { "DEATH", "REMOVE", QSL_FIELD(test_obj_c, death_state) },
    { "MISSILE", "SPAWN", nullptr },
    { nullptr, nullptr, nullptr },
};

// Each row gives a name, the function and the parser for the text in brackets. LOOKOUT takes no
// argument, so its parser is null. The null row ends the table.
const actioncode_t actions[] = {
    { "NOTHING", nullptr, nullptr },
    { "LOOKOUT", A_Look, nullptr },
    { "CHASE", A_Chase, QSL_StateGetInteger },
    { "JUMP", A_Jump, QSL_StateGetJump },
    { nullptr, nullptr, nullptr },
};

void ObjBegin(const char *name, bool extend)
{
    // Searching from the end finds the newest object of that name; a negative index means there is
    // none.
    int index = objects.FindLast(name);
    if (index < 0)
        current = objects.Append(new test_obj_c(name));
    else
    {
        current = objects[index];
        if (!extend)
        {
            // The object stays at its place and is only emptied, so its address and index do not
            // change. The old states stay in the table, but the object no longer refers to them.
            current->spawn_state = current->idle_state = current->death_state = 0;
            current->state_grp.clear();
        }
    }
    // New and extended entries alike get a fresh range, so states added by an extension do not mix
    // with the earlier ones.
    QSL_StateBeginRange(current->state_grp);
}

void ObjField(const char *field, const char *contents, int index, bool is_last)
{
    // A false result means that the field is not a state field, which is the only kind this object
    // knows, so it ends in a warning.
    if (!QSL_MainParseState(current, current->state_grp, field, contents, index, is_last,
                            reading_weapon, starters, actions))
        QSL_WarnError("Unknown field: %s\n", field);
}

void ObjEnd()
{
    // Labels may be used before they are defined, as in JUMP(MISSILE) ahead of STATES(MISSILE), so
    // jumps and redirects can be resolved only when the whole entry has been read. A range that
    // got no states is dropped.
    QSL_StateFinishRange(current->state_grp);
}

void ObjClear()
{
    objects.Clear();
}

// Each test begins with a table holding only the null state, so the first state it reads has index
// 1, and the expected numbers below are counted from there.
class QslStates : public qsl_test::LoggedTest
{
protected:
    void SetUp() override
    {
        qsl_test::LoggedTest::SetUp();
        QSL_StateInit();
        // The objects and the weapon flag live outside the fixture and would otherwise carry over
        // from the test before.
        objects.Clear();
        reading_weapon = false;
    }

    void TearDown() override
    {
        // Clears the lookup functions that a test may have installed, so that later tests do not
        // resolve names through them.
        qsl_lookups = {};
        qsl_test::LoggedTest::TearDown();
    }

    // Reads one entry [OBJ] made of `fields`; the object.
    test_obj_c *ReadObj(const std::string &fields, const char *name = "OBJ")
    {
        readinfo_s info = qsl_test::Kind(ObjBegin, ObjField, ObjEnd, ObjClear);
        qsl_test::ReadWith(info, std::string("<THINGS>\n[") + name + "]\n" + fields);
        // The ++ only asks for an extension and is not part of the stored name, so it is skipped
        // before the search.
        return objects[objects.FindLast(strncmp(name, "++", 2) == 0 ? name + 2 : name)];
    }
};

TEST_F(QslStates, SpawnFallsThroughToIdleWhichFallsBackToSpawn)
{
    test_obj_c *obj =
        ReadObj("STATES(SPAWN) = TROO:A:10:NORMAL:LOOKOUT, TROO:B:10:NORMAL:LOOKOUT;\n");
    // The null state and the two just read.
    ASSERT_EQ(num_states, 3);
    EXPECT_EQ(obj->spawn_state, 1);
    EXPECT_STREQ(states[1].label, "SPAWN");
    // Only the first state of a label carries its name.
    EXPECT_EQ(states[2].label, nullptr);
    EXPECT_EQ(states[1].next_state, 2);
    // SPAWN ends without a redirect, so its starter row sends it to IDLE. The object has no IDLE,
    // and that falls back to SPAWN, which is state 1.
    EXPECT_EQ(states[2].next_state, 1);
    EXPECT_EQ(states[1].jump_state, 0);
    EXPECT_EQ(states[1].action, A_Look);
    EXPECT_EQ(states[1].tics, 10);
    EXPECT_EQ(states[1].frame, 0);
    EXPECT_EQ(states[2].frame, 1);
    EXPECT_EQ(states[1].sprite, states[2].sprite);
    EXPECT_EQ(qsl_sprite_names[states[1].sprite], "TROO");
    ASSERT_EQ(obj->state_grp.size(), 1u);
    EXPECT_EQ(obj->state_grp[0].first, 1);
    // Both ends of a range are part of it.
    EXPECT_EQ(obj->state_grp[0].last, 2);
}

TEST_F(QslStates, RedirectsRemoveAndLoops)
{
    // Redirects take up no state of their own. SPAWN is therefore state 1, DEATH 2 and 3, CHASE 4
    // and 5, PAIN 6, WAVE 7 and OLD 8.
    test_obj_c *obj = ReadObj(
        "STATES(SPAWN) = TROO:A:-1:NORMAL:NOTHING;\n"
        "STATES(DEATH) = TROO:I:8:NORMAL:NOTHING, TROO:J:8:NORMAL:NOTHING;\n"
        "STATES(CHASE) = TROO:A:3:NORMAL:CHASE, TROO:B:3:NORMAL:CHASE, #CHASE:2;\n"
        "STATES(PAIN) = TROO:G:3:NORMAL:NOTHING, #REMOVE;\n"
        "STATES(WAVE) = TROO:C:3:NORMAL:NOTHING;\n"
        "STATES(OLD) = TROO:D:3:NORMAL:NOTHING, CHASE:1;\n");

    EXPECT_EQ(obj->death_state, 2);
    EXPECT_EQ(states[1].tics, -1);
    EXPECT_EQ(states[1].next_state, 1);  // SPAWN -> IDLE -> SPAWN
    EXPECT_EQ(states[2].next_state, 3);
    EXPECT_EQ(states[3].next_state, 0);  // DEATH's default redirect removes
    // Within a label the states simply follow one another; only the last one takes the redirect.
    EXPECT_EQ(states[4].next_state, 5);
    EXPECT_EQ(states[5].next_state, 5);  // offset N - 1 after CHASE's first
    EXPECT_EQ(states[6].next_state, 0);  // #REMOVE
    EXPECT_EQ(states[7].next_state, 1);  // a custom label falls through to IDLE
    EXPECT_EQ(states[8].next_state, 4);  // a value without tics is a redirect too
    EXPECT_EQ(num_states, 9);
}

TEST_F(QslStates, WeaponsFallThroughToReady)
{
    reading_weapon = true;
    // Neither label has a starter row. WAVE is a custom label and ends in READY, state 1, since
    // the weapon flag is set.
    ReadObj("STATES(READY) = PISG:A:1:NORMAL:NOTHING;\nSTATES(WAVE) = PISG:B:1:BRIGHT:NOTHING;\n");
    EXPECT_EQ(states[1].flags, STATEF_WEAPON);
    EXPECT_EQ(states[2].next_state, 1);
    EXPECT_EQ(states[2].bright, 255);
}

TEST_F(QslStates, FramesBrightnessAndSprites)
{
    ReadObj("STATES(SPAWN) = TROO:[:1:LIT50:NOTHING, TROO:]:1:LIT100:NOTHING, "
            "TROO:\\:1:LIT-5:NOTHING, NULL:A:1:LIT99:NOTHING, POSS:A:1:\"bright\":NOTHING, "
            "\"troo\":B:1:NORMAL:NOTHING;\n");
    EXPECT_EQ(states[1].frame, 26);
    EXPECT_EQ(states[2].frame, 28);
    EXPECT_EQ(states[3].frame, 27);
    EXPECT_EQ(states[1].bright, 128);
    // Brightness stops at both ends: LIT99 and LIT100 both give 255, and a negative level gives 0.
    EXPECT_EQ(states[2].bright, 255);
    EXPECT_EQ(states[3].bright, 0);
    EXPECT_EQ(states[4].bright, 255);
    EXPECT_EQ(states[4].sprite, 0);
    // The quoted lower-case word is not taken for BRIGHT, so it warns and the state stays dark.
    EXPECT_EQ(states[5].bright, 0);
    EXPECT_NE(Log().find("WARNING: QSL_MainLoadStates: Lighting is not BRIGHT or NORMAL\n"),
              std::string::npos);
    EXPECT_EQ(states[6].sprite, states[1].sprite);
    // The reserved first name, TROO and POSS; "troo" adds none because sprite names are compared
    // without case.
    EXPECT_EQ(qsl_sprite_names.size(), 3u);
}

TEST_F(QslStates, ModelFrames)
{
    // Frame numbers in the text start at 1 and are stored from 0, so @3 becomes 2. After an
    // animation name come a first and an optional last frame: 1 to 4 is stored as frame 0 with a
    // span of 3, and a missing or equal last frame gives a span of 0.
    ReadObj("STATES(SPAWN) = POSS:@3:5:NORMAL:NOTHING, POSS:\"@run\":5:NORMAL:NOTHING, "
            "POSS:%WALK%1%4:5:NORMAL:NOTHING, POSS:%WALK%2:5:NORMAL:NOTHING, "
            "POSS:%WALK%3%3:5:NORMAL:NOTHING;\n");
    EXPECT_EQ(states[1].flags, STATEF_MODEL);
    EXPECT_EQ(states[1].frame, 2);
    EXPECT_EQ(states[2].flags, STATEF_MODEL | STATEF_NAMED_FRAME);
    EXPECT_EQ(states[2].frame, 0);
    // A frame given by name cannot be turned into a number here, so the name is kept and the frame
    // stays 0.
    EXPECT_STREQ(states[2].model_frame, "run");
    EXPECT_EQ(states[2].md5_anim, -1);
    EXPECT_EQ(states[3].frame, 0);
    EXPECT_EQ(states[3].frame_span, 3);
    EXPECT_EQ(states[4].frame, 1);
    EXPECT_EQ(states[4].frame_span, 0);
    EXPECT_EQ(states[5].frame_span, 0);
    // For a state with the model flag, sprite is an index into the model names, so the sprite
    // names do not grow.
    EXPECT_EQ(qsl_model_names[states[1].sprite], "POSS");
    EXPECT_EQ(qsl_sprite_names.size(), 1u);
}

TEST_F(QslStates, BadStatesAreFatal)
{
    // Each row is one entry body and the message it must stop with. In the row that lacks its ";"
    // the value runs on into the next entry, which is why the message shows text from there. A
    // frame number of 0 is reported as -1, since 1 is taken off before the check.
    const struct
    {
        const char *fields, *message;
    } cases[] = {
        { "STATES(SPAWN) = TROO:\"^\":1:NORMAL:NOTHING;", "QSL_MainLoadStates: Illegal sprite frame: TROO:^:1:NORMAL:NOTHING\n" },
        { "STATES(SPAWN) = POSS:%WALK%4%1:5:NORMAL:NOTHING;", "QSL_MainLoadStates: Illegal model end frame (1), must be greater than start frame (4)\n POSS:%WALK%4%1:5:NORMAL:NOTHING\n" },
        { "STATES(SPAWN) = POSS:%WALK:5:NORMAL:NOTHING;", "QSL_MainLoadStates: Missing '%' after animation name: POSS:%WALK:5:NORMAL:NOTHING\n" },
        { "STATES(SPAWN) = POSS:%WALK%0:5:NORMAL:NOTHING;", "QSL_MainLoadStates: Illegal model frame: %WALK%0 (-1)\n" },
        { "STATES(SPAWN) = POSS:@0:5:NORMAL:NOTHING;", "QSL_MainLoadStates: Illegal model frame: @0 (-1)\n" },
        { "STATES(SPAWN) = POSS:@#:5:NORMAL:NOTHING;", "QSL_MainLoadStates: Illegal model frame: @# (-1)\n" },
        { "STATES(SPAWN) = POSS:@99999:5:NORMAL:NOTHING;", "QSL_MainLoadStates: Illegal model frame: @99999" },
        { "STATES(SPAWN) = TROO:A:10\n[NEXT]\nX = 1;", "QSL_MainLoadStates: Bad state 'TROO:A:10[NEXT]X1', possibly missing ';'\n" },
        { "STATES(SPAWN) = TROO:A:10:NORMAL;", "Bad state 'TROO:A:10:NORMAL'\n" },
        { "STATES(SPAWN) = :A:10:NORMAL:NOTHING;", "Missing sprite in state frames: `:A:10:NORMAL:NOTHING'\n" },
        { "STATES(SPAWN) = TROO:A:10::NOTHING;", "Bad state frame, missing fields: TROO:A:10::NOTHING\n" },
        { "STATES(SPAWN) = TROOP:A:10:NORMAL:NOTHING;", "QSL_MainLoadStates: Sprite names must be 4 characters long 'TROOP:A:10:NORMAL:NOTHING'.\n" },
        { "STATES(SPAWN) = #SPAWN;", "Redirector used without any states (`#SPAWN')\n" },
        { "STATES(SPAWN) = TROO:A:1:NORMAL:NOTHING, #PAIN;", "Unknown label 'PAIN' (object has no such frames).\n" },
        { "STATES(SPAWN) = TROO:A:1:NORMAL:JUMP(MISSILE);", "Unknown label 'MISSILE' (object has no such frames).\n" },
        // An offset must neither reach the next label nor leave the table.
        { "STATES(SPAWN) = TROO:A:1:NORMAL:NOTHING, #SPAWN:65537;", "Label offset 65537 too large for label 'SPAWN'\n" },
        { "STATES(SPAWN) = TROO:A:1:NORMAL:NOTHING, #SPAWN:3;", "Label 'SPAWN' with offset 3 lies beyond the last state.\n" },
    };
    // The field text is added to the failure output, so that a failing row can be told from the
    // others.
    for (const auto &c : cases)
        KRAG_EXPECT_FATAL(ReadObj(c.fields), c.message) << c.fields;

    std::vector<state_range_t> ranges;
    // Unbalanced brackets are given straight to QSL_StateReadState, without the reader and
    // ObjBegin, so the range has to be opened by hand.
    QSL_StateBeginRange(ranges);
    KRAG_EXPECT_FATAL(QSL_StateReadState("TROO:A:1:NORMAL:CHASE)(", "SPAWN", ranges, nullptr, 0,
                                         nullptr, actions, false),
                      "Mismatched ) bracket in states: TROO:A:1:NORMAL:CHASE)(\n");
    KRAG_EXPECT_FATAL(QSL_StateReadState("TROO:A:1:NORMAL:CHASE(1", "SPAWN", ranges, nullptr, 0,
                                         nullptr, actions, false),
                      "Unclosed ( bracket in states: TROO:A:1:NORMAL:CHASE(1\n");
}

TEST_F(QslStates, ActionsAndTheirArguments)
{
    // SPAWN takes states 1 to 5 and MISSILE 6 and 7. MISSILE is defined after the jumps that name
    // it.
    ReadObj("STATES(SPAWN) = TROO:A:1:NORMAL:CHASE(4), TROO:B:1:NORMAL:CHASE, "
            "TROO:C:1:NORMAL:FOO(1), TROO:D:1:NORMAL:JUMP(MISSILE:2,25%), "
            "TROO:E:1:NORMAL:JUMP(MISSILE);\n"
            "STATES(MISSILE) = TROO:F:1:NORMAL:NOTHING, TROO:G:1:NORMAL:NOTHING;\n");
    EXPECT_EQ(states[1].action, A_Chase);
    EXPECT_EQ(*(int *)states[1].action_arg, 4);
    EXPECT_EQ(states[2].action, A_Chase);
    // An action with a parser but without brackets gets no argument, so such actions must be ready
    // for null.
    EXPECT_EQ(states[2].action_arg, nullptr);
    // An unknown action only warns; the state is kept and does nothing.
    EXPECT_EQ(states[3].action, nullptr);
    EXPECT_NE(Log().find("WARNING: Unknown code pointer: FOO\n"), std::string::npos);

    EXPECT_FLOAT_EQ(((act_jump_info_s *)states[4].action_arg)->chance, 0.25f);
    // The jump asks for MISSILE:2, and offsets count from 1, so it lands on the state after the
    // first one: 6 + 1.
    EXPECT_EQ(states[4].jump_state, 7);
    // Without a percentage the jump is certain.
    EXPECT_FLOAT_EQ(((act_jump_info_s *)states[5].action_arg)->chance, 1.0f);
    EXPECT_EQ(states[5].jump_state, 6);
    // States without a jump have none.
    EXPECT_EQ(states[1].jump_state, 0);
    EXPECT_EQ(states[5].next_state, 1);
    EXPECT_EQ(states[7].next_state, 1);  // MISSILE's own redirect
}

TEST_F(QslStates, LabelsDefinedLaterWin)
{
    ReadObj("STATES(SPAWN) = TROO:A:1:NORMAL:NOTHING;\n", "IMP");
    // The first read made state 1. The extension adds states 2 and 3 in a second range.
    test_obj_c *imp = ReadObj("STATES(SPAWN) = TROO:B:1:NORMAL:NOTHING;\n"
                              "STATES(IDLE) = TROO:C:1:NORMAL:NOTHING;\n",
                              "++IMP");
    ASSERT_EQ(imp->state_grp.size(), 2u);
    // Both ranges have a SPAWN label, and the newer range wins.
    EXPECT_EQ(QSL_StateFindLabel(imp->state_grp, "SPAWN", false), 2);
    EXPECT_EQ(QSL_StateFindLabel(imp->state_grp, "IDLE", false), 3);
    EXPECT_EQ(states[1].next_state, 1);  // resolved with the ranges of its own time
    // SPAWN has a single state in the new range, so the offset carries on into IDLE: 2 + 1 is 3.
    // It is bounded by the end of the table and not by the end of the label.
    EXPECT_EQ(QSL_MainLookupDirector(imp->state_grp, "SPAWN:2"), 3);
    EXPECT_EQ(QSL_MainLookupDirector(imp->state_grp, "SPAWN"), 2);
    // State 1 belongs to the older range and still counts as the object's own.
    EXPECT_TRUE(QSL_StateGroupHasState(imp->state_grp, 1));
    EXPECT_FALSE(QSL_StateGroupHasState(imp->state_grp, 4));

    // With true as the last argument a missing label gives 0, the null state; with false it is
    // fatal.
    EXPECT_EQ(QSL_StateFindLabel(imp->state_grp, "PAIN", true), 0);
    KRAG_EXPECT_FATAL(QSL_StateFindLabel(imp->state_grp, "PAIN", false),
                      "Unknown label 'PAIN' (object has no such frames).\n");
    KRAG_EXPECT_FATAL(QSL_MainLookupDirector(imp->state_grp, ":2"),
                      "Bad Director `:2' : Nothing after divide\n");
    // IDLE starts at 3, so the fifth state would be 7, and the table ends at 3.
    KRAG_EXPECT_FATAL(QSL_MainLookupDirector(imp->state_grp, "IDLE:5"),
                      "Label 'IDLE' with offset 5 lies beyond the last state.\n");

    // An entry that adds no states leaves no range behind; IDLE falls
    // back to SPAWN even when asked quietly.
    test_obj_c *plain = ReadObj("SPEED = 1;\n", "PLAIN");
    EXPECT_TRUE(plain->state_grp.empty());
    // This adds one state at the end of the table, so the fallback from IDLE has to give the last
    // index.
    ReadObj("STATES(SPAWN) = TROO:A:1:NORMAL:NOTHING;\n", "ONLYSPAWN");
    EXPECT_EQ(QSL_StateFindLabel(objects[objects.FindLast("ONLYSPAWN")]->state_grp, "IDLE", true),
              num_states - 1);
}

TEST_F(QslStates, StateFieldNames)
{
    std::vector<state_range_t> ranges;
    QSL_StateBeginRange(ranges);
    std::string long_label = "STATES(" + std::string(65, 'L') + ")";
    // Four fields that are not valid state fields: another name, an empty label, a missing bracket
    // and a label that is too long. The object passed is null, so they must be refused before
    // anything is stored in it.
    for (const char *field : { "SPEED", "STATES()", "STATES(SPAWN", long_label.c_str() })
        EXPECT_FALSE(QSL_MainParseState(nullptr, ranges, field, "TROO:A:1:NORMAL:NOTHING", 0,
                                        true, false, starters, actions))
            << field;
    // A refused field must not leave a state behind, so only the null state is there.
    EXPECT_EQ(num_states, 1);
}

// The lookup functions below capture nothing, so what they return has to live outside the test.
atkdef_c fireball;
sfx_s bang = { 1, { 0 } };

TEST_F(QslStates, ArgumentParsers)
{
    // Stands in for the attack table and knows one name, so that both a found and an unknown
    // attack can be tried.
    qsl_lookups.attack = [](const char *name) {
        return strcmp(name, "FIREBALL") == 0 ? &fireball : nullptr;
    };
    qsl_lookups.sound = [](const char *) { return &bang; };

    auto parse = [](void (*parser)(const char *, state_s *), const char *arg) {
        // Static, because its address is returned. The next call overwrites it, so a result must
        // be checked before parsing again.
        static state_s st;
        // Clears what the previous parser stored, so that an argument left alone shows up as null.
        st = state_s();
        parser(arg, &st);
        return &st;
    };
    auto arg = [&](void (*parser)(const char *, state_s *), const char *text) {
        return parse(parser, text)->action_arg;
    };

    // Blanks around the number are ignored, and the prefix picks the base: 0x10 is 16, and 010 is
    // octal and gives 8.
    EXPECT_EQ(*(int *)arg(QSL_StateGetInteger, " 0x10 "), 16);
    EXPECT_EQ(*(int *)arg(QSL_StateGetInteger, "010"), 8);
    int *pair = (int *)arg(QSL_StateGetIntPair, "3, -4");
    EXPECT_EQ(pair[0], 3);
    EXPECT_EQ(pair[1], -4);
    EXPECT_FLOAT_EQ(*(float *)arg(QSL_StateGetFloat, "1.5"), 1.5f);
    EXPECT_FLOAT_EQ(*(float *)arg(QSL_StateGetPercent, "25%"), 0.25f);
    // The percent sign may be left out; the number is divided by 100 either way.
    EXPECT_FLOAT_EQ(*(float *)arg(QSL_StateGetPercent, "25"), 0.25f);
    EXPECT_EQ(*(angle_t *)arg(QSL_StateGetAngle, "90"), 0x40000000u);
    // Angles wrap around the full turn: -90 equals 270, 360 is 0 and 450 is 90 again.
    EXPECT_EQ(*(angle_t *)arg(QSL_StateGetAngle, "-90"), 0xC0000000u);
    EXPECT_EQ(*(angle_t *)arg(QSL_StateGetAngle, "360"), 0u);
    EXPECT_EQ(*(angle_t *)arg(QSL_StateGetAngle, "450"), 0x40000000u);
    EXPECT_FLOAT_EQ(*(float *)arg(QSL_StateGetSlope, "45"), qsl_test::Tangent(0x20000000));
    // Steep slopes are held at 89.5 degrees, because the tangent grows without bound towards 90.
    EXPECT_FLOAT_EQ(*(float *)arg(QSL_StateGetSlope, "100"),
                    qsl_test::Tangent(QSL_DegreesToAngle(89.5f)));
    EXPECT_EQ(*(int *)arg(QSL_StateGetRGB, "#FF0000"), 0xFF0000);
    EXPECT_STREQ(((mobj_strref_c *)arg(QSL_StateGetMobj, "IMP"))->name, "IMP");
    EXPECT_EQ(arg(QSL_StateGetAttack, "FIREBALL"), &fireball);
    // An unknown attack is only a warning, and the argument stays null.
    EXPECT_EQ(arg(QSL_StateGetAttack, "ICEBALL"), nullptr);
    EXPECT_NE(Log().find("WARNING: Unknown Attack (States): ICEBALL\n"), std::string::npos);
    EXPECT_EQ(arg(QSL_StateGetSound, "BANG"), &bang);

    act_become_info_s *become = (act_become_info_s *)arg(QSL_StateGetBecome, "IMP");
    EXPECT_STREQ(become->info_ref, "IMP");
    // Without a label the new thing starts in IDLE at its first state.
    EXPECT_STREQ(become->start.label, "IDLE");
    EXPECT_EQ(become->start.offset, 0);
    become = (act_become_info_s *)arg(QSL_StateGetBecome, "IMP,PAIN:3");
    EXPECT_STREQ(become->start.label, "PAIN");
    // The third state after the label is stored as offset 2.
    EXPECT_EQ(become->start.offset, 2);
    // The parser keeps only the name; info is still null after it.
    EXPECT_EQ(become->info, nullptr);

    state_s *frame = parse(QSL_StateGetFrame, "SEE:2");
    EXPECT_EQ(frame->action_arg, nullptr);
    // The label and the offset are packed into one number, with the label in the part above 65536
    // and the offset from 0 below it. SEE:2 therefore leaves 1 in the lower part, and an offset of
    // 65536 would spill over into the next label, which is why large ones are refused.
    EXPECT_GE(frame->jump_state, 65536);
    EXPECT_EQ(frame->jump_state % 65536, 1);

    // Every parser leaves an empty argument alone.
    for (auto parser : { QSL_StateGetAttack, QSL_StateGetMobj, QSL_StateGetSound,
                         QSL_StateGetInteger, QSL_StateGetIntPair, QSL_StateGetFloat,
                         QSL_StateGetPercent, QSL_StateGetJump, QSL_StateGetFrame,
                         QSL_StateGetBecome, QSL_StateGetAngle, QSL_StateGetSlope,
                         QSL_StateGetRGB })
    {
        state_s *st = parse(parser, "");
        EXPECT_EQ(st->action_arg, nullptr);
        EXPECT_EQ(st->jump_state, 0);
    }

    // Longer than the names of labels and things may be, so it sets off each of the "too long"
    // errors below.
    std::string long_name(76, 'N');
    const struct
    {
        void (*parser)(const char *, state_s *);
        std::string text;
        const char *message;
    } fatal[] = {
        { QSL_StateGetInteger, "X", "QSL_StateGetInteger: bad value: X\n" },
        { QSL_StateGetIntPair, "3", "QSL_StateGetIntPair: bad values: 3\n" },
        { QSL_StateGetFloat, "Z", "QSL_StateGetFloat: bad value: Z\n" },
        { QSL_StateGetPercent, "-5%", "QSL_StateGetPercent: Bad percentage: -5%\n" },
        { QSL_StateGetAngle, "W", "QSL_StateGetAngle: bad value: W\n" },
        { QSL_StateGetSlope, "W", "QSL_StateGetSlope: bad value: W\n" },
        { QSL_StateGetJump, ",50%", "QSL_StateGetJump: missing label!\n" },
        { QSL_StateGetJump, long_name, "QSL_StateGetJump: label name too long!\n" },
        { QSL_StateGetJump, "SEE,150%", "Bad percent value '150%'" },
        { QSL_StateGetFrame, long_name, "QSL_StateGetFrame: label name too long!\n" },
        { QSL_StateGetBecome, ",PAIN", "QSL_StateGetBecome: missing type name!\n" },
        { QSL_StateGetBecome, long_name, "QSL_StateGetBecome: type name too long!\n" },
        { QSL_StateGetBecome, "IMP,", "QSL_StateGetBecome: missing label!\n" },
        { QSL_StateGetBecome, "IMP," + long_name, "QSL_StateGetBecome: label too long!\n" },
        { QSL_StateGetRGB, "RED", "Bad RGB colour value: RED\n" },
    };
    for (const auto &c : fatal)
        KRAG_EXPECT_FATAL(parse(c.parser, c.text.c_str()), c.message) << c.text;
}

TEST_F(QslStates, InitMakesTheTableAnew)
{
    // Adds a state, an argument and a sprite name, so that there is something for the second init
    // to remove.
    ReadObj("STATES(SPAWN) = TROO:A:1:NORMAL:CHASE(2);\n");
    EXPECT_EQ(num_states, 2);
    QSL_StateInit();
    EXPECT_EQ(num_states, 1);
    // The null state leads to itself, so following the states from here never leaves it.
    EXPECT_EQ(states[0].next_state, 0);
    // Differs from states read from text, which have 0 when they do not jump.
    EXPECT_EQ(states[0].jump_state, -1);
    EXPECT_EQ(states[0].md5_anim, -1);
    // The reserved name is back at index 0, so real sprites and models count from 1 again.
    EXPECT_EQ(qsl_sprite_names, std::vector<std::string>{ "!NULL!" });
    EXPECT_EQ(qsl_model_names, std::vector<std::string>{ "!NULL!" });
}
}
