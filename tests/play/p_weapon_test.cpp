// Weapons in a player's hands on Freedoom's MAP01: shots by state tics
// with their ammunition, release and both-button rules, running dry,
// weapon keys and next/previous; clip rules and the rest that Freedoom's
// weapons lack on fixture weapons the test writes as definitions; the
// inventory's slots and upgrades; the benefit pass.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "qsl/benefits.h"
#include "qsl/sounds.h"
#include "qsl/things.h"
#include "qsl/weapons.h"
#include "src/engine/con_var.h"
#include "src/play/p_action.h"
#include "src/render/r_main.h"
#include "src/play/p_benefit.h"
#include "src/play/p_inventory.h"
#include "src/play/p_weapon.h"
#include "src/sound/s_sound.h"
#include "tests/play/player_harness.h"
#include "tests/support/sound_record.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_writer.h"

using namespace player_test;

namespace
{

// A pistol-like weapon: its fields and the states beyond the usual four.
std::string TestWeapon(const char *name, const char *fields, const char *attack,
                       const char *states = "")
{
    return std::string("[") + name + "]\n" +
           "AMMOTYPE=BULLETS;\nAMMOPERSHOT=1;\nAUTOMATIC=TRUE;\nBINDKEY=9;\nPRIORITY=1;\n"
           "ATTACK=PLAYER_PISTOL;\n" + fields +
           "STATES(UP)=PISG:A:1:NORMAL:RAISE;\nSTATES(DOWN)=PISG:A:1:NORMAL:LOWER;\n"
           "STATES(READY)=PISG:A:1:NORMAL:READY;\nSTATES(ATTACK)=" + attack + ";\n" + states;
}

const char *const shoot_cycle =
    "PISG:A:4:NORMAL:NOTHING,PISG:B:6:NORMAL:SHOOT,PISG:C:4:NORMAL:NOTHING,"
    "PISG:B:5:NORMAL:REFIRE,#READY";
// Reloading and discarding go straight back to READY, so the clip moves
// on the tic the weapon enters them.
const char *const quick_clip_states =
    "STATES(RELOAD)=PISG:A:1:NORMAL:READY;\nSTATES(DISCARD)=PISG:A:1:NORMAL:READY;\n";

// The fixture weapons, written as a definition lump in a PWAD mounted with
// Freedoom for the whole test program.
std::string FixtureWeapons()
{
    return std::string("<WEAPONS>\n") +
           TestWeapon("TEST_SEMI", "AUTOMATIC=FALSE;\n", shoot_cycle) +
           TestWeapon("TEST_KEY12", "BINDKEY=12;\n", shoot_cycle) +
           TestWeapon("TEST_FRESH", "CLIPSIZE=5;\nSPECIAL=FRESH,SWITCH;\n", shoot_cycle,
                      quick_clip_states) +
           TestWeapon("TEST_MANUAL", "CLIPSIZE=5;\nSPECIAL=MANUAL,PARTIAL;\n", shoot_cycle,
                      quick_clip_states) +
           TestWeapon("TEST_PARTIAL0", "CLIPSIZE=5;\nAMMOPERSHOT=0;\nSPECIAL=PARTIAL,TRIGGER,MANUAL;\n",
                      shoot_cycle, quick_clip_states) +
           // The secondary shoots from the primary's stock; only a shared
           // clip kicks.
           TestWeapon("TEST_SECONDARY",
                      "KICK=2;\nCLIPSIZE=5;\nSEC_AMMOTYPE=NOAMMO;\nSEC_ATTACK=PLAYER_PISTOL;\n",
                      shoot_cycle, "STATES(SECATTACK)=PISG:B:6:NORMAL:SEC_SHOOT,#READY;\n") +
           TestWeapon("TEST_SHARED",
                      "KICK=2;\nCLIPSIZE=5;\nSHARED_CLIP=TRUE;\nSEC_AMMOTYPE=NOAMMO;\n"
                      "SEC_ATTACK=PLAYER_PISTOL;\n",
                      shoot_cycle, "STATES(SECATTACK)=PISG:B:6:NORMAL:SEC_SHOOT,#READY;\n") +
           // Released at its NOFIRE_RETURN, the sequence resumes there.
           TestWeapon("TEST_RETURN", "",
                      "PISG:B:3:NORMAL:SHOOT,PISG:C:3:NORMAL:NOFIRE_RETURN,"
                      "PISG:B:3:NORMAL:SHOOT,PISG:C:3:NORMAL:REFIRE,#READY") +
           TestWeapon("TEST_ANIMATED", "SPECIAL=ANIMATED;\n", shoot_cycle) +
           TestWeapon("TEST_ZOOM", "ZOOM_FOV=10;\n", shoot_cycle) +
           TestWeapon("TEST_LIGHT", "", shoot_cycle,
                      "STATES(FLASH)=PISF:A:7:BRIGHT:DLIGHT_SET(77),#REMOVE;\n") +
           TestWeapon("TEST_SAW_CLIP", "AMMOTYPE=NOAMMO;\nCLIPSIZE=7;\n", shoot_cycle) +
           TestWeapon("TEST_BASE", "", shoot_cycle) +
           TestWeapon("TEST_UPGRADE", "UPGRADES=TEST_BASE;\n", shoot_cycle);
}

class WeaponTest : public freedoom_player_c
{
protected:
    void SetUp() override
    {
        if (krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
        {
            static krag_test::temp_dir_c dir;
            static const std::string wad = dir.File("weapons.wad");
            static const bool written =
                krag_test::wad_writer_c().Add("QSLWEAP", FixtureWeapons()).WriteTo(wad);
            ASSERT_TRUE(written);
            ASSERT_TRUE(krag_test::LoadWorld(krag_test::FREEDOOM2_WAD,
                                             krag_test::SharedCacheDir(), {wad}));
        }
        freedoom_player_c::SetUp();
    }

    weapondef_c *Def(const char *name)
    {
        weapondef_c *w = weapondefs.Lookup(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    int Give(const char *name)
    {
        int slot = -1;
        EXPECT_TRUE(P_AddWeapon(p, Def(name), &slot)) << name;
        return slot;
    }

    // Brings the weapon up and lets it rise until ready.
    void Hold(int slot)
    {
        p->pending_wp = slot;
        Run(60, Cmd());
        ASSERT_EQ(p->ready_wp, slot);
        ASSERT_EQ(p->pending_wp, WPSEL_NoChange);
    }

    void Key(int key)
    {
        Run(1, Cmd(0, 0, 0, BUTTON_WEAPON | (key << BUTTON_WEAPON_SHIFT)));
    }
};

// The tics of one firing cycle of a weapon held on attack, from its
// definition: each state lasts its tics, the REFIRE state's change lands
// at the next tic, or at once when the state has no tics; the shots fall
// at the SHOOT states.
struct cycle_s
{
    int period = 0;
    std::vector<int> shots;
};

cycle_s CycleOf(const weapondef_c *w)
{
    cycle_s c;
    int t = 0;
    for (int n = w->attack_state[0]; n; n = states[n].next_state)
    {
        const state_s &st = states[n];
        if (st.action == A_WeaponShoot)
            c.shots.push_back(t);
        if (st.action == A_ReFire)
        {
            c.period = t + (st.tics == 0 ? 0 : 1);
            break;
        }
        t += st.tics;
    }
    return c;
}

TEST_F(WeaponTest, EachWeaponShootsByItsStateTicsAndAmmunition)
{
    for (const char *name : {"PISTOL", "SHOTGUN", "CHAINGUN", "ROCKET_LAUNCHER", "PLASMA_RIFLE",
                             "BFG_9000", "SUPER_SHOTGUN"})
    {
        SCOPED_TRACE(name);
        StartMap("MAP01");
        const weapondef_c *w = Def(name);
        const int slot = SlotOf(name) >= 0 ? SlotOf(name) : Give(name);
        playerammo_t &ammo = p->ammo[w->ammo[0]];
        ammo.max = ammo.num = 5000;
        Hold(slot);

        const cycle_s cycle = CycleOf(w);
        ASSERT_GT(cycle.period, 0);
        ASSERT_FALSE(cycle.shots.empty());

        std::vector<int> shot_tics;
        int last = ammo.num;
        for (int t = 0; t < 350; t++)
        {
            Run(1, Cmd(0, 0, 0, BUTTON_FIRE));
            if (ammo.num != last)
            {
                EXPECT_EQ(last - ammo.num, w->ammopershot[0]);
                shot_tics.push_back(t);
                last = ammo.num;
            }
        }

        // Every gap between shots is one of the cycle's gaps.
        std::multiset<int> want_gaps;
        for (size_t i = 0; i < cycle.shots.size(); i++)
        {
            const int next = i + 1 < cycle.shots.size() ? cycle.shots[i + 1]
                                                        : cycle.shots[0] + cycle.period;
            want_gaps.insert(next - cycle.shots[i]);
        }
        ASSERT_GT(shot_tics.size(), 1u);
        for (size_t i = 1; i < shot_tics.size(); i++)
            EXPECT_GT(want_gaps.count(shot_tics[i] - shot_tics[i - 1]), 0u)
                << "gap " << shot_tics[i] - shot_tics[i - 1];
        const int cycles = 350 / cycle.period;
        EXPECT_NEAR(static_cast<int>(shot_tics.size()),
                    cycles * static_cast<int>(cycle.shots.size()), cycle.shots.size() + 1);
    }
}

// Every weapon of the base game is heard when it fires into empty space,
// from the player's body in the weapon's category.
TEST_F(WeaponTest, EachWeaponIsHeardWhenItFires)
{
    const struct
    {
        const char *weapon, *sound;
    } cases[] = {
        {"PISTOL", "PISTOL"},         {"SHOTGUN", "SHOTGN"},        {"SUPER_SHOTGUN", "DSHTGN"},
        {"CHAINGUN", "PISTOL"},       {"ROCKET_LAUNCHER", "RLAUNC"}, {"PLASMA_RIFLE", "PLASMA"},
        {"BFG_9000", "BFG"},          {"CHAINSAW", "SAWFUL"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.weapon);
        StartMap("MAP01");
        // Facing the wall behind the start, with nothing to aim at.
        p->mo->angle += ANG180;
        const weapondef_c *w = Def(c.weapon);
        const int slot = SlotOf(c.weapon) >= 0 ? SlotOf(c.weapon) : Give(c.weapon);
        if (w->ammo[0] >= 0)
            p->ammo[w->ammo[0]].max = p->ammo[w->ammo[0]].num = 500;
        Hold(slot);
        sfx_s *want = sfxdefs.GetEffect(c.sound);
        ASSERT_NE(want, nullptr);

        krag_test::sound_recorder_c sounds;
        const int ammo = w->ammo[0] >= 0 ? p->ammo[w->ammo[0]].num : 0;
        Run(70, Cmd(0, 0, 0, BUTTON_FIRE));
        if (w->ammo[0] >= 0)
            ASSERT_LT(p->ammo[w->ammo[0]].num, ammo) << "did not fire";
        int heard = 0;
        for (const krag_test::sound_event_s &e : sounds.started)
            if (e.sound == want)
            {
                heard++;
                EXPECT_EQ(e.category, SNCAT_OWNWEAPON);
                EXPECT_EQ(e.origin, p->mo);
            }
        EXPECT_GT(heard, 0) << c.sound << " never asked for";
    }
}

TEST_F(WeaponTest, ANonAutomaticWeaponNeedsAReleaseAndBothButtonsFireNothing)
{
    const int semi = Give("TEST_SEMI");
    Hold(semi);
    int &bullets = p->ammo[AM_Bullet].num;

    const int before = bullets;
    Run(100, Cmd(0, 0, 0, BUTTON_FIRE));
    EXPECT_EQ(bullets, before - 1);
    Run(1, Cmd());
    Run(30, Cmd(0, 0, 0, BUTTON_FIRE));
    EXPECT_EQ(bullets, before - 2);

    Run(30, Cmd());
    Run(100, Cmd(0, 0, 0, BUTTON_FIRE, XBUTTON_ALT_ATTACK));
    EXPECT_EQ(bullets, before - 2);
}

TEST_F(WeaponTest, RunningDryBringsUpTheBestUsableWeapon)
{
    const int shotgun = Give("SHOTGUN");
    p->ammo[AM_Shell].num = 2;
    Hold(shotgun);
    Run(200, Cmd(0, 0, 0, BUTTON_FIRE));
    EXPECT_EQ(p->ammo[AM_Shell].num, 0);
    EXPECT_EQ(p->ready_wp, SlotOf("PISTOL"));

    // With no ammunition at all the fist is what is left.
    p->ammo[AM_Bullet].num = 0;
    Run(200, Cmd(0, 0, 0, BUTTON_FIRE));
    EXPECT_EQ(p->ready_wp, SlotOf("FIST"));
}

TEST_F(WeaponTest, KeysCycleInOrderAndRememberTheirLastChoice)
{
    const int fist = SlotOf("FIST");
    const int pistol = SlotOf("PISTOL");
    const int saw = Give("CHAINSAW");
    const int shotgun = Give("SHOTGUN");
    const int ssg = Give("SUPER_SHOTGUN");
    p->ammo[AM_Shell].num = 20;

    // Key 1 with the fist in hand: the chainsaw comes after it by order
    // key (priority first); pressing again wraps to the fist.
    Hold(fist);
    Key(1);
    EXPECT_EQ(p->pending_wp, saw);
    Run(60, Cmd());
    ASSERT_EQ(p->ready_wp, saw);
    Key(1);
    EXPECT_EQ(p->pending_wp, fist);
    Run(60, Cmd());
    Key(1);
    Run(60, Cmd());
    ASSERT_EQ(p->ready_wp, saw);

    // Another key brings back the weapon last used with it, even when it
    // has no ammunition; a key never used takes the largest order key.
    Key(3);
    EXPECT_EQ(p->pending_wp, ssg);
    Run(60, Cmd());
    Key(3);
    EXPECT_EQ(p->pending_wp, shotgun);
    Run(60, Cmd());
    Key(2);
    Run(60, Cmd());
    ASSERT_EQ(p->ready_wp, pistol);
    p->ammo[AM_Shell].num = 0;
    Key(3);
    EXPECT_EQ(p->pending_wp, shotgun);
    Run(60, Cmd());
    Key(1);
    EXPECT_EQ(p->pending_wp, saw);
}

TEST_F(WeaponTest, NextAndPreviousSkipEmptyWeaponsAndWrap)
{
    const int fist = SlotOf("FIST");
    const int pistol = SlotOf("PISTOL");
    Give("SHOTGUN");
    const int chaingun = Give("CHAINGUN");
    p->ammo[AM_Shell].num = 0;

    Hold(pistol);
    Key(WEAPON_NUM_NEXT);
    EXPECT_EQ(p->pending_wp, chaingun);
    Run(60, Cmd());
    Key(WEAPON_NUM_NEXT);
    EXPECT_EQ(p->pending_wp, fist);
    Run(60, Cmd());
    Key(WEAPON_NUM_PREV);
    EXPECT_EQ(p->pending_wp, chaingun);
    // A change already pending is not replaced.
    Key(WEAPON_NUM_PREV);
    EXPECT_EQ(p->pending_wp, chaingun);
}

TEST_F(WeaponTest, KeysAboveNineAreNoKeys)
{
    const std::vector<int> before(std::begin(p->key_choices), std::end(p->key_choices));
    const std::vector<int> before_avail(std::begin(p->avail_weapons), std::end(p->avail_weapons));
    const int slot = Give("TEST_KEY12");
    Hold(slot);
    for (int k = 0; k < NUMWEAPONKEYS; k++)
        EXPECT_EQ(p->key_choices[k], before[k]) << k;
    for (int k = 0; k < NUMWEAPONKEYS; k++)
        EXPECT_EQ(p->avail_weapons[k], before_avail[k]) << k;
}

TEST_F(WeaponTest, FreshClipsReloadAtReadyAndManualReloadDiscardsAUsableClip)
{
    // A new weapon's clip is empty; FRESH fills it at READY.
    int &bullets = p->ammo[AM_Bullet].num;
    const int start = bullets;
    const int fresh = Give("TEST_FRESH");
    EXPECT_EQ(p->weapons[fresh].clip_size, 0);
    Hold(fresh);
    EXPECT_EQ(p->weapons[fresh].clip_size, 5);
    EXPECT_EQ(bullets, start - 5);

    const int reserve = bullets;
    while (p->weapons[fresh].clip_size > 0)
        Run(1, Cmd(0, 0, 0, BUTTON_FIRE));
    EXPECT_EQ(bullets, reserve);
    Run(20, Cmd());
    EXPECT_EQ(p->weapons[fresh].clip_size, 5);
    EXPECT_EQ(bullets, reserve - 5);

    // MANUAL with DISCARD: a clip that can still fire is thrown away, an
    // empty one reloads.
    const int manual = Give("TEST_MANUAL");
    Hold(manual);
    EXPECT_EQ(p->weapons[manual].clip_size, 0);
    Run(1, Cmd(0, 0, 0, 0, XBUTTON_RELOAD));
    Run(5, Cmd());
    ASSERT_EQ(p->weapons[manual].clip_size, 5);
    const int stock = bullets;
    Run(1, Cmd(0, 0, 0, BUTTON_FIRE));
    Run(30, Cmd());
    ASSERT_EQ(p->weapons[manual].clip_size, 4);
    Run(1, Cmd(0, 0, 0, 0, XBUTTON_RELOAD));
    EXPECT_EQ(p->weapons[manual].clip_size, 0);
    EXPECT_EQ(bullets, stock);
    Run(2, Cmd(0, 0, 0, 0, XBUTTON_RELOAD));
    EXPECT_EQ(p->weapons[manual].clip_size, 5);
    EXPECT_EQ(bullets, stock - 5);
}

// Definitions cannot write this weapon: the reader drops the ammunition
// type of a weapon that takes nothing a shot. A weapon changed after
// reading (as a patch or a script could) still reaches it, so the fixture's
// type is set here for the one test and put back.
TEST_F(WeaponTest, APartialClipOfNothingPerShotStartsNoReload)
{
    weapondef_c *w = Def("TEST_PARTIAL0");
    ASSERT_EQ(w->ammo[0], AM_DontCare);
    w->ammo[0] = AM_Bullet;
    const int slot = Give("TEST_PARTIAL0");
    p->ammo[AM_Bullet].num = 0;
    EXPECT_FALSE(P_WeaponCanRefill(p, slot, 0));
    Hold(slot);
    // The reload key finds nothing to move: no reload of nothing runs.
    Run(5, Cmd(0, 0, 0, 0, XBUTTON_RELOAD));
    EXPECT_EQ(p->ammo[AM_Bullet].num, 0);
    EXPECT_EQ(p->weapons[slot].clip_size, 0);
    w->ammo[0] = AM_DontCare;
}

TEST_F(WeaponTest, TheSecondaryAttackKicksOnlyOnASharedClip)
{
    level_flags.weaponkick = true;
    for (const char *name : {"TEST_SECONDARY", "TEST_SHARED"})
    {
        SCOPED_TRACE(name);
        const int slot = Give(name);
        p->weapons[slot].clip_size = 5;
        Hold(slot);
        // READY's change lands at the next tic, where SEC_SHOOT kicks (the
        // kick then starts to wear off within the tic).
        p->kick_offset = 0;
        Run(2, Cmd(0, 0, 0, 0, XBUTTON_ALT_ATTACK));
        ASSERT_EQ(p->psprites[ps_weapon].state, &states[Def(name)->attack_state[1]]);
        if (Def(name)->shared_clip)
            EXPECT_GT(p->kick_offset, 0);
        else
            EXPECT_FLOAT_EQ(p->kick_offset, 0);
        Run(30, Cmd());
    }
}

TEST_F(WeaponTest, ReleasedAtNoFireReturnTheAttackResumesThere)
{
    const int slot = Give("TEST_RETURN");
    Hold(slot);
    const int first = Def("TEST_RETURN")->attack_state[0];
    // Held through the first shot, released at the NOFIRE_RETURN state.
    Run(4, Cmd(0, 0, 0, BUTTON_FIRE));
    Run(10, Cmd());
    ASSERT_EQ(p->remember_atk[0], first + 2);
    // The next press starts at the second shot, not the first (READY's
    // change lands at the next tic).
    Run(2, Cmd(0, 0, 0, BUTTON_FIRE));
    EXPECT_EQ(p->psprites[ps_weapon].state, &states[first + 2]);
}

TEST_F(WeaponTest, AnAnimatedWeaponIsUpAndDownAtOnce)
{
    const int animated = Give("TEST_ANIMATED");
    p->pending_wp = animated;
    // The pistol lowers by 6 a tic; then the animated weapon is up at once.
    int tics = 0;
    while (p->ready_wp != animated && tics < 40)
    {
        Run(1, Cmd());
        tics++;
    }
    EXPECT_GE(tics, 96 / 6);
    EXPECT_FLOAT_EQ(p->psprites[ps_weapon].sy, 0);

    p->pending_wp = SlotOf("PISTOL");
    Run(3, Cmd());
    EXPECT_EQ(p->ready_wp, SlotOf("PISTOL"));
}

TEST_F(WeaponTest, ZoomTakesTheWeaponsFieldOrTheDefault)
{
    const int pistol = SlotOf("PISTOL");
    Hold(pistol);
    level_flags.limit_zoom = false;
    Run(1, Cmd(0, 0, 0, 0, XBUTTON_ZOOM));
    EXPECT_EQ(p->zoom_fov, r_zoomfov.d);
    Run(1, Cmd(0, 0, 0, 0, XBUTTON_ZOOM));
    EXPECT_EQ(p->zoom_fov, 0);
    level_flags.limit_zoom = true;
    Run(1, Cmd(0, 0, 0, 0, XBUTTON_ZOOM));
    EXPECT_EQ(p->zoom_fov, 0);

    // A field of its own zooms even where the level limits zooming.
    Hold(Give("TEST_ZOOM"));
    Run(1, Cmd(0, 0, 0, 0, XBUTTON_ZOOM));
    EXPECT_EQ(p->zoom_fov, 10);
}

TEST_F(WeaponTest, ALightActionInAWeaponStateTakesThatStatesArgument)
{
    Hold(Give("TEST_LIGHT"));
    // The body's own state has no argument; the flash state's is used.
    Run(8, Cmd(0, 0, 0, BUTTON_FIRE));
    EXPECT_FLOAT_EQ(p->mo->dlight.qty, 77);
    EXPECT_FLOAT_EQ(p->mo->dlight.target, 77);
}

//
// Inventory
//

TEST_F(WeaponTest, UpgradesTakeOverTheirBasesKeyChoices)
{
    const int base = Give("TEST_BASE");
    Hold(base);
    ASSERT_EQ(p->key_choices[9], base);

    // The base is in hand: the upgrade becomes the pending weapon.
    const int up = Give("TEST_UPGRADE");
    EXPECT_FALSE(p->weapons[base].owned);
    EXPECT_EQ(p->weapons[base].flags, PLWEP_Removing);
    EXPECT_EQ(p->key_choices[9], up);
    EXPECT_EQ(p->pending_wp, up);

    // The base cannot be given while its upgrade is owned.
    int slot;
    EXPECT_FALSE(P_AddWeapon(p, Def("TEST_BASE"), &slot));
    Run(60, Cmd());
    EXPECT_EQ(p->ready_wp, up);
    EXPECT_EQ(p->weapons[base].info, nullptr);
    EXPECT_EQ(p->weapons[base].flags, 0);
}

TEST_F(WeaponTest, RemovingTheWeaponInHandLowersItBeforeItsSlotIsReused)
{
    const int pistol = SlotOf("PISTOL");
    Hold(pistol);
    EXPECT_TRUE(P_RemoveWeapon(p, Def("PISTOL")));
    EXPECT_FALSE(P_RemoveWeapon(p, Def("PISTOL")));
    EXPECT_EQ(p->weapons[pistol].flags, PLWEP_Removing);
    EXPECT_EQ(p->avail_weapons[2], 0);

    // Not reused while it is being lowered.
    int slot;
    ASSERT_TRUE(P_AddWeapon(p, Def("SHOTGUN"), &slot));
    EXPECT_NE(slot, pistol);
    Run(60, Cmd());
    EXPECT_EQ(p->weapons[pistol].info, nullptr);
    EXPECT_NE(p->ready_wp, pistol);
    ASSERT_TRUE(P_AddWeapon(p, Def("CHAINGUN"), &slot));
    EXPECT_EQ(slot, pistol);
}

TEST_F(WeaponTest, AFullInventoryTakesNoMoreAndClipsWithoutAmmunitionStartFull)
{
    // Fill every slot with copies of the chaingun.
    std::vector<std::unique_ptr<weapondef_c>> copies;
    int given = 0;
    for (int i = 0; i < MAXWEAPONS + 1; i++)
    {
        auto w = std::make_unique<weapondef_c>("COPY");
        w->CopyDetail(*Def("CHAINGUN"));
        if (P_AddWeapon(p, w.get(), nullptr))
            given++;
        copies.push_back(std::move(w));
    }
    EXPECT_EQ(given, MAXWEAPONS - 2);  // the fist and pistol hold two

    P_DestroyAllPlayers();
    StartMap("MAP01");
    const int saw = Give("TEST_SAW_CLIP");
    EXPECT_EQ(p->weapons[saw].clip_size, 7);
    P_DestroyAllPlayers();
}

TEST_F(WeaponTest, TheArmourTotalStopsAt999AndEmptyClassesLoseTheirType)
{
    p->armours[0] = 600;
    p->armours[1] = 600;
    p->armour_types[2] = p->mo->info;
    P_UpdateTotalArmour(p);
    EXPECT_FLOAT_EQ(p->totalarmour, 999);
    EXPECT_EQ(p->armour_types[2], nullptr);
}

//
// The benefit pass
//

struct benefit_row_s
{
    const char *name;
    int type;
    int sub;
    float amount, limit;
    bool lose;
    bool with_item, dropped;
    int skill;
    bool got_it;
};

TEST_F(WeaponTest, TheBenefitPassGivesAndTakesEachKind)
{
    mobj_s *item = P_MobjCreateObject(p->mo->x, p->mo->y, p->mo->z, p->mo->info);

    struct check_s
    {
        benefit_row_s row;
        std::function<float()> value;
        float want;
    };
    auto bullets = [this] { return static_cast<float>(p->ammo[AM_Bullet].num); };
    auto bullet_max = [this] { return static_cast<float>(p->ammo[AM_Bullet].max); };
    auto health = [this] { return p->health; };
    auto green = [this] { return p->armours[0]; };
    auto scuba = [this] { return p->powers[PW_Scuba]; };
    auto cards = [this] { return static_cast<float>(p->cards); };
    const check_s rows[] = {
        {{"ammo", BENEFIT_AMMO, AM_Bullet, 10, 0, false, false, false, 2, true}, bullets, 60},
        {{"ammo of an item, skill 4", BENEFIT_AMMO, AM_Bullet, 10, 0, false, true, false, 4, true},
         bullets, 70},
        {{"ammo without item, skill 0", BENEFIT_AMMO, AM_Bullet, 10, 0, false, false, false, 0, true},
         bullets, 60},
        {{"a dropped item's half", BENEFIT_AMMO, AM_Bullet, 10, 0, false, true, true, 2, true},
         bullets, 55},
        {{"ammo over the limit", BENEFIT_AMMO, AM_Bullet, 500, 0, false, false, false, 2, true},
         bullets, 200},
        {{"ammo lost", BENEFIT_AMMO, AM_Bullet, 80, 0, true, false, false, 2, true}, bullets, 0},
        {{"limit raised", BENEFIT_AMMOLIMIT, AM_Bullet, 400, 0, false, false, false, 2, true},
         bullet_max, 400},
        {{"limit never lowered by a gift", BENEFIT_AMMOLIMIT, AM_Bullet, 100, 0, false, false, false,
          2, true},
         bullet_max, 200},
        {{"limit lowered, ammo cut", BENEFIT_AMMOLIMIT, AM_Bullet, 20, 0, true, false, false, 2, true},
         bullets, 20},
        {{"health", BENEFIT_HEALTH, 0, 25, 110, false, false, false, 2, true}, health, 110},
        {{"health at its limit", BENEFIT_HEALTH, 0, 25, 100, false, false, false, 2, false}, health,
         100},
        {{"armour simple", BENEFIT_ARMOUR, 0, 150, 100, false, false, false, 2, true}, green, 100},
        {{"power in seconds", BENEFIT_POWERUP, PW_Scuba, 2, 60, false, false, false, 2, true}, scuba,
         70},
        {{"power lost", BENEFIT_POWERUP, PW_Scuba, 1, 60, true, false, false, 2, false}, scuba, 0},
        {{"keys", BENEFIT_KEY, 6, 0, 0, false, false, false, 2, true}, cards, 6},
    };
    for (const check_s &c : rows)
    {
        SCOPED_TRACE(c.row.name);
        StartMap("MAP01");
        item = P_MobjCreateObject(p->mo->x, p->mo->y, p->mo->z, p->mo->info);
        if (c.row.dropped)
            item->flags |= MF_DROPPED;
        gameskill = c.row.skill;
        benefit_s be{};
        be.type = c.row.type;
        be.sub.type = c.row.sub;
        be.amount = c.row.amount;
        be.limit = c.row.limit;

        pickup_info_t pu;
        pu.Init(p, &be, c.row.lose);
        pu.item = c.row.with_item ? item : nullptr;
        pu.dropped = c.row.dropped;
        P_RunBenefitPass(&pu);
        EXPECT_EQ(pu.got_it, c.row.got_it);
        EXPECT_FLOAT_EQ(c.value(), c.want);
    }
    gameskill = 2;
}

TEST_F(WeaponTest, UpgradeArmourTurnsLowerClassesIntoTheHigher)
{
    mobj_s *item = P_MobjCreateObject(p->mo->x, p->mo->y, p->mo->z, p->mo->info);
    p->armours[0] = 100;
    P_UpdateTotalArmour(p);
    benefit_s be{};
    be.type = BENEFIT_ARMOUR;
    be.sub.type = 1;
    be.amount = 200;
    be.limit = 200;
    EXPECT_TRUE(P_GiveBenefitList(p, item, &be, false));
    // Room of 100 under the limit plus the 100 green taken up.
    EXPECT_FLOAT_EQ(p->armours[1], 200);
    EXPECT_FLOAT_EQ(p->armours[0], 0);
    EXPECT_FLOAT_EQ(p->totalarmour, 200);
    EXPECT_FALSE(P_GiveBenefitList(p, item, &be, false));
}

TEST_F(WeaponTest, AWeaponBenefitFillsTheNewWeaponFirst)
{
    benefit_s ammo{};
    ammo.type = BENEFIT_AMMO;
    ammo.sub.type = AM_Shell;
    ammo.amount = 8;
    benefit_s gun{};
    gun.next = &ammo;
    gun.type = BENEFIT_WEAPON;
    gun.sub.weap = Def("SHOTGUN");
    gun.amount = 1;

    pickup_info_t pu;
    pu.Init(p, &gun, false);
    P_RunBenefitPass(&pu);
    EXPECT_TRUE(pu.got_it);
    EXPECT_EQ(pu.new_weapon, SlotOf("SHOTGUN"));
    EXPECT_EQ(pu.new_ammo, AM_Shell);
    EXPECT_EQ(p->ammo[AM_Shell].num, 8);

    // Lost again.
    pu.Init(p, &gun, true);
    P_RunBenefitPass(&pu);
    EXPECT_EQ(SlotOf("SHOTGUN"), -1);
    EXPECT_EQ(p->ammo[AM_Shell].num, 0);
}

}  // namespace
