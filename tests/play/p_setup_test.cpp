// Every level of the installed IWADs loads, twice in one process, with GL
// nodes built by our builder; after each load the level records are checked
// against the lumps they came from.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "qsl/things.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/play/p_mobj.h"
#include "src/render/r_point.h"
#include "tests/play/level_harness.h"
#include "tests/support/wad_reader.h"

namespace
{
// Reads two bytes at the given offset, low byte first: 0x34 0x12 gives 0x1234. The casts to
// unsigned char stop a byte of 0x80 or more from being sign-extended and spoiling the upper bits.
// There is no bounds check, so the caller keeps at + 1 inside the string.
int U16(const std::string &d, size_t at)
{
    return (unsigned char)d[at] | ((unsigned char)d[at + 1] << 8);
}

// The same two bytes as a signed number, needed for coordinates left of or below the origin:
// 0xFFFF gives -1.
int S16(const std::string &d, size_t at)
{
    return (int16_t)U16(d, at);
}

// The 1 is the Adler-32 start value, so an empty lump sums to 1, not 0.
unsigned int Adler(const std::string &d)
{
    return (unsigned int)adler32(1, reinterpret_cast<const Bytef *>(d.data()), (uInt)d.size());
}

// A null sector gives -1, which no U16 value can equal, so a missing sector fails a comparison
// with a lump and does not crash it.
int Index(const sector_s *sec)
{
    return sec ? (int)(sec - sectors) : -1;
}

// The level names of a WAD in directory order.
std::vector<std::string> LevelNames(const std::string &wad)
{
    std::vector<std::string> names;
    std::vector<krag_test::wad_lump_s> lumps = krag_test::ReadWadLumps(wad);
    // A level is known by the THINGS lump right after its marker, whatever the marker is called.
    // Writing i + 1 < size() rather than i < size() - 1 keeps an empty list from wrapping to a
    // huge bound.
    for (size_t i = 0; i + 1 < lumps.size(); i++)
        if (lumps[i + 1].name == "THINGS")
            names.push_back(lumps[i].name);
    return names;
}

// The spots where things should have become map objects, by the map's
// options and the game's settings (skill 2, one player, no deathmatch).
std::multiset<std::pair<int, int>> ExpectedObjects(const std::string &things)
{
    // One record with bit 0x100 changes how all records are read, even earlier ones, so this needs
    // a full pass before the first decision.
    bool garbage = false;
    for (size_t at = 0; at + 10 <= things.size(); at += 10)
        garbage |= (U16(things, at + 8) & 0x100) != 0;

    std::multiset<std::pair<int, int>> spots;
    for (size_t at = 0; at + 10 <= things.size(); at += 10)
    {
        int options = U16(things, at + 8);
        if (garbage)
            options &= 0x1F;
        const mobjtype_c *info = mobjtypes.Lookup(U16(things, at + 6));
        // Unknown numbers spawn nothing, and types with a player number become start spots, which
        // are not in the object list.
        if (!info || info->playernum != 0)
            continue;
        // 0x10 bars a thing from single player and 0x2 admits it at skill 2. Both are fixed to the
        // settings the test makes, so a change to gameskill or numplayers there needs a change
        // here.
        if ((options & 0x10) || !(options & 0x2))
            continue;
        if (!level_flags.extra && (info->extendedflags & EF_EXTRA))
            continue;
        // A multiset keeps duplicates: two things on one spot must give two objects, and a plain
        // set would hide a lost one.
        spots.insert({S16(things, at), S16(things, at + 2)});
    }
    return spots;
}

// Counts gathered along the way for the progress line; no check reads them.
struct level_figures_s
{
    int things = 0;
    int seclists = 0;
};

// The checks of one loaded level against its lumps.
void CheckLevel(const std::string &name, level_figures_s &figures)
{
    SCOPED_TRACE(name);
    krag_test::level_lumps_t lev = play_test::MountedMapLumps(name.c_str());

    // The divisors are the sizes in bytes of one record in each lump. The vertex count covers the
    // map's own vertices only, not those the GL nodes add.
    EXPECT_EQ(numvertexes, (int)lev["VERTEXES"].size() / 4);
    EXPECT_EQ(numsectors, (int)lev["SECTORS"].size() / 26);
    EXPECT_EQ(numlines, (int)lev["LINEDEFS"].size() / 14);
    EXPECT_EQ(mapthing_NUM, (int)lev["THINGS"].size() / 10);
    EXPECT_EQ(mapsector_CRC.crc, Adler(lev["SECTORS"]));
    EXPECT_EQ(mapline_CRC.crc, Adler(lev["LINEDEFS"]));
    EXPECT_EQ(mapthing_CRC.crc, Adler(lev["THINGS"]));
    // Read from the lumps alone, the same figures, which a save is checked
    // against before a load changes anything.
    level_sums_s sums;
    ASSERT_TRUE(P_ReadLevelSums(name.c_str(), &sums));
    EXPECT_EQ(sums.sectors, numsectors);
    EXPECT_EQ(sums.lines, numlines);
    EXPECT_EQ(sums.things, mapthing_NUM);
    EXPECT_EQ(sums.sector_crc, mapsector_CRC.crc);
    EXPECT_EQ(sums.line_crc, mapline_CRC.crc);
    EXPECT_EQ(sums.thing_crc, mapthing_CRC.crc);

    int gl = W_CheckNumForName2(("GL_" + name).c_str());
    EXPECT_GT(gl, W_GetNumForName2(name.c_str()));
    // The length is tested first so that the compare cannot run past a very short lump. The result
    // picks the record sizes below: a seg takes 16 bytes in v5 and 10 otherwise.
    bool v5 = W_LumpLength(gl + 1) >= 4 &&
              std::memcmp(W_CacheLumpNum2(gl + 1), "gNd5", 4) == 0;
    EXPECT_EQ(numsegs, v5 ? W_LumpLength(gl + 2) / 16 : W_LumpLength(gl + 2) / 10);
    EXPECT_EQ(numsubsectors, W_LumpLength(gl + 3) / (v5 ? 8 : 4));
    EXPECT_EQ(numnodes, W_LumpLength(gl + 4) / (v5 ? 32 : 28));
    // The root is the last node; a level with no nodes would have -1 here.
    EXPECT_EQ(root_node, numnodes - 1);

    // Sides: a record per side of each line, in line order.
    const std::string &sidedefs = lev["SIDEDEFS"];
    const std::string &linedefs = lev["LINEDEFS"];
    int side_records = 0;
    for (int i = 0; i < numlines; i++)
    {
        const line_s *ld = &lines[i];
        ASSERT_EQ(ld->side[0], &sides[side_records]) << "line " << i;
        int right = U16(linedefs, (size_t)i * 14 + 10);
        EXPECT_EQ(Index(ld->frontsector), U16(sidedefs, (size_t)right * 30 + 28)) << "line " << i;
        side_records++;
        if (ld->side[1])
        {
            EXPECT_EQ(ld->side[1], &sides[side_records]);
            EXPECT_EQ(ld->backsector, ld->side[1]->sector);
            side_records++;
        }
        else
        {
            EXPECT_EQ(ld->backsector, nullptr);
        }
    }
    EXPECT_EQ(numsides, side_records);

    // Sector line lists: every line of the sector once, in line order.
    std::vector<int> expected_count(numsectors, 0);
    for (int i = 0; i < numlines; i++)
    {
        expected_count[Index(lines[i].frontsector)]++;
        // A line with the same sector on both sides counts once for it.
        if (lines[i].backsector && lines[i].backsector != lines[i].frontsector)
            expected_count[Index(lines[i].backsector)]++;
    }
    for (int s = 0; s < numsectors; s++)
    {
        const sector_s *sec = &sectors[s];
        // This must stop on failure, as the loop below trusts linecount to walk the list.
        ASSERT_EQ(sec->linecount, expected_count[s]) << "sector " << s;
        float box[4];
        M_ClearBox(box);
        for (int j = 0; j < sec->linecount; j++)
        {
            const line_s *ld = sec->lines[j];
            EXPECT_TRUE(ld->frontsector == sec || ld->backsector == sec);
            if (j > 0)
            {
                // The entries point into one array, so strictly rising addresses prove line order
                // and the absence of duplicates together.
                EXPECT_LT(sec->lines[j - 1], ld) << "sector " << s;
            }
            M_AddToBox(box, ld->v1->x, ld->v1->y);
            M_AddToBox(box, ld->v2->x, ld->v2->y);
        }
        // With no lines the box stays empty and has no middle, so only the height is checked for
        // such a sector.
        if (sec->linecount)
        {
            EXPECT_EQ(sec->sfx_origin.x, (box[BOXLEFT] + box[BOXRIGHT]) / 2);
            EXPECT_EQ(sec->sfx_origin.y, (box[BOXTOP] + box[BOXBOTTOM]) / 2);
        }
        EXPECT_EQ(sec->sfx_origin.z, (sec->f_h + sec->c_h) / 2);

        // Tag chains: the nearest sectors of the same tag either way.
        const sector_s *next = nullptr;
        // With tags 5, 0, 5 sector 0 links to sector 2, and sector 2 links back to 0. The last
        // sector of a tag must have a null link.
        for (int t = s + 1; t < numsectors && !next; t++)
            if (sectors[t].tag == sec->tag)
                next = &sectors[t];
        EXPECT_EQ(sec->tag_next, next) << "sector " << s;
        if (next)
        {
            EXPECT_EQ(next->tag_prev, sec);
        }
    }

    // Segs and subsectors: each seg in exactly its own subsector's chain.
    int chained = 0;
    for (int i = 0; i < numsubsectors; i++)
    {
        const subsector_s *sub = &subsectors[i];
        const seg_s *first_real = nullptr;
        for (const seg_s *seg = sub->segs; seg; seg = seg->sub_next)
        {
            // A seg on two chains would fail this for one of them. Together with the total below,
            // that shows that no seg is shared or left out.
            EXPECT_EQ(seg->front_sub, sub);
            // Minisegs run along no line and have no sidedef, so the sector comes from the first
            // seg that is not one.
            if (!first_real && !seg->miniseg)
                first_real = seg;
            chained++;
        }
        ASSERT_NE(first_real, nullptr) << "subsector " << i;
        EXPECT_EQ(sub->sector, first_real->sidedef->sector) << "subsector " << i;
        EXPECT_NE(sub->bbox, nullptr);
    }
    EXPECT_EQ(chained, numsegs);
    for (int i = 0; i < numsegs; i++)
    {
        const seg_s *seg = &segs[i];
        ASSERT_NE(seg->front_sub, nullptr) << "seg " << i;
        EXPECT_NE(seg->frontsector, nullptr) << "seg " << i;
        if (seg->partner)
        {
            EXPECT_EQ(seg->back_sub, seg->partner->front_sub);
        }
    }

    // Vertex sector lists: vertices where 3 or more lines meet.
    std::vector<int> ends(numvertexes, 0);
    for (int i = 0; i < numlines; i++)
    {
        // Each line adds one to both its ends, so a plain corner of two lines reaches 2 and gets
        // no list.
        ends[lines[i].v1 - vertexes]++;
        ends[lines[i].v2 - vertexes]++;
    }
    for (int e : ends)
        figures.seclists += e >= 3;
    for (int i = 0; i < numsegs; i++)
    {
        const seg_s *seg = &segs[i];
        const vertex_s *v = seg->v1;
        // A seg may start at a vertex outside the map's own array, so the range is tested before
        // the subtraction is used as an index.
        bool listed = v >= vertexes && v < vertexes + numvertexes && ends[v - vertexes] >= 3;
        EXPECT_EQ(seg->nb_sec[0] != nullptr, listed) << "seg " << i;
        if (listed && seg->sidedef)
        {
            const vertex_seclist_s *list = seg->nb_sec[0];
            int front = Index(seg->frontsector);
            // A list filled to its limit may have had no room for this sector, so a full list
            // passes without it.
            EXPECT_TRUE(std::find(list->sec, list->sec + list->num, front) != list->sec + list->num ||
                        list->num == VERTEX_SECLIST_MAX);
        }
    }

    // Spawn decisions, as the object list recorded them.
    std::multiset<std::pair<int, int>> spawned;
    for (const mobj_s *mo = mobjlisthead; mo; mo = mo->next)
    {
        // Map coordinates are whole 16-bit numbers, which a float holds exactly, so the cast loses
        // nothing.
        spawned.insert({(int)mo->x, (int)mo->y});
        const sector_s *sec = R_PointInSubsector(mo->x, mo->y)->sector;
        // Ceiling things hang with their top at the ceiling; the others stand on the floor of the
        // sector found at their spot.
        EXPECT_EQ(mo->z, (mo->info->flags & MF_SPAWNCEILING) ? sec->c_h - mo->info->height : sec->f_h);
        figures.things++;
    }
    EXPECT_TRUE(spawned == ExpectedObjects(lev["THINGS"]));
    EXPECT_NE(G_FindCoopPlayer(1), nullptr);

    // Point location against a ray cast over the lines alone.
    std::vector<std::pair<double, double>> points;
    float min_x = 1e9f, min_y = 1e9f, max_x = -1e9f, max_y = -1e9f;
    for (int i = 0; i < numvertexes; i++)
    {
        min_x = std::min(min_x, vertexes[i].x);
        max_x = std::max(max_x, vertexes[i].x);
        min_y = std::min(min_y, vertexes[i].y);
        max_y = std::max(max_y, vertexes[i].y);
    }
    // The fixed seed gives the same 300 points for a level in each run. The top 24 bits divided by
    // 2^24 lie in [0, 1), and the unsigned product wraps by definition.
    unsigned int seed = 23;
    for (int i = 0; i < 300; i++)
    {
        seed = seed * 1103515245u + 12345u;
        double fx = (seed >> 8) / 16777216.0;
        seed = seed * 1103515245u + 12345u;
        double fy = (seed >> 8) / 16777216.0;
        points.push_back({min_x + (max_x - min_x) * fx + 0.37, min_y + (max_y - min_y) * fy + 0.61});
    }
    std::vector<int> cast = krag_test::RayCastSectors(lev, false, points);
    int located = 0, differ = 0;
    for (size_t i = 0; i < points.size(); i++)
    {
        // Outside the map the ray cast finds no sector, while the nodes still lead to some
        // subsector, so such a point proves nothing.
        if (cast[i] < 0)
            continue;
        located++;
        differ += Index(R_PointInSubsector((float)points[i].first, (float)points[i].second)->sector) !=
                  cast[i];
    }
    // Without this, a level where every point was skipped would pass with no comparison made.
    EXPECT_GT(located, 0);
    // A few sectors of the base maps are not closed, where a ray cast and
    // the nodes may disagree.
    EXPECT_LE(differ, located / 50 + 1) << differ << " of " << located;
}
}

TEST(SetupLevelTest, EveryLevelOfBothIwadsLoadsTwice)
{
    std::vector<std::string> iwads = krag_test::FreedoomWads();
    if (iwads.empty())
        GTEST_SKIP() << "no freedoom IWAD is installed";

    krag_test::temp_dir_c cache;
    // These globals must be set before the first load, which reads them to decide what spawns.
    numplayers = 1;
    gameskill = 2;
    deathmatch = 0;
    int loaded = 0;
    // All WADs are gone through before any repeats, so in the second pass a level is loaded over
    // what other levels left behind.
    for (int pass = 1; pass <= 2; pass++)
    {
        for (const std::string &iwad : iwads)
        {
            play_test::MountGame(iwad, {}, cache.Path());
            for (const std::string &name : LevelNames(iwad))
            {
                play_test::LoadLevel(name.c_str());
                ASSERT_TRUE(level_active);
                level_figures_s figures;
                // A fatal failure inside returns from CheckLevel only, and the loop goes on with
                // the next level.
                CheckLevel(name, figures);
                printf("pass %d %s: %d sectors, %d lines, %d segs, %d subsectors, %d things "
                       "spawned, %d seclists\n",
                       pass, name.c_str(), numsectors, numlines, numsegs, numsubsectors,
                       figures.things, figures.seclists);
                loaded++;
            }
        }
    }
    numplayers = 0;
    // Both passes should see the same levels, so 32 in each give 64; an odd total means that they
    // differed.
    EXPECT_EQ(loaded % 2, 0);
}
