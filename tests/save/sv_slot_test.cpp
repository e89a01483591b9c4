// Save slots: names, clearing, and the copy that replaces a folder's save
// files whole or not at all.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "plib/filesys.h"
#include "src/engine/e_dirs.h"
#include "src/save/sv_main.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace
{

// Runs the slot functions on real folders below a temporary directory that serves as save_dir.
// Tests plant files with Put, call the function and look at the outcome with Has and Read. A copy
// is first prepared in a folder named after the destination with ".new" added, then either
// committed in place of the old save files or abandoned, so the destination keeps its files until
// the commit.
class SlotFolders : public ::testing::Test
{
protected:
    // The slot paths are built from this global, so it has to be set before a slot function is
    // called.
    void SetUp() override { save_dir = dir.Path(); }

    std::string Put(const char *folder, const char *file, const std::string &data)
    {
        // The result is ignored because the folder exists already when a test puts a second file
        // into it.
        mkdir(dir.File(folder).c_str(), 0755);
        return dir.Write(std::string(folder) + "/" + file, data);
    }

    bool Has(const char *folder, const char *file) const
    {
        struct stat st;
        // stat needs no read permission on the file itself, so this also finds one whose mode is
        // 0.
        return stat(dir.File(std::string(folder) + "/" + file).c_str(), &st) == 0;
    }

    std::string Read(const char *folder, const char *file) const
    {
        return krag_test::ReadFile(dir.File(std::string(folder) + "/" + file));
    }

    krag_test::temp_dir_c dir;
};

TEST_F(SlotFolders, NamesOfSlotsMapsAndFiles)
{
    EXPECT_STREQ(SV_SlotName(0), "slot000");
    EXPECT_STREQ(SV_SlotName(42), "slot042");
    EXPECT_STREQ(SV_SlotName(999), "slot999");
    EXPECT_EQ(SV_FileName("current", "head"), dir.Path() + "/current/head.ksg");
    EXPECT_EQ(SV_DirName("slot007"), dir.Path() + "/slot007");
}

TEST_F(SlotFolders, ClearingDeletesOnlySaveFiles)
{
    Put("current", "head.ksg", "a");
    Put("current", "map03.ksg", "b");
    Put("current", "notes.txt", "c");
    // The remains of an unfinished write count as a save file and go too, although the name does
    // not end in ".ksg".
    Put("current", "map04.ksg.tmp", "half a file");
    SV_ClearSlot("current");
    EXPECT_FALSE(Has("current", "head.ksg"));
    EXPECT_FALSE(Has("current", "map03.ksg"));
    EXPECT_FALSE(Has("current", "map04.ksg.tmp"));
    EXPECT_TRUE(Has("current", "notes.txt"));

    // A missing folder is made.
    SV_ClearSlot("slot005");
    EXPECT_TRUE(plib::FS_IsDir(dir.File("slot005").c_str()));
}

TEST_F(SlotFolders, CopyingReplacesTheOldSaveFilesWhole)
{
    Put("current", "head.ksg", "new head");
    Put("current", "map01.ksg", "new hub map");
    Put("current", "readme.txt", "not copied");
    Put("slot007", "head.ksg", "old head");
    // The new save has no map05, so this file must go; left behind, it would mix a hub map of the
    // old game into the new one.
    Put("slot007", "map05.ksg", "older hub map");
    Put("slot007", "mine.txt", "kept");

    ASSERT_TRUE(SV_CopySlot("current", "slot007"));
    EXPECT_EQ(Read("slot007", "head.ksg"), "new head");
    EXPECT_EQ(Read("slot007", "map01.ksg"), "new hub map");
    EXPECT_FALSE(Has("slot007", "map05.ksg"));
    EXPECT_FALSE(Has("slot007", "readme.txt"));
    EXPECT_EQ(Read("slot007", "mine.txt"), "kept");
    EXPECT_FALSE(plib::FS_IsDir(dir.File("slot007.new").c_str()));
    // The source is left as it was.
    EXPECT_EQ(Read("current", "head.ksg"), "new head");

    // A slot that did not exist yet.
    ASSERT_TRUE(SV_CopySlot("current", "slot008"));
    EXPECT_EQ(Read("slot008", "head.ksg"), "new head");
}

TEST_F(SlotFolders, AFailedCopyLeavesTheDestinationAsItWas)
{
    Put("slot001", "head.ksg", "old");
    krag_test::log_capture_c log;
    EXPECT_FALSE(SV_CopySlot("no_such_folder", "slot001"));
    EXPECT_NE(log.Text().find("SV_CopySlot: failed to read dir"), std::string::npos);
    EXPECT_EQ(Read("slot001", "head.ksg"), "old");

    // An unreadable file stops the copy before the swap.
    Put("current", "head.ksg", "new");
    Put("current", "map02.ksg", "hub");
    chmod(dir.File("current/map02.ksg").c_str(), 0);
    // Root can read the file whatever its mode, so the copy would succeed and there would be no
    // failure to check.
    if (geteuid() != 0)
    {
        EXPECT_FALSE(SV_CopySlot("current", "slot001"));
        // head.ksg is readable, yet it must not arrive on its own: a copy that fails at one file
        // delivers none of them.
        EXPECT_EQ(Read("slot001", "head.ksg"), "old");
        EXPECT_FALSE(Has("slot001", "map02.ksg"));
    }
    chmod(dir.File("current/map02.ksg").c_str(), 0644);
}

TEST_F(SlotFolders, APreparedCopyTouchesNothingUntilItIsCommitted)
{
    Put("slot002", "head.ksg", "slot");
    Put("current", "head.ksg", "running");
    ASSERT_TRUE(SV_PrepareSlotCopy("slot002", "current"));
    EXPECT_EQ(Read("current", "head.ksg"), "running");
    SV_AbandonSlotCopy("current");
    EXPECT_EQ(Read("current", "head.ksg"), "running");
    EXPECT_FALSE(plib::FS_IsDir(dir.File("current.new").c_str()));

    // After an abandoned copy the same one can be prepared afresh, and this time the commit brings
    // the slot's file in.
    ASSERT_TRUE(SV_PrepareSlotCopy("slot002", "current"));
    ASSERT_TRUE(SV_CommitSlotCopy("current"));
    EXPECT_EQ(Read("current", "head.ksg"), "slot");
}

TEST_F(SlotFolders, StartUpDropsTheFolderOfAnInterruptedCopy)
{
    Put("slot003", "head.ksg", "complete");
    // This is what an interruption before the swap leaves. The copy may be half done, while the
    // slot itself is still complete, so the slot wins.
    Put("slot003.new", "head.ksg", "half");
    SV_RecoverSlots();
    EXPECT_FALSE(plib::FS_IsDir(dir.File("slot003.new").c_str()));
    EXPECT_EQ(Read("slot003", "head.ksg"), "complete");
}

}  // namespace
