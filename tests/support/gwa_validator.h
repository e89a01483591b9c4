// Structural checks of built nodes: reads the map and node lumps of a level
// (GL nodes of every version, normal nodes, ZNOD) and checks ranges, the
// tree, subsector closure and convexity, partners, linedef coverage, areas
// and point location against a brute-force ray cast.
#ifndef KRAG_TESTS_GWA_VALIDATOR_H
#define KRAG_TESTS_GWA_VALIDATOR_H

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/wad_reader.h"

namespace krag_test
{
// The lumps of one level by name (map lumps, node lumps, the GL marker's
// text under "GL_MARKER").
typedef std::map<std::string, std::string> level_lumps_t;

// Levels of a WAD as the builder recognises them: marker followed by map
// lumps. `gwa` (may be empty) adds each level's GL marker and GL lumps.
std::map<std::string, level_lumps_t> CollectLevels(const std::vector<wad_lump_s> &wad,
                                                   const std::vector<wad_lump_s> &gwa);

struct validate_options_s
{
    bool ulvar = false;
    // sectors a test's map leaves broken on purpose (an unclosed sector):
    // closure, area and point-location checks leave them out
    std::set<int> exempt_sectors;
    int random_points = 400;
};

enum node_kind_e
{
    NODES_GL,
    NODES_NORMAL,
    NODES_ZNOD
};

// Every problem found, one line each; empty when the level is sound.
std::vector<std::string> ValidateLevel(const level_lumps_t &lev, node_kind_e kind,
                                       const validate_options_s &opts);

// BLOCKMAP: header, offsets and lists well formed, and each linedef listed
// in every block it crosses and in no block it keeps clear of.
std::vector<std::string> ValidateBlockmap(const level_lumps_t &lev, bool ulvar);

// REJECT: sized for the sectors, and a pair marked exactly when no chain of
// two-sided lines joins the two sectors.
std::vector<std::string> ValidateReject(const level_lumps_t &lev, bool ulvar);

// The sector around each point by a brute-force ray cast over the map's
// lines alone, -1 outside the map or too near a line to tell.
std::vector<int> RayCastSectors(const level_lumps_t &lev, bool ulvar,
                                const std::vector<std::pair<double, double>> &points);
}

#endif
