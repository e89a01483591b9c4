// The text forms of saved references on a running freedoom2 level: states
// by owner, label and offset, movers, lights and specials by their owners'
// numbers, objects and players by list place; and the values the play code
// indexes with, which read back as none when out of range.
#include <gtest/gtest.h>

#include <string>

#include "qsl/sectors.h"
#include "qsl/states.h"
#include "qsl/things.h"
#include "qsl/weapons.h"
#include "src/engine/g_save.h"
#include "src/play/p_lights.h"
#include "src/play/p_mobj.h"
#include "src/play/p_plane.h"
#include "src/play/p_setup.h"
#include "src/rad/rad_defs.h"
#include "src/rad/rad_main.h"
#include "src/play/p_level.h"
#include "tests/save/save_harness.h"
#include "tests/save/save_reader.h"
#include "tests/support/log_capture.h"
#include "tests/support/play_world.h"
#include "tests/support/temp_dir.h"

namespace
{

// Plants known values in a running level, saves it and checks both the text of the file and what a
// load makes of it. Saved() gives the file as arrays by name, each a list of elements with their
// fields as text. Objects are found again after the load by their place in mobjlisthead, since
// pointers taken before it may be stale; states, types and scripts are definitions and can be
// compared by pointer. References to list elements and sectors count from 1 in the file, places in
// the code from 0.
class SavedTexts : public krag_test::saved_level_c
{
protected:
    void SetUp() override
    {
        saved_level_c::SetUp();
        // A skip or a failed ASSERT leaves only the function it stands in, so the outcome of the
        // base's SetUp has to be asked for here.
        if (IsSkipped() || HasFatalFailure())
            return;
        path = dir.File("texts.ksg");
    }

    // Saves, and gives the file as texts.
    krag_test::saved_file_t Saved()
    {
        EXPECT_TRUE(G_SaveGameToFile(path.c_str(), "texts"));
        return krag_test::ReadSavedFile(krag_test::ReadFile(path));
    }

    // The saved element of the object at that place in the list.
    static int Place(const mobj_s *mo)
    {
        // An object that is not in the list gives the list's length, one past the last saved
        // element.
        int n = 0;
        for (const mobj_s *m = mobjlisthead; m && m != mo; m = m->next)
            n++;
        return n;
    }

    // The reverse of Place, null past the end of the list. Using the two across a load relies on
    // the load keeping the list's order.
    static mobj_s *AtPlace(int place)
    {
        mobj_s *mo = mobjlisthead;
        while (mo && place-- > 0)
            mo = mo->next;
        return mo;
    }

    // A thing type whose CHASE sequence has at least three states.
    static const mobjtype_c *Chaser(const mobjtype_c *other_than = nullptr)
    {
        for (int i = 0; i < mobjtypes.GetSize(); i++)
        {
            const mobjtype_c *t = mobjtypes[i];
            // The two states after the first must belong to the same group and have no label of
            // their own, or the third would not be saved as CHASE with offset 3. The name is
            // needed because an object of another type spells out the owner.
            if (t != other_than && t->chase_state > 0 &&
                QSL_StateGroupHasState(t->state_grp, t->chase_state + 2) &&
                !states[t->chase_state + 1].label && !states[t->chase_state + 2].label &&
                !t->name.empty())
                return t;
        }
        return nullptr;
    }

    std::string path;
};

TEST_F(SavedTexts, StatesAreSavedByOwnerLabelAndOffset)
{
    const mobjtype_c *type = Chaser();
    ASSERT_NE(type, nullptr);
    const player_s *p = krag_test::ConsolePlayer();
    mobj_s *own = P_MobjCreateObject(p->mo->x, p->mo->y, p->mo->z, type);
    // Offsets in the file count from 1: if CHASE began at state 100, this would be state 102,
    // saved as offset 3.
    own->state = own->next_state = &states[type->chase_state + 2];
    // The same state on an object of a type that does not own it.
    const mobjtype_c *other = Chaser(type);
    ASSERT_NE(other, nullptr);
    mobj_s *foreign = P_MobjCreateObject(p->mo->x + 64, p->mo->y, p->mo->z, other);
    foreign->state = &states[type->chase_state + 2];
    foreign->next_state = nullptr;

    const krag_test::saved_file_t file = Saved();
    const auto &mobjs = file.at("mobjs");
    // The star stands for the object's own type; a state borrowed from another type is saved with
    // that type's name.
    EXPECT_EQ(mobjs[Place(own)].at("state"), "*:CHASE:3");
    EXPECT_EQ(mobjs[Place(foreign)].at("state"), type->name + ":CHASE:3");
    EXPECT_EQ(mobjs[Place(foreign)].at("next_state"), "null");

    // Taken while the pointers still belong to the list that was saved.
    const int own_place = Place(own), foreign_place = Place(foreign);
    ASSERT_TRUE(G_LoadGameFromFile(path.c_str(), false));
    EXPECT_EQ(AtPlace(own_place)->state, &states[type->chase_state + 2]);
    EXPECT_EQ(AtPlace(foreign_place)->state, &states[type->chase_state + 2]);
    EXPECT_EQ(AtPlace(foreign_place)->next_state, nullptr);
}

TEST_F(SavedTexts, WeaponStatesNameTheirWeapon)
{
    player_s *p = krag_test::ConsolePlayer();
    const weapondef_c *w = nullptr;
    for (int i = 0; i < weapondefs.GetSize() && !w; i++)
    {
        const weapondef_c *c = weapondefs[i];
        // The same conditions as in Chaser, so that the third state is saved as FLASH:3 and not
        // under a later label.
        if (c->flash_state[0] > 0 && QSL_StateGroupHasState(c->state_grp, c->flash_state[0] + 2) &&
            !states[c->flash_state[0] + 1].label && !states[c->flash_state[0] + 2].label)
            w = c;
    }
    ASSERT_NE(w, nullptr);
    p->psprites[1].state = &states[w->flash_state[0] + 2];
    const krag_test::saved_file_t file = Saved();
    EXPECT_EQ(file.at("players")[0].at("psprites[1].state"), w->name + ":FLASH:3");
    ASSERT_TRUE(G_LoadGameFromFile(path.c_str(), false));
    // The player is looked up again, as the load may have put another record in its place.
    EXPECT_EQ(krag_test::ConsolePlayer()->psprites[1].state, &states[w->flash_state[0] + 2]);
}

TEST_F(SavedTexts, MoversLightsAndSpecialsNameTheirOwners)
{
    plane_move_s *pm = new plane_move_s{};
    pm->type = P_DonutPart(1);
    pm->sector = &sectors[3];
    pm->speed = 0.5f;
    // One value becomes two fields in the file: "crush" says 1 for a plane that crushes, and
    // "crush_damage" keeps the 10 that the load must give back.
    pm->crush = 10;
    pm->newspecial = -1;
    // Added last, so it is the back element both in the file and in the list after the load.
    P_AddActivePlane(pm);
    sectortype_c *glow = P_LookupSectorType(8);
    ASSERT_NE(glow, nullptr);
    EV_Lights(&sectors[4], &glow->l);
    sectors[5].sound_player = -1;
    int special_line = -1, plain_line = -1;
    // Takes the first line of each sort. The number must be above 0 because the file names a
    // special by it: number 11 would read ":11".
    for (int i = 0; i < numlines; i++)
    {
        if (lines[i].special && lines[i].special->number > 0 && special_line < 0)
            special_line = i;
        if (!lines[i].special && plain_line < 0)
            plain_line = i;
    }
    ASSERT_GE(special_line, 0);
    ASSERT_GE(plain_line, 0);

    const krag_test::saved_file_t file = Saved();
    const auto &planes = file.at("plane_movers");
    ASSERT_FALSE(planes.empty());
    EXPECT_EQ(planes.back().at("type"), "D:F:1");
    EXPECT_EQ(planes.back().at("crush"), "1");
    EXPECT_EQ(planes.back().at("crush_damage"), "10");
    bool found = false;
    // The light's place in the array is not known, so the whole array is searched. Sector index 4
    // is saved as "5".
    for (const auto &light : file.at("lights"))
        found |= light.at("sector") == "5" && light.at("type") == "S:8";
    EXPECT_TRUE(found);
    EXPECT_EQ(file.at("sectors")[5].at("sound_player"), "-1");
    EXPECT_EQ(file.at("lines")[special_line].at("special"),
              ":" + std::to_string(lines[special_line].special->number));
    EXPECT_EQ(file.at("lines")[plain_line].at("special"), "null");

    ASSERT_TRUE(G_LoadGameFromFile(path.c_str(), false));
    const plane_move_s *back = P_ActivePlanes().back();
    EXPECT_EQ(back->type, P_DonutPart(1));
    EXPECT_EQ(back->crush, 10);
    // The sector must point at the mover that was loaded, besides the mover being in the list.
    EXPECT_EQ(sectors[3].floor_move, back);
    EXPECT_EQ(sectors[5].sound_player, -1);
    EXPECT_EQ(lines[plain_line].special, nullptr);
}

TEST_F(SavedTexts, ObjectsAndPlayersAreSavedByPlace)
{
    player_s *p = krag_test::ConsolePlayer();
    mobj_s *head = mobjlisthead;
    mobj_s *second = head->next;
    // Set through SetTarget so that the reference is counted; the refcount check after the load
    // expects the same of a restored target.
    second->SetTarget(head);
    const krag_test::saved_file_t file = Saved();
    const auto &mobjs = file.at("mobjs");
    // The head is at place 0 and is therefore saved as 1.
    EXPECT_EQ(mobjs[1].at("target"), "1");
    EXPECT_EQ(mobjs[Place(p->mo)].at("player"), "1");
    EXPECT_EQ(file.at("players")[0].at("mo"), std::to_string(Place(p->mo) + 1));

    ASSERT_TRUE(G_LoadGameFromFile(path.c_str(), false));
    EXPECT_EQ(AtPlace(1)->target, mobjlisthead);
    EXPECT_GE(mobjlisthead->refcount, 1);
    EXPECT_EQ(krag_test::ConsolePlayer()->mo->player, krag_test::ConsolePlayer());
    EXPECT_EQ(krag_test::CheckWorld(), "");
}

// Scripts are named by map, checksum and their place among the map's
// scripts of the same checksum; a trigger's state by its place in its script.
TEST_F(SavedTexts, TriggersNameTheirScriptsByMapOccurrenceAndChecksum)
{
    // Set aside so that the test's scripts can stand at the front of the list, and so that the
    // list can be put back at the end.
    rad_script_s *const old_scripts = r_scripts;
    RAD_ClearTriggers();
    // Two equal checksums force the file to tell the first two scripts apart by their occurrence.
    const unsigned sums[] = {0x1234, 0x1234, 0x99};
    std::vector<rad_script_s *> scripts;
    std::vector<rad_state_s *> third;
    rad_script_s *tail = nullptr;
    for (unsigned sum : sums)
    {
        rad_script_s *scr = new rad_script_s{};
        scr->map_name = const_cast<char *>("MAP01");
        scr->checksum.crc = sum;
        rad_state_s *prev = nullptr;
        for (int i = 0; i < 4; i++)
        {
            rad_state_s *st = new rad_state_s{};
            (prev ? prev->next : scr->first_state) = st;
            st->prev = prev;
            prev = st;
            if (i == 2)
                third.push_back(st);
        }
        scr->last_state = prev;
        (tail ? tail->next : r_scripts) = scr;
        scr->prev = tail;
        tail = scr;
        scripts.push_back(scr);
        rad_trigger_s *trig = new rad_trigger_s();
        trig->info = scr;
        // The third state of this script, pushed in the loop just above.
        trig->state = third.back();
        trig->tip_slot = 3;
        // Each trigger goes in at the head, so the list runs opposite to the scripts: 0x99 first,
        // then the second and the first 0x1234.
        trig->next = active_triggers;
        if (active_triggers)
            active_triggers->prev = trig;
        active_triggers = trig;
    }
    // The level's own scripts follow the new ones, so they cannot take the occurrence numbers 1
    // and 2 expected below.
    tail->next = old_scripts;

    const krag_test::saved_file_t file = Saved();
    const auto &triggers = file.at("r_triggers");
    ASSERT_EQ(triggers.size(), 3u);
    // Triggers are saved head first: the last made first.
    EXPECT_EQ(triggers[2].at("info"), "B:MAP01:1:1234");
    EXPECT_EQ(triggers[1].at("info"), "B:MAP01:2:1234");
    EXPECT_EQ(triggers[0].at("info"), "B:MAP01:1:99");
    EXPECT_EQ(triggers[0].at("state"), "3");
    EXPECT_EQ(file.at("tip_slots").size(), 45u);

    ASSERT_TRUE(G_LoadGameFromFile(path.c_str(), false));
    int n = 0;
    for (rad_trigger_s *t = active_triggers; t; t = t->next, n++)
    {
        // The load keeps the order of the list, so trigger 0 belongs to script 2 and trigger 2 to
        // script 0.
        EXPECT_EQ(t->info, scripts[2 - n]) << n;
        EXPECT_EQ(t->state, third[2 - n]) << n;
        EXPECT_EQ(t->tip_slot, 3);
    }
    EXPECT_EQ(n, 3);

    // The triggers point into the scripts and r_scripts still leads to them, so both are dealt
    // with before the scripts are deleted.
    RAD_ClearTriggers();
    r_scripts = old_scripts;
    for (rad_script_s *scr : scripts)
    {
        for (rad_state_s *st = scr->first_state; st;)
        {
            // Read before the delete, since the state's link goes with it.
            rad_state_s *next = st->next;
            delete st;
            st = next;
        }
        delete scr;
    }
}

TEST_F(SavedTexts, IndexValuesOutOfRangeReadAsNone)
{
    player_s *p = krag_test::ConsolePlayer();
    // One value above the range and one below it; both must come back as -1.
    p->ready_wp = 99;
    p->pending_wp = -40;
    // Its weapon put away, so that no weapon in hand is a state the game
    // can be in.
    for (pspdef_t &psp : p->psprites)
        psp.state = psp.next_state = nullptr;
    mobj_s *mo = mobjlisthead->next;
    mo->movedir = 40;
    // Five past numlines, so there is no such line to climb.
    mo->on_ladder = numlines + 5;
    const int place = Place(mo);
    Saved();
    // Started after the save, so the messages looked for below come from the load.
    krag_test::log_capture_c log;
    ASSERT_TRUE(G_LoadGameFromFile(path.c_str(), false));
    p = krag_test::ConsolePlayer();
    EXPECT_EQ(p->ready_wp, -1);
    EXPECT_EQ(p->pending_wp, -1);
    // For a direction, none is 8, while for a weapon slot or a ladder line it is -1.
    EXPECT_EQ(AtPlace(place)->movedir, 8);
    EXPECT_EQ(AtPlace(place)->on_ladder, -1);
    EXPECT_NE(log.Text().find("bad weapon slot 99"), std::string::npos);
    EXPECT_NE(log.Text().find("bad movement direction 40"), std::string::npos);
}

}  // namespace
