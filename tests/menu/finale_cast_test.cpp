// The cast call on freedoom2: the order of the members and its wrap, a key
// killing a member (OVERKILL by the miscellaneous random numbers, set up
// here), the attacks at the 24th state change with their sounds, the
// drawing of a sprite and of a model, and casts that content or a patch
// made unfit.
#include "tests/menu/wi_harness.h"

#include <GL/glew.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "qsl/attacks.h"
#include "qsl/states.h"
#include "qsl/things.h"
#include "src/engine/e_input.h"
#include "src/menu/f_finale.h"
#include "src/render/r_main.h"
#include "src/render/r_model.h"
#include "src/engine/m_random.h"
#include "tests/support/model_files.h"
#include "tests/support/render_view.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_writer.h"

using wi_test::drawn_s;

namespace
{
// The miscellaneous sequence steps through rndtable one place per draw:
// after a few draws its place is known, and the next value can be chosen
// by drawing until it comes up.
class misc_random_c
{
public:
    misc_random_c()
    {
        int seen[6];
        for (int &v : seen)
            v = M_Random();
        for (int i = 0; i < 256 && index < 0; i++)
        {
            bool match = true;
            for (int k = 0; k < 6 && match; k++)
                match = rndtable[(i + k) & 0xFF] == seen[k];
            if (match)
                index = (i + 5) & 0xFF;
        }
        EXPECT_GE(index, 0);
    }
    int Next() const { return rndtable[(index + 1) & 0xFF]; }
    template <typename Pred>
    void DrawUntilNext(Pred pred)
    {
        while (!pred(Next()))
        {
            M_Random();
            index = (index + 1) & 0xFF;
        }
    }

private:
    int index = -1;
};

// Members of our own in model states, mounted with every cast test's world
// and without a cast number until a test gives them one: a box 32 across
// and 40 tall with a red skin 1, its fans turned round so that the faces
// the cast shows are front faces (clockwise) to the flat drawing; and a
// skeletal box.
const std::string &CastModelWad()
{
    static krag_test::temp_dir_c dir;
    static const std::string path = [] {
        krag_test::md2_desc_s box = krag_test::BoxMD2(32, 40, 1);
        for (krag_test::md2_desc_s::strip_s &strip : box.strips)
            if (strip.fan)
                std::reverse(strip.points.begin() + 1, strip.points.end());
        krag_test::wad_writer_c wad;
        wad.Add("CSTMMD2", krag_test::WriteMD2(box))
            .Add("CSTSMD5", krag_test::BoxMD5(32, 40, "CSTSSKN.png"))
            .Add("CSTSANIM", krag_test::WriteMD5Anim({ { "origin", -1, 4, 0, { 0, 0, 0 }, { 0, 0, 0 } } },
                                                     { { 0 }, { 40 } }, 1))
            .Add("QSLTHING", "<THINGS>\n"
                             "[CAST_MODEL:9200]\nRADIUS=16;\nHEIGHT=40;\n"
                             "STATES(CHASE)=CSTM:@1:-1:NORMAL:NOTHING;\n"
                             "[CAST_SKELETAL:9201]\nRADIUS=16;\nHEIGHT=40;\n"
                             "STATES(CHASE)=CSTS:%CSTSANIM%1:-1:NORMAL:NOTHING;\n")
            .Add("QSLIMAGE", "<IMAGES>\n"
                             "[spr:CSTMSKN1] IMAGE_DATA = COLOUR:#C02020;\n"
                             "[spr:CSTSSKN] IMAGE_DATA = COLOUR:#C02020;\n");
        const std::string written = dir.File("cast_models.wad");
        EXPECT_TRUE(wad.WriteTo(written));
        return written;
    }();
    return path;
}

class CastTest : public wi_test::front_end_test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LoadWorld(krag_test::FREEDOOM2_WAD, { CastModelWad() }));
        MakePlayers(1);
        currmap = Level("MAP30");
        fin.Default();
        fin.docast = true;
    }

    void TearDown() override
    {
        Restore();
        if (window_open)
            krag_test::CloseRenderWindow();
        front_end_test::TearDown();
    }

    // Undoes the changes, the latest first.
    void Restore()
    {
        for (auto r = restore.rbegin(); r != restore.rend(); ++r)
            (*r)();
        restore.clear();
    }

    // Changes a field of the content for this test only.
    template <typename T>
    void Change(T *field, T value)
    {
        T old = *field;
        restore.push_back([field, old] { *field = old; });
        *field = value;
    }

    static mobjtype_c *Thing(const char *name) { return mobjtypes.Lookup(name); }

    void Start()
    {
        gamestate = GS_NONE;
        gameaction = GA_NONE;
        F_StartFinale(&fin, GA_NONE);
    }

    static void Key()
    {
        event_t ev = {};
        ev.type = ev_keydown;
        ev.value = ' ';
        F_Responder(&ev);
    }

    // Tics until another member appears (at most `limit`).
    static int UntilNextMember(int limit = 3000)
    {
        const mobjtype_c *was = F_Screen().castorder;
        int n = 0;
        while (F_Screen().castorder == was && n < limit)
            F_Ticker(), n++;
        return n;
    }

    // Whether the state lies in the thing's range starting at `first`.
    static bool InSequence(int state, int first)
    {
        for (int s = first, n = 0; s && n < 64; s = states[s].next_state, n++)
            if (s == state)
                return true;
        return false;
    }

    map_finaledef_c fin;
    std::vector<std::function<void()>> restore;
    bool window_open = false;
};

TEST_F(CastTest, MembersComeInCastOrderFromTwoWithThePlayerLastThenAgain)
{
    Start();
    ASSERT_EQ(gamestate, GS_FINALE);
    ASSERT_EQ(F_Screen().stage, f_cast);
    krag_test::sound_recorder_c sounds;

    std::vector<int> order{F_Screen().castorder->castorder};
    F_Ticker();
    for (int i = 0; i < 36; i++)
        F_Ticker();
    for (int m = 0; m < 18; m++)
    {
        Key();
        F_Ticker();
        EXPECT_TRUE(F_Screen().castdeath) << order.back();
        size_t before = sounds.started.size();
        ASSERT_LT(UntilNextMember(), 3000) << "after " << order.back();
        order.push_back(F_Screen().castorder->castorder);
        EXPECT_FALSE(F_Screen().castdeath);
        EXPECT_EQ(F_Screen().caststate, F_Screen().castorder->chase_state);
        // The newcomer's sighting sound, when it has one.
        if (F_Screen().castorder->sighting_sound)
        {
            EXPECT_FALSE(wi_test::Heard(sounds, before).empty()) << order.back();
        }
    }
    std::vector<int> want;
    for (int n = 2; n <= 17; n++)
        want.push_back(n);
    want.push_back(1);
    want.push_back(2);
    want.push_back(3);
    EXPECT_EQ(order, want);
}

TEST_F(CastTest, AKillIsAnOverkillWhenTheRandomNumberIs31OrLess)
{
    const mobjtype_c *zombie = Thing("ZOMBIEMAN");
    struct case_s
    {
        bool low;
        int first_state;
    };
    const case_s cases[] = {
        {true, zombie->overkill_state},
        {false, zombie->death_state},
    };
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(c.low);
        Start();
        ASSERT_EQ(F_Screen().castorder, zombie);
        for (int i = 0; i < 36; i++)
            F_Ticker();
        krag_test::sound_recorder_c sounds;
        misc_random_c random;
        random.DrawUntilNext([&](int v) { return c.low ? v <= 31 : v > 31; });
        Key();
        F_Ticker();
        EXPECT_TRUE(F_Screen().castdeath);
        EXPECT_EQ(F_Screen().caststate, c.first_state);
        EXPECT_EQ(F_Screen().castframes, 0);
        EXPECT_FALSE(F_Screen().castattacking);
        ASSERT_FALSE(sounds.started.empty());
        EXPECT_EQ(sounds.started.back().sound, zombie->deathsound);
        // A second key while dying changes nothing.
        int state = F_Screen().caststate;
        Key();
        F_Ticker();
        EXPECT_EQ(F_Screen().caststate, state);
    }
}

TEST_F(CastTest, AttacksStartAtThe24thStateChangeAndAlternateCloseAndRange)
{
    // The imp has both attacks; it is made the first member here.
    mobjtype_c *imp = Thing("IMP");
    Change(&Thing("ZOMBIEMAN")->castorder, 0);
    Change(&imp->castorder, 2);
    Start();
    ASSERT_EQ(F_Screen().castorder, imp);
    krag_test::sound_recorder_c sounds;

    std::vector<bool> kinds;  // castonmelee of each attack
    bool attacking = false;
    for (int t = 0; t < 2000 && kinds.size() < 3; t++)
    {
        int frames = F_Screen().castframes;
        F_Ticker();
        const finale_screen_s s = F_Screen();
        if (s.castattacking && !attacking)
        {
            EXPECT_EQ(frames, 23);
            EXPECT_EQ(s.castframes, 24);
            kinds.push_back(s.castonmelee);
            EXPECT_TRUE(InSequence(s.caststate, s.castonmelee ? imp->melee_state : imp->missile_state));
        }
        if (attacking && !s.castattacking)
        {
            EXPECT_EQ(s.castframes, 0);
            EXPECT_EQ(s.caststate, imp->chase_state);
        }
        attacking = s.castattacking;
    }
    EXPECT_EQ(kinds, (std::vector<bool>{true, false, true}));
    // The range attack's launch: the imp's fireball's sound.
    const atkdef_c *range = imp->rangeattack;
    ASSERT_NE(range, nullptr);
    sfx_s *launch = range->implicit_thing ? range->implicit_thing->sighting_sound : nullptr;
    if (launch)
    {
        EXPECT_NE(std::find_if(sounds.started.begin(), sounds.started.end(),
                               [&](const krag_test::sound_event_s &e) { return e.sound == launch; }),
                  sounds.started.end());
    }
}

TEST_F(CastTest, TheMemberStandsOnBossbackUnderItsTitle)
{
    Start();
    std::vector<drawn_s> drawn = DrawFrame(F_Drawer);
    ASSERT_GE(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].name, "BOSSBACK");
    // The sprite of the member's state, drawn last, standing about the
    // cast position (160, 170).
    const drawn_s &sprite = drawn.back();
    EXPECT_EQ(sprite.name.substr(0, 4), "POSS");
    EXPECT_GT(sprite.y + sprite.h, 140);
    EXPECT_LT(sprite.y + sprite.h, 200);
    EXPECT_LT(std::abs(sprite.x + sprite.w / 2 - 160), 20);
    // The title's letters, centred, at y 180.
    float left = 320, right = 0;
    for (size_t i = 1; i + 1 < drawn.size(); i++)
    {
        EXPECT_GE(drawn[i].y, 175);
        left = std::min(left, drawn[i].x);
        right = std::max(right, drawn[i].x + drawn[i].w);
    }
    EXPECT_LT(std::abs((left + right) / 2 - 160), 4);
}

// The frame the finale draws in a window, read back; the depth buffer is
// left full of the nearest depth, as a drawing before it may leave it.
krag_test::view_frame_s DrawCastFrame()
{
    glClearColor(0, 0, 0, 1);
    glClearDepth(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearDepth(1);
    HUD_FrameSetup(0);
    F_Drawer();
    return krag_test::ReadDrawnFrame();
}

// The frames of a case are written beside the test (cast_shots/) when it
// has failed, for a person to see what was drawn.
void KeepOnFailure(const krag_test::view_frame_s &without, const krag_test::view_frame_s &with,
                   const std::string &name)
{
    if (!testing::Test::HasFailure())
        return;
    mkdir("cast_shots", 0755);
    const std::pair<const krag_test::view_frame_s *, const char *> frames[] = {
        { &without, "without" }, { &with, "with" }
    };
    for (const auto &[frame, which] : frames)
    {
        const std::string path = "cast_shots/" + name + "_" + which + ".png";
        if (frame->WritePng(path))
            printf("kept %s\n", path.c_str());
    }
}

TEST_F(CastTest, AMemberInAModelStateStandsAsItsModelInItsSkin)
{
    ASSERT_NO_FATAL_FAILURE(krag_test::OpenRenderWindow(640, 480));
    if (IsSkipped())
        return;
    window_open = true;
    hud_gl = &hud_real_gl;

    enum look_e
    {
        RED,    // its skin
        DUMMY,  // the dummy skin's pink and purple
    };
    struct case_s
    {
        const char *thing;
        int skin;
        look_e look;
        // The state's frame, and how far that frame's pose lifts the box.
        int frame;
        float lift;
    };
    const case_s cases[] = {
        { "CAST_MODEL", 1, RED, 0, 0 },
        { "CAST_MODEL", 2, DUMMY, 0, 0 },   // a skin the model does not have
        { "CAST_MODEL", 10, DUMMY, 0, 0 },  // beyond the skin numbers
        // The skeletal box wears its mesh's skin, whatever the skin number,
        // and stands in the pose of its state's frame.
        { "CAST_SKELETAL", 10, RED, 0, 0 },
        { "CAST_SKELETAL", 1, RED, 1, 40 },
    };
    const int md5scale = r_md5scale.d;
    for (const case_s &c : cases)
    {
        SCOPED_TRACE(std::string(c.thing) + " skin " + std::to_string(c.skin));
        mobjtype_c *member = Thing(c.thing);
        ASSERT_NE(member, nullptr);
        Change(&Thing("ZOMBIEMAN")->castorder, 0);
        Change(&member->castorder, 2);
        Change(&member->model_skin, c.skin);
        Start();
        ASSERT_EQ(F_Screen().castorder, member);
        state_s &st = states[F_Screen().caststate];
        ASSERT_TRUE(st.flags & STATEF_MODEL);
        Change(&st.frame, static_cast<int16_t>(c.frame));
        restore.push_back([md5scale] { r_md5scale = md5scale; });

        // Against the same screen without the model: a frame the keyframe
        // model does not have, a skeletal model scaled to a point.
        const bool skeletal = W_GetModel(st.sprite)->modeltype == MODEL_MD5_UNIFIED;
        if (skeletal)
            r_md5scale = 0;
        else
            st.frame = 99;
        const krag_test::view_frame_s without = DrawCastFrame();
        r_md5scale = 1;
        st.frame = static_cast<int16_t>(c.frame);
        const krag_test::view_frame_s with = DrawCastFrame();
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << "the 2D layer goes on without depth";

        krag_test::pixel_box_s box;
        const int changed = krag_test::ChangedPixels(without, with, &box);
        long r = 0, g = 0, b = 0;
        for (int py = 0; py < with.h; py++)
            for (int px = 0; px < with.w; px++)
                if (with.At(px, py) != without.At(px, py))
                {
                    const krag_test::pixel_s p = with.At(px, py);
                    r += p.r, g += p.g, b += p.b;
                }
        if (changed > 0)
            r /= changed, g /= changed, b /= changed;
        // What was seen comes first, so that a failure below shows it.
        float x, y, sx, sy;
        HUD_GetCastPosition(&x, &y, &sx, &sy);
        printf("%s skin %d: %d pixels in (%.0f %.0f)-(%.0f %.0f), mean (%ld %ld %ld); cast "
               "position (%.1f %.1f), scale %.3f\n",
               c.thing, c.skin, changed, box.x1, box.y1, box.x2, box.y2, r, g, b, x, y, sy);
        fflush(stdout);
        const std::string name = std::string(c.thing) + "_skin" + std::to_string(c.skin) +
                                 "_frame" + std::to_string(c.frame);
        if (changed == 0)
        {
            ADD_FAILURE() << "nothing drawn";
            KeepOnFailure(without, with, name);
            Restore();
            continue;
        }
        // The box stands on the cast position (raised by its pose), 32 by
        // 40 units of the virtual screen.
        EXPECT_NEAR(box.x1, x - 16 * sy, 2);
        EXPECT_NEAR(box.x2, x + 16 * sy, 2);
        EXPECT_NEAR(box.y1, y + c.lift * sy, 2);
        EXPECT_NEAR(box.y2, y + (c.lift + 40) * sy, 2);
        EXPECT_GT(changed, 0.9f * box.Area());

        if (c.look == RED)
        {
            EXPECT_GT(r, g + 60);
            EXPECT_GT(r, b + 60);
        }
        else
        {
            EXPECT_GT(r, g + 40);
            EXPECT_GT(b, g + 20);
        }
        KeepOnFailure(without, with, name);
        Restore();
    }
}

TEST_F(CastTest, CastsThatContentMadeUnfitAreHandled)
{
    mobjtype_c *zombie = Thing("ZOMBIEMAN");

    // A member without death states shrugs the kill off.
    {
        Change(&zombie->death_state, 0);
        Change(&zombie->overkill_state, 0);
        Start();
        for (int i = 0; i < 36; i++)
            F_Ticker();
        Key();
        F_Ticker();
        EXPECT_FALSE(F_Screen().castdeath);
        Restore();
    }

    // A range-attack state without a range attack makes no sound; with
    // its shot the shot's engaged sound is heard (given here: the
    // content's pistol shot names only an attempt sound).
    ASSERT_NE(zombie->rangeattack, nullptr);
    sfx_s *shot = sfxdefs.GetEffect("PISTOL");
    Change(&zombie->rangeattack->sound, shot);
    for (bool with_attack : {true, false})
    {
        SCOPED_TRACE(with_attack);
        if (!with_attack)
            Change(&zombie->rangeattack, (atkdef_c *)nullptr);
        Start();
        krag_test::sound_recorder_c sounds;
        bool attacked = false;
        for (int t = 0; t < 400; t++)
        {
            F_Ticker();
            attacked |= F_Screen().castattacking;
        }
        EXPECT_TRUE(attacked);
        EXPECT_EQ(F_Screen().castorder, zombie);
        bool heard = std::find_if(sounds.started.begin(), sounds.started.end(),
                                  [&](const krag_test::sound_event_s &e) {
                                      return e.sound == shot;
                                  }) != sounds.started.end();
        EXPECT_EQ(heard, with_attack);
    }
    Restore();

    // A member that cannot walk is passed over.
    Change(&Thing("SHOTGUN_GUY")->chase_state, 0);
    Start();
    for (int i = 0; i < 36; i++)
        F_Ticker();
    Key();
    UntilNextMember();
    EXPECT_EQ(F_Screen().castorder->castorder, 4);
    Restore();

    // A cast without members is no stage: the finale's action follows at once.
    for (int i = 0; i < mobjtypes.GetSize(); i++)
        Change(&mobjtypes[i]->castorder, 0);
    gamestate = GS_INTERMISSION;
    gameaction = GA_NONE;
    F_StartFinale(&fin, GA_NEXT_MAP);
    EXPECT_EQ(gameaction, GA_NEXT_MAP);
    EXPECT_EQ(gamestate, GS_INTERMISSION);
}
}  // namespace
