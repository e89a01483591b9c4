// The test's own reading of the IWAD's status-bar pictures: patches
// decoded through the first palette, with their offsets.
#ifndef KRAG_TESTS_HUD_IWAD_PICTURES_H
#define KRAG_TESTS_HUD_IWAD_PICTURES_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/wad_reader.h"

namespace hud_test
{
// Turns patch lumps of a WAD file into RGBA pixels. iwad_pictures_s reads the lumps, takes the
// first palette of PLAYPAL, and passes the status-bar lumps to DecodePatch, which reads
// little-endian numbers through Le16 and Le32 and follows the runs of pixels in each column. The
// results are kept by lump name.
struct rgba_s
{
    int r = 0, g = 0, b = 0, a = 0;
};

// A picture of the IWAD: its pixels and offsets.
struct picture_s
{
    int w = 0, h = 0, ox = 0, oy = 0;
    std::vector<rgba_s> px;
};

inline int Le16(const std::string &d, size_t at)
{
    // The cast keeps the sign, as offsets may be negative: bytes FF FF give -1.
    return (int16_t)((unsigned char)d[at] | (unsigned char)d[at + 1] << 8);
}

inline int Le32(const std::string &d, size_t at)
{
    return (int)((unsigned char)d[at] | (unsigned char)d[at + 1] << 8 |
                 (unsigned char)d[at + 2] << 16 | (unsigned)(unsigned char)d[at + 3] << 24);
}

inline picture_s DecodePatch(const std::string &d, const std::string &pal)
{
    picture_s p;
    p.w = Le16(d, 0), p.h = Le16(d, 2), p.ox = Le16(d, 4), p.oy = Le16(d, 6);
    // Pixels start with alpha 0, so places no run covers stay transparent.
    p.px.assign((size_t)p.w * p.h, rgba_s());
    for (int x = 0; x < p.w; x++)
    {
        size_t at = (size_t)Le32(d, 8 + 4 * x);
        // A run is top, length, one skipped byte, the pixels and another skipped byte, hence
        // pixels at + 3 and the next run at + len + 4; 255 in place of a top ends the column.
        while (at + 2 < d.size() && (unsigned char)d[at] != 255)
        {
            int top = (unsigned char)d[at], len = (unsigned char)d[at + 1];
            for (int i = 0; i < len && at + 3 + i < d.size(); i++)
            {
                int y = top + i;
                if (y >= p.h)
                    break;
                int c = (unsigned char)d[at + 3 + i];
                p.px[(size_t)y * p.w + x] = {(unsigned char)pal[c * 3], (unsigned char)pal[c * 3 + 1],
                                             (unsigned char)pal[c * 3 + 2], 255};
            }
            at += len + 4;
        }
    }
    return p;
}

// The IWAD's status-bar pictures, decoded once.
struct iwad_pictures_s
{
    std::map<std::string, picture_s> pics;

    explicit iwad_pictures_s(const char *wad = "/usr/share/games/doom/freedoom2.wad")
    {
        auto lumps = krag_test::ReadWadLumps(wad);
        std::string pal;
        // The palette gets a pass of its own, since decoding needs it whatever the order of the
        // lumps.
        for (const auto &l : lumps)
            if (l.name == "PLAYPAL")
                pal = l.data.substr(0, 768);
        for (const auto &l : lumps)
            if (l.name == "STBAR" || l.name.rfind("STTNUM", 0) == 0 || l.name == "STTPRCNT")
                pics[l.name] = DecodePatch(l.data, pal);
    }
    const picture_s &Digit(int d) const { return pics.at("STTNUM" + std::to_string(d)); }
};

}

#endif
