// Small maps for the nodes-builder tests: a grid of cells, each empty or of
// one sector, turned into vertices, walls and two-sided lines, plus extra
// lines and things, written in the Vorn or the Ulvar layout.
#ifndef KRAG_TESTS_MAP_FIXTURE_H
#define KRAG_TESTS_MAP_FIXTURE_H

#include <map>
#include <string>
#include <vector>

#include "tests/support/wad_writer.h"

namespace krag_test
{
class map_builder_c
{
public:
    // Rows from north to south; '.' is outside the map, a letter a sector
    // (sector numbers follow the letters' first appearance). Cells are 64
    // units; the south-west corner of the grid is (0, 0).
    explicit map_builder_c(const std::vector<std::string> &rows);

    int Vertex(int x, int y);
    // A vertex of its own even where one already stands.
    int NewVertex(int x, int y);
    // A line between two vertices by number.
    int LineByVertex(int v1, int v2, int right_sector, int left_sector);
    int Sector(char letter) const;
    // A sector without cells, for maps drawn with Line alone.
    int AddSector(char letter);
    // A line from (x1, y1) to (x2, y2); a sector of -1 means no sidedef.
    int Line(int x1, int y1, int x2, int y2, int right_sector, int left_sector, int type = 0,
             int tag = 0);
    // Options 7 appear in every skill; height and tid are read in the Ulvar
    // layout only.
    void Thing(int x, int y, int type, int angle = 0, int options = 7, int height = 0,
               int tid = 0);
    void SetLineType(int line, int type) { lines[line].type = type; }
    // The first special argument of a line in the Ulvar layout.
    void SetLineArg(int line, int arg) { lines[line].arg = arg; }
    void SetLineTag(int line, int tag) { lines[line].tag = tag; }
    // Heights, special and tag of a sector (by number).
    void SetSector(int sector, int floor_h, int ceil_h, int special = 0, int tag = 0);
    // Flats and light of a sector; the default is FLOOR4_8, CEIL3_5, 160.
    void SetSectorLook(int sector, const std::string &floor_flat, const std::string &ceil_flat,
                       int light);
    // The textures ("-" for none) and offsets of one side (0 right, 1 left)
    // of a line; the default is STARTAN3 as the middle texture only.
    void SetSide(int line, int side, const std::string &upper, const std::string &middle,
                 const std::string &lower, int x_offset = 0, int y_offset = 0);
    // Every two-sided line so far: no middle texture, these upper and lower
    // textures on both sides (for maps that are looked at).
    void SetTwoSidedLooks(const std::string &upper, const std::string &lower);
    // The two-sided lines so far, by number.
    std::vector<int> TwoSidedLines() const;
    // The line through the point (x, y) that does not end there, -1 when
    // there is none.
    int LineThrough(int x, int y) const;
    // The line's flags (two-sided lines start with 4, one-sided with 1).
    void SetLineFlags(int line, int flags) { lines[line].flags = flags; }

    int NumLines() const { return (int)lines.size(); }
    int NumSectors() const { return (int)sector_letters.size(); }

    // The map's lumps after the marker `name`; Ulvar adds a BEHAVIOR lump.
    void AddTo(wad_writer_c &wad, const std::string &name, bool ulvar = false) const;

private:
    struct line_s
    {
        int v1, v2, right, left, flags, type, tag, arg;
    };
    struct thing_s
    {
        int x, y, type, angle, options, height, tid;
    };
    struct sector_info_s
    {
        int floor_h, ceil_h, special, tag;
    };
    struct sector_look_s
    {
        std::string floor_flat = "FLOOR4_8", ceil_flat = "CEIL3_5";
        int light = 160;
    };
    struct side_look_s
    {
        std::string upper = "-", middle = "STARTAN3", lower = "-";
        int x_offset = 0, y_offset = 0;
    };

    std::vector<std::pair<int, int>> verts;
    std::map<std::pair<int, int>, int> vert_index;
    std::vector<int> sides;  // sector of each sidedef
    std::vector<side_look_s> side_looks;
    std::vector<sector_look_s> sector_looks;
    std::vector<line_s> lines;
    std::vector<thing_s> things;
    std::string sector_letters;
    std::vector<sector_info_s> sector_info;
};
}

#endif
