// Builds IWAD and PWAD archives for tests: lumps are added in order and the
// archive is produced as bytes or written to a file.
#ifndef KRAG_TESTS_WAD_WRITER_H
#define KRAG_TESTS_WAD_WRITER_H

#include <string>
#include <vector>

namespace krag_test
{
class wad_writer_c
{
public:
    explicit wad_writer_c(bool iwad = false) : iwad(iwad) {}

    // Names longer than 8 characters are cut; shorter ones are zero-padded.
    wad_writer_c &Add(const std::string &name, const std::string &data = std::string());
    wad_writer_c &Add(const std::string &name, const std::vector<unsigned char> &data);

    // The archive: header, lump data in order, then the directory.
    std::string Bytes() const;
    // Writes the archive to `path`; false when it cannot be written.
    bool WriteTo(const std::string &path) const;

private:
    struct lump_s
    {
        std::string name;
        std::string data;
    };

    bool iwad;
    std::vector<lump_s> lumps;
};

// Little-endian encodings for building lump contents.
std::string Le16(int value);
std::string Le32(int value);
}

#endif
