// Wall textures for looking at written maps: each is one patch whose rows
// (or columns) run through a list of palette colours in bands of equal
// size, so a rendered picture tells which row or column of the texture is
// drawn where.
#ifndef KRAG_TESTS_BANDED_TEXTURE_H
#define KRAG_TESTS_BANDED_TEXTURE_H

#include <string>
#include <vector>

#include "tests/support/wad_writer.h"

namespace krag_test
{
struct banded_texture_s
{
    std::string name;  // of the texture and its patch, at most 8 characters
    int width, height;
    // Rows (true) or columns (false) change colour every `band` pixels,
    // through `colours` (palette indices) and round again.
    bool by_rows;
    int band;
    std::vector<int> colours;

    // The palette index of a pixel of the texture.
    int ColourAt(int column, int row) const;
};

// Adds PNAMES, TEXTURE1 and the patches between P_START and P_END.
void AddBandedTextures(wad_writer_c &wad, const std::vector<banded_texture_s> &textures);
}

#endif
