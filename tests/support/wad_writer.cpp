// WAD archives built in memory for tests.
#include "tests/support/wad_writer.h"

#include <fstream>

namespace krag_test
{
// Only the low 16 bits are kept: 0x1234 gives the bytes 34 12, and -1 gives FF FF.
std::string Le16(int value)
{
    std::string bytes(2, '\0');
    bytes[0] = static_cast<char>(value & 0xFF);
    bytes[1] = static_cast<char>((value >> 8) & 0xFF);
    return bytes;
}

std::string Le32(int value)
{
    std::string bytes(4, '\0');
    // Shifting the value as unsigned keeps negative numbers well defined; -1 gives four FF bytes.
    for (int i = 0; i < 4; i++)
        bytes[i] = static_cast<char>((static_cast<unsigned int>(value) >> (8 * i)) & 0xFF);
    return bytes;
}

wad_writer_c &wad_writer_c::Add(const std::string &name, const std::string &data)
{
    // Lumps are appended without a look at earlier names, so duplicates stay, in the order added.
    lumps.push_back({name.substr(0, 8), data});
    return *this;
}

wad_writer_c &wad_writer_c::Add(const std::string &name, const std::vector<unsigned char> &data)
{
    return Add(name, std::string(data.begin(), data.end()));
}

std::string wad_writer_c::Bytes() const
{
    std::string body;
    std::string directory;
    // Lump data starts right after the 12-byte header, and the offset left after the loop is where
    // the directory goes. Lumps of 5 and 3 bytes lie at 12 and 17, with the directory at 20.
    int offset = 12;
    for (const lump_s &lump : lumps)
    {
        std::string name = lump.name;
        name.resize(8, '\0');
        directory += Le32(offset) + Le32(static_cast<int>(lump.data.size())) + name;
        body += lump.data;
        offset += static_cast<int>(lump.data.size());
    }
    return std::string(iwad ? "IWAD" : "PWAD") + Le32(static_cast<int>(lumps.size())) +
           Le32(offset) + body + directory;
}

bool wad_writer_c::WriteTo(const std::string &path) const
{
    std::string bytes = Bytes();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
}
