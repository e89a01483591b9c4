// A fresh temporary directory for one test, removed with everything in it
// when the object goes.
#ifndef KRAG_TESTS_TEMP_DIR_H
#define KRAG_TESTS_TEMP_DIR_H

#include <string>

namespace krag_test
{
class temp_dir_c
{
public:
    temp_dir_c();
    ~temp_dir_c();
    temp_dir_c(const temp_dir_c &) = delete;
    temp_dir_c &operator=(const temp_dir_c &) = delete;

    const std::string &Path() const { return path; }
    // The path of `name` inside the directory.
    std::string File(const std::string &name) const;
    // Writes `data` to `name` inside the directory and returns its path.
    std::string Write(const std::string &name, const std::string &data) const;

private:
    std::string path;
};

// Reads a whole file; fails the current test when it cannot be read.
std::string ReadFile(const std::string &path);
}

#endif
