// What the converter writes: thing, attack, weapon, sound, playlist,
// language and radius-script lumps, the frame groups, the modification store
// and the dependency passes, and the output WAD's layout.
#include "tests/deh_krag/deh_harness.h"

#include "deh_krag/rscript.h"
#include "deh_krag/storage.h"
#include "deh_krag/tables.h"
#include "deh_krag/wad.h"

using namespace deh_test;

namespace
{
bool Has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// The search moves on by one character after a match, so overlapping matches count too: "aa" is
// found twice in "aaa".
int Count(const std::string &text, const std::string &part)
{
    int n = 0;
    for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1))
        n++;
    return n;
}

// Keeps just the thing lump. A failed conversion and one that changed no thing both give an empty
// string here, so a check that some text is absent passes in those cases as well.
std::string Things(const std::string &patch, int version = 204)
{
    return Convert(patch, version).wad.Text("QSLTHING");
}

// Follows a change through its life: it is recorded while the patch is read, applied for the
// writing, and undone afterwards so that the next conversion starts from the built-in tables.
TEST(DehOutput, StoreAppliesTheLastChangeAndRestoresTheTables)
{
    std::string imp = Entry(Things("Thing 12\nHit points = 70\nHit points = 80\n"), "IMP:3001");
    EXPECT_TRUE(Has(imp, "SPAWNHEALTH = 80;"));
    // Patches number things from 1 and the table from 0, so thing 12 is mobjinfo[11]. Its 60 must
    // be back although 80 was written to the lump.
    EXPECT_EQ(Deh_Krag::mobjinfo[11].spawnhealth, 60);

    // 300 changes fill two blocks; restoring undoes them in reverse order.
    std::string patch;
    // i % 30 walks frames 474 down to 445 five times, with two changes to a frame at each visit:
    // 150 * 2 = 300 changes. The last pass, i from 120 to 149, leaves durations 1120 to 1149.
    for (int i = 0; i < 150; i++)
        patch += "Frame " + std::to_string(474 - i % 30) + "\nDuration = " + std::to_string(i) +
                 "\nDuration = " + std::to_string(i + 1000) + "\n";
    // The converter is started just to read the built-in durations, so that the comparison below
    // does not depend on numbers typed into the test.
    DehKragStartup(Funcs());
    int before[30];
    for (int i = 0; i < 30; i++)
        before[i] = Deh_Krag::states[445 + i].tics;
    DehKragShutdown();
    result_s r = Convert(patch);
    ASSERT_EQ(r.status, 0);
    // Frame 457 is 474 - 17, last visited at i = 137, so its final duration is 137 + 1000 = 1137.
    // An earlier value here would mean that the changes were applied out of order.
    EXPECT_TRUE(Has(Entry(r.wad.Text("QSLTHING"), "IMP:3001"), "TROO:I:1137:NORMAL:NOTHING"));
    for (int i = 0; i < 30; i++)
        EXPECT_EQ(Deh_Krag::states[445 + i].tics, before[i]);

    // Storage directly: the same cell changed twice.
    int cell = 1;
    Deh_Krag::Storage::Startup();
    Deh_Krag::Storage::RememberMod(&cell, 2);
    Deh_Krag::Storage::RememberMod(&cell, 3);
    // Remembering a change does not touch the cell. ApplyAll then lets the later value win, and
    // RestoreAll has to get back to 1, not to the intermediate 2.
    EXPECT_EQ(cell, 1);
    Deh_Krag::Storage::ApplyAll();
    EXPECT_EQ(cell, 3);
    Deh_Krag::Storage::RestoreAll();
    EXPECT_EQ(cell, 1);
}

// Covers fields whose effect shows up in other entries than the one patched, and values that are
// refused or limited on the way.
TEST(DehOutput, FieldHandlersAndDependencies)
{
    // A code pointer takes the built-in action of the source state even when
    // the patch changed that state's action.
    result_s ptr = Convert("# pointer\nPointer 9 (Frame 14)\nCodep Frame = 10\n[CODEPTR]\nFRAME 10 = Light0\n");
    // State 10 is given Light0 by the same patch, yet state 14 gets READY, the action that state
    // 10 has in the built-in table. The leading comment line of the patch keeps the "P" of
    // "Pointer" from being taken for a patch header.
    std::string weap = ptr.wad.Text("QSLWEAP");
    EXPECT_TRUE(Has(Entry(weap, "PISTOL"), "PISG:B:6:NORMAL:READY"));

    // The refused -1 leaves the clip at its 10 bullets. The maximum of 20000 is written as 10000
    // for the player and as 20000 for the backpack.
    result_s ammo = Convert("Ammo 0\nMax ammo = 20000\nPer ammo = -1\n");
    EXPECT_TRUE(Has(ammo.messages, "Bad value '-1' for AMMO field: Per ammo\n"));
    std::string hero = Entry(ammo.wad.Text("QSLTHING"), "OUR_HERO:1");
    EXPECT_TRUE(Has(hero, "BULLETS.LIMIT(10000)"));
    EXPECT_TRUE(Has(Entry(ammo.wad.Text("QSLTHING"), "BACKPACK:8"), "BULLETS.LIMIT(20000)"));
    EXPECT_TRUE(Has(Entry(ammo.wad.Text("QSLTHING"), "CLIP:2007"), "BULLETS(10)"));

    // The second number of HEALTH is the maximum. The refused 0 does not leave the old maximum in
    // place: the potion is written with a maximum of 1.
    result_s misc = Convert("Misc 0\nMax Health = 0\n");
    EXPECT_TRUE(Has(misc.messages, "Bad value '0' for MISC field: Max Health\n"));
    EXPECT_TRUE(Has(Entry(misc.wad.Text("QSLTHING"), "HEALTH_POTION:2014"),
                    "PICKUP_BENEFIT = HEALTH(1:1);"));

    // Infighting marks every monster; imps then fight each other.
    std::string infight = Things("Misc 0\nMonsters Infight = 221\n");
    EXPECT_TRUE(Has(Entry(infight, "IMP:3001"), "DISLOYAL,ATTACK_HURTS,MONSTER;"));
    EXPECT_TRUE(Has(Entry(infight, "STEALTH_IMP:4057"), "DISLOYAL,ATTACK_HURTS,MONSTER;"));
    // The barrel can be shot but is not a monster, so infighting must not pull it into the lump.
    EXPECT_FALSE(Has(infight, "[BARREL"));
    // The counter-check: an imp changed in another way is written without DISLOYAL, so the flag
    // above does come from the infighting setting.
    EXPECT_FALSE(Has(Entry(Things("Thing 12\nSpeed = 3\n"), "IMP:3001"), "DISLOYAL"));

    // States 89 and 90 mark the BFG and the blood through the split.
    result_s split = Convert("Frame 89\nDuration = 7\nFrame 90\nDuration = 9\n");
    EXPECT_TRUE(Has(split.wad.Text("QSLWEAP"), "[BFG_9000]"));
    EXPECT_TRUE(Has(split.wad.Text("QSLTHING"), "[BLOOD]"));

    // Renaming TROO marks the imp, the stealth imp and the dead imp.
    std::string renamed = Things("[SPRITES]\nTROO = IMPZ\n");
    for (const char *entry : {"IMP:3001", "STEALTH_IMP:4057", "DEAD_IMP:20"})
        EXPECT_TRUE(Has(Entry(renamed, entry), "IMPZ:")) << entry;
    // An entry is written when something it uses has changed. The zombieman does not use the TROO
    // sprite, so it stays out of the lump.
    EXPECT_FALSE(Has(renamed, "[ZOMBIEMAN"));

    // Sprite names stand unquoted in state lists: a comment or a redirector
    // mark in one would cut the list, so such a rename is refused.
    for (const char *bad : {"I//Z", "#IMP", "IM;Z"})
    {
        result_s r = Convert(std::string("[SPRITES]\nTROO = ") + bad + "\n");
        EXPECT_TRUE(Has(r.messages, std::string("Refusing sprite name with special characters: ") +
                                        bad + "\n"))
            << bad;
        // A refused rename counts as no change at all, so the imp that uses the sprite is not
        // written either.
        EXPECT_FALSE(Has(r.wad.Text("QSLTHING"), "[IMP:3001]")) << bad;
    }

    // "+", "|" and a space all separate flags, and a number may stand among the names: 0x10 comes
    // out as NOBLOCKMAP. JUSTHIT is accepted without leaving a trace in the entry, while the
    // unknown WIGGLY is reported and the other flags are kept.
    result_s bits = Convert("Thing 12\nBits = SOLID+SHOOTABLE|0x10 JUSTHIT WIGGLY\n");
    EXPECT_TRUE(Has(bits.messages, "Line 2: unknown BITS mnemonic: WIGGLY\n"));
    EXPECT_TRUE(Has(Entry(bits.wad.Text("QSLTHING"), "IMP:3001"),
                    "SPECIAL = NOBLOCKMAP,SHOOTABLE,SOLID,MONSTER;"));
}

TEST(DehOutput, ThingEntries)
{
    // A change to thing 1 alone brings out the entries of all eight players, since they are built
    // from the same thing.
    std::string hero = Things("Thing 1\nHit points = 150\n");
    for (int p = 1; p <= 8; p++)
    {
        // Players 1 to 4 have the editor numbers 1 to 4; players 5 to 8 continue at 4001.
        static const char *const headers[8] = {"OUR_HERO:1", "PLAYER2:2", "PLAYER3:3",
                                               "PLAYER4:4", "PLAYER5:4001", "PLAYER6:4002",
                                               "PLAYER7:4003", "PLAYER8:4004"};
        std::string e = Entry(hero, headers[p - 1]);
        // The entry must exist before the checks below, because the test for a missing MONSTER
        // would pass on an empty string.
        ASSERT_FALSE(e.empty()) << headers[p - 1];
        // One bit stands for one player: player 4 has side 8 and player 8 has side 128.
        EXPECT_TRUE(Has(e, "SIDE = " + std::to_string(1 << (p - 1)) + ";\n"));
        EXPECT_TRUE(Has(e, "SPEED = 1;\n"));
        EXPECT_TRUE(Has(e, "DISLOYAL,ATTACK_HURTS;"));
        EXPECT_FALSE(Has(e, "MONSTER"));
        EXPECT_EQ(Has(e, "CASTORDER"), p == 1);
    }

    // Speeds from 1024 up are read as 16.16 fixed point: 1023 stays 1023, 1024 / 65536 is written
    // as 0.02, and 655360 / 65536 as 10.00. A pain chance is a part of 256, so 128 gives 50.0%. A
    // box holds five times the ammo of a single pickup: 4 shells become 20. The lamp's case
    // changes its mass but looks at its height, which is corrected whenever the entry is written.
    struct
    {
        const char *patch;
        const char *entry;
        const char *line;
    } cases[] = {
        {"Thing 12\nSpeed = 1023\n", "IMP:3001", "SPEED = 1023;\n"},
        {"Thing 12\nSpeed = 1024\n", "IMP:3001", "SPEED = 0.02;\n"},
        {"Thing 12\nSpeed = 655360\n", "IMP:3001", "SPEED = 10.00;\n"},
        {"Thing 12\nPain chance = 128\n", "IMP:3001", "PAINCHANCE = 50.0%;\n"},
        {"Thing 81\nMass = 99\n", "SMALL_TECH_LAMP:86", "HEIGHT = 58.0;\n"},
        {"Thing 148\nSpeed = 9\n", "STEALTH_IMP:4057", "COUNT_AS_KILL,SHOOTABLE,SOLID,STEALTH,MONSTER;"},
        {"Misc 0\nSoulsphere Health = 150\nMax Soulsphere = 300\n", "SOULSPHERE:2013",
         "PICKUP_BENEFIT = HEALTH(150:300);"},
        {"Ammo 1\nPer ammo = 4\n", "BOX_OF_SHELLS:2049", "PICKUP_BENEFIT = SHELLS(20);"},
        {"Thing 2\nSpeed = 9\n", "ZOMBIEMAN:3004", "DROPITEM = \"CLIP\";"},
        {"Thing 2\nSpeed = 9\n", "ZOMBIEMAN:3004", "DISLOYAL,ATTACK_HURTS,MONSTER;"},
        {"Thing 26\nSpeed = 9\n", "BOSS_BRAIN:88", "ALWAYS_LOUD"},
        {"Thing 58\nSpeed = 9\n", "BERSERKER:2023", "PICKUP_EFFECT = SWITCH_WEAPON(FIST);"},
        {"Thing 42\nHeight = 1\n", "TELEPORT_FLASH:14", "TRANSLUCENCY = 50%;"},
        {"Thing 12\nBits = 0x200000\n", "IMP:3001", "SIDE = 16777215;"},
        {"Thing 12\nBits = 0x80000000\n", "IMP:3001", "Unconverted flags"},
    };
    for (const auto &c : cases)
    {
        result_s r = Convert(c.patch);
        // The entry and the messages are searched as one text, so a case can name either a lump
        // line or a warning.
        std::string text = Entry(r.wad.Text("QSLTHING"), c.entry) + r.messages;
        EXPECT_TRUE(Has(text, c.line)) << c.patch << "\n" << text;
    }

    // The height fix is put back after the conversion.
    EXPECT_EQ(Deh_Krag::mobjinfo[80].height, 16 * 65536);

    // A solid, shootable decoration with a death state is no monster.
    std::string deco = Entry(Things("Thing 80\nDeath frame = 457\nBits = SOLID+SHOOTABLE\n"),
                             "TALL_TECH_LAMP:85");
    EXPECT_FALSE(Has(deco, "MONSTER"));

    // At version 128 and below a melee state without close attack gets one.
    result_s dummy = Convert("Thing 2\nClose attack frame = 176\n", 128);
    // The warning goes with a filler attack in the entry, which carries a comment so that a reader
    // of the lump can recognise it.
    EXPECT_TRUE(Has(dummy.messages, "No close attack in melee states of [ZOMBIEMAN].\n"));
    EXPECT_TRUE(Has(Entry(dummy.wad.Text("QSLTHING"), "ZOMBIEMAN:3004"),
                    "CLOSE_ATTACK = DEMON_CLOSECOMBAT; // dummy attack\n"));
}

TEST(DehOutput, FrameGroups)
{
    // The speed change serves just to get the imp written; the state groups checked here are the
    // built-in ones.
    std::string imp = Entry(Things("Thing 12\nSpeed = 9\n"), "IMP:3001");
    // The last state of a group that loops back to its first needs no redirector, which is why
    // IDLE and CHASE end in a plain semicolon.
    EXPECT_TRUE(Has(imp, "STATES(IDLE) =\n    TROO:A:10:NORMAL:LOOKOUT,\n"
                         "    TROO:B:10:NORMAL:LOOKOUT;\n"));
    EXPECT_TRUE(Has(imp, "    TROO:D:3:NORMAL:CHASE;\n\nSTATES(MELEE)"));
    // The melee and missile groups use the same states, so the list is written out twice. It
    // leaves for the chase group at its end and therefore needs "#CHASE".
    const char *attack = "    TROO:E:8:NORMAL:FACETARGET,\n    TROO:F:8:NORMAL:FACETARGET,\n"
                         "    TROO:G:6:NORMAL:COMBOATTACK,#CHASE;\n";
    EXPECT_TRUE(Has(imp, std::string("STATES(MELEE) =\n") + attack));
    EXPECT_TRUE(Has(imp, std::string("STATES(MISSILE) =\n") + attack));
    // COMBOATTACK picks between a close and a range attack, so the entry has to define both.
    EXPECT_TRUE(Has(imp, "RANGE_ATTACK = IMP_FIREBALL;\nMINATTACK_CHANCE = 25%;\n"
                         "CLOSE_ATTACK = IMP_CLOSECOMBAT;\n"));

    // Spawn states ending in the null state: SPAWN, redirects by index, and
    // IDLE:n when another group jumps into it.
    std::string spawn = Entry(Things("Thing 12\nInitial frame = 100\nDeath frame = 457\n"
                                     "Frame 100\nNext frame = 101\nFrame 101\nNext frame = 0\n"
                                     "Frame 457\nNext frame = 101\nDuration = 3\n"),
                              "IMP:3001");
    // Frames 100 and 101 run into frame 0, the null state, so the thing removes itself: the group
    // is named SPAWN and ends in #REMOVE.
    EXPECT_TRUE(Has(spawn, "STATES(SPAWN) =\n    BAL1:D:6:BRIGHT:NOTHING,\n"
                           "    BAL1:E:6:BRIGHT:NOTHING,#REMOVE;\n"))
        << spawn;
    // Death frame 457 continues at frame 101, the second state of the spawn group. A jump into
    // that group uses the name IDLE, which gives #IDLE:2.
    EXPECT_TRUE(Has(spawn, "STATES(DEATH) =\n    TROO:I:3:NORMAL:NOTHING,#IDLE:2;\n")) << spawn;

    // The patches make 455 the imp's pain state, so an action set there is converted as a thing's
    // action. A jump chance is a part of 256: 128 gives 50%, and the target, frame 999, becomes
    // the third state of the group. Angles are parts of 2^32 and lose their fraction: 1073741824,
    // a quarter turn, gives 89, and 1073741850 gives 90. One patched state can become several
    // lines, where the added ones last 0 tics.
    struct
    {
        const char *patch;
        const char *text;
    } cases[] = {
        {"Thing 12\nInjury frame = 455\n[CODEPTR]\nFRAME 455 = RandomJump\nFrame 455\nUnknown 1 = 999\nUnknown 2 = 128\n",
         "TROO:H:2:NORMAL:JUMP(PAIN:3,50%)"},
        {"Thing 12\nInjury frame = 455\n[CODEPTR]\nFRAME 455 = Turn\nFrame 455\nUnknown 1 = 1073741824\n",
         "TURN(89)"},
        {"Thing 12\nInjury frame = 455\n[CODEPTR]\nFRAME 455 = Turn\nFrame 455\nUnknown 1 = 1073741850\n",
         "TURN(90)"},
        {"Thing 12\nInjury frame = 455\n[CODEPTR]\nFRAME 455 = Face\nFrame 455\nUnknown 1 = -1073741824\n",
         "FACE(-89)"},
        {"Thing 12\nInjury frame = 455\n[CODEPTR]\nFRAME 455 = PlaySound\nFrame 455\nUnknown 1 = 36\n",
         "PLAYSOUND(\"POSIT?\")"},
        {"Thing 12\nInjury frame = 455\n[CODEPTR]\nFRAME 455 = LineEffect\nFrame 455\nUnknown 1 = 7\nUnknown 2 = 3\n",
         "ACTIVATE_LINETYPE(7,3)"},
        {"Thing 12\nInjury frame = 455\n[CODEPTR]\nFRAME 455 = Spawn\nFrame 455\nUnknown 1 = 12\n",
         "SPAWN(IMP)"},
        {"Thing 12\nInjury frame = 455\n[CODEPTR]\nFRAME 455 = Spawn\nFrame 455\nUnknown 1 = 500\n",
         "Action A_SPAWN: illegal type (500)"},
        {"Thing 12\nInjury frame = 455\n[CODEPTR]\nFRAME 455 = FirePistol\n",
         "Frame 455: weapon action A_FirePistol used in thing.\n"},
        {"Thing 12\nInjury frame = 455\n[CODEPTR]\nFRAME 455 = Mushroom\n",
         "Frame 455: action A_Mushroom is not yet supported.\n"},
        {"Thing 12\nInjury frame = 455\n[CODEPTR]\nFRAME 455 = BrainDie\nFrame 455\nDuration = 10\n",
         "TROO:H:44:NORMAL:BRAINDIE"},
        {"Thing 12\nInjury frame = 455\n[CODEPTR]\nFRAME 455 = FatAttack1\n",
         "    TROO:H:0:NORMAL:RESET_SPREADER,\n"
         "    TROO:H:0:NORMAL:RANGE_ATTACK(MANCUBUS_FIREBALL),  // A_FatAttack\n"},
        // A chaingun attack in melee fills the range slot, so the imp's
        // missile attack is specialised.
        {"Thing 12\nClose attack frame = 417\n",
         "    // Specialising COMBOATTACK\n    TROO:G:6:NORMAL:RANGE_ATTACK(IMP_FIREBALL)"},
    };
    for (const auto &c : cases)
    {
        result_s r = Convert(c.patch);
        std::string text = Entry(r.wad.Text("QSLTHING"), "IMP:3001") + r.messages;
        EXPECT_TRUE(Has(text, c.text)) << c.patch << "\n" << text;
    }

    // A state of unlimited duration never redirects.
    std::string forever = Entry(Things("Frame 461\nNext frame = 442\n"), "IMP:3001");
    EXPECT_TRUE(Has(forever, "    TROO:M:-1:NORMAL:NOTHING;\n"));
}

// The same action is converted for several target versions. One that the target does not know is
// reported and replaced, or reduced to NOTHING, so that the lump still loads there.
TEST(DehOutput, ActionsFollowTheTargetVersion)
{
    // The prefix ends in the middle of a line; the action name from the table completes it.
    const std::string jump = "Thing 12\nInjury frame = 455\n[CODEPTR]\nFRAME 455 = ";
    struct
    {
        const char *action;
        int version;
        const char *text;
    } cases[] = {
        {"Die", 204, "TROO:H:2:NORMAL:DIE"},
        {"Die", 128, "Action A_DIE only supported in KRAG 1.29 and higher.\n"},
        {"Die", 128, "TROO:H:2:NORMAL:EXPLODE"},
        {"Spawn", 130, "Action A_SPAWN only supported in KRAG 1.31 and higher.\n"},
        {"WunkDie", 204, "    TROO:H:0:NORMAL:MAKEDEAD,  // A_WunkDie\n    TROO:H:2:NORMAL:WUNK_DIE"},
        {"WunkDie", 128, "TROO:H:2:NORMAL:NOTHING,"},
        {"Look", 100, "// A_Look with missing seestate workaround\n"
                      "STATES(CHASE) = TROO:A:1:NORMAL:NOTHING,#REMOVE;\n"},
    };
    for (const auto &c : cases)
    {
        std::string patch = jump + c.action + "\n";
        // The workaround applies when a thing that looks for targets has no chase states. The new
        // "Thing 12" header is needed because the patch is still inside the [CODEPTR] section at
        // this point.
        if (std::string(c.action) == "Look")
            patch += "Thing 12\nFirst moving frame = 0\n";
        result_s r = Convert(patch, c.version);
        std::string text = Entry(r.wad.Text("QSLTHING"), "IMP:3001") + r.messages;
        EXPECT_TRUE(Has(text, c.text)) << c.action << " " << c.version << "\n" << text;
    }
}

TEST(DehOutput, AttacksAndWeapons)
{
    // Two attacks fire the missile that is thing 34, so one changed field brings out both. They
    // share the projectile's values and differ in height and in the specials of the shooter. The
    // largest damage is eight times the base: 20 gives 160.
    std::string atk = Convert("Thing 34\nMissile damage = 20\n").wad.Text("QSLATK");
    std::string cyber = Entry(atk, "CYBERDEMON_MISSILE");
    std::string player = Entry(atk, "PLAYER_MISSILE");
    EXPECT_TRUE(Has(cyber, "ATTACK_HEIGHT = 44;"));
    EXPECT_TRUE(Has(cyber, "ATTACK_SPECIAL = FACE_TARGET,KILL_FAILED_SPAWN;"));
    EXPECT_TRUE(Has(cyber, "DAMAGE.VAL = 20;\nDAMAGE.MAX = 160;\n"));
    EXPECT_TRUE(Has(cyber, "PROJECTILE_SPECIAL = NOBLOCKMAP,NOGRAVITY,DROPOFF,MISSILE;"));
    EXPECT_TRUE(Has(cyber, "EXPLODE_DAMAGE.VAL = 128;"));
    EXPECT_TRUE(Has(player, "ATTACK_HEIGHT = 32;"));
    EXPECT_TRUE(Has(player, "ATTACK_SPECIAL = KILL_FAILED_SPAWN;"));
    // Attacks that the patch does not touch stay out of the lump.
    EXPECT_FALSE(Has(atk, "ELEMENTAL_SPAWNER"));

    // A changed state is enough to bring out the spawner attacks, although no thing or attack is
    // named in the patch.
    std::string spawner = Convert("Frame 589\nDuration = -1\n").wad.Text("QSLATK");
    EXPECT_TRUE(Has(spawner, "[ELEMENTAL_SPAWNER]\nATTACKTYPE = SPAWNER;\n"));
    EXPECT_TRUE(Has(spawner, "SPAWN_OBJECT_STATE = CHASE:1;\nSPAWN_LIMIT = 21;\n"));
    EXPECT_TRUE(Has(spawner, "[ELEMENTAL_DEATHSPAWN]\nATTACKTYPE = TRIPLE_SPAWNER;\n"));

    // The setting is made in the Misc section but belongs to the weapon, so it must mark the BFG
    // as changed.
    std::string bfg = Convert("Misc 0\nBFG Cells/Shot = 60\n").wad.Text("QSLWEAP");
    EXPECT_TRUE(Has(Entry(bfg, "BFG_9000"), "AMMOPERSHOT = 60;"));
    EXPECT_TRUE(Has(Entry(bfg, "BFG_9000"), "STATES(FLASH)"));
    EXPECT_TRUE(Has(Entry(bfg, "BFG_9000"), "ATTACK = PLAYER_BFG9000;"));

    // A pistol whose attack no longer reaches a flashing action has no flash.
    std::string pistol = Entry(Convert("Frame 13\nNext frame = 16\n[CODEPTR]\nFRAME 16 = NULL\n")
                                   .wad.Text("QSLWEAP"),
                               "PISTOL");
    EXPECT_TRUE(Has(pistol, "STATES(UP) =\n    PISG:A:1:NORMAL:RAISE;\n"));
    EXPECT_FALSE(Has(pistol, "FLASH"));
    EXPECT_TRUE(Has(pistol, "FREE = TRUE;\nREFIRE_INACCURATE = TRUE;\n"));

    // Two different range attacks in a weapon: the first is the weapon's.
    result_s two = Convert("[CODEPTR]\nFRAME 15 = FireShotgun\n");
    std::string shot = Entry(two.wad.Text("QSLWEAP"), "PISTOL");
    // The state whose attack differs from the weapon's own names it in brackets; the ATTACK line
    // keeps the pistol's.
    EXPECT_TRUE(Has(shot, "SHOOT(PLAYER_SHOTGUN)"));
    EXPECT_TRUE(Has(shot, "ATTACK = PLAYER_PISTOL;"));

    // Only a weapon changed: the thing lump holds the brain's missile.
    result_s weapon_only = Convert("Weapon 1\nAmmo type = 1\n");
    // The lumps are reached by index below, so a wrong count must stop the test here.
    ASSERT_EQ(weapon_only.wad.lumps.size(), 2u);
    EXPECT_EQ(weapon_only.wad.lumps[0].name, "QSLTHING");
    EXPECT_EQ(weapon_only.wad.lumps[1].name, "QSLWEAP");
    EXPECT_TRUE(Has(weapon_only.wad.lumps[0].data, "[BRAIN_DEATH_MISSILE]\n"));
    EXPECT_TRUE(Has(weapon_only.wad.lumps[1].data, "[PISTOL]\nAMMOTYPE = SHELLS;\n"));
}

TEST(DehOutput, SoundsAndMusic)
{
    // The patch gives bare names. The lumps get the prefixes DS and D_, and the lower-case key
    // e1m1 is matched too.
    result_s r = Convert("[SOUNDS]\nPISTOL = PIST2\n[MUSIC]\ne1m1 = NEWTUN\n");
    std::string sfx = r.wad.Text("QSLSFX");
    EXPECT_TRUE(Has(sfx, "<SOUNDS>\n\n[PISTOL]\nLUMP_NAME = \"DSPIST2\";\nPRIORITY = 64;\n"));
    // The chaingun's sound is linked to the pistol's, but at the default version just the renamed
    // sound is written.
    EXPECT_FALSE(Has(sfx, "[CHGUN]"));
    EXPECT_TRUE(Has(r.wad.Text("QSLPLAY"), "[33] MUSICINFO = MUS:LUMP:\"D_NEWTUN\";\n"));

    // Below version 128 every sound is written; the linked chaingun sound
    // follows the pistol's rename.
    std::string old = Convert("[SOUNDS]\nPISTOL = PIST2\n", 100).wad.Text("QSLSFX");
    // An old target gets the complete sound list, so the lump first clears what the engine has
    // built in.
    EXPECT_TRUE(Has(old, "#CLEARALL\n\n"));
    EXPECT_TRUE(Has(old, "[CHGUN]\nLUMP_NAME = \"DSPIST2\";\n"));
    EXPECT_TRUE(Has(old, "[STNMOV]\nLUMP_NAME = \"DSSTNMOV\";\nPRIORITY = 119;\nSINGULAR = 18;\nLOOP = TRUE;\n"));
    EXPECT_TRUE(Has(old, "[DOG_SIGHT]\nLUMP_NAME = \"DSDGSIT\";"));
    EXPECT_TRUE(Has(old, "[CRUSH] LUMP_NAME=\"DSCRUSH\"; PRIORITY=100;\n"));

    // A priority change alone writes no sound lump at 204.
    EXPECT_EQ(Convert("Sound 5\nValue = 99\n").wad.Find("QSLSFX"), nullptr);

    // Names with characters the definitions treat specially are refused.
    result_s bad = Convert("[SOUNDS]\nPISTOL = P;ST\n");
    EXPECT_TRUE(Has(bad.messages, "Refusing sound name with special characters: P;ST\n"));
    // Once the name is refused nothing has changed, so no sound lump may be written.
    EXPECT_EQ(bad.wad.Find("QSLSFX"), nullptr);
}

// Patch text ends up inside quoted strings of the language lump, so quotes, backslashes and
// directives in it must not be able to break out.
TEST(DehOutput, LanguageAndCheats)
{
    // The literal is split after \xff because C++ would otherwise read the following "cd" as more
    // hex digits.
    result_s r = Convert("[STRINGS]\nGOTCLIP = Say \"hi\"\\nback\\slash\\\n  #define X\n"
                         "Cheat 0\nGod mode = abcdefghijkl\nAmmo = ab\xff" "cd\n");
    std::string lang = r.wad.Text("QSLLANG");
    EXPECT_TRUE(Has(lang, "<LANGUAGES>\n\n[ENGLISH]\n"));
    // Quotes and the backslash of "\slash" are escaped. The backslash at the line end joins the
    // next line without its indent. The string is then broken after "#", so "#define" does not
    // appear in one piece.
    EXPECT_TRUE(Has(lang, "GotClip = \"Say \\\"hi\\\"\\n\"\n  \"back\\\\slash#\"\n  \"define X\";\n"))
        << lang;
    // The twelve letters are cut to five, and the ammo cheat stops before its 0xFF byte.
    EXPECT_TRUE(Has(lang, "zqvkt = \"abcde\";\n"));
    EXPECT_TRUE(Has(lang, "quib = \"ab\";\n"));

    // A text ending in a backslash cannot open an unterminated string.
    std::string end = Convert("Text 17 9\nPicked up a clip.trailing\\\n").wad.Text("QSLLANG");
    // The new text is nine characters long, eight letters and the backslash. Doubling the
    // backslash keeps it from escaping the closing quote.
    EXPECT_TRUE(Has(end, "GotClip = \"trailing\\\\\";\n")) << end;
}

TEST(DehOutput, RadiusScriptsOnlyForOldTargets)
{
    // Death frame 774 leads the imp into the WUNK states, whose death action old targets can't
    // run; radius scripts do that work for them.
    const char *wunk_imp = "Thing 12\nDeath frame = 774\n";
    EXPECT_EQ(Convert(wunk_imp, 204).wad.Find("RSCRIPT"), nullptr);

    result_s r = Convert(wunk_imp, 128);
    std::string rts = r.wad.Text("RSCRIPT");
    EXPECT_TRUE(Has(rts, "// <SCRIPTS>\n\n// --- VORN I Scripts ---\n\nstart_map E1M1\n"));
    // The triggers are set per map, so the script covers the 36 ExMy maps and the 32 MAPxx maps.
    // One imp block in each makes 68.
    EXPECT_EQ(Count(rts, "start_map "), 36 + 32);
    EXPECT_EQ(Count(rts, "    tag 10\n    tagged_disabled\n    ondeath IMP\n"), 68);
    // E1M8 has a fixed trigger for its boss, which has to come before the blocks added for the
    // imp.
    EXPECT_TRUE(Has(rts, "start_map E1M8\n  radiustrigger 0 0 -1\n    ondeath BARON_OF_HELL\n"
                         "    activate_linetype 38 666\n  end_radiustrigger\n\n  radiustrigger"));
    EXPECT_TRUE(Has(rts, "    ondeath IMP\n    disable_tagged 11\n  end_radiustrigger\nend_map\n\n\n"));
    EXPECT_TRUE(Has(rts, "ondeath MANCUBUS\n    activate_linetype 38 666\n  end_radiustrigger\n\n"
                         "  radiustrigger 0 0 -1\n    ondeath ARACHNOTRON\n"));
    // The state keeps its place and length but loses its action, since the script reacts to the
    // death instead.
    EXPECT_TRUE(Has(Entry(r.wad.Text("QSLTHING"), "IMP:3001"), "WUNK:K:6:NORMAL:NOTHING"));

    // Held numbers 21 and 5: E2M8 keeps its fixed trigger and one block,
    // tagged after the held position.
    krag_test::temp_dir_c dir;
    // The script part is driven without a patch. The numbers are table indexes from 0 here, not
    // patch numbers: 5 is the revenant and 21 the cyberdemon.
    DehKragStartup(Funcs());
    Deh_Krag::Rscript::MarkWunkDie(21);
    Deh_Krag::Rscript::MarkWunkDie(5);
    Deh_Krag::Rscript::MarkWunkDie(21);
    Deh_Krag::Rscript::ConvertRAD();
    ASSERT_EQ(Deh_Krag::WAD::WriteFile(dir.File("r.wad").c_str()), 0);
    DehKragShutdown();
    std::string both = ReadWad(krag_test::ReadFile(dir.File("r.wad"))).Text("RSCRIPT");
    size_t e2m8 = both.find("start_map E2M8\n");
    std::string map = both.substr(e2m8, both.find("end_map", e2m8) - e2m8);
    // The cyberdemon already has the fixed trigger of E2M8, so a block for it would name it a
    // second time. Its position still counts: position 0 would use tags 10 and 11, and the
    // revenant at position 1 gets 20 and 21.
    EXPECT_EQ(Count(map, "ondeath THE_CYBERDEMON"), 1);
    EXPECT_TRUE(Has(map, "    tag 20\n    tagged_disabled\n    ondeath REVENANT\n"));
    EXPECT_TRUE(Has(map, "    tag 21\n"));
    EXPECT_FALSE(Has(map, "    tag 10\n"));

    // A seventeenth distinct thing is dropped with a warning.
    DehKragStartup(Funcs());
    // Cleared by hand, because no ConvertLumps call does it in this part of the test.
    Messages().clear();
    // Sixteen things fit. Index 17, the hell knight, is the first one too many and is named in the
    // warning.
    for (int t = 1; t <= 17; t++)
        Deh_Krag::Rscript::MarkWunkDie(t);
    EXPECT_TRUE(Has(Messages(), "Too many wunk deaths ! (monster HELL_KNIGHT)\n"));
    DehKragShutdown();
}

// Pins down the byte layout: the header, the padded lump data, and the directory at the end.
TEST(DehOutput, WadWriterLayout)
{
    krag_test::temp_dir_c dir;
    DehKragStartup(Funcs());
    // A lump is opened, filled and finished before the next one is opened.
    Deh_Krag::WAD::NewLump("THIRTEEN");
    Deh_Krag::WAD::Printf("%s", "13 characters");
    Deh_Krag::WAD::FinishLump();
    Deh_Krag::WAD::NewLump("RSCRIPT");
    Deh_Krag::WAD::Printf("first");
    Deh_Krag::WAD::FinishLump();
    // A second lump of the same name replaces the first one, so the file has two lumps and the
    // text is "second".
    Deh_Krag::WAD::NewLump("RSCRIPT");
    Deh_Krag::WAD::Printf("second");
    Deh_Krag::WAD::FinishLump();
    ASSERT_EQ(Deh_Krag::WAD::WriteFile(dir.File("w.wad").c_str()), 0);
    DehKragShutdown();

    wad_s wad = ReadWad(krag_test::ReadFile(dir.File("w.wad")));
    ASSERT_TRUE(wad.ok);
    ASSERT_EQ(wad.lumps.size(), 2u);
    EXPECT_EQ(wad.lumps[0].offset, 12);
    // The first lump takes bytes 12 to 24. Lumps start at multiples of four, so the next one
    // begins at 28 and bytes 25 to 27 are zero.
    EXPECT_EQ(wad.lumps[1].offset, 28);
    EXPECT_EQ(wad.bytes.substr(25, 3), std::string(3, '\0'));
    EXPECT_EQ(wad.lumps[1].data, "second");
    // 28 + 6 is 34, rounded up to 36 for the directory. Its entries are 16 bytes long with the
    // name at byte 8, so the second entry starts at 52.
    EXPECT_EQ(Le32At(wad.bytes, 8), 36);
    // An eight-character name has no terminator; a shorter one is padded.
    EXPECT_EQ(wad.bytes.substr(36 + 8, 8), "THIRTEEN");
    // The length is given because a std::string made from the bare literal would stop before the
    // zero byte.
    EXPECT_EQ(wad.bytes.substr(52 + 8, 8), std::string("RSCRIPT\0", 8));
}
}
