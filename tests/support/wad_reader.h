// Reads the lumps of a real WAD (the installed IWADs) for tests that
// check the engine's decoders against the base game's own data.
#ifndef KRAG_TESTS_WAD_READER_H
#define KRAG_TESTS_WAD_READER_H

#include <string>
#include <vector>

namespace krag_test
{
struct wad_lump_s
{
    std::string name;
    std::string data;
};

// The lumps in directory order; empty when the file is missing or not a
// WAD.
std::vector<wad_lump_s> ReadWadLumps(const std::string &path);

// The installed freedoom IWADs that exist on this machine.
std::vector<std::string> FreedoomWads();

// A true-colour picture made from the base game's data: R, G, B bytes,
// top row first.
struct rgb_picture_s
{
    std::string name;
    int width;
    int height;
    std::string rgb;
};

// The first palette of PLAYPAL as a 16 x 16 picture, then every 64 x 64
// flat turned into colour through that palette.
std::vector<rgb_picture_s> PaletteAndFlats(const std::vector<wad_lump_s> &lumps);
}

#endif
