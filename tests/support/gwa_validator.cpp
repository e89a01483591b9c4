// Structural checks of built nodes, independent of the builder: parses the
// lumps itself and checks them against the map geometry.
#include "tests/support/gwa_validator.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <zlib.h>

namespace krag_test
{
namespace
{
// Decodes a level's little-endian lumps into one map_s and gathers the disagreements as text in a
// checker_c; an empty list means that none was found. ReadMap has to run first, because the node
// readers resolve vertex references against its vertex count and append the vertices made by the
// build behind them. ValidateLevel then hands the map to level_check_c, which checks indexes
// before it follows them and geometry after that. ValidateBlockmap, ValidateReject and
// RayCastSectors need the map geometry alone, and CollectLevels sorts wad lumps into the per-level
// sets that the others take.
struct reader_c
{
    // This is a reference, not a copy, so the string must outlive the reader; the callers keep
    // each lump in a local variable for that reason.
    const std::string &d;
    size_t pos = 0;
    bool bad = false;

    explicit reader_c(const std::string &data, size_t start = 0) : d(data), pos(start) {}
    bool Has(size_t n) const { return pos + n <= d.size(); }
    // Builds the value from the lowest byte up, so the bytes 34 12 give 0x1234. A read past the
    // end returns 0, sets bad and moves to the end, so that later reads fail too; a caller that
    // loops on a stored count can stop on bad.
    uint32_t Get(int n)
    {
        if (!Has(n))
        {
            bad = true;
            pos = d.size();
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < n; i++)
            v |= (uint32_t)(uint8_t)d[pos + i] << (8 * i);
        pos += n;
        return v;
    }
    // The cast to 16 bits brings the sign back: 0xFFFF reads as -1 here but as 65535 from U16.
    int S16() { return (int16_t)Get(2); }
    int U16() { return (int)Get(2); }
    uint32_t U32() { return Get(4); }
};

struct vert_s
{
    double x, y;
};

// The right and left members are sidedef numbers, or -1 where the line has no usable sidedef on
// that side.
struct line_s
{
    int v1, v2, flags, right, left;
};

// A line of -1 marks a seg that lies on no linedef, and a partner of -1 a seg without one. Side 0
// runs along the linedef from v1 to v2, side 1 the other way.
struct seg_s
{
    int v1, v2, line, side, partner;
};

// The segs of a subsector are the run from first to first + count - 1 in the seg list.
struct sub_s
{
    int count, first;
};

// Index 0 of bbox, child and is_sub is the right side of the partition and index 1 the left. Each
// box holds top, bottom, left, right in that order. The child number counts subsectors or nodes,
// as is_sub says, with the flag bit already removed.
struct node_s
{
    double x, y, dx, dy;
    int bbox[2][4];
    int child[2];
    bool is_sub[2];
};

struct map_s
{
    std::vector<vert_s> verts;  // map vertices, then those made by the build
    int num_map_verts = 0;
    std::vector<line_s> lines;
    // Holds the sector of each sidedef, or -1 when the stored number is not a sector of the map.
    std::vector<int> side_sector;
    int num_sectors = 0;
    std::vector<vert_s> things;
    std::vector<seg_s> segs;
    std::vector<sub_s> subs;
    std::vector<node_s> nodes;
    // vertices made by the build are stored rounded (normal nodes, V1)
    bool rounded = false;
};

class checker_c
{
public:
    std::vector<std::string> problems;

    // The format is argument 2 for the attribute because the hidden this pointer is argument 1.
    // The list stops growing at 41 entries, so one broken lump cannot flood the test output, and a
    // message is cut at 511 characters.
    void Fail(const char *fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        if (problems.size() > 40)
            return;
        char buf[512];
        va_list args;
        va_start(args, fmt);
        vsnprintf(buf, sizeof(buf), fmt, args);
        va_end(args);
        problems.push_back(buf);
    }
};

// A missing lump reads as an empty string, so the readers see zero records and need no separate
// case for it.
std::string Lump(const level_lumps_t &lev, const char *name)
{
    auto it = lev.find(name);
    return it == lev.end() ? std::string() : it->second;
}

// Reads the records that do not depend on the node format. Incomplete records at the end of a lump
// are ignored. It fails only on a linedef whose vertex does not exist, since later code indexes
// the vertices without a test; bad sidedef and sector numbers become -1 instead.
bool ReadMap(const level_lumps_t &lev, bool ulvar, map_s *map, checker_c *chk)
{
    std::string v = Lump(lev, "VERTEXES");
    for (reader_c r(v); r.Has(4);)
    {
        double x = r.S16();
        double y = r.S16();
        map->verts.push_back({x, y});
    }
    // Everything in the vertex list at this point counts as a map vertex; the node readers may
    // append more, and this number is what separates the two groups.
    map->num_map_verts = (int)map->verts.size();
    map->num_sectors = (int)Lump(lev, "SECTORS").size() / 26;

    std::string s = Lump(lev, "SIDEDEFS");
    for (size_t i = 0; i + 30 <= s.size(); i += 30)
    {
        // The sector number is the last word of the 30-byte sidedef, so reading starts at byte 28.
        reader_c r(s, i + 28);
        int sec = r.U16();
        map->side_sector.push_back(sec < map->num_sectors ? sec : -1);
    }
    std::string l = Lump(lev, "LINEDEFS");
    int size = ulvar ? 16 : 14;
    for (size_t i = 0; i + size <= l.size(); i += size)
    {
        reader_c r(l, i);
        line_s line;
        line.v1 = r.U16();
        line.v2 = r.U16();
        line.flags = r.U16();
        // The two sidedef numbers stand at byte 10 of a 14-byte record and at byte 12 of a 16-byte
        // one; the fields between the flags and them are skipped.
        r.pos = i + (ulvar ? 12 : 10);
        line.right = r.U16();
        line.left = r.U16();
        if (line.v1 >= map->num_map_verts || line.v2 >= map->num_map_verts)
        {
            chk->Fail("linedef %zu: vertex out of range", map->lines.size());
            return false;
        }
        // The number 0xFFFF for no sidedef becomes -1 here in the same way as any other number
        // beyond the sidedef list.
        for (int *side : {&line.right, &line.left})
            if (*side >= (int)map->side_sector.size())
                *side = -1;
        map->lines.push_back(line);
    }
    std::string t = Lump(lev, "THINGS");
    int tsize = ulvar ? 20 : 10;
    for (size_t i = 0; i + tsize <= t.size(); i += tsize)
    {
        // The position starts 2 bytes later in the 20-byte thing than in the 10-byte one.
        reader_c r(t, i + (ulvar ? 2 : 0));
        double x = r.S16();
        double y = r.S16();
        map->things.push_back({x, y});
    }
    return true;
}

int SideSector(const map_s &map, int sidedef)
{
    return sidedef < 0 ? -1 : map.side_sector[sidedef];
}

// Vertex reference of a seg: a map vertex, or a build vertex when the
// layout's flag is set.
int VertexRef(const map_s &map, uint32_t ref, uint32_t gl_flag, int num_gl, checker_c *chk)
{
    // With 100 map vertices and the flag 0x8000, the reference 0x8002 is the build's vertex 2 and
    // gives index 102. The reference 2 without the flag is map vertex 2.
    if (ref & gl_flag)
    {
        uint32_t idx = ref & ~gl_flag;
        if (idx >= (uint32_t)num_gl)
        {
            chk->Fail("GL vertex %u out of range (%d)", idx, num_gl);
            return -1;
        }
        return map.num_map_verts + (int)idx;
    }
    // A flag bit that belongs to another layout is still part of the number here, which makes it
    // too large and gets it reported.
    if (ref >= (uint32_t)map.num_map_verts)
    {
        chk->Fail("vertex %u out of range (%d) or bad flag bits", ref, map.num_map_verts);
        return -1;
    }
    return (int)ref;
}

// Both layouts share the 24 bytes of partition and boxes and differ in the width of the child
// references, which makes 28 or 32 bytes. The caller gives the count, and the reader is left just
// behind the last record.
void ReadNodeRecords(reader_c &r, size_t count, bool v5, map_s *map)
{
    for (size_t i = 0; i < count; i++)
    {
        node_s n;
        n.x = r.S16();
        n.y = r.S16();
        n.dx = r.S16();
        n.dy = r.S16();
        for (int c = 0; c < 2; c++)
            for (int k = 0; k < 4; k++)
                n.bbox[c][k] = r.S16();
        for (int c = 0; c < 2; c++)
        {
            uint32_t ref = v5 ? r.U32() : (uint32_t)r.U16();
            uint32_t flag = v5 ? 0x80000000u : 0x8000u;
            n.is_sub[c] = (ref & flag) != 0;
            // In the wide layout 0x80000003 is subsector 3 and 0x00000003 is node 3; the narrow
            // one does the same with bit 15.
            n.child[c] = (int)(ref & ~flag);
        }
        map->nodes.push_back(n);
    }
}

// The magic of GL_VERT chooses the vertex and node layout, and the magic of GL_SEGS can widen the
// segs and subsectors too. Sizes that do not fit are reported, but reading goes on, so that one
// run shows as many problems as it can. The result is false if any problem has been noted.
bool ReadGLNodes(const level_lumps_t &lev, map_s *map, checker_c *chk)
{
    std::string gv = Lump(lev, "GL_VERT");
    bool v5 = gv.compare(0, 4, "gNd5") == 0;
    bool v2 = gv.compare(0, 4, "gNd2") == 0;
    if (v5 || v2)
    {
        if ((gv.size() - 4) % 8)
            chk->Fail("GL_VERT size %zu is not 4 + 8n", gv.size());
        for (reader_c r(gv, 4); r.Has(8);)
        {
            // These are signed 16.16 fixed-point numbers: 0x00018000 is 98304 and gives 1.5.
            double x = (int32_t)r.U32() / 65536.0;
            double y = (int32_t)r.U32() / 65536.0;
            map->verts.push_back({x, y});
        }
    }
    else
    {
        // Without a magic the vertices are whole units, so a split point may lie off its line by a
        // fraction; the checks allow more for such a map.
        map->rounded = true;
        if (gv.size() % 4)
            chk->Fail("GL_VERT size %zu is not 4n", gv.size());
        for (reader_c r(gv); r.Has(4);)
        {
            double x = r.S16();
            double y = r.S16();
            map->verts.push_back({x, y});
        }
    }
    int num_gl = (int)map->verts.size() - map->num_map_verts;

    std::string gs = Lump(lev, "GL_SEGS");
    bool v3 = gs.compare(0, 4, "gNd3") == 0;
    bool wide = v3 || v5;
    size_t seg_size = wide ? 16 : 10;
    // Of the wide layouts only the gNd3 one begins the lump with a magic, which must be stepped
    // over before the first record.
    size_t start = v3 ? 4 : 0;
    if ((gs.size() - start) % seg_size)
        chk->Fail("GL_SEGS size %zu does not fit %zu-byte records", gs.size(), seg_size);
    uint32_t gl_flag = v5 ? 0x80000000u : v3 ? 0x40000000u : 0x8000u;
    for (reader_c r(gs, start); r.Has(seg_size);)
    {
        seg_s s;
        uint32_t a = wide ? r.U32() : r.U16();
        uint32_t b = wide ? r.U32() : r.U16();
        s.line = r.U16();
        s.side = r.U16();
        uint32_t p = wide ? r.U32() : r.U16();
        s.v1 = VertexRef(*map, a, gl_flag, num_gl, chk);
        s.v2 = VertexRef(*map, b, gl_flag, num_gl, chk);
        // The value for no partner is as wide as the field: 0xFFFF in a 10-byte record, 0xFFFFFFFF
        // in a 16-byte one.
        s.partner = (p == (wide ? 0xFFFFFFFFu : 0xFFFFu)) ? -1 : (int)p;
        if (s.line == 0xFFFF)
            s.line = -1;
        map->segs.push_back(s);
    }

    std::string ss = Lump(lev, "GL_SSECT");
    bool ss3 = ss.compare(0, 4, "gNd3") == 0;
    // The record size below follows GL_SEGS while the start follows this lump's own magic, so a
    // disagreement would give misread records.
    if (ss3 != v3)
        chk->Fail("GL_SSECT and GL_SEGS disagree on the V3 magic");
    size_t sub_size = (v3 || v5) ? 8 : 4;
    start = ss3 ? 4 : 0;
    if ((ss.size() - start) % sub_size)
        chk->Fail("GL_SSECT size %zu does not fit %zu-byte records", ss.size(), sub_size);
    for (reader_c r(ss, start); r.Has(sub_size);)
    {
        sub_s sub;
        sub.count = sub_size == 8 ? (int)r.U32() : r.U16();
        sub.first = sub_size == 8 ? (int)r.U32() : r.U16();
        map->subs.push_back(sub);
    }

    std::string gn = Lump(lev, "GL_NODES");
    size_t node_size = v5 ? 32 : 28;
    if (gn.size() % node_size)
        chk->Fail("GL_NODES size %zu does not fit %zu-byte records", gn.size(), node_size);
    reader_c r(gn);
    ReadNodeRecords(r, gn.size() / node_size, v5, map);
    return chk->problems.empty();
}

bool ReadNormalNodes(const level_lumps_t &lev, map_s *map, checker_c *chk)
{
    std::string s = Lump(lev, "SEGS");
    if (s.size() % 12)
        chk->Fail("SEGS size %zu is not 12n", s.size());
    for (reader_c r(s); r.Has(12);)
    {
        seg_s seg;
        // A 16-bit reference can never hold this flag, so it is looked up as a plain index into
        // VERTEXES, where this format also keeps the vertices of the build.
        seg.v1 = VertexRef(*map, r.U16(), 0x80000000u, 0, chk);
        seg.v2 = VertexRef(*map, r.U16(), 0x80000000u, 0, chk);
        // This word and the last one of the record are read only to move past them; no check uses
        // them.
        r.U16();
        seg.line = r.U16();
        seg.side = r.U16();
        r.U16();
        seg.partner = -1;
        map->segs.push_back(seg);
    }
    std::string ss = Lump(lev, "SSECTORS");
    for (reader_c r(ss); r.Has(4);)
    {
        sub_s sub;
        sub.count = r.U16();
        sub.first = r.U16();
        map->subs.push_back(sub);
    }
    std::string n = Lump(lev, "NODES");
    if (n.size() % 28)
        chk->Fail("NODES size %zu is not 28n", n.size());
    reader_c r(n);
    ReadNodeRecords(r, n.size() / 28, false, map);
    return chk->problems.empty();
}

// Unlike the other formats, this one packs vertices, subsectors, segs and nodes into a single
// compressed stream, each part led by its count. The parts have to be read in exactly this order,
// as nothing but the counts tells where the next one begins.
bool ReadZnodNodes(const level_lumps_t &lev, map_s *map, checker_c *chk)
{
    std::string n = Lump(lev, "NODES");
    if (n.compare(0, 4, "ZNOD") != 0)
    {
        chk->Fail("NODES lacks the ZNOD magic");
        return false;
    }
    if (!Lump(lev, "SEGS").empty() || !Lump(lev, "SSECTORS").empty())
        chk->Fail("SEGS and SSECTORS must be empty beside ZNOD");

    std::string raw;
    z_stream zs = {};
    inflateInit(&zs);
    // The compressed data begins behind the 4-byte magic, which the test above has shown to be
    // there.
    zs.next_in = (Bytef *)n.data() + 4;
    zs.avail_in = (uInt)(n.size() - 4);
    char buf[16384];
    int err;
    // Inflates in pieces of 16384 bytes, appending what each round produced. A stream that is cut
    // short ends the loop with an error other than Z_STREAM_END, so it is reported and never
    // parsed.
    do
    {
        zs.next_out = (Bytef *)buf;
        zs.avail_out = sizeof(buf);
        err = inflate(&zs, Z_NO_FLUSH);
        raw.append(buf, sizeof(buf) - zs.avail_out);
    } while (err == Z_OK);
    inflateEnd(&zs);
    if (err != Z_STREAM_END)
    {
        chk->Fail("ZNOD stream does not inflate (%d)", err);
        return false;
    }

    reader_c r(raw);
    uint32_t org = r.U32();
    if (org != (uint32_t)map->num_map_verts)
        chk->Fail("ZNOD counts %u map vertices, VERTEXES holds %d", org, map->num_map_verts);
    uint32_t extra = r.U32();
    for (uint32_t i = 0; i < extra && !r.bad; i++)
    {
        double x = (int32_t)r.U32() / 65536.0;
        double y = (int32_t)r.U32() / 65536.0;
        map->verts.push_back({x, y});
    }
    uint32_t num_subs = r.U32();
    int first = 0;
    for (uint32_t i = 0; i < num_subs && !r.bad; i++)
    {
        int count = (int)r.U32();
        // The stream stores only seg counts, so the first seg is a running sum: counts of 4, 3 and
        // 5 give firsts of 0, 4 and 7.
        map->subs.push_back({count, first});
        first += count;
    }
    uint32_t num_segs = r.U32();
    for (uint32_t i = 0; i < num_segs && !r.bad; i++)
    {
        seg_s seg;
        seg.v1 = VertexRef(*map, r.U32(), 0x80000000u, (int)extra, chk);
        seg.v2 = VertexRef(*map, r.U32(), 0x80000000u, (int)extra, chk);
        seg.line = r.U16();
        seg.side = (int)r.Get(1);
        seg.partner = -1;
        map->segs.push_back(seg);
    }
    uint32_t num_nodes = r.U32();
    ReadNodeRecords(r, num_nodes, true, map);
    // Bytes left over are as wrong as bytes missing: either means that a count does not match the
    // data.
    if (r.bad || r.pos != raw.size())
        chk->Fail("ZNOD stream has the wrong length");
    return chk->problems.empty();
}

// The result is positive when the second vector points to the left of the first, as (1,0) and
// (0,1) give 1. The side, turn and area checks below all rest on this sign.
double Cross(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

// Signed distance of a point from a node's partition, negative on the right.
double PartitionDist(const node_s &n, double px, double py)
{
    // Dividing by the length turns the cross product into map units. For a partition at (0,0)
    // running (0,64) and the point (10,0) it is -640 / 64 = -10, ten units to the right.
    double len = std::sqrt(n.dx * n.dx + n.dy * n.dy);
    return Cross(n.dx, n.dy, px - n.x, py - n.y) / len;
}

// A partition of 30000 units or more is stored with halved deltas, each
// of which may have lost its odd unit: the stored line may turn away from
// the real one by up to sqrt(2) over its doubled length.
double HalvingSlack(const node_s &n, double px, double py)
{
    double len = std::sqrt(n.dx * n.dx + n.dy * n.dy);
    // The limit is a little under 30000 because the halved deltas may have lost a unit each. A
    // stored length of 15000 and a point 10000 units from the start allow 10000 * 1.5 / 30000 =
    // 0.5 units.
    if (2 * len < 29990)
        return 0;
    return std::hypot(px - n.x, py - n.y) * 1.5 / (2 * len);
}

// Holds references to the map and the options, so both must outlive it. Run fills the
// per-subsector tables and the groups that the later checks read; RayCastSector uses just the map
// and can be called without Run.
class level_check_c
{
public:
    level_check_c(const map_s &map, node_kind_e kind, const validate_options_s &opts,
                  checker_c *chk)
        : map(map), kind(kind), opts(opts), chk(chk)
    {
    }

    void Run()
    {
        // The checks below index segs, lines, subsectors and nodes directly, so they may run only
        // when no number is out of range.
        if (!CheckRanges())
            return;
        FindSubsectorSectors();
        // This has to come before the area and point checks, which compare groups of sectors and
        // not single ones.
        GroupSelfReferencingSectors();
        CheckTree();
        CheckPartners();
        CheckCoverage();
        // Only GL nodes have segs that close a subsector where no linedef runs, so only there is
        // its outline a full polygon with a shape and an area.
        if (kind == NODES_GL)
        {
            CheckSubsectorShapes();
            CheckAreas();
        }
        CheckPointLocation();
    }

private:
    const map_s &map;
    node_kind_e kind;
    const validate_options_s &opts;
    checker_c *chk;
    std::vector<int> sub_sector;
    // A subsector is exempt when one of its linedef segs faces an exempt sector or no sector at
    // all.
    std::vector<bool> exempt_sub;
    // sectors that hold the same area between them (see
    // GroupSelfReferencingSectors), by a representative sector
    std::vector<int> group;

    const vert_s &V(int i) const { return map.verts[i]; }
    // The distance in map units that a point may be off: wide enough for coordinates rounded to
    // whole units, or just above the error of exact ones.
    double Tolerance() const { return map.rounded ? 1.5 : 0.02; }

    bool Exempt(int sector) const
    {
        // No sector counts as exempt too, so points outside the map drop out of the checks by the
        // same test.
        return sector < 0 || opts.exempt_sectors.count(sector) > 0;
    }

    bool CheckRanges()
    {
        int num_segs = (int)map.segs.size();
        for (int i = 0; i < num_segs; i++)
        {
            const seg_s &s = map.segs[i];
            if (s.v1 < 0 || s.v2 < 0)
                return false;
            if (s.line >= (int)map.lines.size() || (s.line < 0 && kind != NODES_GL))
                chk->Fail("seg %d: linedef %d out of range", i, s.line);
            if (s.side != 0 && s.side != 1)
                chk->Fail("seg %d: side %d", i, s.side);
            if (s.partner >= num_segs)
                chk->Fail("seg %d: partner %d out of range", i, s.partner);
        }
        // The subsectors have to share out the seg list in order, without gaps or overlap: with
        // 0+4 and 4+3 the next must start at 7, and the last must end at the number of segs.
        int expect = 0;
        for (size_t i = 0; i < map.subs.size(); i++)
        {
            const sub_s &sub = map.subs[i];
            if (sub.count < 1 || sub.first != expect)
                chk->Fail("subsector %zu: segs %d+%d not contiguous (expected first %d)", i,
                          sub.first, sub.count, expect);
            expect = sub.first + sub.count;
        }
        if (expect != num_segs)
            chk->Fail("subsectors hold %d segs of %d", expect, num_segs);
        if (map.subs.empty())
            chk->Fail("no subsectors");
        for (size_t i = 0; i < map.nodes.size(); i++)
            for (int c = 0; c < 2; c++)
            {
                const node_s &n = map.nodes[i];
                // A child node must have a lower number than its parent. This rules out loops, so
                // the walks down the tree are sure to end.
                int limit = n.is_sub[c] ? (int)map.subs.size() : (int)i;
                if (n.child[c] < 0 || n.child[c] >= limit)
                    chk->Fail("node %zu: child %d (%s) out of range", i, n.child[c],
                              n.is_sub[c] ? "subsector" : "node");
            }
        return chk->problems.empty();
    }

    void FindSubsectorSectors()
    {
        sub_sector.assign(map.subs.size(), -1);
        exempt_sub.assign(map.subs.size(), false);
        for (size_t i = 0; i < map.subs.size(); i++)
        {
            const sub_s &sub = map.subs[i];
            for (int k = sub.first; k < sub.first + sub.count; k++)
            {
                const seg_s &s = map.segs[k];
                int sec = SegSector(s);
                // The first linedef seg with a valid sector names the subsector. A seg with sector
                // -1 leaves the place open for a later one, though it makes the subsector exempt.
                if (s.line >= 0 && sub_sector[i] < 0)
                    sub_sector[i] = sec;
                if (s.line >= 0 && Exempt(sec))
                    exempt_sub[i] = true;
            }
            if (sub_sector[i] < 0)
                chk->Fail("subsector %zu has no seg on a linedef", i);
        }
    }

    static bool SelfReferencing(const map_s &m, const line_s &L)
    {
        int r = SideSector(m, L.right);
        return r >= 0 && r == SideSector(m, L.left);
    }

    // Follows the links to the sector that stands for the whole group. Links always lead to a
    // lower number, so the loop ends; -1 is passed through unchanged.
    int Group(int sector) const
    {
        if (sector < 0)
            return sector;
        while (group[sector] != sector)
            sector = group[sector];
        return sector;
    }

    // A line with one sector on both sides draws nothing of its own: a map
    // uses it to show that sector's floor inside another sector. Which
    // subsectors then take which of the two sectors depends on the
    // partitions, so the area and point checks count the self-referencing
    // sector together with every sector its lines run through.
    void GroupSelfReferencingSectors()
    {
        group.resize(map.num_sectors);
        for (int s = 0; s < map.num_sectors; s++)
            group[s] = s;
        for (const line_s &L : map.lines)
        {
            if (!SelfReferencing(map, L))
                continue;
            const vert_s &a = V(L.v1), &b = V(L.v2);
            // A long line may run through more than one sector, so it is sampled at three points
            // inside it, away from its ends.
            for (double t : {0.25, 0.5, 0.75})
            {
                // The ray ignores self-referencing lines, so it finds the sector around the line
                // and not the line's own.
                int around = RayCastSector(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
                int x = Group(SideSector(map, L.right)), y = Group(around);
                if (y >= 0 && x != y)
                    group[std::max(x, y)] = std::min(x, y);
            }
        }
    }

    int SegSector(const seg_s &s) const
    {
        if (s.line < 0)
            return -1;
        const line_s &l = map.lines[s.line];
        // Side 0 of a seg takes the right sidedef of its linedef, side 1 the left.
        return SideSector(map, s.side ? l.left : l.right);
    }

    struct constraint_s
    {
        const node_s *node;
        int side;  // 0 right, 1 left
    };

    // Walks from the root, the last node, and keeps the partitions crossed on the way with the
    // side taken. Each subsector is tested against that path when it is reached. Afterwards each
    // node and each subsector must have been reached exactly once.
    void CheckTree()
    {
        if (map.nodes.empty())
        {
            // A map without nodes is valid only when there is nothing to choose, that is with one
            // subsector.
            if (map.subs.size() != 1)
                chk->Fail("no nodes but %zu subsectors", map.subs.size());
            return;
        }
        std::vector<int> node_seen(map.nodes.size(), 0), sub_seen(map.subs.size(), 0);
        std::vector<constraint_s> path;
        int next_index = 0;
        std::function<void(int, bool)> walk = [&](int idx, bool is_sub) {
            if (is_sub)
            {
                sub_seen[idx]++;
                CheckSubsectorInTree(idx, path);
                return;
            }
            const node_s &n = map.nodes[idx];
            for (int c = 0; c < 2; c++)
            {
                path.push_back({&n, c});
                walk(n.child[c], n.is_sub[c]);
                path.pop_back();
            }
            // A node is counted after both its children, right before left, so a root 2 with the
            // child nodes 0 and 1 finishes in the order 0, 1, 2.
            if (idx != next_index)
                chk->Fail("node %d is not in post-order (expected %d)", idx, next_index);
            // Counting goes on from the node found, so one misplaced node is not reported again
            // for each node after it.
            next_index = idx + 1;
            node_seen[idx]++;
        };
        walk((int)map.nodes.size() - 1, false);
        for (size_t i = 0; i < node_seen.size(); i++)
            if (node_seen[i] != 1)
                chk->Fail("node %zu reached %d times", i, node_seen[i]);
        for (size_t i = 0; i < sub_seen.size(); i++)
            if (sub_seen[i] != 1)
                chk->Fail("subsector %zu reached %d times", i, sub_seen[i]);
    }

    void CheckSubsectorInTree(int idx, const std::vector<constraint_s> &path)
    {
        // rounded vertices and truncated partitions
        double tol = Tolerance();
        const sub_s &sub = map.subs[idx];
        for (int k = sub.first; k < sub.first + sub.count; k++)
            for (int end = 0; end < 2; end++)
            {
                const vert_s &p = V(end ? map.segs[k].v2 : map.segs[k].v1);
                for (const constraint_s &c : path)
                {
                    // Both ends of the seg must lie on the side of the partition that the path
                    // took; a point on the partition fits either side. The slack grows with the
                    // distance from the start of a halved partition.
                    double d = PartitionDist(*c.node, p.x, p.y);
                    double slack = tol + HalvingSlack(*c.node, p.x, p.y);
                    if ((c.side == 0 && d > slack) || (c.side == 1 && d < -slack))
                    {
                        chk->Fail("seg %d of subsector %d at (%.2f,%.2f) is %.3f on the wrong "
                                  "side of a partition",
                                  k, idx, p.x, p.y, d);
                        return;
                    }
                    const int *b = c.node->bbox[c.side];
                    // The box is stored in whole units, so a point may stand out of it by up to
                    // one. The order is top, bottom, left, right.
                    if (p.y > b[0] + 1 || p.y < b[1] - 1 || p.x < b[2] - 1 || p.x > b[3] + 1)
                    {
                        chk->Fail("seg %d of subsector %d at (%.2f,%.2f) outside its box", k,
                                  idx, p.x, p.y);
                        // One problem is enough for a subsector, as its other segs would most
                        // likely repeat it.
                        return;
                    }
                }
            }
    }

    bool SamePoint(int a, int b) const
    {
        // Compares places and not vertex numbers, because two vertices may lie at the same place.
        return V(a).x == V(b).x && V(a).y == V(b).y;
    }

    // Partnership must be mutual, and the two segs must join the same points in opposite
    // directions.
    void CheckPartners()
    {
        for (size_t i = 0; i < map.segs.size(); i++)
        {
            const seg_s &s = map.segs[i];
            if (s.partner < 0)
                continue;
            const seg_s &p = map.segs[s.partner];
            if (p.partner != (int)i)
                chk->Fail("seg %zu: partner %d does not point back", i, s.partner);
            else if (!SamePoint(s.v1, p.v2) || !SamePoint(s.v2, p.v1))
                chk->Fail("seg %zu and its partner %d do not run back to back", i, s.partner);
        }
    }

    // Lines whose two end points an earlier line already joins (either way
    // round): the builder gives them no segs.
    std::vector<bool> OverlappingLines() const
    {
        std::vector<bool> out(map.lines.size(), false);
        std::set<std::pair<std::pair<double, double>, std::pair<double, double>>> seen;
        for (size_t li = 0; li < map.lines.size(); li++)
        {
            std::pair<double, double> a(V(map.lines[li].v1).x, V(map.lines[li].v1).y);
            std::pair<double, double> b(V(map.lines[li].v2).x, V(map.lines[li].v2).y);
            // Ordering the two ends makes the direction not matter: a line from (0,0) to (64,0)
            // and a later one from (64,0) to (0,0) get the same key, and only the later one is
            // marked.
            if (b < a)
                std::swap(a, b);
            out[li] = !seen.insert({a, b}).second;
        }
        return out;
    }

    // Measures each seg as a stretch along its linedef, collects the stretches by line and side,
    // and then checks that they cover the line from end to end without gap or overlap.
    void CheckCoverage()
    {
        double tol = map.rounded ? 1.5 : 0.01;
        std::map<std::pair<int, int>, std::vector<std::pair<double, double>>> pieces;
        for (const seg_s &s : map.segs)
        {
            if (s.line < 0)
                continue;
            const line_s &L = map.lines[s.line];
            // On side 1 the line is measured from v2, so distances grow in the direction of the
            // seg on both sides.
            const vert_s &a = V(s.side ? L.v2 : L.v1);
            const vert_s &b = V(s.side ? L.v1 : L.v2);
            double dx = b.x - a.x, dy = b.y - a.y;
            double len = std::sqrt(dx * dx + dy * dy);
            // Projects the seg's ends on the line, in map units from the start. A line of 128
            // units split 48 units from v1 gives 0..48 and 48..128 on side 0, and 0..80 and
            // 80..128 on side 1.
            double t1 = ((V(s.v1).x - a.x) * dx + (V(s.v1).y - a.y) * dy) / len;
            double t2 = ((V(s.v2).x - a.x) * dx + (V(s.v2).y - a.y) * dy) / len;
            double off = std::fabs(Cross(dx, dy, V(s.v1).x - a.x, V(s.v1).y - a.y)) / len;
            if (off > tol)
                chk->Fail("seg on linedef %d lies %.3f off its line", s.line, off);
            pieces[{s.line, s.side}].push_back({t1, t2});
        }
        std::vector<bool> overlapping = OverlappingLines();
        for (size_t li = 0; li < map.lines.size(); li++)
        {
            const line_s &L = map.lines[li];
            double dx = V(L.v2).x - V(L.v1).x, dy = V(L.v2).y - V(L.v1).y;
            double len = std::sqrt(dx * dx + dy * dy);
            // Map vertices have whole coordinates, so a length this small means that both ends
            // coincide. Such lines and the later ones of overlapping pairs must have no segs.
            bool skipped = len < 1.0 / 128 || overlapping[li];
            for (int side = 0; side < 2; side++)
            {
                auto it = pieces.find({(int)li, side});
                // A side without a sector needs no segs, but if it has some they must tile the
                // line like those of any other side.
                bool sided = (side ? L.left : L.right) >= 0;
                if (skipped || (!sided && it == pieces.end()))
                {
                    if (skipped && it != pieces.end())
                        chk->Fail("linedef %zu should have no segs", li);
                    continue;
                }
                if (it == pieces.end())
                {
                    chk->Fail("linedef %zu side %d has no segs", li, side);
                    continue;
                }
                std::vector<std::pair<double, double>> list = it->second;
                // The segs come in the order of the subsectors, so they are sorted by where they
                // start before they are followed along the line.
                std::sort(list.begin(), list.end());
                double at = 0;
                for (const auto &piece : list)
                {
                    // A seg that runs backwards ends before it starts and fails the first test.
                    // Pieces 0..48 and 50..128 fail the second, as the gap of 2 units is above the
                    // tolerance.
                    if (piece.second <= piece.first || std::fabs(piece.first - at) > tol)
                    {
                        chk->Fail("linedef %zu side %d: segs do not tile it (%.3f..%.3f at "
                                  "%.3f)",
                                  li, side, piece.first, piece.second, at);
                        break;
                    }
                    at = piece.second;
                }
                // The loop compares only the starts, so a line whose last stretch is missing is
                // caught here.
                if (std::fabs(at - len) > tol)
                    chk->Fail("linedef %zu side %d: segs end at %.3f of %.3f", li, side, at, len);
            }
        }
    }

    void CheckSubsectorShapes()
    {
        for (size_t i = 0; i < map.subs.size(); i++)
        {
            if (exempt_sub[i])
                continue;
            const sub_s &sub = map.subs[i];
            for (int k = 0; k < sub.count; k++)
            {
                const seg_s &a = map.segs[sub.first + k];
                // The remainder makes the last seg join up with the first, which closes the
                // outline.
                const seg_s &b = map.segs[sub.first + (k + 1) % sub.count];
                if (!SamePoint(a.v2, b.v1))
                {
                    chk->Fail("subsector %zu is not closed after seg %d", i, sub.first + k);
                    break;
                }
                const vert_s &p = V(a.v1), &q = V(a.v2), &r = V(b.v2);
                double ex = q.x - p.x, ey = q.y - p.y;
                double len = std::sqrt(ex * ex + ey * ey);
                // Tells how far the next corner lies to the left of this edge, in map units. Going
                // up from (0,0) to (0,64) and on to (64,64) gives -4096 / 64 = -64, a right turn;
                // 0 is a straight run and is allowed.
                double turn = Cross(ex, ey, r.x - q.x, r.y - q.y) / len;
                if (turn > Tolerance())
                {
                    chk->Fail("subsector %zu turns left (%.3f) at seg %d: not clockwise and "
                              "convex",
                              i, turn, sub.first + k);
                    break;
                }
            }
        }
    }

    double SubsectorArea(const sub_s &sub) const
    {
        double area = 0;
        for (int k = sub.first; k < sub.first + sub.count; k++)
        {
            const vert_s &a = V(map.segs[k].v1), &b = V(map.segs[k].v2);
            area += Cross(a.x, a.y, b.x, b.y);
        }
        // The cross products of a clockwise outline add up to a negative number, hence the minus
        // sign. A clockwise square of 64 units sums to -8192 and gives an area of 4096.
        return -area / 2;
    }

    // Works out the area of each group twice, from the linedefs around it and from the subsectors
    // assigned to it, and compares the two. Subsectors that are missing, doubled or given to the
    // wrong sector show up as a difference.
    void CheckAreas()
    {
        std::vector<double> sector_area(map.num_sectors, 0), sub_area(map.num_sectors, 0);
        std::vector<bool> skip(map.num_sectors, false);
        for (const line_s &L : map.lines)
        {
            const vert_s &a = V(L.v1), &b = V(L.v2);
            // A line with the same group on both sides adds and subtracts the same amount, so
            // lines inside a group have no effect.
            int r = Group(SideSector(map, L.right)), l = Group(SideSector(map, L.left));
            double c = Cross(a.x, a.y, b.x, b.y) / 2;
            if (r >= 0)
                sector_area[r] -= c;
            if (l >= 0)
                sector_area[l] += c;
        }
        for (size_t i = 0; i < map.subs.size(); i++)
        {
            int sec = Group(sub_sector[i]);
            if (sec < 0)
                continue;
            if (exempt_sub[i])
                skip[sec] = true;
            sub_area[sec] += SubsectorArea(map.subs[i]);
        }
        for (int s = 0; s < map.num_sectors; s++)
            if (Exempt(s))
                skip[Group(s)] = true;
        for (int s = 0; s < map.num_sectors; s++)
        {
            // The sums are kept under the representative alone, so the other members have nothing
            // to compare.
            if (group[s] != s || skip[s])
                continue;
            double diff = std::fabs(sector_area[s] - sub_area[s]);
            double area = std::fabs(sector_area[s]);
            // The allowance grows with the area: 4096 square units may differ by about 1.4 with
            // exact vertices and by about 84 with rounded ones.
            if (diff > (map.rounded ? 2.0 + 0.02 * area : 1.0 + 1e-4 * area))
                chk->Fail("sector %d: area %.2f but its subsectors cover %.2f", s,
                          sector_area[s], sub_area[s]);
        }
    }

public:
    // The sector around a point by a ray cast to +x, -1 outside the map or
    // when the point is too close to a line to tell. Self-referencing lines
    // are passed through.
    int RayCastSector(double px, double py) const
    {
        double best = 1e30;
        int sector = -1;
        for (const line_s &L : map.lines)
        {
            if (SelfReferencing(map, L))
                continue;
            const vert_s &a = V(L.v1), &b = V(L.v2);
            double dx = b.x - a.x, dy = b.y - a.y;
            double len = std::sqrt(dx * dx + dy * dy);
            if (len == 0)
                continue;
            double t = ((px - a.x) * dx + (py - a.y) * dy) / (len * len);
            // Limiting t to the segment makes this the distance to the line's nearest point, not
            // to its endless extension. The test below compares squares, so 0.25 stands for half a
            // unit.
            t = std::min(1.0, std::max(0.0, t));
            double cx = a.x + t * dx - px, cy = a.y + t * dy - py;
            if (cx * cx + cy * cy < 0.25)
                return -1;
            // An end exactly at the ray's height counts as below it, so a ray through the corner
            // of two lines that continue upwards crosses just one of them. Horizontal lines are
            // skipped here as well, which keeps dy from being 0 in the division.
            if ((a.y > py) == (b.y > py))
                continue;
            double x = a.x + (py - a.y) * dx / dy;
            if (x <= px || x >= best)
                continue;
            best = x;
            // The nearest line decides by the side it turns to the point. Seen from (40,32), a
            // line from (100,0) to (100,64) gives 3840, so the point is on its left and takes the
            // left sector.
            double side = Cross(dx, dy, px - a.x, py - a.y);
            sector = SideSector(map, side < 0 ? L.right : L.left);
        }
        return sector;
    }

private:
    int LocateSubsector(double px, double py) const
    {
        if (map.nodes.empty())
            return 0;
        int idx = (int)map.nodes.size() - 1;
        for (;;)
        {
            const node_s &n = map.nodes[idx];
            // A point exactly on the partition goes to the right child.
            int c = PartitionDist(n, px, py) <= 0 ? 0 : 1;
            if (n.is_sub[c])
                return n.child[c];
            idx = n.child[c];
        }
    }

    // A convex clockwise outline has its inside to the right of each edge, so a point too far to
    // the left of one edge is outside. At least 0.1 units are allowed, also for exact vertices.
    bool SubsectorContains(int idx, double px, double py) const
    {
        const sub_s &sub = map.subs[idx];
        for (int k = sub.first; k < sub.first + sub.count; k++)
        {
            const vert_s &a = V(map.segs[k].v1), &b = V(map.segs[k].v2);
            double dx = b.x - a.x, dy = b.y - a.y;
            double len = std::sqrt(dx * dx + dy * dy);
            if (Cross(dx, dy, px - a.x, py - a.y) / len > std::max(0.1, Tolerance()))
                return false;
        }
        return true;
    }

    // Finds the sector of a point in two independent ways, by the lines and by the nodes, and
    // compares them by group. Points that either way leads to an exempt sector prove nothing and
    // are dropped.
    void CheckPoint(double px, double py)
    {
        int sector = RayCastSector(px, py);
        if (Exempt(sector))
            return;
        int sub = LocateSubsector(px, py);
        if (exempt_sub[sub] || Exempt(sub_sector[sub]))
            return;
        // With GL nodes the outline is complete, so the subsector must also contain the point; the
        // other formats lack the inner edges for that test.
        if (kind == NODES_GL && !SubsectorContains(sub, px, py))
            chk->Fail("point (%.2f,%.2f) located in subsector %d that does not contain it", px,
                      py, sub);
        else if (Group(sub_sector[sub]) != Group(sector))
            chk->Fail("point (%.2f,%.2f) located in sector %d, ray cast finds %d", px, py,
                      sub_sector[sub], sector);
    }

    void CheckPointLocation()
    {
        if (map.lines.empty())
            return;
        double minx = 1e9, miny = 1e9, maxx = -1e9, maxy = -1e9;
        // Only map vertices set the bounds of the random points, not those added by the build.
        for (int i = 0; i < map.num_map_verts; i++)
        {
            minx = std::min(minx, V(i).x);
            maxx = std::max(maxx, V(i).x);
            miny = std::min(miny, V(i).y);
            maxy = std::max(maxy, V(i).y);
        }
        // The seed is fixed, so the same map is tested at the same points on each run and a
        // failure can be repeated.
        uint32_t seed = 12345;
        auto next = [&seed]() {
            seed = seed * 1103515245u + 12345u;
            // Dropping the low 8 bits leaves 24, and dividing by 2 to the 24th gives a number from
            // 0 up to but not including 1.
            return (seed >> 8) / 16777216.0;
        };
        for (int i = 0; i < opts.random_points; i++)
        {
            double px = minx + (maxx - minx) * next() + 0.37;
            double py = miny + (maxy - miny) * next() + 0.61;
            CheckPoint(px, py);
        }
        // a thing's own position; nudged off the integer grid so the ray
        // never runs through a map vertex
        for (const vert_s &t : map.things)
            CheckPoint(t.x, t.y + 1.0 / 1024);
    }
};
}

// These names tell where the run of lumps behind a level's marker ends: the first other name stops
// the copying.
static bool IsMapLump(const std::string &name)
{
    static const char *names[] = {"THINGS",   "LINEDEFS", "SIDEDEFS", "VERTEXES",
                                  "SEGS",     "SSECTORS", "NODES",    "SECTORS",
                                  "REJECT",   "BLOCKMAP", "BEHAVIOR", "SCRIPTS"};
    for (const char *n : names)
        if (name == n)
            return true;
    return false;
}

std::map<std::string, level_lumps_t> CollectLevels(const std::vector<wad_lump_s> &wad,
                                                   const std::vector<wad_lump_s> &gwa)
{
    std::map<std::string, level_lumps_t> levels;
    for (size_t i = 0; i + 1 < wad.size(); i++)
    {
        // A level's marker is known by the THINGS lump after it, whatever its own name is, as long
        // as that is not a map lump's name.
        if (IsMapLump(wad[i].name) || wad[i + 1].name != "THINGS")
            continue;
        level_lumps_t &lev = levels[wad[i].name];
        for (size_t k = i + 1; k < wad.size() && IsMapLump(wad[k].name); k++)
            lev[wad[k].name] = wad[k].data;
    }
    // The wad is searched before the separate file, so where both hold GL nodes for a level those
    // of the second replace the first.
    for (const std::vector<wad_lump_s> *src : {&wad, &gwa})
        for (size_t i = 0; i < src->size(); i++)
        {
            const wad_lump_s &m = (*src)[i];
            if (m.name.compare(0, 3, "GL_") != 0 || i + 1 >= src->size() ||
                (*src)[i + 1].name != "GL_VERT")
                continue;
            std::string level = m.name.substr(3);
            // The marker's text, when it begins this way, takes precedence over its name:
            // LEVEL=E1M10 and a newline at position 11 give the 5 characters E1M10. Otherwise
            // GL_MAP01 gives MAP01.
            if (m.data.compare(0, 6, "LEVEL=") == 0)
                level = m.data.substr(6, m.data.find('\n') - 6);
            level_lumps_t &lev = levels[level];
            lev["GL_MARKER"] = m.data;
            // Takes up to five lumps behind the marker under their own names, fewer at the end of
            // the file.
            for (size_t k = i + 1; k < src->size() && k <= i + 5; k++)
                lev[(*src)[k].name] = (*src)[k].data;
        }
    return levels;
}

std::vector<std::string> ValidateLevel(const level_lumps_t &lev, node_kind_e kind,
                                       const validate_options_s &opts)
{
    checker_c chk;
    map_s map;
    if (!ReadMap(lev, opts.ulvar, &map, &chk))
        return chk.problems;
    bool ok = kind == NODES_GL       ? ReadGLNodes(lev, &map, &chk)
              : kind == NODES_NORMAL ? ReadNormalNodes(lev, &map, &chk)
                                     : ReadZnodNodes(lev, &map, &chk);
    // Has to be set before the checks run, as they take their tolerances from it. For GL nodes the
    // reader has already decided by the layout.
    if (kind != NODES_GL)
        map.rounded = true;
    if (ok)
        level_check_c(map, kind, opts, &chk).Run();
    return chk.problems;
}

// Gives one result for each point in the same order. If the map cannot be read they all stay -1,
// and the problem text is dropped.
std::vector<int> RayCastSectors(const level_lumps_t &lev, bool ulvar,
                                const std::vector<std::pair<double, double>> &points)
{
    checker_c chk;
    map_s map;
    std::vector<int> found(points.size(), -1);
    if (!ReadMap(lev, ulvar, &map, &chk))
        return found;
    validate_options_s opts;
    level_check_c check(map, NODES_GL, opts, &chk);
    for (size_t i = 0; i < points.size(); i++)
        found[i] = check.RayCastSector(points[i].first, points[i].second);
    return found;
}

// Whether the segment crosses the box, by clipping in doubles.
static bool SegmentTouchesBox(double x1, double y1, double x2, double y2, double bx1,
                              double by1, double bx2, double by2)
{
    double t0 = 0, t1 = 1;
    double dx = x2 - x1, dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    // Each p and q pair stands for one edge of the box: left, right, bottom, top. The part of the
    // segment inside an edge is where t * p is at most q.
    const double q[4] = {x1 - bx1, bx2 - x1, y1 - by1, by2 - y1};
    for (int i = 0; i < 4; i++)
    {
        // The segment runs parallel to this edge, so it is either wholly beyond it or not limited
        // by it.
        if (p[i] == 0)
        {
            if (q[i] < 0)
                return false;
            continue;
        }
        double t = q[i] / p[i];
        // A negative p means entering, which raises the start of the part inside; a positive one
        // means leaving, which lowers its end. From (0,0) to (256,0) the box edges x 128 and 255
        // leave 0.5 to about 0.996. Touching at a single point counts.
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

// Checks the lump in both directions: the lines listed in a block must touch it, and a line that
// clearly crosses a block must be listed there. The first part reads the lists into sets and gives
// up on a bad header or offset.
std::vector<std::string> ValidateBlockmap(const level_lumps_t &lev, bool ulvar)
{
    checker_c chk;
    map_s map;
    if (!ReadMap(lev, ulvar, &map, &chk))
        return chk.problems;
    std::string bm = Lump(lev, "BLOCKMAP");
    reader_c r(bm);
    int ox = r.S16(), oy = r.S16(), w = r.U16(), h = r.U16();
    // The header is 4 words, followed by one offset word for each block, and all of them must be
    // present.
    if (r.bad || w <= 0 || h <= 0 || bm.size() < 2 * (4 + (size_t)w * h))
    {
        chk.Fail("BLOCKMAP header bad (%zu bytes)", bm.size());
        return chk.problems;
    }
    size_t words = bm.size() / 2;
    std::vector<std::set<int>> blocks(w * h);
    for (int b = 0; b < w * h; b++)
    {
        reader_c o(bm, 8 + 2 * (size_t)b);
        size_t off = o.U16();
        // Offsets count words from the start of the lump, and a list cannot lie within the header
        // or the offsets: for 2 by 2 blocks the lowest valid one is 8.
        if (off < 4 + (size_t)w * h || off >= words)
        {
            chk.Fail("block %d: offset %zu out of range", b, off);
            return chk.problems;
        }
        reader_c l(bm, 2 * off);
        if (l.U16() != 0)
            chk.Fail("block %d: list does not start with 0", b);
        for (;;)
        {
            int v = l.U16();
            // This must be tested before the value is used, since a read past the end returns 0
            // and would pass for linedef 0.
            if (l.bad)
            {
                chk.Fail("block %d: list not terminated", b);
                break;
            }
            if (v == 0xFFFF)
                break;
            // The range is tested first, so a bad number never enters the set; the checks below
            // use the members as line indexes.
            if (v >= (int)map.lines.size() || !blocks[b].insert(v).second)
                chk.Fail("block %d: bad or repeated linedef %d", b, v);
        }
    }
    // a line grazing a block's edge may go either way: the builder clips in
    // whole units
    auto touches = [&](size_t li, int bx, int by, double grow) {
        const vert_s &a = map.verts[map.lines[li].v1], &c = map.verts[map.lines[li].v2];
        double x0 = ox + 128.0 * bx, y0 = oy + 128.0 * by;
        // A block spans 128 units from its first to its last whole unit, hence 127. A vertical
        // line at ox + 128 touches block 0 with a grow of 1 and so may be listed there, but not
        // with -1, so it need not be.
        return SegmentTouchesBox(a.x, a.y, c.x, c.y, x0 - grow, y0 - grow, x0 + 127 + grow,
                                 y0 + 127 + grow);
    };
    for (int b = 0; b < w * h; b++)
        for (int li : blocks[b])
            if (!touches(li, b % w, b / w, 1))
                chk.Fail("linedef %d wrongly listed in block (%d,%d)", li, b % w, b / w);
    for (size_t li = 0; li < map.lines.size(); li++)
    {
        const vert_s &a = map.verts[map.lines[li].v1], &c = map.verts[map.lines[li].v2];
        if (a.x == c.x && a.y == c.y)
            continue;
        // Only the blocks around the line's own box are tried, one more on each side and kept
        // within the grid. With ox at 0 and x from 100 to 300 these are columns 0 to 3, if the
        // grid is that wide.
        int bx1 = std::max(0, (int)std::floor((std::min(a.x, c.x) - ox) / 128) - 1);
        int bx2 = std::min(w - 1, (int)std::floor((std::max(a.x, c.x) - ox) / 128) + 1);
        int by1 = std::max(0, (int)std::floor((std::min(a.y, c.y) - oy) / 128) - 1);
        int by2 = std::min(h - 1, (int)std::floor((std::max(a.y, c.y) - oy) / 128) + 1);
        for (int by = by1; by <= by2; by++)
            for (int bx = bx1; bx <= bx2; bx++)
                if (touches(li, bx, by, -1) && !blocks[by * w + bx].count((int)li))
                    chk.Fail("linedef %zu missing from block (%d,%d)", li, bx, by);
    }
    return chk.problems;
}

// Expects a sector to be rejected from another exactly when no chain of lines with flag 4 and a
// sector on both sides connects them. The sight lines themselves are not examined.
std::vector<std::string> ValidateReject(const level_lumps_t &lev, bool ulvar)
{
    checker_c chk;
    map_s map;
    if (!ReadMap(lev, ulvar, &map, &chk))
        return chk.problems;
    int n = map.num_sectors;
    std::string rej = Lump(lev, "REJECT");
    // One bit for each ordered pair of sectors, rounded up to whole bytes: 3 sectors need 9 bits
    // and so 2 bytes.
    if (rej.size() != ((size_t)n * n + 7) / 8)
    {
        chk.Fail("REJECT is %zu bytes for %d sectors", rej.size(), n);
        return chk.problems;
    }
    std::vector<int> group(n);
    for (int i = 0; i < n; i++)
        group[i] = i;
    // Returns the representative of a sector's group and points the sectors passed on the way
    // straight at it, which keeps later searches short.
    std::function<int(int)> find = [&](int i) { return group[i] == i ? i : group[i] = find(group[i]); };
    for (const line_s &L : map.lines)
    {
        int a = SideSector(map, L.right), b = SideSector(map, L.left);
        if ((L.flags & 4) && a >= 0 && b >= 0)
            group[find(a)] = find(b);
    }
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
        {
            // The bits run row by row from the lowest bit of each byte: for sectors 1 and 2 of 3
            // it is bit 5 of byte 0.
            size_t bit = (size_t)i * n + j;
            bool set = (rej[bit / 8] >> (bit % 8)) & 1;
            if (set != (find(i) != find(j)))
                chk.Fail("REJECT bit for sectors %d,%d is %d", i, j, (int)set);
        }
    return chk.problems;
}
}
