// Saves that cannot be finished and slots that are damaged: a full disk
// fails the save and keeps the old slot, a save killed at any moment leaves
// every slot old or new and whole, a damaged slot, one made with other
// level data or one whose checksums are right but whose values are not is
// refused with the game (or the title), the working folder and the slots
// untouched, also when the damage shows only while its records are read,
// and a save is said to be saved only once its slot holds it.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "src/engine/e_input.h"
#include "src/engine/e_keys.h"
#include "src/engine/g_game.h"
#include "src/engine/g_save.h"
#include "src/hud/hu_stuff.h"
#include "src/menu/m_menu.h"
#include "src/menu/m_menu_local.h"
#include "qsl/lines.h"
#include "src/play/p_level.h"
#include "src/play/p_mobj.h"
#include "src/play/p_plane.h"
#include "src/play/p_setup.h"
#include "src/save/sv_chunk.h"
#include "src/save/sv_glob.h"
#include "src/save/sv_main.h"
#include "src/system/i_system.h"
#include "tests/save/save_editor.h"
#include "tests/save/save_harness.h"
#include "tests/save/save_reader.h"
#include "tests/support/log_capture.h"
#include "tests/support/map_fixture.h"
#include "tests/support/play_check.h"
#include "tests/support/play_world.h"
#include "tests/support/report.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_writer.h"

namespace
{

// The fixture starts a level, plays 35 tics of scripted input and gives the tests two ways to make
// a bad save. ExpectRefused edits single fields of a real save and wants each edit refused before
// the game is touched. Variant rebuilds a save from its globals and chunks, so that whole chunks
// can be changed, repeated or moved. Saves and loads go through the same deferred calls and
// G_BigStuff, and their outcome is read from the captured log, the message box, the files and the
// state of the world.
class SaveSafety : public krag_test::saved_level_c
{
protected:
    void SetUp() override
    {
        saved_level_c::SetUp();
        // A skip or a fatal failure in the base class only returns from its own SetUp. Without
        // this test the script would be attached although no level was started.
        if (IsSkipped() || HasFatalFailure())
            return;
        script.Attach(krag_test::ConsolePlayer());
        // The tests count on this: a save made right after SetUp has a leveltime of 35.
        Play(35);
    }

    void Play(int tics)
    {
        for (int i = 0; i < tics; i++)
            krag_test::RunPlayTic();
    }

    static void Save(int slot, const char *description)
    {
        // The first call only asks for the save; G_BigStuff carries it out, so the slot's file can
        // be read as soon as this returns.
        G_DeferredSaveGame(slot, description);
        G_BigStuff();
    }

    // The tests write to the same file as SV_SlotName(slot) + "/head.ksg" below `dir`.
    static std::string Head(int slot) { return SV_FileName(SV_SlotName(slot), "head"); }

    // The file passes every check of the container.
    static bool Whole(const std::string &path)
    {
        krag_test::log_capture_c quiet;
        int version;
        // The checks run in the order the file is laid out for and stop at the first that fails.
        // Only a file that was opened is closed again. The version is asked for because the header
        // check gives it back, but it is not judged here.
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
            // _exit leaves without the exit handlers and stream flushes of the test program, which
            // belong to the parent. A body that finds a failure calls _exit itself with another
            // code.
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // This is the raw wait status: callers take it apart with WIFEXITED and WEXITSTATUS.
        return status;
    }

    // An edit of a real save and the warning its refusal gives.
    struct hostile_s
    {
        const char *what;
        std::function<void(krag_test::save_editor_c &)> edit;
        // A part of the warning is enough, as it is searched for in the log. Rows leave out
        // numbers that depend on the level, such as the element a monster has.
        const char *message;
    };

    // Each edit of the game saved in a slot is refused with its warning
    // and the load's own message; the game goes on as it was, and the
    // working folder and every slot keep their files. The file the edits
    // began from then loads.
    void ExpectRefused(const std::vector<hostile_s> &rows)
    {
        // Slot 7 takes the edited files and slot 8 is the bystander. Both saves come before the
        // working folder's file is read, since each save writes that file anew.
        Save(7, "edited");
        const std::string good = krag_test::ReadFile(Head(7));
        Save(8, "untouched");
        const std::string other = krag_test::ReadFile(Head(8));
        const std::string current_path = SV_FileName("current", "head");
        const std::string current = krag_test::ReadFile(current_path);
        const uint64_t world = krag_test::HashWorld();
        // The address of the body is kept beside the hash: a game that was torn down and rebuilt
        // alike could give the same hash, but the same address shows that the refusal came before
        // anything was replaced.
        const mobj_s *body = krag_test::ConsolePlayer()->mo;
        const int time = leveltime;

        for (const hostile_s &row : rows)
        {
            // Each row starts again from the good file, so edits do not add up and a refusal
            // belongs to its own row.
            krag_test::save_editor_c file(good);
            row.edit(file);
            const std::string bad = file.Bytes();
            // An edit that left the bytes as they were would test nothing, so it stops the run
            // here.
            ASSERT_NE(bad, good) << row.what;
            dir.Write(std::string(SV_SlotName(7)) + "/head.ksg", bad);
            krag_test::log_capture_c log;
            G_DeferredLoadGame(7);
            G_BigStuff();
            const std::string text = log.Text();
            EXPECT_NE(text.find(row.message), std::string::npos) << row.what << "\n" << text;
            EXPECT_NE(text.find("LOAD-GAME: Savegame is corrupt"), std::string::npos) << row.what;
            EXPECT_EQ(msg_mode, 1) << row.what;
            // The box has to go before the next row; left open, it would satisfy that row's check
            // of msg_mode without a new refusal.
            CloseBox();
            EXPECT_EQ(gamestate, GS_PLAYING) << row.what;
            EXPECT_EQ(leveltime, time) << row.what;
            EXPECT_EQ(krag_test::ConsolePlayer()->mo, body) << row.what;
            EXPECT_EQ(krag_test::HashWorld(), world) << row.what;
            // The refused file itself must stay too: a failed load neither repairs nor removes the
            // slot.
            EXPECT_EQ(krag_test::ReadFile(Head(7)), bad) << row.what;
            EXPECT_EQ(krag_test::ReadFile(Head(8)), other) << row.what;
            EXPECT_EQ(krag_test::ReadFile(current_path), current) << row.what;
        }

        // One tic moves leveltime past `time`, so the last check can hold only if the good file
        // was really loaded. It also shows that the edits, not the way the file is written back,
        // caused the refusals.
        Play(1);
        dir.Write(std::string(SV_SlotName(7)) + "/head.ksg", good);
        G_DeferredLoadGame(7);
        G_BigStuff();
        EXPECT_EQ(leveltime, time);
    }

    // The element of the console player's body, and of a monster.
    static int Body(krag_test::save_editor_c &f) { return f.GetInt("players", 0, "mo") - 1; }
    static int Monster(krag_test::save_editor_c &f) { return f.Find("mobjs", "info", "IMP"); }

    // A save of the running game rebuilt from the chunks of a plain save of
    // it: the globals as `change` leaves them, then the other chunks as
    // `arrange` orders them.
    std::string Variant(const std::function<void(saveglobals_t *)> &change,
                        const std::function<void(krag_test::saved_chunks_t *)> &arrange)
    {
        // Made with G_WriteGameToFile to a path of its own, so that making a variant does not fill
        // a slot.
        const std::string plain = dir.File("plain.ksg");
        EXPECT_TRUE(G_WriteGameToFile(plain.c_str(), "variant"));
        const std::string bytes = krag_test::ReadFile(plain);
        int version;
        SV_OpenReadBuffer(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
        // EXPECT is used throughout because the ASSERT macros return without a value, which a
        // function returning a string cannot do.
        EXPECT_TRUE(SV_VerifyHeader(&version));
        saveglobals_t *globs = SV_LoadGLOB();
        SV_CloseReadFile();
        EXPECT_NE(globs, nullptr);
        if (!globs)
            return "";
        change(globs);

        // The globals are changed as a structure and the other chunks as plain bytes. The first
        // chunk, Glob, is dropped from the list because SV_SaveGLOB writes the changed one in its
        // place; `arrange` therefore sees the structure, array and data chunks only.
        krag_test::saved_chunks_t chunks = krag_test::save_reader_c(bytes).Chunks();
        EXPECT_EQ(chunks.front().first, "Glob");
        chunks.erase(chunks.begin());
        arrange(&chunks);
        const std::string path = dir.File("variant.ksg");
        // Writing through the game's own chunk calls gives the variant a proper container again,
        // so that it is refused for its content and not for its sizes or checksums.
        EXPECT_TRUE(SV_OpenWriteFile(path.c_str(), SAVE_VERSION));
        SV_SaveGLOB(globs);
        // The globals came from SV_LoadGLOB and are freed here once written, so a string that
        // `change` puts in must be one that SV_FreeGLOB can free.
        SV_FreeGLOB(globs);
        for (const auto &c : chunks)
        {
            SV_PushWriteChunk(c.first.c_str());
            for (char ch : c.second)
                SV_PutByte(static_cast<uint8_t>(ch));
            SV_PopWriteChunk();
        }
        EXPECT_TRUE(SV_CloseWriteFile());
        return krag_test::ReadFile(path);
    }

    // Answers the message box with a key.
    static void CloseBox()
    {
        event_t ev = {ev_keydown, KEYD_SPACE, 0};
        M_Responder(&ev);
    }

    // Gives the console player its input. It must be attached again after a load that rebuilt the
    // players, even one that was refused part way.
    krag_test::tic_script_c script = krag_test::PlayScript();
};

// The world as a save gives it back: a saved float keeps no sign of zero.
krag_test::world_state_s SavedState()
{
    krag_test::world_state_s state = krag_test::TakeWorldState();
    // The values are compared as texts, where "-0" and "0" differ. Both sides of a comparison have
    // to come from this function, as the state before a refused load may hold a -0 that the
    // restored one has lost.
    for (std::string &v : state.values)
        if (v == "-0")
            v = "0";
    return state;
}

// These two stand in for the half of a row that is not altered: a row changes either the globals
// or the order of the chunks, so a refusal has one cause.
void Unchanged(saveglobals_t *) {}
void InOrder(krag_test::saved_chunks_t *) {}

// Files that cannot be loaded into this game. The first ones are refused on
// their globals; the last ones pass every check that can be made before the
// game is touched and fail only while their records are read into the level.
struct refused_file_s
{
    const char *what;
    std::function<void(saveglobals_t *)> change;
    std::function<void(krag_test::saved_chunks_t *)> arrange;
    // Starts with "LOAD-GAME: "; the log is searched for the whole text and the message box for
    // the part after the first space.
    const char *message;
    // True where the level was already being rebuilt when the fault showed. The world must then be
    // equal again, but its objects may have new addresses.
    bool found_part_way;
};

// The first three rows alter one checksum or count of the level data each, by the smallest of
// changes, so that every one of sectors, lines and things is shown to be compared by itself.
const refused_file_s refused_files[] = {
    {"made where the level's sectors differ", [](saveglobals_t *g) { g->mapsector.crc ^= 1; },
     InOrder, "LOAD-GAME: Level data does not match !  Check WADs", false},
    {"made where the level has another line count", [](saveglobals_t *g) { g->mapline.count--; },
     InOrder, "LOAD-GAME: Level data does not match !  Check WADs", false},
    {"made where the level's things differ", [](saveglobals_t *g) { g->mapthing.crc += 7; },
     InOrder, "LOAD-GAME: Level data does not match !  Check WADs", false},
    {"made in a level the archives lack",
     [](saveglobals_t *g) {
         // The old string is freed and the new one made by SV_DupString because Variant frees the
         // globals with SV_FreeGLOB afterwards.
         SV_FreeString(g->level);
         g->level = SV_DupString("MAP99");
     },
     InOrder, "LOAD-GAME: No such map MAP99 !  Check WADS", false},
    {"whose last array is described twice, before any element", Unchanged,
     [](krag_test::saved_chunks_t *c) {
         // Finds the last Arry chunk, so that its copy stands right behind it and ahead of the
         // elements. Each chunk is good in itself; only the repetition is wrong.
         auto last = c->begin();
         for (auto it = c->begin(); it != c->end(); ++it)
             if (it->first == "Arry")
                 last = it;
         c->insert(last + 1, *last);
     },
     "LOAD-GAME: Savegame is corrupt !", true},
    {"whose first structure is described again after every element", Unchanged,
     [](krag_test::saved_chunks_t *c) { c->push_back(c->front()); },
     "LOAD-GAME: Savegame is corrupt !", true},
};

TEST_F(SaveSafety, AFileThatDoesNotFitTheGameIsRefusedAndTheGameGoesOn)
{
    Save(4, "to be replaced");
    Save(5, "current one");
    // Slot 5 was saved last, so the working folder holds that game and not the one of slot 4, and
    // a load that replaced it would show.
    const std::string current = krag_test::ReadFile(SV_FileName("current", "head"));
    for (const refused_file_s &row : refused_files)
    {
        // The variant is made from the game as it stands now, which has played 35 tics more with
        // each row. Its level is the running one except in the row that renames it.
        const std::string file = Variant(row.change, row.arrange);
        dir.Write(std::string(SV_SlotName(4)) + "/head.ksg", file);
        const mobj_s *body = krag_test::ConsolePlayer()->mo;
        // Taken after the variant is written and right before the load, with no tic between, so
        // any difference found below comes from the refused load.
        const krag_test::world_state_s before = SavedState();

        krag_test::log_capture_c log;
        G_DeferredLoadGame(4);
        G_BigStuff();
        EXPECT_NE(log.Text().find(row.message), std::string::npos) << row.what << "\n"
                                                                   << log.Text();
        EXPECT_EQ(gamestate, GS_PLAYING) << row.what;
        EXPECT_EQ(krag_test::FirstDifference(before, SavedState()), "") << row.what;
        EXPECT_EQ(krag_test::CheckWorld(), "") << row.what;
        // Refused on its globals, nothing of the game was even rebuilt.
        if (!row.found_part_way)
            EXPECT_EQ(krag_test::ConsolePlayer()->mo, body) << row.what;
        // The files are compared inside EXPECT_TRUE so that a failure does not print their binary
        // content.
        EXPECT_TRUE(krag_test::ReadFile(SV_FileName("current", "head")) == current) << row.what;
        EXPECT_TRUE(krag_test::ReadFile(Head(4)) == file) << row.what;

        // The reason is shown in a box over the game.
        EXPECT_EQ(msg_mode, 1) << row.what;
        // The box shows the message without its tag: of "LOAD-GAME: No such map MAP99 !  Check
        // WADS" the part from "No such map" on is looked for.
        EXPECT_NE(msg_string.find(strchr(row.message, ' ') + 1), std::string::npos)
            << row.what << ": " << msg_string;
        CloseBox();

        // The game plays on.
        script.Attach(krag_test::ConsolePlayer());
        // A world restored only in looks could still hold broken links, so it has to run for a
        // while and pass CheckWorld once more.
        Play(35);
        EXPECT_EQ(krag_test::CheckWorld(), "") << row.what;
    }
}

TEST_F(SaveSafety, AFileThatDoesNotFitIsRefusedOverTheTitle)
{
    Save(4, "to be replaced");
    std::vector<std::string> files;
    // The variants are made first because Variant saves the running game, and after
    // G_DeferredEndGame there is none.
    for (const refused_file_s &row : refused_files)
        files.push_back(Variant(row.change, row.arrange));
    G_DeferredEndGame();
    G_BigStuff();
    ASSERT_EQ(gamestate, GS_TITLE);

    for (size_t i = 0; i < files.size(); i++)
    {
        const refused_file_s &row = refused_files[i];
        dir.Write(std::string(SV_SlotName(4)) + "/head.ksg", files[i]);
        krag_test::log_capture_c log;
        G_DeferredLoadGame(4);
        G_BigStuff();
        EXPECT_NE(log.Text().find(row.message), std::string::npos) << row.what;
        EXPECT_EQ(gamestate, GS_TITLE) << row.what;
        // No player may be left over from a load that failed after it had begun to build the
        // level.
        EXPECT_EQ(numplayers, 0) << row.what;
        EXPECT_EQ(msg_mode, 1) << row.what;
        CloseBox();
    }

    // Slots that do not exist, as -loadgame may name them at start-up.
    for (int slot : {-1, 1000, 123})
    {
        // Puts the program back to the state before any title was shown. The refused load then has
        // to bring up the title itself, where the loop above only had to stay on it.
        gamestate = GS_NONE;
        krag_test::log_capture_c log;
        G_DeferredLoadGame(slot);
        G_BigStuff();
        EXPECT_EQ(gamestate, GS_TITLE) << slot;
        EXPECT_NE(log.Text().find("LOAD-GAME: "), std::string::npos) << slot;
        EXPECT_EQ(msg_mode, 1) << slot;
        CloseBox();
    }
}

// Watches the log and the debug file: each line that says the game was
// saved is weighed against the slot at the very moment it is written.
class saved_witness_c
{
public:
    // While a witness lives, the log and the debug file share one stream whose writes end in
    // Write. The object's own address is the stream's cookie, which is why it must not be copied
    // or moved.
    saved_witness_c(std::string slot_head, std::string current_head)
        : slot(std::move(slot_head)), current(std::move(current_head))
    {
        // Only the write function is given, in the order read, write, seek, close, as the stream
        // is opened for writing alone.
        cookie_io_functions_t io = {nullptr, &Write, nullptr, nullptr};
        stream = fopencookie(this, "w", io);
        // Without a buffer each print reaches Write at once. With one, a line might arrive only
        // after the slot was finished, and a claim made too early would look true.
        setvbuf(stream, nullptr, _IONBF, 0);
        old_log = *krag_test::LogSlot();
        old_debug = debugfile;
        *krag_test::LogSlot() = stream;
        debugfile = stream;
    }
    // The old streams are put back before this one is closed, so that nothing can print to a
    // closed stream.
    ~saved_witness_c()
    {
        *krag_test::LogSlot() = old_log;
        debugfile = old_debug;
        fclose(stream);
    }
    saved_witness_c(const saved_witness_c &) = delete;
    saved_witness_c &operator=(const saved_witness_c &) = delete;

    struct claim_s
    {
        std::string line;
        // Whether the slot's file was equal to the working folder's file when the line was
        // written.
        bool slot_held_it;
    };
    // The lines that say the game was saved, in the order they came; `text` below keeps all
    // complete lines for messages that report a failure.
    std::vector<claim_s> claims;
    std::string text;

private:
    static ssize_t Write(void *cookie, const char *buf, size_t size)
    {
        auto *w = static_cast<saved_witness_c *>(cookie);
        // One print may arrive in several pieces, or several lines in one piece. The bytes are
        // collected in `pending` and taken out line by line; a line without its end waits for the
        // next call.
        w->pending.append(buf, size);
        for (size_t nl; (nl = w->pending.find('\n')) != std::string::npos;)
        {
            const std::string line = w->pending.substr(0, nl);
            w->pending.erase(0, nl + 1);
            w->text += line + "\n";
            // The first phrase is the log's, the second the debug file's. The test of a good save
            // wants to see both.
            if (line.find("Game successfully saved") != std::string::npos ||
                line.find("SAVE-GAME") != std::string::npos)
                w->claims.push_back(
                    {line, krag_test::ReadFile(w->slot) == krag_test::ReadFile(w->current)});
        }
        // A cookie stream takes a smaller count as a failed write, so the full size is returned.
        return static_cast<ssize_t>(size);
    }

    const std::string slot, current;
    std::string pending;
    FILE *stream;
    FILE *old_log;
    FILE *old_debug;
};

TEST_F(SaveSafety, ASaveIsSaidToBeSavedOnlyOnceItsSlotHoldsIt)
{
    Save(1, "before");
    const std::string old = krag_test::ReadFile(Head(1));
    // Moves the game on, so that the file a later save makes differs from the one in the slot.
    Play(35);

    // What stands in the way: a file where the slot's new copy is built, a
    // folder where the working folder's file is written.
    const struct
    {
        // Each row puts the wrong kind of thing in the way: a file cannot be used as the folder
        // and a folder cannot be opened as the file, so the save fails at two different steps.
        const char *what;
        std::string path;
        bool is_folder;
        const char *logged;
    } rows[] = {
        {"the slot's copy cannot be made", SV_DirName(SV_SlotName(1)) + ".new", false,
         "Unable to copy savegame into"},
        {"the working folder takes no file", SV_FileName("current", "head") + ".tmp", true,
         "Unable to create savegame file"},
    };
    for (const auto &row : rows)
    {
        if (row.is_folder)
            ASSERT_EQ(mkdir(row.path.c_str(), 0755), 0) << row.what;
        else
        {
            FILE *fp = fopen(row.path.c_str(), "w");
            ASSERT_NE(fp, nullptr) << row.what;
            fclose(fp);
        }
        {
            // In a block of its own, so that the log is given back before the checks after it run.
            saved_witness_c witness(Head(1), SV_FileName("current", "head"));
            Save(1, "after");
            // A save that fails may not claim success at any moment, whatever the slot holds, so
            // one claim is already a failure.
            for (const auto &claim : witness.claims)
                ADD_FAILURE() << row.what << ": said " << claim.line;
            EXPECT_NE(witness.text.find(row.logged), std::string::npos)
                << row.what << "\n" << witness.text;
        }
        EXPECT_STREQ(HU_CurrentMessage(), "Game not saved!") << row.what;
        EXPECT_TRUE(krag_test::ReadFile(Head(1)) == old) << row.what;
        // The obstacle is removed by its kind, or the next save would meet it too. The check also
        // shows that the failed save left it in place.
        ASSERT_EQ(row.is_folder ? rmdir(row.path.c_str()) : unlink(row.path.c_str()), 0);
    }

    // With nothing in the way the same save must now succeed, which shows that the obstacles made
    // it fail.
    saved_witness_c witness(Head(1), SV_FileName("current", "head"));
    Save(1, "after");
    bool log_line = false, debug_line = false;
    for (const auto &claim : witness.claims)
    {
        EXPECT_TRUE(claim.slot_held_it) << "said before the slot held it: " << claim.line;
        log_line = log_line || claim.line.find("Game successfully saved") != std::string::npos;
        debug_line = debug_line || claim.line.find("SAVE-GAME") != std::string::npos;
    }
    // Without this, a save that printed neither line would pass the loop above with no claim to
    // check.
    EXPECT_TRUE(log_line && debug_line) << witness.text;
    EXPECT_STREQ(HU_CurrentMessage(), "Game Saved!");
    EXPECT_FALSE(krag_test::ReadFile(Head(1)) == old);
}

TEST_F(SaveSafety, AFullDiskFailsTheSaveAndKeepsTheOldSlot)
{
    Save(1, "before");
    ASSERT_TRUE(Whole(Head(1)));
    const std::string old = krag_test::ReadFile(Head(1));
    Play(70);

    // The limit is set in a child because the hard limit is lowered with the soft one, and a
    // process without privileges cannot raise it again.
    const int status = InChild([] {
        // Writing past the file size limit raises SIGXFSZ, which by default ends the process.
        // Ignored, the write fails with an error instead, as it does on a full disk.
        signal(SIGXFSZ, SIG_IGN);
        // 4096 bytes for each file: the save has to be larger than this for the test to mean
        // anything.
        const rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        krag_test::log_capture_c log;
        Save(1, "after");
        // The failure is reported, and no success.
        const std::string text = log.Text();
        // Failures in the child would not reach the parent's test result, so the verdict travels
        // as the exit code: 1 if success was claimed or the failure was not reported.
        if (text.find("Game successfully saved") != std::string::npos ||
            text.find("Unable to write savegame file") == std::string::npos)
            _exit(1);
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(krag_test::ReadFile(Head(1)), old);

    // The parent has played 35 + 70 = 105 tics by now; a leveltime of 35 after the load shows that
    // the old save came back.
    G_DeferredLoadGame(1);
    G_BigStuff();
    EXPECT_EQ(gamestate, GS_PLAYING);
    EXPECT_EQ(leveltime, 35);
}

TEST_F(SaveSafety, ASaveKilledAtAnyMomentLeavesEverySlotWhole)
{
    // Slot 2 is filled before the first kill, so it must exist and be whole in each round. Slot 3
    // is made only by the children and may be missing.
    Save(2, "first");
    ASSERT_TRUE(Whole(Head(2)));
    // A fixed seed repeats the same delays in each run, though where in a save the kill falls
    // still depends on the machine.
    std::mt19937 rng(7);
    for (int round = 0; round < 12; round++)
    {
        const pid_t pid = fork();
        if (pid == 0)
        {
            // The child never leaves this loop and so never returns into the test program. It
            // saves to slots 2, 3, 2, 3 and so on, with a tic between so that the files differ.
            for (int n = 0;; n++)
            {
                Play(1);
                Save(2 + n % 2, "again");
            }
        }
        // Waits from 1000 to 40999 microseconds, so that the kills fall at different points of the
        // work.
        usleep(1000 + rng() % 40000);
        kill(pid, SIGKILL);
        // The child must be gone before the slots are put in order, or it could still be writing
        // to them.
        waitpid(pid, nullptr, 0);
        // Stands for the next start of the game: the slots are judged after this recovery, not as
        // the kill left them.
        SV_RecoverSlots();
        for (int slot = 2; slot <= 3; slot++)
        {
            struct stat st;
            // A slot that does not exist is allowed here, as slot 3 may never have been finished;
            // one that exists must be whole.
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
    // The two saves lie 35 tics apart, so loading slot 4 would set leveltime back from 70 to 35
    // and put another file in the working folder.
    Play(35);
    Save(5, "current one");
    const std::string current = krag_test::ReadFile(SV_FileName("current", "head"));
    const mobj_s *body = krag_test::ConsolePlayer()->mo;
    const int time = leveltime;

    const struct
    {
        const char *what;
        // The whole content written to the slot: two cuts, one bit changed with the length kept,
        // and nothing at all, so that checks of size and of content are both needed.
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
        // The same address means that the level was not rebuilt: damage of this kind has to be
        // found before the running game is touched.
        EXPECT_EQ(krag_test::ConsolePlayer()->mo, body) << row.what;
        EXPECT_EQ(leveltime, time) << row.what;
        EXPECT_EQ(krag_test::ReadFile(SV_FileName("current", "head")), current) << row.what;
    }
}

// The largest exponent field decodes beyond a float's range.
const std::string INFINITE = krag_test::save_editor_c::RawFloat(0xFFFF, 1 << 29);
// SetRaw takes the bytes of the whole field, so a field of several floats needs a raw float for
// each part. A momentum is three of them: INFINITE + ZERO + ZERO spoils only the first.
const std::string ZERO = krag_test::save_editor_c::RawFloat(256, 0);

TEST_F(SaveSafety, AValueNoFloatHoldsIsRefused)
{
    // One warning serves all rows because the value is refused as a float is decoded, whatever
    // record or field it belongs to. The rows spread over objects, players, sectors and sides to
    // show this.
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
    // These floats can be held but make no sense for an object. Where the number of the object is
    // known, as with the body, object 0, the full warning is wanted; for the monster only the part
    // without its number. A bad size names radius and height, so the body's untouched radius shows
    // in "16 by -5".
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
             // Near 1e6 neighbouring floats lie 0.0625 apart, so 1e6 + 0.01 rounds back to 1e6 and
             // the body's top equals its bottom. Height and z are each allowed by themselves; only
             // their sum shows the fault.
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
    // The rows need slots 5 and 7 to be empty for the player of this level. Each points one field
    // at such a slot: in hand, changed to, chosen by a key or owned.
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
             // Slot 1 is emptied by a name that no weapon has. Its owned mark is cleared as well,
             // or the file would also be wrong in the way of the row above; what is left is a
             // player holding an empty slot.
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
    // Written as a subtraction because 2147483648 does not fit an int, so its negative would not
    // be an int constant.
    const int low = -2147483647 - 1, high = 2147483647;
    // One step further from either end overflows a signed int, which C++ leaves undefined, so such
    // counts must not reach the play. The warning names the field and its value but not the
    // record. The lambdas copy `low` and `high` with [=], as they are called inside ExpectRefused.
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
    // References are stored as the element plus one, with 0 for none. Monster(f) + 1 therefore is
    // the monster itself, and a player reference of 7 is reported as index 6. The numbers in pnum
    // are no references and are reported as they stand.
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

TEST_F(SaveSafety, AGeometryRecordOutOfItsRangeIsRefused)
{
    ExpectRefused({
        {"a viscosity that would hang the play",
         [](auto &f) { f.SetFloats("sectors", 3, "props.viscosity", {1e30f}); },
         "LOADGAME: sector 3 has a viscosity out of range"},
        {"a viscosity below none",
         [](auto &f) { f.SetFloats("sectors", 3, "props.viscosity", {-2}); },
         "LOADGAME: sector 3 has a viscosity out of range"},
        {"a friction that speeds things up",
         [](auto &f) { f.SetFloats("sectors", 3, "props.friction", {1.5f}); },
         "LOADGAME: sector 3 has a friction out of range"},
        {"a negative drag", [](auto &f) { f.SetFloats("sectors", 3, "props.drag", {-0.5f}); },
         "LOADGAME: sector 3 has a drag out of range"},
        {"a gravity faster than anything moves",
         [](auto &f) { f.SetFloats("sectors", 3, "props.gravity", {1e30f}); },
         "LOADGAME: sector 3 has a gravity out of range"},
        {"a push faster than anything moves",
         [](auto &f) { f.SetFloats("sectors", 3, "props.push", {0, 0, -1e20f}); },
         "LOADGAME: sector 3 has a push out of range"},
        {"a floor far above", [](auto &f) { f.SetFloats("sectors", 3, "f_h", {1e30f}); },
         "LOADGAME: sector 3 lies outside the world (1e+30 to"},
        {"a ceiling far below", [](auto &f) { f.SetFloats("sectors", 3, "c_h", {-1e20f}); },
         "to -1e+20)"},
        {"a flat offset far out",
         [](auto &f) { f.SetFloats("sectors", 3, "ceil.offset", {0, -1e30f}); },
         "LOADGAME: sector 3 has a flat offset beyond the world"},
        // The drawing of a texture cut at its repeats once ran out of
        // memory on it.
        {"a wall offset far out",
         [](auto &f) { f.SetFloats("sides", 5, "middle.offset", {1e30f, 0}); },
         "LOADGAME: side 5 has a texture offset beyond the world"},
        {"a wall scrolling faster than anything moves",
         [](auto &f) { f.SetFloats("sides", 5, "top.scroll", {0, 1e25f}); },
         "LOADGAME: side 5 has a texture offset beyond the world"},
        {"a line sliding as a type without a sliding door",
         [](auto &f) { f.SetText("lines", 7, "slide_door", ":1"); },
         "LOADGAME: line 7 slides as line type 1, which has no sliding door"},
    });
}

// A door of the level set going, and a sliding door on a two-sided line
// (the base game has no sliding doors of its own).
void StartMovers()
{
    // The door is the first line whose special really sets the sector behind it moving; the
    // passage is the first two-sided line without a special.
    line_s *door = nullptr, *passage = nullptr;
    for (int i = 0; i < numlines; i++)
    {
        // EV_DoPlane starts the plane as it answers, so `!door` is asked first: once one door
        // moves, no other is started.
        if (!door && lines[i].special && lines[i].backsector &&
            EV_DoPlane(lines[i].backsector, &lines[i].special->c, nullptr))
            door = &lines[i];
        if (!passage && lines[i].side[1] && !lines[i].special)
            passage = &lines[i];
    }
    ASSERT_TRUE(door && passage);
    // The braces set to zero the fields that are not filled in below.
    slider_move_s *slider = new slider_move_s{};
    // The definition is borrowed from the door's line type, since a slider is refused without one.
    slider->info = &door->special->s;
    slider->line = passage;
    slider->direction = 1;
    slider->target = 32;
    P_AddActiveSlider(slider);
    // The line and its slider point at each other, and both links are needed for the world to be
    // consistent when it is saved.
    passage->slider_move = slider;
}

TEST_F(SaveSafety, AMoverOutOfItsRangeIsRefused)
{
    // The movers have to run before ExpectRefused saves the game, or the file would have no
    // element 0 of plane_movers and active_sliders to edit.
    StartMovers();
    const int low = -2147483647 - 1;
    // Sector and line are references, so 0 removes them, and a null text removes the definition.
    // The wait at the lowest int is refused as a count, with the same warning as the counts of
    // players and monsters.
    ExpectRefused({
        {"a plane going no known way",
         [](auto &f) { f.SetInt("plane_movers", 0, "direction", 7); },
         "LOADGAME: moving plane 0 moves in direction 7"},
        {"a plane going back no known way",
         [](auto &f) { f.SetInt("plane_movers", 0, "olddirection", -2); },
         "(before, -2)"},
        {"a plane without its sector", [](auto &f) { f.SetInt("plane_movers", 0, "sector", 0); },
         "LOADGAME: moving plane 0 without its sector or definition"},
        {"a plane without its definition",
         [](auto &f) { f.SetText("plane_movers", 0, "type", nullptr); },
         "LOADGAME: moving plane 0 without its sector or definition"},
        {"a plane's speed", [](auto &f) { f.SetFloats("plane_movers", 0, "speed", {1e30f}); },
         "LOADGAME: moving plane 0 moves beyond the world"},
        {"a plane's destination",
         [](auto &f) { f.SetFloats("plane_movers", 0, "destheight", {-1e20f}); },
         "LOADGAME: moving plane 0 moves beyond the world"},
        {"a plane's wait", [=](auto &f) { f.SetInt("plane_movers", 0, "waited", low); },
         "(waited of -2147483648 is out of range)"},
        {"a sliding door going no known way",
         [](auto &f) { f.SetInt("active_sliders", 0, "direction", 2); },
         "LOADGAME: sliding door 0 moves in direction 2"},
        {"a sliding door without its line",
         [](auto &f) { f.SetInt("active_sliders", 0, "line", 0); },
         "LOADGAME: sliding door 0 without its line or definition"},
        {"a sliding door open far beyond its line",
         [](auto &f) { f.SetFloats("active_sliders", 0, "opening", {1e30f}); },
         "LOADGAME: sliding door 0 opens beyond the world"},
    });
}

// Only the level shows which lines have two sides: a sliding door on a
// line with one is refused while the file's records are read into it, and
// the running game is given back.
TEST_F(SaveSafety, ASlidingDoorOnAOneSidedLineIsRefusedWhileLoading)
{
    // ExpectRefused does not fit here: it wants the body at its old address, while this load fails
    // after the level has begun to be rebuilt. The world is compared by its state instead.
    StartMovers();
    int wall = 0;
    // Finds the first line without a second side; the level must have one.
    while (lines[wall].side[1])
        wall++;
    Save(7, "edited");
    krag_test::save_editor_c file(krag_test::ReadFile(Head(7)));
    // The reference is one more than the line's number. It names a line that exists, so it is a
    // good reference and only the line's missing side is wrong.
    file.SetInt("active_sliders", 0, "line", wall + 1);
    dir.Write(std::string(SV_SlotName(7)) + "/head.ksg", file.Bytes());
    const krag_test::world_state_s before = SavedState();

    krag_test::log_capture_c log;
    G_DeferredLoadGame(7);
    G_BigStuff();
    const std::string text = log.Text();
    EXPECT_NE(text.find("LOADGAME: sliding door without its line or definition"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("LOAD-GAME: Savegame is corrupt"), std::string::npos);
    EXPECT_EQ(gamestate, GS_PLAYING);
    EXPECT_EQ(krag_test::FirstDifference(before, SavedState()), "");
    EXPECT_EQ(krag_test::CheckWorld(), "");
    CloseBox();
    // The players were rebuilt when the game was given back, so the script has to be attached to
    // the new console player before the game plays on.
    script.Attach(krag_test::ConsolePlayer());
    Play(35);
    EXPECT_EQ(krag_test::CheckWorld(), "");
}

// A level with extra floors: sector a (the first) holds a thick one and a
// liquid, made by the north walls of control sectors b and c.
class ExtraFloorSafety : public SaveSafety
{
protected:
    void SetUp() override
    {
        // The level is the small one that Pwads makes, loaded by the same set-up as in the other
        // tests; its three sectors are how it is recognised below.
        SaveSafety::SetUp();
        // A process mounts one world: run by hand after the other tests,
        // this one finds theirs.
        if (!IsSkipped() && !HasFatalFailure() && numsectors != 3)
            GTEST_SKIP() << "another world is mounted: run this test in a process of its own";
    }

    std::vector<std::string> Pwads() override
    {
        // Each letter is a cell of 64 units and each dot a gap, so sector a spans x from 0 to 256,
        // b from 320 to 384 and c from 448 to 512.
        krag_test::map_builder_c m({"aaaa.b.c"});
        // Sector a reaches from 0 to 256 and has tag 7, which both control lines name. The heights
        // of b, 64 to 96, and of c, 16 to 48, become those of the two extra floors, one above the
        // other inside a.
        m.SetSector(0, 0, 256, 0, 7);
        m.SetSector(1, 64, 96);
        m.SetSector(2, 16, 48);
        m.Thing(32, 32, 1);
        // These points are the middles of the north walls: (320 + 384) / 2 = 352 for b and (448 +
        // 512) / 2 = 480 for c, at y = 64, the top of the only row.
        const int thick = m.LineThrough(352, 64), liquid = m.LineThrough(480, 64);
        m.SetLineType(thick, 410);
        m.SetLineTag(thick, 7);
        m.SetLineType(liquid, 412);
        m.SetLineTag(liquid, 7);
        krag_test::wad_writer_c wad;
        m.AddTo(wad, "MAP01");
        // Defines the two line types used above inside the test's own archive, so the test does
        // not depend on the types of the base game.
        wad.Add("QSLLINE", "<LINES>\n[410]\nTYPE=WALK;\nEXTRAFLOOR_TYPE=THICK;\n"
                           "[412]\nTYPE=WALK;\nEXTRAFLOOR_TYPE=LIQUID;\n");
        const std::string path = dir.File("floors.wad");
        EXPECT_TRUE(wad.WriteTo(path));
        return {path};
    }

    // The element of sector a's solid extra floor.
    static int Solid(krag_test::save_editor_c &f)
    {
        // The sector refers to its extra floor by element plus one.
        return f.GetInt("sectors", 0, "bottom_ef") - 1;
    }
};

TEST_F(ExtraFloorSafety, AnExtraFloorOutOfItsRangeIsRefused)
{
    // Without both extra floors the edits below would change fields of nothing, so the level is
    // checked first.
    ASSERT_NE(sectors[0].bottom_ef, nullptr);
    ASSERT_NE(sectors[0].bottom_liq, nullptr);
    // Solid(f) + 1 is the reference to the floor itself, so "higher" set to it makes a list that
    // never ends for anyone who follows it. A sector of 3 is the third one, c, while the floor
    // still hangs in the list of a; 0 is no sector at all.
    ExpectRefused({
        {"an extra floor far above",
         [](auto &f) { f.SetFloats("extrafloors", Solid(f), "top_h", {1e30f}); },
         "lies outside the world (64 to 1e+30)"},
        {"an extra floor above itself",
         [](auto &f) { f.SetInt("extrafloors", Solid(f), "higher", Solid(f) + 1); },
         "LOADGAME: the extra floors of sector 0 are broken"},
        {"an extra floor of another sector in the sector's list",
         [](auto &f) { f.SetInt("extrafloors", Solid(f), "sector", 3); },
         "LOADGAME: the extra floors of sector 0 are broken"},
        {"an extra floor in no sector",
         [](auto &f) { f.SetInt("extrafloors", Solid(f), "sector", 0); },
         "LOADGAME: the extra floors of sector 0 are broken"},
    });
}

TEST_F(SaveSafety, TheSlotPagesReadOfADamagedSlotNeverFails)
{
    // The pages read the header and the globals without the content check.
    Save(6, "a slot");
    const std::string good = krag_test::ReadFile(Head(6));
    // The fixed seed gives the same 300 files in each run, so a failure can be repeated.
    std::mt19937 rng(3);
    krag_test::log_capture_c quiet;
    for (int i = 0; i < 300; i++)
    {
        // Cuts the file to a length from 0 to its full size, both included. Odd rounds also flip
        // one bit, so the reading meets short files, wrong values and both together.
        std::string b = good.substr(0, rng() % (good.size() + 1));
        if (!b.empty() && i % 2)
            b[rng() % b.size()] ^= static_cast<char>(1 << (rng() % 8));
        dir.Write(std::string(SV_SlotName(6)) + "/head.ksg", b);
        int version;
        // A file that cannot be opened needs no closing, so the round ends here.
        if (!SV_OpenReadFile(Head(6).c_str()))
            continue;
        // The globals are read only behind a header that passed, and what they hold is not judged:
        // many of these files are expected to be bad.
        if (SV_VerifyHeader(&version))
            SV_FreeGLOB(SV_LoadGLOB());
        SV_CloseReadFile();
    }
    // Coming this far is the whole check: a crash or a hang in any round would have ended the test
    // before.
    SUCCEED();
}

}  // namespace
