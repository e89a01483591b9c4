// The many-monsters arena level and its standing demo.
#include "tests/support/arena_level.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "tests/support/wad_writer.h"

namespace krag_test
{

const std::vector<int> ARENA_KINDS = {3004, 9, 65, 3001, 3002, 3005};

namespace
{

std::string Name8(const std::string &name)
{
    std::string bytes = name.substr(0, 8);
    bytes.resize(8, '\0');
    return bytes;
}

// Blockmap cells are 128 units; the grid starts 8 units below and left of
// the lowest vertex, as level tools place it.
constexpr int BLOCK = 128;

struct wall_s
{
    int x1, y1, x2, y2;
};

// The classic blockmap lump of the walls, one square grid over the room.
std::string Blockmap(const std::vector<wall_s> &walls, int half)
{
    const int origin = -half - 8;
    const int blocks = (2 * half + 8) / BLOCK + 1;
    std::map<std::pair<int, int>, std::vector<int>> lists;
    for (size_t i = 0; i < walls.size(); i++)
    {
        const wall_s &w = walls[i];
        const int bx1 = (std::min(w.x1, w.x2) - origin) / BLOCK;
        const int bx2 = (std::max(w.x1, w.x2) - origin) / BLOCK;
        const int by1 = (std::min(w.y1, w.y2) - origin) / BLOCK;
        const int by2 = (std::max(w.y1, w.y2) - origin) / BLOCK;
        for (int by = by1; by <= by2; by++)
            for (int bx = bx1; bx <= bx2; bx++)
                lists[{bx, by}].push_back(static_cast<int>(i));
    }
    // Offsets count 16-bit words from the lump's start; the blocks without
    // lines share one empty list after the offsets.
    const int empty = 4 + blocks * blocks;
    int next = empty + 2;
    std::string offsets, bodies;
    for (int by = 0; by < blocks; by++)
        for (int bx = 0; bx < blocks; bx++)
        {
            const auto found = lists.find({bx, by});
            if (found == lists.end())
            {
                offsets += Le16(empty);
                continue;
            }
            offsets += Le16(next);
            bodies += Le16(0);
            for (int line : found->second)
                bodies += Le16(line);
            bodies += Le16(-1);
            next += static_cast<int>(found->second.size()) + 2;
        }
    return Le16(origin) + Le16(origin) + Le16(blocks) + Le16(blocks) + offsets + Le16(0) +
           Le16(-1) + bodies;
}

}  // namespace

std::string ArenaWad(int monsters)
{
    monsters = std::max(0, std::min(monsters, ARENA_MAX_MONSTERS));
    const int cols = std::max(1, static_cast<int>(std::ceil(std::sqrt(double(monsters)))));
    const int rows = monsters > 0 ? (monsters + cols - 1) / cols : 0;
    // The player stands 64 units in from the south wall; the grid's first
    // row is 320 units beyond it and its last leaves 128 units to the north
    // wall. Half the room's side is a multiple of 64, which keeps the walls
    // off the blockmap's cell edges.
    const int depth = 64 + 320 + rows * ARENA_SPACING + 128;
    int half = std::max(cols * ARENA_SPACING / 2 + 128, (depth + 1) / 2);
    half = (half + 63) / 64 * 64;

    // Clockwise, so that each wall's right side faces into the room.
    const std::vector<wall_s> walls = {
        {-half, -half, -half, half}, {-half, half, half, half},
        {half, half, half, -half}, {half, -half, -half, -half}};
    // Segment angles in the classic 16-bit units: north, east, south, west.
    const int seg_angles[4] = {0x4000, 0, 0xC000, 0x8000};

    std::string things;
    things += Le16(0) + Le16(-half + 64) + Le16(90) + Le16(1) + Le16(7);
    const int first_x = -(cols - 1) * ARENA_SPACING / 2;
    const int first_y = -half + 64 + 320;
    for (int i = 0; i < monsters; i++)
    {
        const int x = first_x + (i % cols) * ARENA_SPACING;
        const int y = first_y + (i / cols) * ARENA_SPACING;
        const int kind = ARENA_KINDS[static_cast<size_t>(i) % ARENA_KINDS.size()];
        things += Le16(x) + Le16(y) + Le16(270) + Le16(kind) + Le16(7);
    }

    std::string vertexes, linedefs, sidedefs, segs;
    for (int i = 0; i < 4; i++)
    {
        vertexes += Le16(walls[i].x1) + Le16(walls[i].y1);
        // Impassable, one-sided, no special; the right side only.
        linedefs += Le16(i) + Le16((i + 1) % 4) + Le16(1) + Le16(0) + Le16(0) + Le16(i) +
                    Le16(-1);
        sidedefs += Le16(0) + Le16(0) + Name8("-") + Name8("-") + Name8("STARTAN3") + Le16(0);
        segs += Le16(i) + Le16((i + 1) % 4) + Le16(seg_angles[i]) + Le16(i) + Le16(0) + Le16(0);
    }
    const std::string sector =
        Le16(0) + Le16(256) + Name8("FLOOR4_8") + Name8("CEIL3_5") + Le16(192) + Le16(0) + Le16(0);

    wad_writer_c wad;
    wad.Add("MAP01");
    wad.Add("THINGS", things);
    wad.Add("LINEDEFS", linedefs);
    wad.Add("SIDEDEFS", sidedefs);
    wad.Add("VERTEXES", vertexes);
    wad.Add("SEGS", segs);
    // The room is convex: one subsector of the four segs, no nodes.
    wad.Add("SSECTORS", Le16(4) + Le16(0));
    wad.Add("NODES");
    wad.Add("SECTORS", sector);
    wad.Add("REJECT", std::string(1, '\0'));
    wad.Add("BLOCKMAP", Blockmap(walls, half));
    return wad.Bytes();
}

std::string StandingDemo(int tics, int skill)
{
    // Version, skill, episode, map, deathmatch, respawn, fast, no monsters,
    // console player, the four players in the game.
    std::string demo = {109, static_cast<char>(std::max(0, std::min(skill, 4))), 1, 1, 0, 0, 0,
                        0, 0, 1, 0, 0, 0};
    demo.append(static_cast<size_t>(std::max(tics, 0)) * 4, '\0');
    demo += static_cast<char>(0x80);
    return demo;
}

}  // namespace krag_test
