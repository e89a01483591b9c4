// Pick-ups with Freedoom's items and a player of a new game of MAP01: what
// each item gives a fresh player, what stays where it lies, and how the
// game mode, the skill and dropped items change it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qsl/things.h"
#include "qsl/weapons.h"
#include "src/play/p_inter.h"
#include "src/play/p_inventory.h"
#include "src/play/p_tick.h"
#include "tests/play/player_harness.h"
#include "tests/support/console.h"
#include "tests/support/sound_record.h"

namespace
{

// Each test puts an item next to the player and calls P_TouchSpecialThing itself, so no movement
// or collision code decides whether a touch happens. The result is read from the player's record,
// from the item's flags, and in some tests from the recorded sounds and the console.
class PickupTest : public player_test::freedoom_player_c
{
protected:
    // The item of that type beside the player's feet.
    mobj_s *Item(const char *name)
    {
        const mobjtype_c *type = mobjtypes.Lookup(name);
        // The item shares the player's floor height because a touch is refused when the item is
        // too far above; the sideways offset of 8 plays no part in the direct calls.
        return P_MobjCreateObject(p->mo->x + 8, p->mo->y, p->mo->z, type);
    }

    // True when the item went away: it dies at its next pass.
    static bool Taken(const mobj_s *item)
    {
        // The object still exists until a tic runs, so a test may go on reading its fields after
        // it was taken.
        return (item->flags & MF_CORPSE) != 0;
    }

    // A second player in the game, standing at the first's feet.
    player_s *SecondPlayer()
    {
        // Having two players in the game is what brings in the co-operative rules. The body and
        // the player record point to each other and each holds a health value, so both links and
        // both values are set here.
        P_CreatePlayer(1, false);
        player_s *q = players[1];
        q->Reborn();
        P_GiveInitialBenefits(q, p->mo->info);
        mobj_s *body = P_MobjCreateObject(p->mo->x, p->mo->y, p->mo->z, p->mo->info);
        body->player = q;
        q->mo = body;
        q->health = body->health;
        return q;
    }

    // Reads whichever player p points to at the time of the call, so the checks below follow the
    // new player of each row. The second player's ammunition has to be read from its own record.
    int Ammo(int type) const { return p->ammo[type].num; }
};

TEST_F(PickupTest, EveryFreedoomItemGivesAFreshPlayerWhatItSays)
{
    struct row_s
    {
        const char *item;
        std::function<void(player_s *)> before;
        std::function<void(player_s *)> check;
    };
    auto nothing = [](player_s *) {};
    // Health is kept both in the player and in the body, and the two must agree before the touch.
    auto hurt = [](player_s *q) {
        q->health = 50;
        q->mo->health = 50;
    };
    auto owns = [this](const char *weapon) { return SlotOf(weapon) >= 0; };
    const int bullets = AM_Bullet, shells = AM_Shell, rockets = AM_Rocket, cells = AM_Cell;
    // The expected amounts are totals after the touch, not gains. A fresh player has 50 bullets
    // and no shells, rockets or cells, so a clip of 10 gives 60 and a chaingun with 20 gives 70.
    // Powers count down in tics, 35 to a second: 30 * 35 is half a minute.
    const row_s rows[] = {
        {"STIMPACK", hurt, [](player_s *q) { EXPECT_FLOAT_EQ(q->health, 60); }},
        {"MEDIKIT", hurt, [](player_s *q) { EXPECT_FLOAT_EQ(q->mo->health, 75); }},
        {"HEALTH_POTION", nothing, [](player_s *q) { EXPECT_FLOAT_EQ(q->health, 101); }},
        {"SOULSPHERE", nothing, [](player_s *q) { EXPECT_FLOAT_EQ(q->health, 200); }},
        {"MEGASPHERE", nothing,
         [](player_s *q) {
             EXPECT_FLOAT_EQ(q->health, 200);
             EXPECT_FLOAT_EQ(q->armours[1], 200);
         }},
        {"BERSERKER", hurt,
         [](player_s *q) {
             EXPECT_FLOAT_EQ(q->health, 100);
             EXPECT_GT(q->powers[PW_Berserk], 0);
         }},
        {"GREEN_ARMOUR", nothing, [](player_s *q) { EXPECT_FLOAT_EQ(q->totalarmour, 100); }},
        {"BLUE_ARMOUR", nothing, [](player_s *q) { EXPECT_FLOAT_EQ(q->armours[1], 200); }},
        {"ARMOUR_HELMET", nothing, [](player_s *q) { EXPECT_FLOAT_EQ(q->armours[0], 1); }},
        {"INVULNERABILITY_SPHERE", nothing,
         [](player_s *q) { EXPECT_FLOAT_EQ(q->powers[PW_Invulnerable], 30 * 35); }},
        {"BLURSPHERE", nothing,
         [](player_s *q) { EXPECT_FLOAT_EQ(q->powers[PW_PartInvis], 100 * 35); }},
        {"RADIATION_SUIT", nothing,
         [](player_s *q) { EXPECT_FLOAT_EQ(q->powers[PW_AcidSuit], 60 * 35); }},
        {"LIGHT_SPECS", nothing,
         [](player_s *q) { EXPECT_FLOAT_EQ(q->powers[PW_Infrared], 120 * 35); }},
        {"AUTOMAP", nothing, [](player_s *q) { EXPECT_NE(q->powers[PW_AllMap], 0); }},
        {"BLUE_KEY", nothing, [](player_s *q) { EXPECT_NE(q->cards, 0); }},
        {"CLIP", nothing, [&](player_s *) { EXPECT_EQ(Ammo(bullets), 60); }},
        {"BOX_OF_BULLETS", nothing, [&](player_s *) { EXPECT_EQ(Ammo(bullets), 100); }},
        {"SHELLS", nothing, [&](player_s *) { EXPECT_EQ(Ammo(shells), 4); }},
        {"BOX_OF_SHELLS", nothing, [&](player_s *) { EXPECT_EQ(Ammo(shells), 20); }},
        {"ROCKET", nothing, [&](player_s *) { EXPECT_EQ(Ammo(rockets), 1); }},
        {"BOX_OF_ROCKETS", nothing, [&](player_s *) { EXPECT_EQ(Ammo(rockets), 5); }},
        {"CELLS", nothing, [&](player_s *) { EXPECT_EQ(Ammo(cells), 20); }},
        {"CELL_PACK", nothing, [&](player_s *) { EXPECT_EQ(Ammo(cells), 100); }},
        {"BACKPACK", nothing,
         [&](player_s *q) {
             EXPECT_EQ(q->ammo[bullets].max, 400);
             EXPECT_EQ(q->ammo[cells].max, 600);
             // A backpack also brings ammunition, here 10 bullets and a rocket, besides raising
             // the limits.
             EXPECT_EQ(Ammo(bullets), 60);
             EXPECT_EQ(Ammo(rockets), 1);
         }},
        {"SHOTGUN", nothing,
         [&](player_s *) {
             EXPECT_TRUE(owns("SHOTGUN"));
             EXPECT_EQ(Ammo(shells), 8);
         }},
        {"CHAINGUN", nothing,
         [&](player_s *) {
             EXPECT_TRUE(owns("CHAINGUN"));
             EXPECT_EQ(Ammo(bullets), 70);
         }},
        {"MISSILE_LAUNCHER", nothing,
         [&](player_s *) {
             // The name of the item and that of the weapon it grants can differ, as here and for
             // the BFG.
             EXPECT_TRUE(owns("ROCKET_LAUNCHER"));
             EXPECT_EQ(Ammo(rockets), 2);
         }},
        {"PLASMA_RIFLE", nothing,
         [&](player_s *) {
             EXPECT_TRUE(owns("PLASMA_RIFLE"));
             EXPECT_EQ(Ammo(cells), 40);
         }},
        {"BFG", nothing, [&](player_s *) { EXPECT_TRUE(owns("BFG_9000")); }},
        {"CHAINSAW", nothing, [&](player_s *) { EXPECT_TRUE(owns("CHAINSAW")); }},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.item);
        // A new map and player for each row, or the totals would include what earlier rows gave.
        StartMap("MAP01");
        ASSERT_EQ(Ammo(bullets), 50) << "a fresh player";
        row.before(p);
        mobj_s *item = Item(row.item);
        const int items = p->itemcount;
        // Read before the touch, because taking an item changes its flags.
        const bool counted = (item->flags & MF_COUNTITEM) != 0;
        // Made after the map start and the spawn, so that the last sound heard belongs to the
        // touch. The console is cleared for the same reason.
        krag_test::sound_recorder_c sounds;
        krag_test::ClearConsole();

        P_TouchSpecialThing(item, p->mo);

        row.check(p);
        EXPECT_TRUE(Taken(item));
        EXPECT_EQ(p->itemcount, items + (counted ? 1 : 0));
        EXPECT_EQ(p->bonuscount, 6);
        // An assertion, since back() on an empty list is undefined.
        ASSERT_FALSE(sounds.started.empty());
        EXPECT_EQ(sounds.started.back().sound, item->info->activesound);
        EXPECT_EQ(sounds.started.back().category, 1) << "the console player's own";
        EXPECT_FALSE(krag_test::Printed().empty()) << "its message";

        krag_test::RunPlayTic();
        EXPECT_TRUE(item->isRemoved()) << "gone at its next pass";
        P_DestroyAllPlayers();
        P_RemoveAllMobjs();
    }
}

TEST_F(PickupTest, WhatGivesNothingStaysWhereItIsUnlessItMustBeTaken)
{
    // A refused item must leave no trace: no bonus flash and no sound.
    krag_test::sound_recorder_c sounds;
    mobj_s *stim = Item("STIMPACK");
    P_TouchSpecialThing(stim, p->mo);
    EXPECT_FALSE(Taken(stim)) << "full health leaves a stimpack";
    EXPECT_EQ(p->bonuscount, 0);
    EXPECT_TRUE(sounds.started.empty());

    // The potion has nothing to add at 200 health, yet unlike the stimpack it goes and raises the
    // item count.
    p->health = p->mo->health = 200;
    mobj_s *potion = Item("HEALTH_POTION");
    P_TouchSpecialThing(potion, p->mo);
    EXPECT_TRUE(Taken(potion)) << "counted as an item, always taken";
    EXPECT_EQ(p->itemcount, 1);

    mobj_s *high = Item("MEDIKIT");
    high->z = p->mo->z + p->mo->height + 1;
    // Low health makes the medikit welcome, so only its height can be the reason for refusing it.
    p->health = p->mo->health = 10;
    P_TouchSpecialThing(high, p->mo);
    EXPECT_FALSE(Taken(high)) << "out of reach above";
    // The limit is inclusive: an item whose bottom is level with the top of the player's body is
    // still in reach.
    high->z = p->mo->z + p->mo->height;
    P_TouchSpecialThing(high, p->mo);
    EXPECT_TRUE(Taken(high)) << "just in reach";
}

TEST_F(PickupTest, SkillDroppedItemsAndDeathmatchChangeTheAmount)
{
    struct row_s
    {
        const char *what;
        const char *item;
        int skill, mode;
        bool dropped;
        int ammo, gained;
    };
    // Each row gives the gain, not the total. A dropped item gives half, so a clip's 10 becomes 5
    // and a shotgun's 8 shells become 4. Deathmatch raises only the shotgun that was not dropped,
    // to 20.
    const row_s rows[] = {
        {"a clip", "CLIP", 2, 0, false, AM_Bullet, 10},
        {"a dropped clip halves", "CLIP", 2, 0, true, AM_Bullet, 5},
        {"skill 0 doubles", "CLIP", 0, 0, false, AM_Bullet, 20},
        {"skill 4 doubles", "CLIP", 4, 0, false, AM_Bullet, 20},
        {"a deathmatch shotgun gives 20 shells", "SHOTGUN", 2, 1, false, AM_Shell, 20},
        {"a dropped deathmatch shotgun does not", "SHOTGUN", 2, 1, true, AM_Shell, 4},
        {"plain ammunition in deathmatch", "SHELLS", 2, 1, false, AM_Shell, 4},
    };
    for (const row_s &row : rows)
    {
        SCOPED_TRACE(row.what);
        StartMap("MAP01");
        // Set after StartMap, so the starting ammunition is already given and the gain shows the
        // effect on the item alone.
        gameskill = row.skill;
        deathmatch = row.mode;
        const int before = Ammo(row.ammo);
        mobj_s *item = Item(row.item);
        if (row.dropped)
            item->flags |= MF_DROPPED;
        P_TouchSpecialThing(item, p->mo);
        EXPECT_EQ(Ammo(row.ammo) - before, row.gained);
        // Put back before the next StartMap, so that no map starts in deathmatch. The row uses no
        // assertion that could leave the loop before this.
        deathmatch = 0;
        P_DestroyAllPlayers();
        P_RemoveAllMobjs();
    }
}

TEST_F(PickupTest, CoOperativeWeaponsAndKeysStayForTheOthers)
{
    player_s *first = p;
    player_s *second = SecondPlayer();

    mobj_s *shotgun = Item("SHOTGUN");
    P_TouchSpecialThing(shotgun, first->mo);
    EXPECT_FALSE(Taken(shotgun));
    EXPECT_GE(SlotOf("SHOTGUN"), 0);
    EXPECT_EQ(Ammo(AM_Shell), 8);
    EXPECT_EQ(first->bonuscount, 6);

    // The weapon still lies there, so the owner can touch it again. Without the refusal, standing
    // on it would give 8 more shells each time.
    P_TouchSpecialThing(shotgun, first->mo);
    EXPECT_EQ(Ammo(AM_Shell), 8) << "an owner gets neither the weapon nor its shells";
    EXPECT_EQ(first->bonuscount, 6);

    P_TouchSpecialThing(shotgun, second->mo);
    EXPECT_EQ(second->ammo[AM_Shell].num, 8);

    // Made only now, so the shotgun's sounds are not counted with the key's.
    krag_test::sound_recorder_c sounds;
    mobj_s *key = Item("BLUE_KEY");
    P_TouchSpecialThing(key, first->mo);
    EXPECT_FALSE(Taken(key));
    EXPECT_NE(first->cards, 0);
    const size_t heard = sounds.started.size();
    EXPECT_EQ(heard, 1u);
    // Stands for a player who stays on the key for several tics. The bonus count ends at 12, 6 for
    // the shotgun and 6 for the first touch of the key.
    for (int tic = 0; tic < 5; tic++)
        P_TouchSpecialThing(key, first->mo);
    EXPECT_EQ(sounds.started.size(), heard) << "a kept key is not picked up again each tic";
    EXPECT_EQ(first->bonuscount, 12);

    P_TouchSpecialThing(key, second->mo);
    EXPECT_EQ(second->cards, first->cards);
    EXPECT_FALSE(Taken(key));
}

TEST_F(PickupTest, ASinglePlayerTakesADuplicateKey)
{
    mobj_s *key = Item("RED_KEY");
    P_TouchSpecialThing(key, p->mo);
    // With one player there is nobody to leave the key for, so even a useless second one is
    // cleared away. No tic runs between the touches.
    mobj_s *again = Item("RED_KEY");
    P_TouchSpecialThing(again, p->mo);
    EXPECT_TRUE(Taken(again));
}

TEST_F(PickupTest, TheDeadPickUpNothing)
{
    // Both health values are zeroed, as for a real death. A living player would have gone from 50
    // bullets to 60.
    p->health = p->mo->health = 0;
    mobj_s *clip = Item("CLIP");
    P_TouchSpecialThing(clip, p->mo);
    EXPECT_FALSE(Taken(clip));
    EXPECT_EQ(Ammo(AM_Bullet), 50);
}

}  // namespace
