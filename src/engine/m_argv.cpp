// The argument list: built once at start-up from the process arguments and
// the response files they name; options are looked up, never consumed.
#include "src/engine/m_argv.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <strings.h>
#include <system_error>
#include <vector>

#include "plib/file.h"
#include "src/engine/con_var.h"
#include "src/system/i_system.h"

// Every entry is a copy owned by the list.
static std::vector<std::unique_ptr<char[]>> myargv;

// The response files being applied at the moment, by canonical path, so
// that a file naming itself (by any spelling of its path) adds nothing.
static std::vector<std::string> added_parms;

// Longer response-file tokens are cut to this many characters.
static constexpr size_t MAX_TOKEN = 1023;

static int AddArgument(const char *text, int position)
{
    if (position < 0 || position > static_cast<int>(myargv.size()))
        I_AssertFailed("pos >= 0 && pos <= myargc", "AddArgument", __FILE__, __LINE__);

    if (text[0] == '@')
        return M_ApplyResponseFile(text + 1, position);

    size_t length = strlen(text) + 1;
    std::unique_ptr<char[]> copy(new char[length]);
    memcpy(copy.get(), text, length);
    myargv.insert(myargv.begin() + position, std::move(copy));
    return 1;
}

static std::string CanonicalPath(const char *path)
{
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? std::string(path) : canonical.string();
}

// Reads one token: up to white space outside double quotes; quotes toggle
// quoting and are dropped, so "" is an empty token. False at end of file.
static bool ReadToken(FILE *file, std::string &token)
{
    int c;
    do
        c = fgetc(file);
    while (c != EOF && isspace(c));

    if (c == EOF)
        return false;

    token.clear();
    bool quoted = false;
    for (; c != EOF; c = fgetc(file))
    {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && isspace(c))
            break;
        else if (token.size() < MAX_TOKEN)
            token += static_cast<char>(c);
    }
    return true;
}

int M_ApplyResponseFile(const char *path, int position)
{
    std::string canonical = CanonicalPath(path);
    for (const std::string &applying : added_parms)
        if (applying == canonical)
            return 0;

    FILE *file = fopen(path, "rb");
    if (!file)
        I_Error("Couldn't open \"%s\" for reading! (%s)", path, strerror(errno));

    added_parms.push_back(canonical);

    // The position advances past everything a token inserted, so that the
    // arguments of a nested file stay in order and keep option/value pairs
    // of this file together.
    int inserted = 0;
    std::string token;
    while (ReadToken(file, token))
    {
        int count = AddArgument(token.c_str(), position);
        position += count;
        inserted += count;
    }

    added_parms.pop_back();
    fclose(file);
    return inserted;
}

void M_InitArguments(int argc, const char *const *argv)
{
    myargv.clear();

    AddArgument(argc > 0 ? argv[0] : "", 0);

    if (plib::FS_Access("KRAG2.cmd", plib::FS_OPEN_READ | plib::FS_OPEN_BINARY))
        M_ApplyResponseFile("KRAG2.cmd", 1);

    for (int i = 1; i < argc; i++)
        AddArgument(argv[i], static_cast<int>(myargv.size()));
}

int M_CheckNextParm(const char *name, int previous)
{
    for (int i = previous + 1; i < static_cast<int>(myargv.size()); i++)
        if (strcasecmp(name, myargv[i].get()) == 0)
            return i;
    return 0;
}

int M_CheckParm(const char *name)
{
    return M_CheckNextParm(name, 0);
}

const char *M_GetParm(const char *name)
{
    int p = M_CheckParm(name);
    if (p == 0 || p + 1 >= static_cast<int>(myargv.size()))
        return nullptr;
    return myargv[p + 1].get();
}

const char *M_GetArgument(int index)
{
    if (index < 0 || index >= static_cast<int>(myargv.size()))
        return "";
    return myargv[index].get();
}

int M_GetArgCount()
{
    return static_cast<int>(myargv.size());
}

// 1 for the plain form "-name", 0 for "-noname", -1 for neither.
static int BooleanParm(const char *name)
{
    std::string plain = std::string("-") + name;
    if (M_CheckParm(plain.c_str()) > 0)
        return 1;
    std::string negated = std::string("-no") + name;
    if (M_CheckParm(negated.c_str()) > 0)
        return 0;
    return -1;
}

void M_CheckBooleanParm(const char *name, bool *flag, bool inverted)
{
    int given = BooleanParm(name);
    if (given >= 0)
        *flag = (given == 1) != inverted;
}

void M_CheckBooleanCVar(const char *name, cvar_c *var, bool inverted)
{
    int given = BooleanParm(name);
    if (given >= 0)
        *var = ((given == 1) != inverted) ? 1 : 0;
}

void M_DebugDumpArgs()
{
    I_Printf("Command-line Options:\n");
    I_Printf("  %s %s\n", M_GetArgument(0), "");

    int count = M_GetArgCount();
    for (int i = 1; i < count; i++)
    {
        const char *arg = M_GetArgument(i);
        if (i + 1 < count && M_GetArgument(i + 1)[0] != '-')
        {
            I_Printf("  %s %s\n", arg, M_GetArgument(i + 1));
            i++;
        }
        else
            I_Printf("  %s %s\n", arg, "");
    }
}
