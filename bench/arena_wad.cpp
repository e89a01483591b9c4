// Writes the many-monsters arena for the second game's IWAD: a PWAD whose
// MAP01 is one open room with the player's start and N monsters that all
// see it, and, when asked, a classic demo in which the player stands still
// on it for a number of tics, for engines that time a demo.
//
//   arena_wad --monsters N --wad FILE [--demo FILE --tics N [--skill N]]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/arena_level.h"

namespace
{

[[noreturn]] void Usage(const std::string &why)
{
    std::fprintf(stderr, "arena_wad: %s\n", why.c_str());
    std::fprintf(stderr,
                 "usage: arena_wad --monsters N --wad FILE [--demo FILE --tics N [--skill N]]\n");
    std::exit(2);
}

// A whole number within [low, high], or the usage message.
int Number(const std::string &option, const char *text, int low, int high)
{
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high)
        Usage(option + " wants a number from " + std::to_string(low) + " to " +
              std::to_string(high));
    return static_cast<int>(value);
}

void Write(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        Usage("cannot write " + path);
}

}  // namespace

int main(int argc, char **argv)
{
    int monsters = -1, tics = -1, skill = 2;
    std::string wad, demo;
    for (int i = 1; i < argc; i++)
    {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            Usage("missing value for " + arg);
        const char *value = argv[++i];
        if (arg == "--monsters")
            monsters = Number(arg, value, 0, krag_test::ARENA_MAX_MONSTERS);
        else if (arg == "--tics")
            tics = Number(arg, value, 1, 35 * 3600);
        else if (arg == "--skill")
            skill = Number(arg, value, 0, 4);
        else if (arg == "--wad")
            wad = value;
        else if (arg == "--demo")
            demo = value;
        else
            Usage("unknown option " + arg);
    }
    if (monsters < 0 || wad.empty())
        Usage("--monsters and --wad are needed");
    if (demo.empty() != (tics < 0))
        Usage("--demo and --tics go together");
    Write(wad, krag_test::ArenaWad(monsters));
    if (!demo.empty())
        Write(demo, krag_test::StandingDemo(tics, skill));
    return 0;
}
