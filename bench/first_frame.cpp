// Times how long a warped start takes to show its level, ours against the
// peer engine's: each program is launched into a 640 x 480 window on the X
// display, by turns, a number of times, and the time from the launch to
// the first picture of the level is read off the screen: the moment the
// window's bottom rows, where both draw the status bar, first show colour
// (our progress screen is grey; the peer shows nothing before its level).
// Both start from a home directory of their own, warmed by one untimed
// run first (our GL nodes and converted patches are then in its cache);
// the peer's configuration switches its screen wipe off. Both draw
// through the software rasterizer with four threads (LP_NUM_THREADS,
// unless the environment sets it). Prints each run and the medians. Run it
// under an X display (xvfb-run -a).
//
//   first_frame [--iwad FILE] [--warp MAP] [--pairs N] [--no-peer]
//               [--engine PATH] [--peer COMMAND]
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int WIDTH = 640, HEIGHT = 480;
// Threads of the software rasterizer, for ours and for the peer.
constexpr const char *RASTER_THREADS = "4";
// The rows searched for the status bar, and how much of them must be in
// colour.
constexpr int BAR_ROWS = 64;
constexpr double COLOUR_SHARE = 0.05;
// A start that shows nothing in this time counts as failed.
constexpr double GIVE_UP_SECONDS = 60;

struct options_s
{
    std::string iwad = "/usr/share/games/doom/freedoom2.wad";
    std::string warp = "1";
    int pairs = 5;
    bool peer = true;
    std::string engine = KRAG_ENGINE;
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
        else if (arg == "--warp" && has_value)
            opt.warp = argv[++i];
        else if (arg == "--pairs" && has_value)
            opt.pairs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--engine" && has_value)
            opt.engine = argv[++i];
        else if (arg == "--peer" && has_value)
            opt.peer_command = argv[++i];
        else if (arg == "--no-peer")
            opt.peer = false;
        else
        {
            std::fprintf(stderr, "first_frame: unknown option %s\n", arg.c_str());
            std::exit(2);
        }
    }
    return opt;
}

// Windows come and go while they are looked at: a request naming one that
// has just gone fails, and the search goes on.
int IgnoreError(Display *, XErrorEvent *)
{
    return 0;
}

// The viewable top-level window of the program's size, if one is mapped.
bool FindProgramWindow(Display *dpy, int *x, int *y)
{
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned int i = count; i-- > 0 && !found;)
    {
        XWindowAttributes attr;
        if (XGetWindowAttributes(dpy, children[i], &attr) && attr.map_state == IsViewable &&
            attr.width == WIDTH && attr.height == HEIGHT)
        {
            *x = attr.x;
            *y = attr.y;
            found = true;
        }
    }
    if (children)
        XFree(children);
    return found;
}

// Whether the window's bottom rows show the status bar's colours.
bool BarShown(Display *dpy, int x, int y)
{
    XImage *img = XGetImage(dpy, DefaultRootWindow(dpy), x, y + HEIGHT - BAR_ROWS, WIDTH,
                            BAR_ROWS, AllPlanes, ZPixmap);
    if (!img)
        return false;
    long coloured = 0;
    for (int row = 0; row < BAR_ROWS; row++)
        for (int col = 0; col < WIDTH; col++)
        {
            const unsigned long p = XGetPixel(img, col, row);
            const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
            if (std::max({ r, g, b }) - std::min({ r, g, b }) > 40)
                coloured++;
        }
    XDestroyImage(img);
    return coloured > COLOUR_SHARE * WIDTH * BAR_ROWS;
}

// Seconds from the launch of `command` to its first level picture; 0 when
// it never showed one. The program is stopped once it has.
double TimeStart(Display *dpy, const std::string &command)
{
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return 0;
    if (pid == 0)
    {
        setpgid(0, 0);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    setpgid(pid, pid);

    double seconds = 0;
    for (;;)
    {
        const double since =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        int x, y;
        if (FindProgramWindow(dpy, &x, &y) && BarShown(dpy, x, y))
        {
            seconds = since;
            break;
        }
        int status;
        if (since > GIVE_UP_SECONDS || waitpid(pid, &status, WNOHANG) == pid)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    // The window goes with the program; wait until it has.
    for (int i = 0; i < 500; i++)
    {
        int x, y;
        if (!FindProgramWindow(dpy, &x, &y))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return seconds;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string MakeHome(bool peer)
{
    char dir_template[] = "/tmp/first_frame_XXXXXX";
    if (!mkdtemp(dir_template))
        return "";
    const std::string dir = dir_template;
    if (peer)
    {
        const std::string config = dir + "/.dsda-doom";
        if (std::system(("mkdir -p '" + config + "'").c_str()) != 0)
            return "";
        FILE *fp = std::fopen((config + "/dsda-doom.cfg").c_str(), "w");
        if (!fp)
            return "";
        std::fputs("render_wipescreen 0\n", fp);
        std::fclose(fp);
    }
    return dir;
}
}  // namespace

int main(int argc, char **argv)
{
    const options_s opt = ParseOptions(argc, argv);
    setenv("LP_NUM_THREADS", RASTER_THREADS, 0);
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
    {
        std::fprintf(stderr, "first_frame: no X display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreError);
    int x, y;
    if (FindProgramWindow(dpy, &x, &y))
    {
        std::fprintf(stderr, "first_frame: the display shows a %d x %d window already\n", WIDTH,
                     HEIGHT);
        return 1;
    }

    const std::string our_home = MakeHome(false), peer_home = MakeHome(true);
    if (our_home.empty() || peer_home.empty())
    {
        std::fprintf(stderr, "first_frame: could not make the home directories\n");
        return 1;
    }
    const std::string size = " -width 640 -height 480 -nosound";
    const std::string ours = "HOME='" + our_home + "' '" + opt.engine + "' -iwad '" + opt.iwad +
                             "' -warp " + opt.warp + size + " -windowed -nograb >/dev/null 2>&1";
    const std::string peer = "HOME='" + peer_home + "' " + opt.peer_command + " -iwad '" +
                             opt.iwad + "' -warp " + opt.warp + size +
                             " -window -vidmode gl >/dev/null 2>&1";

    // The untimed runs that warm the caches.
    if (TimeStart(dpy, ours) <= 0)
        std::fprintf(stderr, "first_frame: %s showed no level\n", opt.engine.c_str());
    if (opt.peer && TimeStart(dpy, peer) <= 0)
        std::fprintf(stderr, "first_frame: the peer showed no level\n");

    std::vector<double> our_times, peer_times;
    for (int pair = 0; pair < opt.pairs; pair++)
    {
        our_times.push_back(TimeStart(dpy, ours));
        std::printf("run %d: ours %.3f s", pair + 1, our_times.back());
        if (opt.peer)
        {
            peer_times.push_back(TimeStart(dpy, peer));
            std::printf(", peer %.3f s", peer_times.back());
        }
        std::printf("\n");
    }
    std::printf("first level frame of -warp %s, median of %d: ours %.3f s", opt.warp.c_str(),
                opt.pairs, Median(our_times));
    if (opt.peer)
        std::printf(", peer %.3f s, ours / peer %.2f", Median(peer_times),
                    Median(our_times) / Median(peer_times));
    std::printf("\n");

    XCloseDisplay(dpy);
    const std::string cleanup = "rm -rf '" + our_home + "' '" + peer_home + "'";
    if (std::system(cleanup.c_str()) != 0)
        std::fprintf(stderr, "first_frame: could not remove the home directories\n");
    return 0;
}
