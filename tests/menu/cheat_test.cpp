// Cheat codes typed at a real player on freedoom2's MAP01: every word's
// effect on the player (and the level) with its message, the matching
// rules (a wrong letter restarts a word and is not its new start, an empty
// word never completes), when no word listens at all, and the level and
// music changes the questions lead to.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qsl/language.h"
#include "qsl/levels.h"
#include "qsl/things.h"
#include "qsl/weapons.h"
#include "src/engine/con_var.h"
#include "src/engine/e_dirs.h"
#include "src/engine/e_input.h"
#include "src/engine/e_keys.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/hud/hu_stuff.h"
#include "src/menu/m_cheat.h"
#include "src/menu/m_menu.h"
#include "src/menu/m_menu_local.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "src/rad/rad_main.h"
#include "tests/support/play_world.h"
#include "tests/support/temp_dir.h"

extern cvar_c debug_hom, debug_fps, debug_pos;

namespace
{
// Each test starts from a fresh MAP01 with p at the console player and the words listening. Words
// are named by their language entry and typed through M_CheatResponder one key at a time, so the
// tests follow whatever letters the chosen language gives. The results are then read straight from
// the player, the globals and the current message.
class Cheats : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!krag_test::HaveIwad(krag_test::FREEDOOM2_WAD))
            GTEST_SKIP() << "freedoom2 is not installed";
        // A failed ASSERT in SetUp keeps the test body from running, so the tests may use p and
        // p->mo without checking them again.
        ASSERT_TRUE(krag_test::LoadWorld(krag_test::FREEDOOM2_WAD, krag_test::SharedCacheDir()));
        // The test world mounts the languages without choosing one.
        if (!language.GetName(-1))
            language.Select(0);
        // Comes after a language is chosen, because the words are language entries.
        M_CheatInit();
        ASSERT_TRUE(krag_test::StartNewGame("MAP01", 2));
        p = players[consoleplayer1];
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->mo, nullptr);
        // Both conditions for listening are set here: with cheats off or a script menu active,
        // typed keys do not count.
        level_flags.cheats = true;
        rts_menuactive = false;
    }
    // The flag is a global that outlives the fixture, so it is put back for whichever test runs
    // next.
    void TearDown() override { rts_menuactive = false; }

    // Types the word; every key goes on to the other responders.
    void Type(const char *word)
    {
        for (const char *c = word; *c; c++)
        {
            // The cast keeps letters above 127 from becoming negative key codes where char is
            // signed.
            event_t ev = {ev_keydown, (unsigned char)*c, 0};
            EXPECT_FALSE(M_CheatResponder(&ev)) << *c;
        }
    }
    // Types the word of the language entry.
    void TypeEntry(const char *entry) { Type(language[entry]); }

    // Returns a copy, so the text can be compared by content and stays the same when a later
    // message arrives.
    static std::string Message() { return HU_CurrentMessage(); }
    static std::string Text(const char *entry) { return language[entry]; }

    // Gives 1 if an owned slot holds the weapon, else 0, however many slots match. Slots without a
    // definition are passed over before the name is read, and the name must match in case too.
    static int Owned(const player_s *pl, const char *weapon)
    {
        for (const playerweapon_t &w : pl->weapons)
            if (w.owned && w.info && strcmp(w.info->name.c_str(), weapon) == 0)
                return 1;
        return 0;
    }
    static int OwnedCount(const player_s *pl)
    {
        int n = 0;
        for (const playerweapon_t &w : pl->weapons)
            n += w.owned;
        return n;
    }
    // Walks the linked list of all map objects. The && turns the flag test into 0 or 1, so the
    // bit's own value does not distort the sum, and a killed monster still in the list is not
    // counted.
    static int LiveMonsters()
    {
        int n = 0;
        for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
            n += (mo->info->extendedflags & EF_MONSTER) && mo->health > 0;
        return n;
    }

    // Points into the game's own player and is not owned here. A test that starts another game
    // must fetch it again from players[].
    player_s *p = nullptr;
};

TEST_F(Cheats, GodModeTurnsOnAndOffWithItsMessages)
{
    // Health is kept both in the player and in its map object, so both are lowered and both must
    // come back to the spawn health.
    p->health = p->mo->health = 12;
    TypeEntry("zqvkt");
    EXPECT_TRUE(p->cheats & CF_GODMODE);
    EXPECT_EQ(p->health, p->mo->info->spawnhealth);
    EXPECT_EQ(p->mo->health, p->mo->info->spawnhealth);
    EXPECT_EQ(Message(), Text("GodModeOn"));

    // Well below the spawn health, so that switching off would show if it healed as well.
    p->health = p->mo->health = 30;
    TypeEntry("zqvkt");
    EXPECT_FALSE(p->cheats & CF_GODMODE);
    EXPECT_EQ(p->health, 30);
    EXPECT_EQ(Message(), Text("GodModeOff"));
}

TEST_F(Cheats, TheArsenalWordsFillArmourAmmunitionWeaponsAndKeys)
{
    struct row_s
    {
        const char *word;
        bool weapons, armour, keys;
        const char *message;
    };
    // The weapons column also decides whether the clips and the weapon keys are checked. The third
    // row gives ammunition alone, the fourth keys alone.
    const row_s rows[] = {
        {"quib", true, true, false, "AmmoAdded"},
        {"wbrum", true, true, true, "VeryHappyAmmo"},
        {"wostrema", false, false, false, "LoadedCheat"},
        {"farglipe", false, false, true, "UnlockCheat"},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.word);
        // A new game for each row, or the armour, ammunition and keys of the row before would pass
        // for this word's gift.
        ASSERT_TRUE(krag_test::StartNewGame("MAP01", 2));
        p = players[consoleplayer1];
        const int owned_before = OwnedCount(p);
        const int bullets_before = p->ammo[AM_Bullet].num;
        TypeEntry(row.word);
        EXPECT_EQ(Message(), Text(row.message));

        EXPECT_EQ(p->cards, row.keys ? 0xFFFF : 0);
        EXPECT_EQ(p->armours[1], row.armour ? 200 : 0);
        if (row.armour)
        {
            EXPECT_GE(p->totalarmour, 200);
        }
        // Stays true only if every kind of ammunition is at its maximum. The first letter 'f'
        // picks out "farglipe", the one row that must leave the ammunition as it was.
        bool full = true;
        for (const playerammo_t &ammo : p->ammo)
            full &= ammo.num == ammo.max;
        EXPECT_EQ(full, row.word[0] != 'f');
        if (row.word[0] == 'f')
        {
            EXPECT_EQ(p->ammo[AM_Bullet].num, bullets_before);
        }

        if (!row.weapons)
        {
            EXPECT_EQ(OwnedCount(p), owned_before);
            continue;
        }
        for (int i = 0; i < weapondefs.GetSize(); i++)
        {
            const weapondef_c *w = weapondefs[i];
            // Works in both directions: a weapon marked as excluded must be missing, every other
            // one must be owned.
            EXPECT_EQ(Owned(p, w->name.c_str()), w->cheat_excluded ? 0 : 1) << w->name.c_str();
        }
        // Every clip given is full.
        for (const playerweapon_t &w : p->weapons)
        {
            // Weapons with a clip size of 0 have no clip to fill.
            if (w.owned && w.info->clip_size[0] > 0)
            {
                EXPECT_EQ(w.clip_size, w.info->clip_size[0]) << w.info->name.c_str();
            }
        }
        // The shotgun's key now holds a weapon.
        EXPECT_EQ(p->avail_weapons[3], 1);
    }
}

TEST_F(Cheats, NoClippingHomDetectionAndTheFrameRateFlip)
{
    // Two different words flip the same flag: the first turns it on, the second turns it off
    // again.
    TypeEntry("hoxtelvarn");
    EXPECT_TRUE(p->cheats & CF_NOCLIP);
    EXPECT_EQ(Message(), Text("ClipOn"));
    TypeEntry("fymbro");
    EXPECT_FALSE(p->cheats & CF_NOCLIP);
    EXPECT_EQ(Message(), Text("ClipOff"));

    // Console variables are not part of the game just started, so each one is set to a known value
    // before it is flipped.
    debug_hom = 0;
    TypeEntry("kavre");
    EXPECT_EQ(debug_hom.d, 1);
    EXPECT_EQ(Message(), Text("HomDetectOn"));
    TypeEntry("kavre");
    EXPECT_EQ(debug_hom.d, 0);
    EXPECT_EQ(Message(), Text("HomDetectOff"));

    debug_fps = 0;
    debug_pos = 0;
    // One word flips both variables together, so they must agree after each use.
    TypeEntry("meldax");
    EXPECT_EQ(debug_fps.d, 1);
    EXPECT_EQ(debug_pos.d, 1);
    TypeEntry("meldax");
    EXPECT_EQ(debug_fps.d, 0);
    EXPECT_EQ(debug_pos.d, 0);
}

TEST_F(Cheats, PowerUpWordsGiveAMinuteAndBerserkIsKept)
{
    for (int i = 0; i < 9; i++)
    {
        SCOPED_TRACE(i);
        std::string entry = "pemwaxul" + std::to_string(i + 1);
        // Invulnerability starts at 500 to show that the word sets the time and does not add to
        // it: the result must be 2100, not 2600. The entries count from 1 and the powers from 0,
        // so pemwaxul1 belongs to powers[0].
        p->powers[i] = i == PW_Invulnerable ? 500 : 0;
        p->keep_powers = 0;
        TypeEntry(entry.c_str());
        // Also over a power already running.
        EXPECT_EQ(p->powers[i], 2100);
        // keep_powers holds one bit per power. It was cleared above, so a bit left by an earlier
        // round cannot hide a wrong one here.
        EXPECT_EQ(p->keep_powers, i == PW_Berserk ? 1 << PW_Berserk : 0);
        EXPECT_EQ(Message(), Text("BeholdUsed"));
    }
}

TEST_F(Cheats, WeaponWordsGiveTheWeaponsOfTheirKey)
{
    for (int k = 1; k <= 10; k++)
    {
        SCOPED_TRACE(k);
        ASSERT_TRUE(krag_test::StartNewGame("MAP01", 2));
        p = players[consoleplayer1];
        std::string entry = "hulmet" + std::to_string(k);
        TypeEntry(entry.c_str());
        for (int i = 0; i < weapondefs.GetSize(); i++)
        {
            const weapondef_c *w = weapondefs[i];
            // The words count from 1 and the bind keys from 0: hulmet1 gives the weapons of key 0,
            // hulmet10 those of key 9.
            if (w->bind_key == k - 1 && !w->cheat_excluded)
            {
                EXPECT_EQ(Owned(p, w->name.c_str()), 1) << w->name.c_str();
            }
        }
        if (k - 1 < 10)
        {
            // The key must be marked as usable exactly when some owned weapon is bound to it.
            // Weapons the player started with count as well as those just given.
            EXPECT_EQ(p->avail_weapons[k - 1] != 0, [&] {
                for (const playerweapon_t &w : p->weapons)
                    if (w.owned && w.info->bind_key == k - 1)
                        return true;
                return false;
            }());
        }
    }

    // Word 0 is never matched.
    ASSERT_TRUE(krag_test::StartNewGame("MAP01", 2));
    p = players[consoleplayer1];
    int before = OwnedCount(p);
    TypeEntry("hulmet0");
    EXPECT_EQ(OwnedCount(p), before);
}

TEST_F(Cheats, TheChainsawAndThePosition)
{
    // Without this the later check could pass on a chainsaw the player already had.
    ASSERT_EQ(Owned(p, "CHAINSAW"), 0);
    p->powers[PW_Invulnerable] = 0;
    TypeEntry("tralgumbix");
    EXPECT_EQ(Owned(p, "CHAINSAW"), 1);
    // Just 1, unlike the 2100 that the power-up words give.
    EXPECT_EQ(p->powers[PW_Invulnerable], 1);
    EXPECT_EQ(Message(), Text("CHOPPERSNote"));

    p->mo->angle = ANG90;
    TypeEntry("velthor");
    char expected[128];
    // The angle is shown in degrees, so ANG90 must read as 90.000000. The coordinates come from
    // the player's object, which the test does not move in between.
    std::snprintf(expected, sizeof(expected), "ang=%f;x,y=(%f,%f)", 90.0, (double)p->mo->x,
                  (double)p->mo->y);
    EXPECT_EQ(Message(), expected);
}

TEST_F(Cheats, KillAllCountsTheLiveMonstersAndSuicideKillsThePlayer)
{
    const int live = LiveMonsters();
    // With no live monster at the start, the count in the message would prove nothing.
    ASSERT_GT(live, 0);
    TypeEntry("bontresku");
    EXPECT_EQ(LiveMonsters(), 0);
    char expected[64];
    // The language entry is itself the format and takes the number of monsters killed.
    std::snprintf(expected, sizeof(expected), Text("MonstersKilled").c_str(), live);
    EXPECT_EQ(Message(), expected);
    // The player is no monster.
    EXPECT_GT(p->health, 0);

    // The second use finds only dead monsters, which must not be counted again.
    TypeEntry("bontresku");
    std::snprintf(expected, sizeof(expected), Text("MonstersKilled").c_str(), 0);
    EXPECT_EQ(Message(), expected);

    TypeEntry("pratnovel");
    EXPECT_EQ(p->health, 0);
    // The player's health must be exactly 0, while that of its object may fall below.
    EXPECT_LE(p->mo->health, 0);
    EXPECT_EQ(Message(), Text("SuicideCheat"));
}

TEST_F(Cheats, AWrongLetterRestartsTheWordAndIsNotItsNewStart)
{
    const std::string god = language["zqvkt"];
    // The cuts below take two letters and need at least one more, or the first part would already
    // be the whole word.
    ASSERT_GE(god.size(), 3u);
    // The word broken in the middle by its own first letter: that letter
    // begins no new attempt, so the rest completes nothing.
    Type((god.substr(0, 2) + god.substr(0, 1) + god.substr(1)).c_str());
    // If the word were "abc", the keys were "ababc": "ab" matches, the second "a" breaks it and is
    // dropped, and "bc" does not begin the word.
    EXPECT_FALSE(p->cheats & CF_GODMODE);
    // Here "abc" would give "ab#abc": the "#" clears the two matched letters and the full word
    // after it completes.
    Type((god.substr(0, 2) + "#" + god).c_str());
    EXPECT_TRUE(p->cheats & CF_GODMODE);

    // An empty word never completes, whatever is typed.
    cheatseq_t empty = {"", nullptr};
    // Key 0 is included because it equals the terminator, which is all an empty word holds.
    for (int key = 0; key < 256; key++)
        EXPECT_FALSE(M_CheckCheat(&empty, (char)key)) << key;
    // With no word at all the check must answer false without reading through the null pointer.
    cheatseq_t unset = {nullptr, nullptr};
    EXPECT_FALSE(M_CheckCheat(&unset, 'a'));
    // A word of one letter completes on each press of it.
    cheatseq_t one = {"q", nullptr};
    // Progress is kept between calls, so the second press shows that a completed word starts over.
    EXPECT_TRUE(M_CheckCheat(&one, 'q'));
    EXPECT_TRUE(M_CheckCheat(&one, 'q'));
    EXPECT_FALSE(M_CheckCheat(&one, 'x'));
    // Only the key code's low byte counts.
    cheatseq_t low = {"a", nullptr};
    // 'a' is 97, so the sum is 353, and its low byte is 97 again.
    EXPECT_TRUE(M_CheckCheat(&low, (char)('a' + 256)));
}

TEST_F(Cheats, NoWordListensWhileCheatsAreOffOrAScriptMenuShows)
{
    const std::string god = language["zqvkt"];
    struct row_s
    {
        const char *what;
        bool cheats_on, menu;
        int type;
    };
    // Each row breaks a single condition and keeps the other two, so a failure names the check at
    // fault.
    const row_s rows[] = {
        {"cheats forbidden by the level", false, false, ev_keydown},
        {"a script menu shown", true, true, ev_keydown},
        {"key releases", true, false, ev_keyup},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.what);
        // Half the word while nothing listens, the rest afterwards: the
        // first half never counted.
        level_flags.cheats = row.cheats_on;
        rts_menuactive = row.menu;
        for (size_t i = 0; i < 2; i++)
        {
            event_t ev = {row.type, (unsigned char)god[i], 0};
            EXPECT_FALSE(M_CheatResponder(&ev));
        }
        level_flags.cheats = true;
        rts_menuactive = false;
        // Had the two letters above counted, these would complete the word and turn god mode on.
        Type(god.substr(2).c_str());
        EXPECT_FALSE(p->cheats & CF_GODMODE);
        // A whole word later works.
        Type(god.c_str());
        EXPECT_TRUE(p->cheats & CF_GODMODE);
        // Turns god mode off again, since the next row expects to start without it.
        Type(god.c_str());
    }
}

TEST_F(Cheats, TheLevelChange)
{
    // gameaction holds the change waiting to be made, so clearing it shows whether the call asked
    // for one.
    gameaction = GA_NONE;
    M_ChangeLevelCheat(nullptr);
    EXPECT_EQ(gameaction, GA_NONE);

    M_ChangeLevelCheat("NOSUCHMAP");
    EXPECT_EQ(gameaction, GA_NONE);
    EXPECT_EQ(Message(), Text("ImpossibleChange"));

    // Set by hand to show that the change of level keeps the current skill.
    gameskill = 3;
    M_ChangeLevelCheat("MAP02");
    EXPECT_EQ(gameaction, GA_NEW_GAME);
    EXPECT_EQ(Message(), Text("LevelChange"));
    // The cheat only requests the new game; this call carries it out, so the level is checked
    // after it.
    G_BigStuff();
    ASSERT_EQ(gamestate, GS_PLAYING);
    ASSERT_NE(currmap, nullptr);
    EXPECT_STREQ(currmap->lump, "MAP02");
    EXPECT_EQ(gameskill, 3);

    // A level number works as the console's map command takes it.
    M_ChangeLevelCheat("3");
    G_BigStuff();
    EXPECT_STREQ(currmap->lump, "MAP03");
}

TEST_F(Cheats, TheQuestionsAreAnsweredInTheTextBox)
{
    // Closing the box writes the configuration: into the test's folder.
    krag_test::temp_dir_c dir;
    cfgfile = dir.File("KRAG2.cfg");
    M_Init();
    // Types the text and then the closing key. The box must take every key, the opposite of
    // Type(), where each key is passed on.
    auto answer = [](const std::string &text, int last_key) {
        for (char c : text)
        {
            event_t ev = {ev_keydown, (unsigned char)c, 0};
            EXPECT_TRUE(M_Responder(&ev)) << c;
        }
        event_t ev = {ev_keydown, last_key, 0};
        EXPECT_TRUE(M_Responder(&ev));
        EXPECT_EQ(msg_mode, 0) << "the box closed";
    };

    struct row_s
    {
        const char *word, *typed;
        int last_key;
        int action;
        const char *message;  // null: the one before stays
    };
    // Escape drops the typed text without action or message. Enter uses it, and an unknown map
    // gives a message but no new game.
    const row_s rows[] = {
        {"skomav", "map02", KEYD_ESCAPE, GA_NONE, nullptr},
        {"skomav", "nosuch", KEYD_ENTER, GA_NONE, "ImpossibleChange"},
        {"skomav", "map02", KEYD_ENTER, GA_NEW_GAME, "LevelChange"},
        {"yelpo", "2", KEYD_ESCAPE, GA_NONE, nullptr},
        {"yelpo", "2", KEYD_ENTER, GA_NONE, "MusChange"},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(std::string(row.word) + " " + row.typed);
        gameaction = GA_NONE;
        TypeEntry(row.word);
        ASSERT_EQ(msg_mode, 2) << "a text box asks";
        // A marker put up after the question has opened, so any other text must come from the
        // answer.
        HU_StartMessage("-");
        answer(row.typed, row.last_key);
        EXPECT_EQ(gameaction, row.action);
        EXPECT_EQ(Message(), row.message ? Text(row.message) : "-");
        if (row.action == GA_NEW_GAME)
        {
            // The box gives the typed name in upper case.
            G_BigStuff();
            EXPECT_STREQ(currmap->lump, "MAP02");
        }
    }
    // The path is a global, so it is cleared before later tests could write to this test's folder.
    cfgfile.clear();
}

TEST_F(Cheats, TheMusicChangeTakesOnlyANumber)
{
    struct row_s
    {
        const char *text;
        bool changes;
    };
    // The text must begin with a number other than 0. "7x" counts as 7, while the row of twenty
    // nines is too large even for 64 bits and is refused.
    const row_s rows[] = {
        {nullptr, false}, {"", false}, {"0", false}, {"tune", false},
        {"99999999999999999999", false}, {"2", true}, {"7x", true},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.text ? row.text : "(null)");
        HU_StartMessage("-");
        M_ChangeMusicCheat(row.text);
        EXPECT_EQ(Message(), row.changes ? Text("MusChange") : "-");
    }
}
}  // namespace
