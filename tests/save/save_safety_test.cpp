// Saves that cannot be finished and slots that are damaged: a full disk
// fails the save and keeps the old slot, a save killed at any moment leaves
// every slot old or new and whole, and a damaged slot is refused with the
// game and the working folder untouched.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

#include "src/engine/g_game.h"
#include "src/engine/g_save.h"
#include "src/play/p_mobj.h"
#include "src/play/p_setup.h"
#include "src/save/sv_chunk.h"
#include "src/save/sv_glob.h"
#include "src/save/sv_main.h"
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
