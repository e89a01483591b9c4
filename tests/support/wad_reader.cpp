// Reading real WADs for tests: the header, the directory and every lump.
#include "tests/support/wad_reader.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace krag_test
{
// Each byte goes through unsigned char, as a plain char of 0x80 or more could be sign-extended and
// spoil the higher bits. The caller makes sure that four bytes are there.
static int GetLe32(const std::string &s, size_t pos)
{
    return (unsigned char)s[pos] | ((unsigned char)s[pos + 1] << 8) |
           ((unsigned char)s[pos + 2] << 16) | ((unsigned char)s[pos + 3] << 24);
}

std::vector<wad_lump_s> ReadWadLumps(const std::string &path)
{
    std::vector<wad_lump_s> lumps;

    std::ifstream in(path, std::ios::binary);
    if (!in)
        return lumps;
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string wad = buffer.str();

    // The size is tested first, so the header reads at 4 and 8 stay inside the data.
    if (wad.size() < 12 || (wad.compare(0, 4, "IWAD") != 0 && wad.compare(0, 4, "PWAD") != 0))
        return lumps;

    size_t count = GetLe32(wad, 4);
    size_t dir = GetLe32(wad, 8);
    // A directory entry takes 16 bytes: position, size and an 8-byte name. Two lumps with the
    // directory at 100 need a file of at least 132 bytes.
    if (dir + count * 16 > wad.size())
        return lumps;

    for (size_t i = 0; i < count; i++)
    {
        size_t entry = dir + i * 16;
        size_t pos = GetLe32(wad, entry);
        size_t size = GetLe32(wad, entry + 4);
        // One lump reaching past the end discards the whole list, so callers never get part of an
        // archive.
        if (pos + size > wad.size())
            return {};

        // The ninth byte stays zero and ends a name that fills all eight.
        char name[9] = {};
        memcpy(name, wad.data() + entry + 8, 8);
        lumps.push_back({name, wad.substr(pos, size)});
    }
    return lumps;
}

std::vector<std::string> FreedoomWads()
{
    std::vector<std::string> found;
    for (const char *path : {"/usr/share/games/doom/freedoom1.wad",
                             "/usr/share/games/doom/freedoom2.wad"})
        if (std::ifstream(path).good())
            found.push_back(path);
    return found;
}

std::vector<rgb_picture_s> PaletteAndFlats(const std::vector<wad_lump_s> &lumps)
{
    std::vector<rgb_picture_s> pictures;

    std::string palette;
    // The search runs on to the end, so the last PLAYPAL of at least 768 bytes (256 colours of 3)
    // wins.
    for (const wad_lump_s &lump : lumps)
        if (lump.name == "PLAYPAL" && lump.data.size() >= 768)
            palette = lump.data.substr(0, 768);
    if (palette.empty())
        return pictures;
    pictures.push_back({"PLAYPAL", 16, 16, palette});

    bool in_flats = false;
    for (const wad_lump_s &lump : lumps)
    {
        if (lump.name == "F_START" || lump.name == "FF_START")
            in_flats = true;
        else if (lump.name == "F_END" || lump.name == "FF_END")
            in_flats = false;
        else if (in_flats && lump.data.size() == 4096)
        {
            std::string rgb;
            for (unsigned char index : lump.data)
                rgb += palette.substr(index * 3, 3);
            pictures.push_back({lump.name, 64, 64, rgb});
        }
    }
    return pictures;
}
}
