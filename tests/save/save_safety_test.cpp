// Saves that cannot be finished and slots that are damaged: a full disk
// fails the save and keeps the old slot, a save killed at any moment leaves
// every slot old or new and whole, and a damaged slot, or one whose
// checksums are right but whose values are not, is refused with the game,
// the working folder and the slots untouched.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "src/engine/g_game.h"
#include "src/engine/g_save.h"
#include "src/play/p_mobj.h"
#include "src/play/p_setup.h"
#include "src/save/sv_chunk.h"
#include "src/save/sv_glob.h"
#include "src/save/sv_main.h"
#include "tests/save/save_editor.h"
#include "tests/save/save_harness.h"
#include "tests/support/log_capture.h"
#include "tests/support/play_world.h"
#include "tests/support/temp_dir.h"

namespace
{

class SaveSafety : public krag_test::saved_level_c
{
protected:
    void SetUp() override
    {
        saved_level_c::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        script.Attach(krag_test::ConsolePlayer());
        Play(35);
    }

    void Play(int tics)
    {
        for (int i = 0; i < tics; i++)
            krag_test::RunPlayTic();
    }

    static void Save(int slot, const char *description)
    {
        G_DeferredSaveGame(slot, description);
        G_BigStuff();
    }

    static std::string Head(int slot) { return SV_FileName(SV_SlotName(slot), "head"); }

    // The file passes every check of the container.
    static bool Whole(const std::string &path)
    {
        krag_test::log_capture_c quiet;
        int version;
        const bool open = SV_OpenReadFile(path.c_str());
        const bool ok = open && SV_VerifyHeader(&version) && SV_VerifyContents();
        if (open)
            SV_CloseReadFile();
        return ok;
    }

    // Runs `body` in a child process and waits for it.
    template <class F>
    static int InChild(F body)
    {
        const pid_t pid = fork();
        if (pid == 0)
        {
            body();
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }

    // An edit of a real save and the warning its refusal gives.
    struct hostile_s
    {
        const char *what;
        std::function<void(krag_test::save_editor_c &)> edit;
        const char *message;
    };

    // Each edit of the game saved in a slot is refused with its warning
    // and the load's own message; the game goes on as it was, and the
    // working folder and every slot keep their files. The file the edits
    // began from then loads.
    void ExpectRefused(const std::vector<hostile_s> &rows)
    {
        Save(7, "edited");
        const std::string good = krag_test::ReadFile(Head(7));
        Save(8, "untouched");
        const std::string other = krag_test::ReadFile(Head(8));
        const std::string current_path = SV_FileName("current", "head");
        const std::string current = krag_test::ReadFile(current_path);
        const uint64_t world = krag_test::HashWorld();
        const mobj_s *body = krag_test::ConsolePlayer()->mo;
        const int time = leveltime;

        for (const hostile_s &row : rows)
        {
            krag_test::save_editor_c file(good);
            row.edit(file);
            const std::string bad = file.Bytes();
            ASSERT_NE(bad, good) << row.what;
            dir.Write(std::string(SV_SlotName(7)) + "/head.ksg", bad);
            krag_test::log_capture_c log;
            G_DeferredLoadGame(7);
            G_BigStuff();
            const std::string text = log.Text();
            EXPECT_NE(text.find(row.message), std::string::npos) << row.what << "\n" << text;
            EXPECT_NE(text.find("LOAD-GAME: Savegame is corrupt"), std::string::npos) << row.what;
            EXPECT_EQ(gamestate, GS_PLAYING) << row.what;
            EXPECT_EQ(leveltime, time) << row.what;
            EXPECT_EQ(krag_test::ConsolePlayer()->mo, body) << row.what;
            EXPECT_EQ(krag_test::HashWorld(), world) << row.what;
            EXPECT_EQ(krag_test::ReadFile(Head(7)), bad) << row.what;
            EXPECT_EQ(krag_test::ReadFile(Head(8)), other) << row.what;
            EXPECT_EQ(krag_test::ReadFile(current_path), current) << row.what;
        }

        Play(1);
        dir.Write(std::string(SV_SlotName(7)) + "/head.ksg", good);
        G_DeferredLoadGame(7);
        G_BigStuff();
        EXPECT_EQ(leveltime, time);
    }

    // The element of the console player's body, and of a monster.
    static int Body(krag_test::save_editor_c &f) { return f.GetInt("players", 0, "mo") - 1; }
    static int Monster(krag_test::save_editor_c &f) { return f.Find("mobjs", "info", "IMP"); }

    krag_test::tic_script_c script = krag_test::PlayScript();
};

TEST_F(SaveSafety, AFullDiskFailsTheSaveAndKeepsTheOldSlot)
{
    Save(1, "before");
    ASSERT_TRUE(Whole(Head(1)));
    const std::string old = krag_test::ReadFile(Head(1));
    Play(70);

    const int status = InChild([] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        krag_test::log_capture_c log;
        Save(1, "after");
        // The failure is reported, and no success.
        const std::string text = log.Text();
        if (text.find("Game successfully saved") != std::string::npos ||
            text.find("Unable to write savegame file") == std::string::npos)
            _exit(1);
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(krag_test::ReadFile(Head(1)), old);

    G_DeferredLoadGame(1);
    G_BigStuff();
    EXPECT_EQ(gamestate, GS_PLAYING);
    EXPECT_EQ(leveltime, 35);
}

TEST_F(SaveSafety, ASaveKilledAtAnyMomentLeavesEverySlotWhole)
{
    Save(2, "first");
    ASSERT_TRUE(Whole(Head(2)));
    std::mt19937 rng(7);
    for (int round = 0; round < 12; round++)
    {
        const pid_t pid = fork();
        if (pid == 0)
        {
            for (int n = 0;; n++)
            {
                Play(1);
                Save(2 + n % 2, "again");
            }
        }
        usleep(1000 + rng() % 40000);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        SV_RecoverSlots();
        for (int slot = 2; slot <= 3; slot++)
        {
            struct stat st;
            if (stat(Head(slot).c_str(), &st) == 0)
                EXPECT_TRUE(Whole(Head(slot))) << "slot " << slot << ", round " << round;
        }
        EXPECT_TRUE(Whole(Head(2))) << round;
    }
}

TEST_F(SaveSafety, ADamagedSlotIsRefusedAndChangesNothing)
{
    Save(4, "good");
    const std::string good = krag_test::ReadFile(Head(4));
    Play(35);
    Save(5, "current one");
    const std::string current = krag_test::ReadFile(SV_FileName("current", "head"));
    const mobj_s *body = krag_test::ConsolePlayer()->mo;
    const int time = leveltime;

    const struct
    {
        const char *what;
        std::string data;
    } rows[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"cut before the trailer", good.substr(0, good.size() - 16)},
        {"a flipped bit", [&] {
             std::string b = good;
             b[b.size() / 3] ^= 0x04;
             return b;
         }()},
        {"empty", ""},
    };
    for (const auto &row : rows)
    {
        dir.Write(std::string(SV_SlotName(4)) + "/head.ksg", row.data);
        krag_test::log_capture_c log;
        G_DeferredLoadGame(4);
        G_BigStuff();
        EXPECT_NE(log.Text().find("LOAD-GAME: Savegame is corrupt"), std::string::npos)
            << row.what;
        EXPECT_EQ(gamestate, GS_PLAYING) << row.what;
        EXPECT_EQ(krag_test::ConsolePlayer()->mo, body) << row.what;
        EXPECT_EQ(leveltime, time) << row.what;
        EXPECT_EQ(krag_test::ReadFile(SV_FileName("current", "head")), current) << row.what;
    }
}

// The largest exponent field decodes beyond a float's range.
const std::string INFINITE = krag_test::save_editor_c::RawFloat(0xFFFF, 1 << 29);
const std::string ZERO = krag_test::save_editor_c::RawFloat(256, 0);

TEST_F(SaveSafety, AValueNoFloatHoldsIsRefused)
{
    const char *const out_of_range = "LOADGAME: Corrupt savegame (float out of range).";
    ExpectRefused({
        {"the body's x", [](auto &f) { f.SetRaw("mobjs", Body(f), "x", INFINITE); }, out_of_range},
        {"a monster's momentum",
         [](auto &f) { f.SetRaw("mobjs", Monster(f), "mom", INFINITE + ZERO + ZERO); },
         out_of_range},
        {"a monster's radius", [](auto &f) { f.SetRaw("mobjs", Monster(f), "radius", INFINITE); },
         out_of_range},
        {"the player's health", [](auto &f) { f.SetRaw("players", 0, "health", INFINITE); },
         out_of_range},
        {"a sector's floor height", [](auto &f) { f.SetRaw("sectors", 3, "f_h", INFINITE); },
         out_of_range},
        {"a side's texture offset",
         [](auto &f) { f.SetRaw("sides", 5, "middle.offset", ZERO + INFINITE); }, out_of_range},
    });
}

TEST_F(SaveSafety, AnObjectOutOfItsRangeIsRefused)
{
    ExpectRefused({
        {"the body far east", [](auto &f) { f.SetFloats("mobjs", Body(f), "x", {1e20f}); },
         "LOADGAME: object 0 lies outside the world"},
        {"the body far up", [](auto &f) { f.SetFloats("mobjs", Body(f), "z", {6e29f}); },
         "LOADGAME: object 0 lies outside the world"},
        {"a monster far south", [](auto &f) { f.SetFloats("mobjs", Monster(f), "y", {-1e9f}); },
         "lies outside the world"},
        {"a monster's floor", [](auto &f) { f.SetFloats("mobjs", Monster(f), "floorz", {3e25f}); },
         "lies outside the world"},
        {"a monster's spawn point",
         [](auto &f) { f.SetFloats("mobjs", Monster(f), "spawnpoint.x", {1e10f}); },
         "lies outside the world"},
        {"a monster's fall",
         [](auto &f) { f.SetFloats("mobjs", Monster(f), "mom", {0, 0, -1e20f}); },
         "moves too fast"},
        {"the body's negative height",
         [](auto &f) { f.SetFloats("mobjs", Body(f), "height", {-5}); },
         "LOADGAME: object 0 has a bad size (16 by -5)"},
        {"a monster's radius", [](auto &f) { f.SetFloats("mobjs", Monster(f), "radius", {1e30f}); },
         "has a bad size"},
        {"the body's height lost in its z",
         [](auto &f) {
             f.SetFloats("mobjs", Body(f), "z", {1e6f});
             f.SetFloats("mobjs", Body(f), "height", {0.01f});
         },
         "LOADGAME: object 0, a player's body, has no height"},
        {"a monster's player to look for",
         [](auto &f) { f.SetInt("mobjs", Monster(f), "look_index", 99); }, "looks for player 99"},
        {"a monster's skipped tics",
         [](auto &f) { f.SetInt("mobjs", Monster(f), "tic_skip", 1 << 30); },
         "skips 1073741824 tics"},
    });
}

TEST_F(SaveSafety, AWeaponSlotWithoutItsWeaponIsRefused)
{
    ExpectRefused({
        {"the weapon in hand", [](auto &f) { f.SetInt("players", 0, "ready_wp", 5); },
         "LOADGAME: player 0 holds the empty weapon slot 5"},
        {"the weapon changed to", [](auto &f) { f.SetInt("players", 0, "pending_wp", 5); },
         "LOADGAME: player 0 changes to the empty weapon slot 5"},
        {"a weapon key's choice", [](auto &f) { f.SetInt("players", 0, "key_choices[3]", 7); },
         "LOADGAME: player 0 keeps the empty weapon slot 7 on key 3"},
        {"an owned slot", [](auto &f) { f.SetInt("players", 0, "weapons[5].owned", 1); },
         "LOADGAME: player 0 owns weapon slot 5, which holds no weapon"},
        // An unknown weapon reads as an empty slot.
        {"the weapon in hand unknown",
         [](auto &f) {
             f.SetText("players", 0, "weapons[1].info", "NO_SUCH_WEAPON");
             f.SetInt("players", 0, "weapons[1].owned", 0);
             f.SetInt("players", 0, "ready_wp", 1);
         },
         "LOADGAME: player 0 holds the empty weapon slot 1"},
        {"a weapon shown with none in hand", [](auto &f) { f.SetInt("players", 0, "ready_wp", -1); },
         "LOADGAME: player 0 shows a weapon without one in hand"},
        {"an attack going on from no state",
         [](auto &f) { f.SetInt("players", 0, "remember_atk[0]", 1 << 30); },
         "LOADGAME: player 0 goes on firing from state 1073741824"},
    });
}

TEST_F(SaveSafety, ACountAtTheEndsOfAnIntIsRefused)
{
    const int low = -2147483647 - 1, high = 2147483647;
    ExpectRefused({
        {"the player's held fire",
         [=](auto &f) { f.SetInt("players", 0, "attackdown_count", high); },
         "LOADGAME: Corrupt savegame (attackdown_count of 2147483647 is out of range)"},
        {"a weapon sprite's tics",
         [=](auto &f) { f.SetInt("players", 0, "psprites[0].tics", low); },
         "(tics of -2147483648 is out of range)"},
        {"the player's rounds", [=](auto &f) { f.SetInt("players", 0, "ammo[0].num", low); },
         "(num of -2147483648 is out of range)"},
        {"a monster's steps", [=](auto &f) { f.SetInt("mobjs", Monster(f), "movecount", low); },
         "(movecount of -2147483648 is out of range)"},
        {"a light's brightest level", [=](auto &f) { f.SetInt("lights", 0, "maxlight", low); },
         "(maxlight of -2147483648 is out of range)"},
        {"a sector's light level",
         [=](auto &f) { f.SetInt("sectors", 3, "props.lightlevel_i", high); },
         "(lightlevel_i of 2147483647 is out of range)"},
    });
}

TEST_F(SaveSafety, AReferenceToTheWrongRecordIsRefused)
{
    ExpectRefused({
        {"a monster for the body",
         [](auto &f) { f.SetInt("players", 0, "mo", Monster(f) + 1); },
         "LOADGAME: the body of player 0 is not its own"},
        {"no body", [](auto &f) { f.SetInt("players", 0, "mo", 0); },
         "LOADGAME: Player 0 has no mobj !"},
        {"a body past the objects", [](auto &f) { f.SetInt("players", 0, "mo", 100000); },
         "LOADGAME: Invalid Mobj: 100000"},
        {"a monster's player past the players",
         [](auto &f) { f.SetInt("mobjs", Monster(f), "player", 7); },
         "LOADGAME: Invalid player index: 6"},
        {"a player number past the slots", [](auto &f) { f.SetInt("players", 0, "pnum", 20); },
         "LOADGAME: player with bad index (20) !"},
        {"a player without a number", [](auto &f) { f.SetInt("players", 0, "pnum", -1); },
         "LOADGAME: player did not load (index 0) !"},
    });
}

TEST_F(SaveSafety, TheSlotPagesReadOfADamagedSlotNeverFails)
{
    // The pages read the header and the globals without the content check.
    Save(6, "a slot");
    const std::string good = krag_test::ReadFile(Head(6));
    std::mt19937 rng(3);
    krag_test::log_capture_c quiet;
    for (int i = 0; i < 300; i++)
    {
        std::string b = good.substr(0, rng() % (good.size() + 1));
        if (!b.empty() && i % 2)
            b[rng() % b.size()] ^= static_cast<char>(1 << (rng() % 8));
        dir.Write(std::string(SV_SlotName(6)) + "/head.ksg", b);
        int version;
        if (!SV_OpenReadFile(Head(6).c_str()))
            continue;
        if (SV_VerifyHeader(&version))
            SV_FreeGLOB(SV_LoadGLOB());
        SV_CloseReadFile();
    }
    SUCCEED();
}

}  // namespace
