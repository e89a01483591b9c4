// The soak: bots or a demo play levels through the game flow, checked
// after every tic.
#include "tests/support/play_soak.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unordered_set>

#include "qsl/attacks.h"
#include "qsl/levels.h"
#include "qsl/things.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/engine/n_network.h"
#include "src/play/p_bot.h"
#include "src/play/p_mobj.h"
#include "src/play/p_plane.h"
#include "src/play/p_player.h"
#include "src/play/p_setup.h"
#include "src/play/p_level.h"
#include "src/engine/w_wad.h"
#include "src/menu/wi_stuff.h"
#include "tests/support/play_check.h"
#include "tests/support/play_input.h"
#include "tests/support/play_world.h"

namespace krag_test
{

const std::vector<soak_config_s> &SoakConfigs()
{
    static const std::vector<soak_config_s> configs = {
        {"coop", 3, 0, 4, false, false, false, false, true},
        {"dm2", 2, 2, 4, true, false, false, false, false},
        {"fast", 4, 0, 2, false, true, true, false, false},
        {"demo", 2, 0, 0, false, false, false, true, false},
    };
    return configs;
}

const soak_config_s &SoakConfigFor(int level_index)
{
    return SoakConfigs()[level_index % SoakConfigs().size()];
}

void RunGameTic()
{
    // Headless, each tic's commands are built just before it runs.
    maketic = gametic;
    const int t = maketic % BACKUPTICS;
    for (player_s *p : players)
    {
        if (!p || !p->builder)
            continue;
        p->builder(p, p->build_data, &p->in_cmds[t]);
        p->in_cmds[t].consistency = p->consistency[t];
        p->in_tic++;
        // Off the level (intermission, finale) every player presses on, so
        // that the screens that wait for a press move on.
        if (gamestate != GS_PLAYING)
            p->in_cmds[t].button_bits = (maketic & 1) ? BUTTON_USE | BUTTON_FIRE : 0;
    }
    maketic++;
    G_Ticker();
    G_BigStuff();
}

namespace
{

bool Finite(float v) { return std::isfinite(v); }

// The checks of the soak beyond the kit's invariants, with what they need
// to remember from tic to tic.
class soak_checker_c
{
public:
    // A new level (or the same level loaded again): the box, and nothing
    // remembered of the old objects.
    soak_checker_c()
    {
        for (int i = 0; i < atkdefs.GetSize(); i++)
            if (atkdefs[i]->attackstyle == ATK_TRACKER && atkdefs[i]->implicit_thing)
                trackers.insert(atkdefs[i]->implicit_thing);
    }

    void NewLevel()
    {
        box_min_x = box_min_y = 1e30f;
        box_max_x = box_max_y = -1e30f;
        for (int i = 0; i < numvertexes; i++)
        {
            box_min_x = std::fmin(box_min_x, vertexes[i].x);
            box_max_x = std::fmax(box_max_x, vertexes[i].x);
            box_min_y = std::fmin(box_min_y, vertexes[i].y);
            box_max_y = std::fmax(box_max_y, vertexes[i].y);
        }
        // A map may place a thing outside its own lines; only leaving the
        // box is an error.
        placed_outside.clear();
        for (const mobj_s *mo = mobjlisthead; mo; mo = mo->next)
            if (Outside(mo))
                placed_outside.insert(mo->serial);
        sunk.clear();
        unreferenced.clear();
        // Only a line with a type is ever activated.
        typed_lines.clear();
        line_marks.clear();
        for (int i = 0; i < numlines; i++)
            if (lines[i].special)
            {
                typed_lines.push_back(i);
                line_marks.push_back(Mark(lines[i]));
            }
        movers_seen.clear();
    }

    // Empty when all holds.
    std::string Check()
    {
        std::string broken = CheckWorld();
        if (!broken.empty())
            return broken;
        if (!(broken = CheckObjects()).empty() || !(broken = CheckSectorsAndPlayers()).empty() ||
            !(broken = CheckMovers()).empty() || !(broken = CheckRemovalQueue()).empty())
            return broken;
        return "";
    }

    // Lines changed and movers started since the previous tic.
    int Activations()
    {
        int n = 0;
        for (size_t i = 0; i < typed_lines.size(); i++)
        {
            const line_mark_s now = Mark(lines[typed_lines[i]]);
            if (!(now == line_marks[i]))
                n++;
            line_marks[i] = now;
        }
        std::vector<const void *> now(P_ActivePlanes().begin(), P_ActivePlanes().end());
        now.insert(now.end(), P_ActiveSliders().begin(), P_ActiveSliders().end());
        std::sort(now.begin(), now.end());
        for (const void *mover : now)
            n += !std::binary_search(movers_seen.begin(), movers_seen.end(), mover);
        movers_seen.swap(now);
        return n;
    }

private:
    struct line_mark_s
    {
        const void *special;
        int count;
        const void *images[6];
        bool operator==(const line_mark_s &o) const
        {
            if (special != o.special || count != o.count)
                return false;
            for (int i = 0; i < 6; i++)
                if (images[i] != o.images[i])
                    return false;
            return true;
        }
    };

    static line_mark_s Mark(const line_s &ld)
    {
        line_mark_s m = {ld.special, ld.count, {}};
        for (int s = 0; s < 2; s++)
            if (ld.side[s])
            {
                m.images[s * 3] = ld.side[s]->top.image;
                m.images[s * 3 + 1] = ld.side[s]->middle.image;
                m.images[s * 3 + 2] = ld.side[s]->bottom.image;
            }
        return m;
    }

    static std::string Describe(const mobj_s *mo, const char *what)
    {
        char buf[200];
        snprintf(buf, sizeof(buf), "%s %s at (%.1f, %.1f, %.1f), floor %.1f, its sector's %.1f\n",
                 mo->info->name.c_str(), what, mo->x, mo->y, mo->z, mo->floorz,
                 mo->subsector->sector->f_h);
        return buf;
    }

    bool Outside(const mobj_s *mo) const
    {
        return mo->x < box_min_x || mo->x > box_max_x || mo->y < box_min_y || mo->y > box_max_y;
    }

    // Below the floor of the sector under its centre. The floor of its
    // gap may be higher where the thing's edge overlaps a step; a thing
    // taller than its gap hangs from the ceiling through the floor.
    // A tracker (the fire of a tracking attack) stands wherever its attack
    // puts it: in front of its target at the target's height.
    bool Sunk(const mobj_s *mo) const
    {
        if (mo->height > mo->ceilingz - mo->floorz || trackers.count(mo->info))
            return false;
        return mo->z < mo->subsector->sector->f_h - 0.01f;
    }

    std::string CheckObjects()
    {
        std::vector<uint32_t> still_sunk;
        for (const mobj_s *mo = mobjlisthead; mo; mo = mo->next)
        {
            const float values[] = {mo->x,       mo->y,        mo->z,       mo->mom[0],
                                    mo->mom[1],  mo->mom[2],   mo->floorz,  mo->ceilingz,
                                    mo->dropoffz, mo->health,  mo->radius,  mo->height,
                                    mo->speed,   mo->visibility, mo->vis_target, mo->ride_dx,
                                    mo->ride_dy, mo->origheight};
            for (float v : values)
                if (!Finite(v))
                    return Describe(mo, "holds a value that is not finite");
            if (Outside(mo) && !placed_outside.count(mo->serial))
                return Describe(mo, "is outside the level's box");
            if ((mo->flags & (MF_NOCLIP | MF_MISSILE)) || !Sunk(mo))
                continue;
            if (std::find(sunk.begin(), sunk.end(), mo->serial) != sunk.end())
                return Describe(mo, "has been below its floor for two tics");
            still_sunk.push_back(mo->serial);
        }
        sunk.swap(still_sunk);
        return "";
    }

    static std::string CheckSectorsAndPlayers()
    {
        for (int i = 0; i < numsectors; i++)
            if (!Finite(sectors[i].f_h) || !Finite(sectors[i].c_h))
                return "sector " + std::to_string(i) + " has a height that is not finite\n";
        for (const player_s *p : players)
        {
            if (!p)
                continue;
            std::vector<float> values = {p->health,      p->viewz,         p->viewheight,
                                         p->deltaviewheight, p->std_viewheight, p->bob,
                                         p->kick_offset, p->totalarmour,   p->actual_speed,
                                         p->damage_pain};
            values.insert(values.end(), p->armours, p->armours + NUMARMOUR);
            values.insert(values.end(), p->powers, p->powers + NUMPOWERS);
            for (float v : values)
                if (!Finite(v))
                    return "player " + std::to_string(p->pnum) + " holds a value that is not finite\n";
            if (p->playerstate != PS_ALIVE || !p->mo || p->health == p->mo->health)
                continue;
            // A hurt voodoo doll sets its player's health.
            bool doll = false;
            for (const mobj_s *mo = mobjlisthead; mo && !doll; mo = mo->next)
                doll = mo->player == p && mo != p->mo && mo->health == p->health;
            if (!doll)
            {
                char buf[160];
                snprintf(buf, sizeof(buf), "player %d has health %.2f, its body %.2f\n", p->pnum,
                         p->health, p->mo->health);
                return buf;
            }
        }
        return "";
    }

    // Each active mover is the one its sector or line points at, and no
    // sector or line points at any other: as many pointers as the movers
    // account for.
    std::string CheckMovers() const
    {
        size_t pointers = 0;
        for (const plane_move_s *pm : P_ActivePlanes())
        {
            const sector_s *sec = pm->sector;
            const bool floor_ok = sec->floor_move == pm;
            const bool ceil_ok = sec->ceil_move == pm;
            if (pm->is_elevator ? !(floor_ok && ceil_ok) : pm->is_ceiling ? !ceil_ok : !floor_ok)
                return "an active plane of sector " + std::to_string(sec - sectors) +
                       " is not the one its sector points at\n";
            pointers += pm->is_elevator ? 2 : 1;
        }
        for (int i = 0; i < numsectors; i++)
            pointers -= (sectors[i].floor_move != nullptr) + (sectors[i].ceil_move != nullptr);
        if (pointers != 0)
            return "a sector points at a plane that is not active\n";
        for (const slider_move_s *sm : P_ActiveSliders())
            if (sm->line->slider_move != sm)
                return "an active slider of line " + std::to_string(sm->line - lines) +
                       " is not the one its line points at\n";
        size_t sliding = 0;
        for (int i = 0; i < numlines; i++)
            sliding += lines[i].slider_move != nullptr;
        if (sliding != P_ActiveSliders().size())
            return "a line points at a slider that is not active\n";
        return "";
    }

    // A queued object nobody counts any more is freed within the removal
    // countdown's sweeps.
    std::string CheckRemovalQueue()
    {
        // The queue keeps its order: what it held a sweep ago comes first,
        // less what was freed.
        std::vector<std::pair<uint32_t, int>> counted;
        size_t old = 0;
        for (int i = 0; i < P_RemoveQueueSize(); i++)
        {
            const mobj_s *mo = P_RemoveQueueAt(i);
            while (old < unreferenced.size() && unreferenced[old].first != mo->serial)
                old++;
            int sweeps = 0;
            if (mo->refcount == 0)
                sweeps = old < unreferenced.size() ? unreferenced[old].second + 1 : 1;
            if (sweeps > 105)
                return Describe(mo, "has waited unreferenced in the removal queue for 105 sweeps");
            counted.push_back({mo->serial, sweeps});
        }
        unreferenced.swap(counted);
        return "";
    }

    float box_min_x = 0, box_max_x = 0, box_min_y = 0, box_max_y = 0;
    // Serials of the things below their floor at the end of the previous
    // tic.
    std::vector<uint32_t> sunk;
    // The removal queue in order: serial, sweeps since its count reached 0.
    std::vector<std::pair<uint32_t, int>> unreferenced;
    std::vector<int> typed_lines;
    std::vector<line_mark_s> line_marks;
    // The active planes and sliders of the previous tic, sorted.
    std::vector<const void *> movers_seen;
    std::unordered_set<const mobjtype_c *> trackers;
    // By serial: things the map placed outside the box.
    std::unordered_set<uint32_t> placed_outside;
};

std::string DemoName(int level_index)
{
    std::vector<std::string> demos;
    for (int n = 1; n <= 9; n++)
    {
        const std::string name = "DEMO" + std::to_string(n);
        if (W_CheckNumForName2(name.c_str()) >= 0)
            demos.push_back(name);
    }
    if (demos.empty())
        return "";
    return demos[(level_index / SoakConfigs().size()) % demos.size()];
}

std::string LumpName(const mapdef_c *map) { return map ? map->lump : "?"; }

// The tics played in the next level after the players were sent on.
constexpr int FOLLOW_TICS = 350;

// The figures of the level being played, before it is left.
void TakeStats(soak_row_s *row)
{
    row->total_kills = wi_stats.total_kills;
    row->total_items = wi_stats.total_items;
    row->total_secrets = wi_stats.total_secrets;
    for (const player_s *p : players)
    {
        if (!p)
            continue;
        row->kills += p->killcount;
        row->items += p->itemcount;
        row->secrets += p->secretcount;
        row->frags += p->frags;
    }
}

}  // namespace

soak_row_s SoakLevel(const std::string &map, int level_index, const soak_config_s &config,
                     int tics, bool check)
{
    soak_row_s row;
    row.map = map;
    row.config = config.name;

    demo_s demo;
    std::unique_ptr<demo_input_c> demo_input;
    if (config.demo)
    {
        const std::string name = DemoName(level_index);
        std::string error;
        if (name.empty() || !ReadDemoLump(name.c_str(), &demo, &error))
        {
            row.failure = "no demo to play: " + (name.empty() ? "the IWAD has none" : error);
            return row;
        }
        row.config += " " + name;
    }

    // Bots draw from the miscellaneous sequence: each row starts it at the
    // same place, so that a row plays the same alone or after others.
    AlignMiscellaneousRandom();
    const gameflags_s saved_flags = global_flags;
    global_flags.itemrespawn = config.item_respawn;
    global_flags.fastparm = config.fast_monsters;
    global_flags.respawn = config.respawn_monsters;
    new_game_s game;
    game.skill = config.demo ? demo.skill : config.skill;
    game.game_mode = config.game_mode;
    game.bots = config.bots;
    const bool started = StartNewGame(map, game);
    global_flags = saved_flags;
    if (!started)
    {
        row.failure = "the level did not start";
        return row;
    }
    player_s *console = players[consoleplayer1];
    if (config.demo)
    {
        demo_input = std::make_unique<demo_input_c>(demo, 0);
        demo_input->Attach(console);
    }
    else
        P_BotCreate(console, false);

    soak_checker_c checker;
    checker.NewLevel();
    bool was_dead[MAXPLAYERS] = {};
    const mapdef_c *level = currmap;
    int last_leveltime = leveltime;
    int tic_limit = tics;
    bool stats_taken = false;
    std::chrono::steady_clock::duration ticking{};
    for (int tic = 1; tic <= tic_limit; tic++)
    {
        const auto before = std::chrono::steady_clock::now();
        RunGameTic();
        ticking += std::chrono::steady_clock::now() - before;
        row.tics = tic;

        if (gamestate != GS_PLAYING || currmap != level)
        {
            if (!stats_taken)
            {
                TakeStats(&row);
                stats_taken = true;
            }
            if (row.left_at < 0)
                row.left_at = tic;
            if (!config.follow_flow)
                break;
            if (gamestate == GS_PLAYING)
            {
                level = currmap;
                last_leveltime = leveltime;
                row.went_on += (row.went_on.empty() ? "" : " ") + LumpName(level);
                checker.NewLevel();
            }
            else if (gamestate != GS_INTERMISSION && gamestate != GS_FINALE)
                break;
            continue;
        }

        // A single player's death loads the level again: new objects.
        if (leveltime <= last_leveltime)
            checker.NewLevel();
        last_leveltime = leveltime;

        const std::string broken = check ? checker.Check() : "";
        if (!broken.empty())
        {
            row.failure = "tic " + std::to_string(tic) + ": " + broken;
            break;
        }
        row.activations += checker.Activations();
        int objects = 0;
        for (const mobj_s *mo = mobjlisthead; mo; mo = mo->next)
            objects++;
        row.peak_objects = std::max(row.peak_objects, objects);
        for (const player_s *p : players)
        {
            if (!p)
                continue;
            const bool dead = p->playerstate != PS_ALIVE;
            if (dead && !was_dead[p->pnum] && (p->playerflags & PFLAG_BOT))
                row.bot_deaths++;
            was_dead[p->pnum] = dead;
        }

        // Players who stay in their level are sent on at the end, so that
        // the flow into the next level is soaked too.
        if (config.follow_flow && tic == tic_limit && row.left_at < 0 && !row.sent_on)
        {
            row.sent_on = true;
            G_ExitLevel(1);
            tic_limit += FOLLOW_TICS;
        }
    }
    const double seconds = std::chrono::duration<double>(ticking).count();
    row.tics_per_second = seconds > 0 ? row.tics / seconds : 0;

    if (!stats_taken)
        TakeStats(&row);

    P_DestroyAllPlayers();
    P_RemoveAllMobjs();
    return row;
}

std::string SoakHeader()
{
    char buf[256];
    snprintf(buf, sizeof(buf), "%-6s %-11s %5s %-14s %5s %9s %9s %7s %5s %5s %5s %8s", "level",
             "config", "tics", "left", "peak", "kills", "items", "secrets", "frags", "bdths",
             "acts", "tics/s");
    return buf;
}

std::string FormatSoakRow(const soak_row_s &row)
{
    std::string left = "-";
    if (row.left_at >= 0)
        left = (row.sent_on ? "sent " : "at ") + std::to_string(row.left_at) +
               (row.went_on.empty() ? "" : ">" + row.went_on);
    char buf[512];
    snprintf(buf, sizeof(buf), "%-6s %-11s %5d %-14s %5d %4d/%-4d %4d/%-4d %3d/%-3d %5d %5d %5d %8.0f%s%s",
             row.map.c_str(), row.config.c_str(), row.tics, left.c_str(), row.peak_objects,
             row.kills, row.total_kills, row.items, row.total_items, row.secrets,
             row.total_secrets, row.frags, row.bot_deaths, row.activations, row.tics_per_second,
             row.failure.empty() ? "" : "  FAILED: ", row.failure.c_str());
    return buf;
}

}  // namespace krag_test
