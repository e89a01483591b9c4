// Temporary directories for tests.
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace krag_test
{
namespace
{
void RemoveAll(const std::string &path)
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// The directories still alive, with the process that made each. A process
// that ends in exit() before their owners go (a death test's child ending
// in a fatal error) removes its own at exit; it leaves those of the process
// it was forked from alone, which are still in use there.
class live_dirs_c
{
public:
    ~live_dirs_c()
    {
        for (const auto &dir : dirs)
            if (dir.first == getpid())
                RemoveAll(dir.second);
    }
    void Add(const std::string &path) { dirs.push_back({getpid(), path}); }
    void Remove(const std::string &path)
    {
        dirs.erase(std::remove_if(dirs.begin(), dirs.end(),
                                  [&](const auto &dir) { return dir.second == path; }),
                   dirs.end());
    }

private:
    std::vector<std::pair<pid_t, std::string>> dirs;
};

live_dirs_c &LiveDirs()
{
    static live_dirs_c live;
    return live;
}
}  // namespace

temp_dir_c::temp_dir_c()
{
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/krag2-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        ADD_FAILURE() << "cannot create a temporary directory from " << pattern;
    path = pattern;
    LiveDirs().Add(path);
}

temp_dir_c::~temp_dir_c()
{
    LiveDirs().Remove(path);
    RemoveAll(path);
}

std::string temp_dir_c::File(const std::string &name) const
{
    return path + "/" + name;
}

std::string temp_dir_c::Write(const std::string &name, const std::string &data) const
{
    std::string file = File(name);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out)
        ADD_FAILURE() << "cannot write " << file;
    return file;
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        ADD_FAILURE() << "cannot read " << path;
        return std::string();
    }
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}
}
