// Builds the small test maps of map_fixture.h.
#include "tests/support/map_fixture.h"

#include <algorithm>

namespace krag_test
{
// Turns a drawing made of letters into a level and writes it out as map lumps. Each cell is 64
// units square, the first row lies furthest north, '.' is void, and a line is laid wherever two
// neighbouring cells differ. Later calls add lines, things and looks, addressed by the indexes
// handed out here. Looks and sector settings sit in lists parallel to the sides and sectors that
// may be shorter than these; AddTo fills the gaps with defaults and leaves the builder unchanged.
map_builder_c::map_builder_c(const std::vector<std::string> &rows)
{
    int h = (int)rows.size();
    // Everything outside the drawing counts as void, so short rows and the outer border need no
    // special case.
    auto cell = [&](int c, int r) -> char {
        if (r < 0 || r >= h || c < 0 || c >= (int)rows[r].size())
            return '.';
        return rows[r][c];
    };
    // Sectors are numbered by first appearance: rows "BA" and "AC" give B 0, A 1 and C 2. Separate
    // patches of one letter share a sector.
    for (const std::string &row : rows)
        for (char ch : row)
            if (ch != '.' && sector_letters.find(ch) == std::string::npos)
                sector_letters += ch;
    auto sec = [&](char ch) { return ch == '.' ? -1 : Sector(ch); };

    // One row and one column past the cells are visited, to close the south and east borders.
    // Column 64 is the last, so rows may hold at most 64 letters.
    for (int r = 0; r <= h; r++)
        for (int c = 0; c <= 64; c++)
        {
            // edge along the south side of cell (c, r-1) / north of (c, r)
            char north = cell(c, r - 1), south = cell(c, r);
            int y = (h - r) * 64;
            if (north != south)
            {
                int sn = sec(north), ss = sec(south);
                // A line's right side must have a sector. With a sector to the north the line runs
                // west, which puts north on its right; otherwise it runs east, with south on its
                // right.
                if (sn >= 0)
                    Line(c * 64 + 64, y, c * 64, y, sn, ss);
                else
                    Line(c * 64, y, c * 64 + 64, y, ss, sn);
            }
            // edge along the west side of cell (c, r)
            if (r < h)
            {
                char west = cell(c - 1, r), east = cell(c, r);
                int y0 = (h - r - 1) * 64;
                if (west != east)
                {
                    int sw = sec(west), se = sec(east);
                    // The same rule for upright edges: running south puts the west cell on the
                    // right, running north the east cell.
                    if (sw >= 0)
                        Line(c * 64, y0 + 64, c * 64, y0, sw, se);
                    else
                        Line(c * 64, y0, c * 64, y0 + 64, se, sw);
                }
            }
        }
}

int map_builder_c::Vertex(int x, int y)
{
    auto found = vert_index.find({x, y});
    if (found != vert_index.end())
        return found->second;
    verts.push_back({x, y});
    vert_index[{x, y}] = (int)verts.size() - 1;
    return (int)verts.size() - 1;
}

// Leaves vert_index alone, so a second vertex can share a spot with another and Vertex goes on
// returning the one it knows.
int map_builder_c::NewVertex(int x, int y)
{
    verts.push_back({x, y});
    return (int)verts.size() - 1;
}

int map_builder_c::Sector(char letter) const
{
    // For an unknown letter npos becomes -1, which the line methods take as "no sector".
    return (int)sector_letters.find(letter);
}

int map_builder_c::AddSector(char letter)
{
    if (sector_letters.find(letter) == std::string::npos)
        sector_letters += letter;
    return Sector(letter);
}

int map_builder_c::Line(int x1, int y1, int x2, int y2, int right_sector, int left_sector,
                        int type, int tag)
{
    int index = LineByVertex(Vertex(x1, y1), Vertex(x2, y2), right_sector, left_sector);
    lines[index].type = type;
    lines[index].tag = tag;
    return index;
}

int map_builder_c::LineByVertex(int v1, int v2, int right_sector, int left_sector)
{
    line_s line;
    line.v1 = v1;
    line.v2 = v2;
    line.right = -1;
    line.left = -1;
    if (right_sector >= 0)
    {
        // Every side gets an entry of its own, even for the same sector, so that SetSide changes
        // one line only.
        sides.push_back(right_sector);
        line.right = (int)sides.size() - 1;
    }
    if (left_sector >= 0)
    {
        sides.push_back(left_sector);
        line.left = (int)sides.size() - 1;
    }
    line.flags = (line.right >= 0 && line.left >= 0) ? 4 : 1;
    line.type = 0;
    line.tag = 0;
    line.arg = 0;
    lines.push_back(line);
    return (int)lines.size() - 1;
}

void map_builder_c::SetSectorLook(int sector, const std::string &floor_flat,
                                  const std::string &ceil_flat, int light)
{
    if ((int)sector_looks.size() < NumSectors())
        sector_looks.resize(NumSectors());
    sector_looks[sector] = {floor_flat, ceil_flat, light};
}

void map_builder_c::SetSide(int line, int side, const std::string &upper,
                            const std::string &middle, const std::string &lower, int x_offset,
                            int y_offset)
{
    // Side 0 is the right, all others the left. A side the line lacks is passed over silently.
    const int sd = side ? lines[line].left : lines[line].right;
    if (sd < 0)
        return;
    if (side_looks.size() < sides.size())
        side_looks.resize(sides.size());
    side_looks[sd] = {upper, middle, lower, x_offset, y_offset};
}

std::vector<int> map_builder_c::TwoSidedLines() const
{
    std::vector<int> found;
    for (int i = 0; i < NumLines(); i++)
        if (lines[i].right >= 0 && lines[i].left >= 0)
            found.push_back(i);
    return found;
}

int map_builder_c::LineThrough(int x, int y) const
{
    for (int i = 0; i < NumLines(); i++)
    {
        const auto &a = verts[lines[i].v1], &b = verts[lines[i].v2];
        // Zero when the point is on the endless line through a and b. From (0,0) to (64,0), the
        // point (32,0) gives 0 and (32,8) gives 512. The box test then limits it to the stretch
        // between the ends.
        const long long cross =
            (long long)(b.first - a.first) * (y - a.second) - (long long)(b.second - a.second) * (x - a.first);
        const bool inside = std::min(a.first, b.first) <= x && x <= std::max(a.first, b.first) &&
                            std::min(a.second, b.second) <= y && y <= std::max(a.second, b.second);
        // Ends are left out because neighbouring lines share them, which would make the answer
        // ambiguous.
        const bool at_end = (x == a.first && y == a.second) || (x == b.first && y == b.second);
        if (cross == 0 && inside && !at_end)
            return i;
    }
    return -1;
}

void map_builder_c::SetTwoSidedLooks(const std::string &upper, const std::string &lower)
{
    for (int line : TwoSidedLines())
        for (int side = 0; side < 2; side++)
            SetSide(line, side, upper, "-", lower);
}

void map_builder_c::Thing(int x, int y, int type, int angle, int options, int height, int tid)
{
    things.push_back({x, y, type, angle, options, height, tid});
}

void map_builder_c::SetSector(int sector, int floor_h, int ceil_h, int special, int tag)
{
    // Sectors not set yet get floor 0 and ceiling 128, the same defaults AddTo uses.
    if ((int)sector_info.size() < NumSectors())
        sector_info.resize(NumSectors(), {0, 128, 0, 0});
    sector_info[sector] = {floor_h, ceil_h, special, tag};
}

static std::string Name8(const std::string &name)
{
    // Names fill exactly eight bytes: longer ones are cut, shorter ones padded with zeros.
    std::string out = name.substr(0, 8);
    out.resize(8, '\0');
    return out;
}

void map_builder_c::AddTo(wad_writer_c &wad, const std::string &name, bool ulvar) const
{
    std::string th, ld, sd, vx, sc;
    for (const thing_s &t : things)
    {
        if (ulvar)
            th += Le16(t.tid) + Le16(t.x) + Le16(t.y) + Le16(t.height) + Le16(t.angle) +
                  Le16(t.type) + Le16(t.options) + std::string(6, '\0');
        else
            th += Le16(t.x) + Le16(t.y) + Le16(t.angle) + Le16(t.type) + Le16(t.options);
    }
    for (const line_s &l : lines)
    {
        ld += Le16(l.v1) + Le16(l.v2) + Le16(l.flags);
        // Here the type and arg take one byte each, so only values up to 255 survive, and the tag
        // is not written.
        if (ulvar)
            ld += std::string(1, (char)l.type) + std::string(1, (char)l.arg) + std::string(4, '\0');
        else
            ld += Le16(l.type) + Le16(l.tag);
        // 0xFFFF marks a missing side.
        ld += Le16(l.right < 0 ? 0xFFFF : l.right) + Le16(l.left < 0 ? 0xFFFF : l.left);
    }
    for (size_t i = 0; i < sides.size(); i++)
    {
        const side_look_s look = i < side_looks.size() ? side_looks[i] : side_look_s();
        sd += Le16(look.x_offset) + Le16(look.y_offset) + Name8(look.upper) + Name8(look.lower) +
              Name8(look.middle) + Le16(sides[i]);
    }
    for (const auto &v : verts)
        vx += Le16(v.first) + Le16(v.second);
    for (size_t i = 0; i < sector_letters.size(); i++)
    {
        sector_info_s info = i < sector_info.size() ? sector_info[i] : sector_info_s{0, 128, 0, 0};
        const sector_look_s look = i < sector_looks.size() ? sector_looks[i] : sector_look_s();
        sc += Le16(info.floor_h) + Le16(info.ceil_h) + Name8(look.floor_flat) +
              Name8(look.ceil_flat) + Le16(look.light) + Le16(info.special) + Le16(info.tag);
    }

    // The marker comes first and the map lumps follow in their customary order, with the node
    // lumps, REJECT and BLOCKMAP left empty.
    wad.Add(name);
    wad.Add("THINGS", th);
    wad.Add("LINEDEFS", ld);
    wad.Add("SIDEDEFS", sd);
    wad.Add("VERTEXES", vx);
    wad.Add("SEGS");
    wad.Add("SSECTORS");
    wad.Add("NODES");
    wad.Add("SECTORS", sc);
    wad.Add("REJECT");
    wad.Add("BLOCKMAP");
    if (ulvar)
        wad.Add("BEHAVIOR", std::string(16, '\0'));
}
}
