// A model lump held whole in memory for its reader: little-endian fields
// read only after their place was checked against the lump's length, and
// every fault reported as a fatal error that names the lump.
#ifndef KRAG_R_MODEL_LUMP_H
#define KRAG_R_MODEL_LUMP_H

#include <cstdint>
#include <string>
#include <vector>

namespace plib
{
class file_c;
}

class model_lump_c
{
public:
    // Reads the file from its start; `reader` begins every message.
    model_lump_c(plib::file_c *f, const char *reader, const char *lump_name);

    int64_t Length() const { return (int64_t)bytes.size(); }

    // Stops the program: "<reader>: lump <name>: <message>".
    [[noreturn]] void Fail(const char *fmt, ...) const __attribute__((format(printf, 2, 3)));

    // Fails unless count records of `size` bytes from `offset` lie inside
    // the lump; `what` names the table. Counts and offsets come from the
    // file, so they are checked for sign first.
    void CheckTable(int64_t offset, int64_t count, int64_t size, const char *what) const;
    // Fails when a count from the file is negative.
    void CheckCount(int32_t count, const char *what) const;

    // The header of `size` bytes must be there, begin with the ident and
    // hold the version after it; else the format's own messages.
    void CheckHeader(int size, const char *ident, int version, const char *not_model,
                     const char *strange_version) const;

    // Fields at an offset already checked.
    int32_t Int(int64_t offset) const;
    int16_t Short(int64_t offset) const;
    uint8_t Byte(int64_t offset) const { return bytes[offset]; }
    float Float(int64_t offset) const;
    const char *Chars(int64_t offset) const { return (const char *)bytes.data() + offset; }

private:
    std::vector<uint8_t> bytes;
    std::string reader;
    std::string name;
};

#endif
