// Banded wall textures written as the base game's patch and texture lumps.
#include "tests/support/banded_texture.h"

namespace krag_test
{
// Turns band descriptions into wall texture lumps: the pixel rule here feeds the patch builder,
// whose pictures are added under the names PNAMES lists. Neither `band` nor `colours` may be zero
// or empty, since both divide.
int banded_texture_s::ColourAt(int column, int row) const
{
    const int along = by_rows ? row : column;
    // With bands of 16 and three colours, row 50 is in band 3, which wraps to colour 0.
    return colours[(along / band) % colours.size()];
}

namespace
{
std::string Name8(const std::string &name)
{
    std::string out = name.substr(0, 8);
    out.resize(8, '\0');
    return out;
}

// A picture of one post per column (heights up to 254).
std::string Patch(const banded_texture_s &tex)
{
    const int head = 8 + 4 * tex.width;
    // Three bytes precede the pixels and two follow, so columns have equal size and offsets need
    // no table: at 64x128, column 2 starts at 264 + 2 * 133 = 530.
    const int column_size = 4 + tex.height + 1;
    std::string pic = Le16(tex.width) + Le16(tex.height) + Le16(0) + Le16(0);
    for (int c = 0; c < tex.width; c++)
        pic += Le32(head + c * column_size);
    for (int c = 0; c < tex.width; c++)
    {
        pic += std::string(1, '\0') + std::string(1, char(tex.height)) + std::string(1, '\0');
        for (int r = 0; r < tex.height; r++)
            pic += char(tex.ColourAt(c, r));
        pic += std::string(1, '\0') + std::string(1, char(0xFF));
    }
    return pic;
}
}  // namespace

void AddBandedTextures(wad_writer_c &wad, const std::vector<banded_texture_s> &textures)
{
    // Same order as the definitions below, which refer to their patch by index.
    std::string pnames = Le32(int(textures.size()));
    for (const banded_texture_s &tex : textures)
        pnames += Name8(tex.name);

    std::string defs;
    // Offsets count from the lump's start, past the count and offset table: two textures give 12,
    // then 44, each definition taking 32 bytes.
    const int table = 4 + 4 * int(textures.size());
    std::string texture1 = Le32(int(textures.size()));
    for (size_t i = 0; i < textures.size(); i++)
    {
        const banded_texture_s &tex = textures[i];
        texture1 += Le32(table + int(defs.size()));
        defs += Name8(tex.name) + Le32(0) + Le16(tex.width) + Le16(tex.height) + Le32(0) +
                Le16(1);
        // The one patch at the texture's corner.
        defs += Le16(0) + Le16(0) + Le16(int(i)) + Le16(1) + Le16(0);
    }
    texture1 += defs;

    wad.Add("PNAMES", pnames);
    wad.Add("TEXTURE1", texture1);
    wad.Add("P_START");
    for (const banded_texture_s &tex : textures)
        wad.Add(tex.name, Patch(tex));
    wad.Add("P_END");
}
}  // namespace krag_test
