// Runs the play simulation headless: loads a level of an IWAD, drives the
// players from a classic demo lump (its map and skill) or a script of tic
// rows, runs the tics with the invariant checker when asked, prints the
// world hash every 35 tics and the rate in tics per second. The player
// report prints instead, every 35 tics, the first player's health, armour,
// weapon in hand with its ammunition, the shots fired and the items picked
// up, with a line for each pick-up as it happens, and checks the world after
// every tic. With --exercise-lines the player
// acts on every typed line of the level instead, each on the level as it
// starts (--all: on every level, its lines one after another), one row per
// line, and the count of lines that acted ends the output.
//
// With --hash the world hash of every tic goes to FILE, one line a tic,
// so that runs can be compared with cmp. The last lines report the kills
// of the first player and the damage it took.
//
// --file PWAD mounts an add-on WAD after the engine's own, as the game's
// -file does (repeatable), so that its levels can be played.
//
// --bots N adds N bots to the game; without --input or --script the
// console player plays as a bot too. --all without --exercise-lines is the
// soak: every level of the IWAD in the soak's configurations in turn
// (co-op, deathmatch with item respawn, fast and respawning monsters, a
// demo's input), one row each, --bots setting the bots of the bot
// configurations; --check checks every tic and counts the levels that
// failed.
//
//   playsim --iwad FILE [--file PWAD] [--input DEMOn | --script FILE] [--map NAME]
//           [--bots N] [--skill N] [--tics N] [--check] [--report player] [--hash FILE]
//   playsim --iwad FILE [--map NAME | --all] --exercise-lines
//   playsim --iwad FILE --all [--bots N] [--tics N] [--check]
//
// A script line is "first last forward side turn buttons" (level tics,
// inclusive); '#' starts a comment.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "qsl/things.h"
#include "qsl/weapons.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/play/p_bot.h"
#include "src/play/p_mobj.h"
#include "src/play/p_setup.h"
#include "src/play/p_weapon.h"
#include "src/menu/wi_stuff.h"
#include "tests/support/line_exercise.h"
#include "tests/support/play_check.h"
#include "tests/support/play_input.h"
#include "tests/support/play_soak.h"
#include "tests/support/play_world.h"

namespace
{

struct options_s
{
    std::string iwad = krag_test::FREEDOOM2_WAD;
    std::vector<std::string> pwads;
    std::string demo;
    std::string script;
    std::string map;
    int skill = 2;
    int tics = -1;
    int bots = -1;
    bool check = false;
    bool report_player = false;
    std::string hash_file;
    bool exercise_lines = false;
    bool all_maps = false;
};

[[noreturn]] void Usage(const char *why)
{
    fprintf(stderr, "playsim: %s\n", why);
    fprintf(stderr, "usage: playsim --iwad FILE [--file PWAD] [--input DEMOn | --script FILE] "
                    "[--map NAME] [--bots N] [--skill N] [--tics N] [--check] [--report player] "
                    "[--hash FILE]\n"
                    "       playsim --iwad FILE [--map NAME | --all] --exercise-lines\n"
                    "       playsim --iwad FILE --all [--bots N] [--tics N] [--check]\n");
    exit(2);
}

options_s ParseOptions(int argc, char **argv)
{
    options_s o;
    for (int i = 1; i < argc; i++)
    {
        const std::string arg = argv[i];
        if (arg == "--check" || arg == "--exercise-lines" || arg == "--all")
        {
            (arg == "--check" ? o.check : arg == "--all" ? o.all_maps : o.exercise_lines) = true;
            continue;
        }
        if (i + 1 >= argc)
            Usage(("missing value for " + arg).c_str());
        const char *value = argv[++i];
        if (arg == "--iwad")
            o.iwad = value;
        else if (arg == "--file")
            o.pwads.push_back(value);
        else if (arg == "--input")
            o.demo = value;
        else if (arg == "--script")
            o.script = value;
        else if (arg == "--map")
            o.map = value;
        else if (arg == "--skill")
            o.skill = atoi(value);
        else if (arg == "--tics")
            o.tics = atoi(value);
        else if (arg == "--bots")
            o.bots = std::min(std::max(atoi(value), 0), MAXPLAYERS - 1);
        else if (arg == "--hash")
            o.hash_file = value;
        else if (arg == "--report" && std::string(value) == "player")
            o.report_player = o.check = true;
        else
            Usage(("unknown option " + arg).c_str());
    }
    if (!o.demo.empty() && !o.script.empty())
        Usage("--input and --script exclude each other");
    return o;
}

std::vector<krag_test::tic_row_s> ReadScript(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        Usage(("cannot read " + path).c_str());
    std::vector<krag_test::tic_row_s> rows;
    std::string line;
    while (std::getline(in, line))
    {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        int first, last, forward, side, turn, buttons;
        if (!(words >> first))
            continue;
        if (!(words >> last >> forward >> side >> turn >> buttons))
            Usage(("bad script line: " + line).c_str());
        krag_test::tic_row_s row = {first, last, {}};
        row.cmd.forward_speed = static_cast<int8_t>(forward);
        row.cmd.side_speed = static_cast<int8_t>(side);
        row.cmd.turn_delta = static_cast<int16_t>(turn);
        row.cmd.button_bits = static_cast<uint8_t>(buttons);
        rows.push_back(row);
    }
    return rows;
}

// What the player report counts between its lines.
class player_report_c
{
public:
    // Before a tic: the pick-ups lying in the level.
    void Survey()
    {
        lying.clear();
        for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
            if ((mo->flags & MF_SPECIAL) && !mo->isRemoved())
                lying.push_back(mo);
    }

    // After the tic. A shot is a weapon sprite entering a SHOOT state; a
    // pick-up is an item of the survey that stopped being one while the
    // player touched it (removed objects are freed only sweeps later, so
    // the surveyed pointers are still valid here).
    void Observe(int tic, const player_s *p)
    {
        const pspdef_t &psp = p->psprites[ps_weapon];
        if (psp.state && psp.tics == psp.state->tics &&
            (psp.state->action == A_WeaponShoot || psp.state->action == A_WeaponShootSA))
            shots++;
        for (const mobj_s *mo : lying)
        {
            if (!mo->isRemoved() && (mo->flags & MF_SPECIAL))
                continue;
            pickups++;
            printf("tic %6d picked up %s\n", tic, mo->info->name.c_str());
        }
    }

    void Print(int tic, const player_s *p) const
    {
        const char *weapon = "none";
        std::string ammo = "-";
        if (p->ready_wp >= 0)
        {
            const weapondef_c *w = p->weapons[p->ready_wp].info;
            weapon = w->name.c_str();
            if (w->ammo[0] >= 0)
                ammo = std::to_string(p->ammo[w->ammo[0]].num) + "/" +
                       std::to_string(p->ammo[w->ammo[0]].max);
        }
        printf("tic %6d health %5.1f armour %5.1f weapon %-16s ammo %-9s shots %4d items %3d\n",
               tic, p->health, p->totalarmour, weapon, ammo.c_str(), shots, pickups);
    }

private:
    std::vector<const mobj_s *> lying;
    int shots = 0;
    int pickups = 0;
};

// The damage the player takes: every drop of its health and armour.
class damage_taken_c
{
public:
    void Observe(const player_s *p)
    {
        if (seen)
        {
            taken += std::max(0.0f, health - p->health);
            taken += std::max(0.0f, armour - p->totalarmour);
        }
        seen = true;
        health = p->health;
        armour = p->totalarmour;
    }
    float Taken() const { return taken; }

private:
    bool seen = false;
    float health = 0, armour = 0, taken = 0;
};
// Every typed line of each map, one row each; the lines that acted, of
// all, end the output.
int ExerciseMaps(const options_s &o)
{
    std::vector<std::string> maps = {o.map};
    if (o.all_maps)
        maps = krag_test::MapNames();
    int acted = 0, total = 0;
    struct idle_line_s
    {
        std::string map;
        int line;
    };
    std::vector<idle_line_s> idle;
    for (const std::string &map : maps)
    {
        if (!krag_test::StartNewGame(map, o.skill))
            Usage(("level " + map + " did not start").c_str());
        int map_acted = 0;
        // A single level starts afresh for each line; every level runs
        // its lines in one go.
        const std::vector<krag_test::line_outcome_s> rows =
            krag_test::ExerciseLines(70, o.all_maps ? "" : map, o.skill);
        for (const krag_test::line_outcome_s &row : rows)
        {
            printf("%s %s\n", map.c_str(), krag_test::FormatOutcome(row).c_str());
            map_acted += row.acted;
        }
        if (o.check)
        {
            const std::string broken = krag_test::CheckWorld();
            if (!broken.empty())
            {
                printf("%s: invariants broken:\n%s", map.c_str(), broken.c_str());
                return 1;
            }
        }
        acted += map_acted;
        total += static_cast<int>(rows.size());
        if (o.all_maps)
            for (const krag_test::line_outcome_s &row : rows)
                if (!row.acted)
                    idle.push_back({map, row.line});
    }
    // Of those that did not, the ones that act on the level as it starts
    // met the work of an earlier line.
    int afresh = 0;
    std::map<std::string, int> still_idle;
    for (const idle_line_s &line : idle)
    {
        krag_test::line_outcome_s row;
        if (!krag_test::ExerciseLineAfresh(line.line, 70, line.map, o.skill, &row))
            continue;
        if (row.acted)
            afresh++;
        else
            still_idle[row.effect]++;
    }
    if (o.all_maps)
    {
        printf("%d of the %d lines that did not act do on the level as it starts; the others:\n",
               afresh, static_cast<int>(idle.size()));
        for (const auto &why : still_idle)
            printf("  %5d %s\n", why.second, why.first.c_str());
    }
    printf("%d of %d lines acted\n", acted, total);
    return 0;
}

// The soak over every level: a row each, then the count of levels whose
// checks failed.
int SoakAllLevels(const options_s &o)
{
    const std::vector<std::string> maps = krag_test::MapNames();
    const int tics = o.tics < 0 ? 5000 : o.tics;
    printf("%s\n", krag_test::SoakHeader().c_str());
    int failures = 0;
    for (size_t i = 0; i < maps.size(); i++)
    {
        krag_test::soak_config_s config = krag_test::SoakConfigFor(static_cast<int>(i));
        if (o.bots >= 0 && !config.demo)
            config.bots = o.bots;
        const krag_test::soak_row_s row =
            krag_test::SoakLevel(maps[i], static_cast<int>(i), config, tics, o.check);
        printf("%s\n", krag_test::FormatSoakRow(row).c_str());
        fflush(stdout);
        failures += !row.failure.empty();
    }
    printf("%d levels, %d invariant failures\n", static_cast<int>(maps.size()), failures);
    return failures ? 1 : 0;
}

bool IwadHasEpisodes() { return !krag_test::MapNames().empty() && krag_test::MapNames()[0][0] == 'E'; }

}  // namespace

int main(int argc, char **argv)
{
    options_s o = ParseOptions(argc, argv);
    krag_test::LoadWorld(o.iwad, krag_test::SharedCacheDir(), o.pwads);

    krag_test::demo_s demo;
    if (!o.demo.empty())
    {
        std::string error;
        if (!krag_test::ReadDemoLump(o.demo.c_str(), &demo, &error))
            Usage((o.demo + ": " + error).c_str());
        if (o.map.empty())
            o.map = demo.MapName(IwadHasEpisodes());
        o.skill = demo.skill;
        if (o.tics < 0)
            o.tics = static_cast<int>(demo.tics.size());
    }
    if (o.all_maps && !o.exercise_lines)
        return SoakAllLevels(o);
    if (o.map.empty())
        o.map = krag_test::MapNames().empty() ? "MAP01" : krag_test::MapNames()[0];
    if (o.tics < 0)
        o.tics = 35 * 60;
    if (o.exercise_lines)
        return ExerciseMaps(o);

    krag_test::new_game_s game;
    game.skill = o.skill;
    game.game_mode = demo.deathmatch;
    game.bots = std::max(o.bots, 0);
    if (!krag_test::StartNewGame(o.map, game))
        Usage(("level " + o.map + " did not start").c_str());

    std::vector<krag_test::demo_input_c> demo_inputs;
    demo_inputs.reserve(MAXPLAYERS);
    krag_test::tic_script_c script(o.script.empty() ? std::vector<krag_test::tic_row_s>{}
                                                    : ReadScript(o.script));
    for (player_s *p : players)
    {
        if (!p)
            continue;
        if (!o.demo.empty() && p->pnum < demo.NumPlayers())
        {
            demo_inputs.emplace_back(demo, p->pnum);
            demo_inputs.back().Attach(p);
        }
        else if (p->playerflags & PFLAG_BOT)
            continue;
        else if (o.bots > 0 && o.demo.empty() && o.script.empty())
            P_BotCreate(p, false);
        else
            script.Attach(p);
    }

    printf("playsim: %s %s skill %d, %d tics%s\n", o.iwad.c_str(), o.map.c_str(), o.skill, o.tics,
           o.check ? ", checked" : "");
    const player_s *reported = consoleplayer1 >= 0 ? players[consoleplayer1] : nullptr;
    player_report_c report;
    if (o.report_player && reported)
        report.Print(0, reported);

    FILE *hashes = nullptr;
    if (!o.hash_file.empty() && !(hashes = fopen(o.hash_file.c_str(), "w")))
        Usage(("cannot write " + o.hash_file).c_str());
    damage_taken_c damage;
    if (reported)
        damage.Observe(reported);

    // Only the tics are timed: the hashes, reports and checks are the
    // benchmark's own work.
    std::chrono::steady_clock::duration ticking{};
    for (int tic = 1; tic <= o.tics; tic++)
    {
        if (o.report_player && reported)
            report.Survey();
        const auto before = std::chrono::steady_clock::now();
        if (o.bots > 0)
            krag_test::RunGameTic();
        else
            krag_test::RunPlayTic();
        ticking += std::chrono::steady_clock::now() - before;
        if (reported)
            damage.Observe(reported);
        if (hashes)
            fprintf(hashes, "%d %016" PRIx64 "\n", tic, krag_test::HashWorld());
        if (o.report_player && reported)
            report.Observe(tic, reported);
        if (o.check)
        {
            const std::string broken = krag_test::CheckWorld();
            if (!broken.empty())
            {
                printf("tic %d: invariants broken:\n%s", tic, broken.c_str());
                return 1;
            }
        }
        if (tic % 35 != 0 && tic != o.tics)
            continue;
        if (o.report_player && reported)
            report.Print(tic, reported);
        else
            printf("tic %6d hash %016" PRIx64 "\n", tic, krag_test::HashWorld());
    }
    const double seconds = std::chrono::duration<double>(ticking).count();
    printf("%d tics in %.3f s: %.0f tics per second\n", o.tics, seconds,
           seconds > 0 ? o.tics / seconds : 0.0);
    if (hashes)
        fclose(hashes);
    if (reported)
        printf("kills %d of %d, damage taken %.1f\n", reported->killcount, wi_stats.total_kills,
               damage.Taken());
    if (o.check)
        printf("invariants held\n");
    // Removed objects wait in a queue that goes with the program's statics:
    // freed here so that a sanitizer build's leak check counts real leaks.
    P_RemoveAllMobjs();
    return 0;
}
