// Temporary directories for tests.
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace krag_test
{
temp_dir_c::temp_dir_c()
{
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/krag2-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        ADD_FAILURE() << "cannot create a temporary directory from " << pattern;
    path = pattern;
}

temp_dir_c::~temp_dir_c()
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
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
