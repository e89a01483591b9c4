// Times what the player sees of a real level at 640 x 480 windowed:
// whole frames (the level's frame as the main loop draws it: the HUD
// script with the status bar, the 3D view it asks for, the 2D drawing and
// the swap) of a new game standing at player 1's start with the pistol
// raised, and beside them the world renderer alone (the 3D view, sprites,
// weapon and crosshair over the whole window, from a camera at the same
// start). Dynamic lights are on, detail the default, no wipes; a number of
// frames follow a warm-up. Then it runs the peer engine over the same IWAD
// on a standing demo of as many tics (written here, no monsters, its
// screen wipe switched off through its configuration file) and prints the
// rates and the frame-time ratios ours / peer. With --pairs N the three
// runs take turns N times, so that all see the same machine load, and the
// medians are compared. Both engines draw through the software
// rasterizer with four threads (LP_NUM_THREADS, unless the environment
// sets it), so that on a machine shared with other work neither takes
// every core. Run it under an X display (xvfb-run -a).
//
//   render_bench [--iwad FILE] [--map NAME] [--frames N] [--pairs N]
//                [--png FILE] [--frame-png FILE] [--monsters] [--angle DEGREES] [--no-peer]
//                [--peer COMMAND] [--file PWAD]... [--copies N] [--gl2 0|1]
//
// --png writes one more world-only frame, --frame-png one more whole frame. --angle turns the view from the
// start's facing by that many degrees. --file mounts a PWAD after the
// resource WAD; every thing type whose first state shows a model is then
// placed in a row ahead of the view (--copies N rows of them, 48 units
// apart), and the first weapon whose ready state is a model is held
// instead of the pistol in the world-only frames. --gl2 sets r_gl2_path,
// the GLSL lighting of models.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <GL/glew.h>

#include "plib/image_data.h"
#include "plib/image_png.h"
#include "src/engine/con_var.h"
#include "src/engine/e_dirs.h"
#include "src/engine/e_loop.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/engine/m_misc.h"
#include "src/hud/vm_load.h"
#include "src/play/p_mobj.h"
#include "src/system/i_video.h"
#include "src/render/r_bsp.h"
#include "src/render/r_main.h"
#include "src/render/r_units.h"
#include "tests/support/play_world.h"
#include "tests/support/view_kit.h"

namespace
{
constexpr int WIDTH = 640, HEIGHT = 480;
constexpr int WARM_UP_FRAMES = 70;
// Threads of the software rasterizer, for ours and for the peer.
constexpr const char *RASTER_THREADS = "4";
// Tics run after the new game starts, enough for the pistol to come up.
constexpr int RAISE_TICS = 35;

struct options_s
{
    std::string iwad = krag_test::FREEDOOM2_WAD;
    std::string map = "MAP01";
    int frames = 2100;
    int pairs = 1;
    std::string png;
    std::string frame_png;
    bool peer = true;
    bool monsters = false;
    float angle = 0;
    std::vector<std::string> files;
    int copies = 1;
    int gl2 = 0;
    // Debian installs games outside the usual PATH.
    std::string peer_command = "PATH=\"$PATH:/usr/games\" dsda-doom";
};

options_s ParseOptions(int argc, char **argv)
{
    options_s opt;
    for (int i = 1; i < argc; i++)
    {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--iwad" && has_value)
            opt.iwad = argv[++i];
        else if (arg == "--map" && has_value)
            opt.map = argv[++i];
        else if (arg == "--frames" && has_value)
            opt.frames = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--pairs" && has_value)
            opt.pairs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--png" && has_value)
            opt.png = argv[++i];
        else if (arg == "--frame-png" && has_value)
            opt.frame_png = argv[++i];
        else if (arg == "--peer" && has_value)
            opt.peer_command = argv[++i];
        else if (arg == "--file" && has_value)
            opt.files.push_back(argv[++i]);
        else if (arg == "--gl2" && has_value)
            opt.gl2 = std::atoi(argv[++i]);
        else if (arg == "--copies" && has_value)
            opt.copies = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--monsters")
            opt.monsters = true;
        else if (arg == "--angle" && has_value)
            opt.angle = float(std::atof(argv[++i]));
        else if (arg == "--no-peer")
            opt.peer = false;
        else
        {
            std::fprintf(stderr, "render_bench: unknown option %s\n", arg.c_str());
            std::exit(2);
        }
    }
    return opt;
}

// Draws one more world-only frame and writes it before it is swapped.
bool WriteViewPng(const std::string &path, mobj_s *camera)
{
    glClear(GL_COLOR_BUFFER_BIT);
    R_Render(0, 0, WIDTH, HEIGHT, camera);
    glFinish();
    plib::image_data_c img(WIDTH, HEIGHT, 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, img.pixels);
    FILE *fp = std::fopen(path.c_str(), "wb");
    if (!fp)
        return false;
    const bool ok = plib::PNG_Save(fp, &img, 6);
    return std::fclose(fp) == 0 && ok;
}

// Draws one more whole frame with the engine's screenshot taken before
// the swap, and moves the picture to `path`.
bool WriteFramePng(const std::string &path)
{
    char dir_template[] = "/tmp/render_bench_XXXXXX";
    if (!mkdtemp(dir_template))
        return false;
    shot_dir = dir_template;
    png_scrshots = true;
    m_screenshot_required = true;
    E_Display();
    const std::string shot = shot_dir + "/shot01.png";
    const bool ok = std::rename(shot.c_str(), path.c_str()) == 0;
    std::remove(shot_dir.c_str());
    return ok;
}

// Which episode and map of the base game the map name stands for.
void MapNumbers(const std::string &map, int *episode, int *number)
{
    if (map.size() >= 4 && (map[0] == 'E' || map[0] == 'e') && (map[2] == 'M' || map[2] == 'm'))
    {
        *episode = map[1] - '0';
        *number = std::atoi(map.c_str() + 3);
    }
    else
    {
        *episode = 1;
        *number = std::atoi(map.c_str() + 3);
    }
}

// A demo of the base game's version 109 format in which the one player
// stands still for `tics` tics on the map, at the middle skill, with or
// without monsters.
bool WriteStandingDemo(const std::string &path, const std::string &map, int tics, bool monsters)
{
    int episode, number;
    MapNumbers(map, &episode, &number);
    std::vector<unsigned char> demo = { 109, 2, (unsigned char)episode, (unsigned char)number,
                                        0, 0, 0, (unsigned char)(monsters ? 0 : 1), 0, 1, 0, 0, 0 };
    demo.resize(demo.size() + (size_t)tics * 4, 0);
    demo.push_back(0x80);
    FILE *fp = std::fopen(path.c_str(), "wb");
    if (!fp)
        return false;
    const bool ok = std::fwrite(demo.data(), 1, demo.size(), fp) == demo.size();
    return std::fclose(fp) == 0 && ok;
}

bool WriteText(const std::string &path, const std::string &text)
{
    FILE *fp = std::fopen(path.c_str(), "w");
    if (!fp)
        return false;
    const bool ok = std::fputs(text.c_str(), fp) >= 0;
    return std::fclose(fp) == 0 && ok;
}

// The peer's rate in frames per second from its "Timed ... gametics in ...
// realtics" line; 0 when it did not run or print one. It starts from a
// configuration of one line that switches its screen wipe off, so that
// its run times frames, not a wipe.
double RunPeer(const options_s &opt)
{
    char dir_template[] = "/tmp/render_bench_XXXXXX";
    if (!mkdtemp(dir_template))
        return 0;
    const std::string dir = dir_template;
    const std::string demo = dir + "/stand.lmp";
    const std::string config_dir = dir + "/.dsda-doom";
    if (!WriteStandingDemo(demo, opt.map, opt.frames, opt.monsters) ||
        std::system(("mkdir -p '" + config_dir + "'").c_str()) != 0 ||
        !WriteText(config_dir + "/dsda-doom.cfg", "render_wipescreen 0\n"))
        return 0;

    const std::string command = "HOME='" + dir + "' " + opt.peer_command + " -iwad '" + opt.iwad +
                                "' -vidmode gl -width 640 -height 480 -window -nosound"
                                " -timedemo '" + demo + "' 2>&1";
    FILE *out = popen(command.c_str(), "r");
    if (!out)
        return 0;
    double rate = 0;
    char line[1024];
    while (std::fgets(line, sizeof(line), out))
    {
        const char *timed = std::strstr(line, "Timed ");
        long gametics = 0, realtics = 0;
        if (timed && std::sscanf(timed, "Timed %ld gametics in %ld realtics", &gametics,
                                 &realtics) == 2 && realtics > 0)
            rate = 35.0 * double(gametics) / double(realtics);
    }
    pclose(out);
    const std::string cleanup = "rm -rf '" + dir + "'";
    if (std::system(cleanup.c_str()) != 0)
        std::fprintf(stderr, "render_bench: could not remove %s\n", dir.c_str());
    return rate;
}

// Frames per second of `frames` calls of `draw` after the warm-up, with
// the render-unit counters of the timed frames.
template <typename F> double TimeFrames(int frames, rgl_unit_stats_t *stats, F draw)
{
    for (int i = 0; i < WARM_UP_FRAMES; i++)
        draw();
    RGL_ClearUnitStats();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; i++)
        draw();
    glFinish();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    *stats = RGL_UnitStats();
    return double(frames) / seconds;
}

void PrintUnits(const char *what, const rgl_unit_stats_t &stats, int frames)
{
    std::printf("%s per frame: %.0f units, %.0f vertices, %.1f batches, %.0f state changes\n",
                what, double(stats.units) / frames, double(stats.verts) / frames,
                double(stats.flushes) / frames, double(stats.state_changes) / frames);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Rates in frames per second; a frame-time ratio ours / peer is the peer's
// rate over ours.
void PrintRates(const char *what, double whole, double world, double peer)
{
    std::printf("%s: whole frame %.1f, world only %.1f", what, whole, world);
    if (peer > 0)
        std::printf(", peer %.1f frames per second; frame time ours / peer: whole %.2f, world "
                    "%.2f\n", peer, peer / whole, peer / world);
    else
        std::printf(" frames per second\n");
}
}  // namespace

int main(int argc, char **argv)
{
    const options_s opt = ParseOptions(argc, argv);
    if (!krag_test::HaveIwad(opt.iwad.c_str()))
    {
        std::fprintf(stderr, "render_bench: no IWAD %s\n", opt.iwad.c_str());
        return 1;
    }

    setenv("LP_NUM_THREADS", RASTER_THREADS, 0);
    std::string why;
    if (!krag_test::OpenViewWindow(WIDTH, HEIGHT, "KRAG2 render benchmark", &why))
    {
        std::fprintf(stderr, "render_bench: %s\n", why.c_str());
        return 1;
    }
    if (!krag_test::LoadWorld(opt.iwad, krag_test::SharedCacheDir(), opt.files))
    {
        std::fprintf(stderr, "render_bench: could not load %s\n", opt.iwad.c_str());
        return 1;
    }
    qsl_dir = std::string(KRAG_GAME_DIR) + "/vorn_qsl";
    VM_InitOnyx();
    VM_LoadScripts();

    // Both engines time frames, not a wipe.
    wipe_method = 0;
    global_flags.no_monsters = !opt.monsters;
    if (!krag_test::StartNewGame(opt.map, 2))
    {
        std::fprintf(stderr, "render_bench: %s did not start\n", opt.map.c_str());
        return 1;
    }
    use_dlights = 1;
    r_crosshair = 1;
    r_gl2_path = opt.gl2;

    const angle_t turn = angle_t(double(opt.angle) / 360.0 * 4294967296.0);
    player_s *player = players[displayplayer];
    player->mo->angle += turn;
    for (int i = 0; i < RAISE_TICS; i++)
        G_Ticker();
    nodrawers = false;

    const spawnpoint_t *start = G_FindCoopPlayer(1);
    if (!start)
    {
        std::fprintf(stderr, "render_bench: %s has no start for player 1\n", opt.map.c_str());
        return 1;
    }
    krag_test::view_camera_c camera;
    camera.Place(start->x, start->y, start->angle + turn);
    const char *model_weapon = krag_test::FirstModelWeapon();
    const char *weapon = model_weapon ? model_weapon : "PISTOL";
    if (!camera.HoldWeapon(weapon))
    {
        std::fprintf(stderr, "render_bench: no %s in %s\n", weapon, opt.iwad.c_str());
        return 1;
    }
    const size_t models = krag_test::PlaceModelThings(camera, opt.copies).size();
    if (models > 0 || model_weapon)
        std::printf("models: %zu things placed, weapon %s, r_gl2_path %d%s\n", models, weapon,
                    opt.gl2, opt.gl2 && !RGL_GL2Enabled() ? " (no GLSL here: it stays off)" : "");

    std::printf("\n%s %s, %d frames a run, %d run%s of each\n", opt.iwad.c_str(),
                opt.map.c_str(), opt.frames, opt.pairs, opt.pairs == 1 ? "" : "s");
    std::vector<double> wholes, worlds, peers;
    rgl_unit_stats_t whole_stats = {}, world_stats = {};
    for (int pair = 0; pair < opt.pairs; pair++)
    {
        wholes.push_back(TimeFrames(opt.frames, &whole_stats, [] { E_Display(); }));
        worlds.push_back(TimeFrames(opt.frames, &world_stats, [&camera] {
            R_Render(0, 0, WIDTH, HEIGHT, camera.mo);
            I_FinishFrame();
        }));
        double peer = 0;
        if (opt.peer)
        {
            peer = RunPeer(opt);
            if (peer > 0)
                peers.push_back(peer);
            else
                std::printf("peer: %s did not report a rate\n", opt.peer_command.c_str());
        }
        if (opt.pairs > 1)
        {
            char what[32];
            std::snprintf(what, sizeof(what), "run %d", pair + 1);
            PrintRates(what, wholes.back(), worlds.back(), peer);
        }
    }
    PrintUnits("whole frame:", whole_stats, opt.frames);
    PrintUnits("world only: ", world_stats, opt.frames);
    PrintRates(opt.pairs > 1 ? "medians" : "rates", Median(wholes), Median(worlds),
               peers.empty() ? 0 : Median(peers));

    if (!opt.png.empty())
    {
        if (!WriteViewPng(opt.png, camera.mo))
            std::fprintf(stderr, "render_bench: could not write %s\n", opt.png.c_str());
    }
    if (!opt.frame_png.empty())
    {
        if (!WriteFramePng(opt.frame_png))
            std::fprintf(stderr, "render_bench: could not write %s\n", opt.frame_png.c_str());
    }
    krag_test::CloseViewWindow();
    return 0;
}
