// The virtual X display of the tests: Xvfb chooses a free display number
// itself (-displayfd) and reports it once it accepts connections; the
// fixture then checks that the display's socket answers.
#include "tests/support/xvfb.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// The X, GL and SDL libraries keep a few allocations for the life of the
// process (input methods, GL dispatch tables); they are not the engine's.
// Their stacks are taken by the quick unwinder: the full one, run inside
// malloc, deadlocks against the unwinder's own lock when the GL driver's
// compiler registers the frames of new code. That needs the driver still
// loaded when leaks are reported (KeepDriverLoaded), so its frames have a
// module to match.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libX11.so\n"
           "leak:libSDL-1.2.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:swrast_dri.so\n"
           "leak:libLLVM\n";
}

// The leak check also scans each thread's dynamic TLS blocks, whose extent
// the sanitizer guesses from a header that older C libraries put in front
// of them. This one puts none there, so a block of a library loaded at run
// time (the GL driver and its compiler) that happens to start 16 bytes into
// a page gets its range read from whatever lies before it, and scanning that
// range crashed the thread stopper at exit, after the test had passed. The
// blocks are heap memory that the scan reaches through the threads' own
// records anyway, so the guessing is turned off.
extern "C" const char *__asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

namespace krag_test
{
static const char *const gl_drivers[] = {
    "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
    "/usr/lib/dri/swrast_dri.so",
};

const char *GLDriverPath()
{
    for (const char *path : gl_drivers)
        if (access(path, R_OK) == 0)
            return path;
    return nullptr;
}

// Mesa unloads its driver when the display closes; pinning it keeps its
// frames nameable for the leak report at exit.
static void KeepDriverLoaded()
{
#if defined(__SANITIZE_ADDRESS__)
    const char *path = GLDriverPath();
    if (path)
        dlopen(path, RTLD_NOW | RTLD_NODELETE);
#endif
}

// The environment entry that tells a death-test child, which re-runs the
// test in a new process, that its parent's server is already up.
static const char *const XVFB_ENV = "KRAG_TEST_XVFB_DISPLAY";

static pid_t server_pid = -1;
// Forked death-test children inherit the exit hook: only the process that
// started the server stops it.
static pid_t owner_pid = -1;

static std::string FindProgram(const char *name)
{
    const char *path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size())
    {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

// Whether a connection to the local socket at `path` is accepted; an
// abstract socket's path starts with a zero byte.
static bool SocketAccepts(const char *path, size_t length, int *error)
{
    sockaddr_un address;
    memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    length = std::min(length, sizeof(address.sun_path) - 1);
    memcpy(address.sun_path, path, length);
    int sock = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
    {
        *error = errno;
        return false;
    }
    const socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + length);
    bool ok = connect(sock, reinterpret_cast<sockaddr *>(&address), size) == 0;
    if (!ok)
        *error = errno;
    close(sock);
    return ok;
}

// Connects to the display as a client would: through its abstract socket
// first, as the X library does, then through the socket file, so a display
// whose file has gone from /tmp still counts as the clients reach it.
// Tries every 50 ms, `attempts` times; the reason goes to `why` if given.
static bool DisplayAnswers(const std::string &display, int attempts, std::string *why)
{
    const std::string path = "/tmp/.X11-unix/X" + display.substr(1);
    const std::string abstract = std::string(1, '\0') + path;
    int error = 0;
    for (int attempt = 0; attempt < attempts; attempt++)
    {
        if (SocketAccepts(abstract.data(), abstract.size(), &error) ||
            SocketAccepts(path.data(), path.size(), &error))
            return true;
        usleep(50 * 1000);
    }
    if (why)
        *why = "Xvfb on " + display + " does not answer (" + strerror(error) + ")";
    return false;
}

static void StopServer()
{
    if (server_pid <= 0 || getpid() != owner_pid)
        return;
    kill(server_pid, SIGTERM);
    waitpid(server_pid, nullptr, 0);
    server_pid = -1;
}

static void PointSDLAt(const std::string &display)
{
    setenv("DISPLAY", display.c_str(), 1);
    setenv(XVFB_ENV, display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// Reads the display number Xvfb writes once it is ready. Its start-up
// (the keyboard map is compiled by a program of its own) can take many
// seconds on a machine loaded with the whole suite, so the wait is
// generous; a server that never answers still ends it.
static std::string ReadDisplayNumber(int fd)
{
    std::string number;
    for (;;)
    {
        pollfd wait_for = { fd, POLLIN, 0 };
        int ready;
        while ((ready = poll(&wait_for, 1, 120000)) < 0 && errno == EINTR)
        {
        }
        if (ready <= 0)
            return "";
        char c;
        ssize_t got = read(fd, &c, 1);
        if (got <= 0 || c == '\n')
            return number;
        number += c;
    }
}

xvfb_state_e StartXvfb(std::string *why)
{
    static xvfb_state_e state = XVFB_FAILED;
    static bool tried = false;
    static std::string reason;
    static std::string display;
    if (tried)
    {
        // An earlier test may have changed the drivers; each starts afresh.
        if (state == XVFB_READY)
            PointSDLAt(display);
        *why = reason;
        return state;
    }
    tried = true;
    KeepDriverLoaded();

    const char *inherited = getenv(XVFB_ENV);
    // a display handed down by the parent is up already: a few tries
    if (inherited && inherited[0] == ':' && DisplayAnswers(inherited, 100, nullptr))
    {
        display = inherited;
        PointSDLAt(display);
        state = XVFB_READY;
        return state;
    }

    std::string program = FindProgram("Xvfb");
    if (program.empty())
    {
        reason = "Xvfb is not installed";
        state = XVFB_MISSING;
        *why = reason;
        return state;
    }

    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
    {
        reason = "pipe failed";
        *why = reason;
        return state;
    }

    pid_t pid = fork();
    if (pid == 0)
    {
        close(pipe_fds[0]);
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        std::string fd_text = std::to_string(pipe_fds[1]);
        execl(program.c_str(), "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0",
              "1280x1024x24", "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(pipe_fds[1]);
    if (pid < 0)
    {
        close(pipe_fds[0]);
        reason = "fork failed";
        *why = reason;
        return state;
    }
    server_pid = pid;
    owner_pid = getpid();
    atexit(StopServer);

    std::string number = ReadDisplayNumber(pipe_fds[0]);
    close(pipe_fds[0]);
    if (number.empty())
    {
        int status = 0;
        const bool ended = waitpid(server_pid, &status, WNOHANG) == server_pid;
        if (ended)
            server_pid = -1;
        StopServer();
        reason = ended ? "Xvfb ended without a display (status " + std::to_string(status) + ")"
                       : "Xvfb did not report a display within two minutes";
        *why = reason;
        return state;
    }

    display = ":" + number;
    if (!DisplayAnswers(display, 1200, &reason))
    {
        StopServer();
        *why = reason;
        return state;
    }

    PointSDLAt(display);
    state = XVFB_READY;
    return state;
}
}
