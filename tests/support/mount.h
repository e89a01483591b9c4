// Mounting test archives the way start-up does, and catching what the
// resource-file manager prints while it works.
#ifndef KRAG_TESTS_MOUNT_H
#define KRAG_TESTS_MOUNT_H

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "plib/file.h"
#include "src/engine/e_dirs.h"
#include "src/engine/w_wad.h"
#include "tests/support/fatal.h"
#include "tests/support/log_capture.h"

// Death tests run again in a child process, whose temporary directory has
// another name: a fatal message naming a test file is matched with any
// directory in front of the file's name.
#define KRAG_EXPECT_FATAL_NAMING(statement, before, file, after)                     \
    EXPECT_EXIT(statement, ::testing::ExitedWithCode(255),                            \
                ::krag_test::LiteralRegex(std::string("KRAG2 Error: ") + (before)) +  \
                    ".*" + ::krag_test::LiteralRegex(std::string("/") + (file) + (after)))

namespace krag_test
{
constexpr const char *FREEDOOM1 = "/usr/share/games/doom/freedoom1.wad";
constexpr const char *FREEDOOM2 = "/usr/share/games/doom/freedoom2.wad";

inline bool HaveFile(const char *path)
{
    return plib::FS_Access(path, plib::FS_OPEN_READ);
}

// Sets the file's access and modification times, in whole seconds.
inline void SetFileTime(const std::string &path, time_t seconds)
{
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Queues the files with their kinds and mounts them; companion files go to
// `cache`, made when missing. Test programs run in parallel and may share
// the cache: mounts there take turns, so only one converts a patch or
// builds GL nodes into it at a time.
inline void Mount(const std::vector<std::pair<std::string, int>> &files,
                  const std::string &cache)
{
    mkdir(cache.c_str(), 0755);
    cache_dir = cache;
    for (const auto &file : files)
        W_AddRawFilename(file.first.c_str(), file.second);
    const int lock = open((cache + "/mount.lock").c_str(), O_CREAT | O_RDWR, 0644);
    if (lock >= 0)
        flock(lock, LOCK_EX);
    W_InitMultipleFiles();
    if (lock >= 0)
        close(lock);
}

// What the call printed (warnings and messages), as the log file got it.
inline std::string Printed(const std::function<void()> &call)
{
    log_capture_c log;
    call();
    return log.Text();
}

inline std::vector<std::string> LumpNames(const plib::u32array_c &list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.GetSize(); i++)
        names.push_back(W_GetLumpName((int)list[i]));
    return names;
}
}

#endif
