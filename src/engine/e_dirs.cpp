// Directories, IWAD identification and the data files of the command line:
// everything is queued here for mounting, nothing is opened but to test
// that it exists.
#include "src/engine/e_dirs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "plib/file.h"
#include "plib/filesys.h"
#include "plib/path.h"
#include "qsl/main.h"
#include "src/system/i_system.h"
#include "src/engine/m_argv.h"
#include "src/engine/m_misc.h"
#include "src/save/sv_main.h"
#include "src/engine/w_wad.h"

std::string home_dir;
std::string game_dir;
std::string qsl_dir;
std::string cfgfile;
std::string cache_dir;
std::string save_dir;
std::string shot_dir;
std::string iwad_base;

// The IWADs looked for when none is named, in order of preference.
static const char *const iwad_names[11] = {
    "vorn2", "vornplus", "vornext", "vorn", "vorn1", "freedoom2",
    "freedoom1", "freedoom", "freedm", "vorn2bfg", "vornbfg",
};

static const char *const RESOURCE_WAD = "KRAG2";
static const char *const RESOURCE_EXT = "wad";

// The version of the resource WAD this engine was made for, times 100.
static const int RESOURCE_VERSION = 700;

static bool Accessible(const std::string &path)
{
    return plib::FS_Access(path.c_str(), plib::FS_OPEN_READ);
}

// Creates the directory and any missing parents; the result is whether it
// is a directory afterwards.
static bool MakeDirectories(const std::string &path)
{
    if (plib::FS_IsDir(path.c_str()))
        return true;
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
    {
        std::string parent = path.substr(0, slash);
        if (!plib::FS_IsDir(parent.c_str()))
            plib::FS_MakeDir(parent.c_str());
    }
    plib::FS_MakeDir(path.c_str());
    return plib::FS_IsDir(path.c_str());
}

static std::string FindHomeDirectory()
{
    const char *parm = M_GetParm("-home");
    if (parm)
        return parm;

    const char *home = getenv("HOME");
    if (home && *home)
    {
        std::string dir = plib::PATH_Join(home, ".krag2");
        if (MakeDirectories(dir))
            return dir;
    }
    return std::string();
}

void InitDirectories()
{
    home_dir = FindHomeDirectory();
    if (home_dir.empty())
        home_dir = ".";

    char *resource_path = plib::GetResourcePath();
    game_dir = resource_path ? resource_path : ".";
    free(resource_path);
    const char *game_parm = M_GetParm("-game");
    if (game_parm)
        game_dir = game_parm;

    // The options of the game directory's "parms" file come right after
    // -game and its value, or right after the program name, so they never
    // separate an option from its value. A -game without a value is the
    // last argument, and they follow it.
    std::string parms = plib::PATH_Join(game_dir.c_str(), "parms");
    if (Accessible(parms))
    {
        int game_pos = M_CheckParm("-game");
        int position = game_pos > 0 ? std::min(game_pos + 2, M_GetArgCount()) : 1;
        M_ApplyResponseFile(parms.c_str(), position);
    }

    const char *qsl_parm = M_GetParm("-qsl");
    qsl_dir = qsl_parm ? qsl_parm : plib::PATH_Join(game_dir.c_str(), "vorn_qsl");
    QSL_SetWhere(qsl_dir);

    const char *config_parm = M_GetParm("-config");
    cfgfile = config_parm ? M_ComposeFileName(home_dir.c_str(), config_parm)
                          : plib::PATH_Join(home_dir.c_str(), "KRAG2.cfg");

    // Failures to create these are reported by whatever writes there later.
    cache_dir = plib::PATH_Join(home_dir.c_str(), "cache");
    MakeDirectories(cache_dir);

    save_dir = plib::PATH_Join(home_dir.c_str(), "savegame");
    MakeDirectories(save_dir);
    SV_RecoverSlots();
    SV_ClearSlot("current");

    shot_dir = plib::PATH_Join(home_dir.c_str(), "screenshots");
    MakeDirectories(shot_dir);
}

static std::string FindIwadDirectory()
{
    static const char *const variables[2] = {"VORNWADDIR", "VORNWADPATH"};
    for (const char *name : variables)
    {
        const char *value = getenv(name);
        if (value && plib::FS_IsDir(value))
            return value;
    }
    return ".";
}

std::vector<std::string> iwad_install_dirs = {"/usr/local/share/games/doom",
                                              "/usr/share/games/doom"};

// The user's data directories by the XDG rules, each with "games/doom":
// $XDG_DATA_HOME (default ~/.local/share), then every entry of
// $XDG_DATA_DIRS (default /usr/local/share and /usr/share).
static std::vector<std::string> XdgIwadDirs()
{
    std::vector<std::string> dirs;
    const char *data_home = getenv("XDG_DATA_HOME");
    const char *home = getenv("HOME");
    if (data_home && data_home[0])
        dirs.push_back(data_home);
    else if (home && home[0])
        dirs.push_back(plib::PATH_Join(home, ".local/share"));

    const char *data_dirs = getenv("XDG_DATA_DIRS");
    std::string list = (data_dirs && data_dirs[0]) ? data_dirs : "/usr/local/share:/usr/share";
    for (size_t start = 0; start <= list.size();)
    {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            dirs.push_back(list.substr(start, end - start));
        start = end + 1;
    }

    for (std::string &dir : dirs)
        dir = plib::PATH_Join(dir.c_str(), "games/doom");
    return dirs;
}

// The places an IWAD is looked for: `first` (the IWAD directory, and for
// the search the game directory), then where packages put IWADs, then the
// user's data directories; each place once.
static std::vector<std::string> IwadPlaces(std::vector<std::string> first)
{
    std::vector<std::string> places;
    std::vector<std::string> later = iwad_install_dirs;
    for (const std::string &dir : XdgIwadDirs())
        later.push_back(dir);
    for (std::vector<std::string> *list : {&first, &later})
    {
        for (const std::string &dir : *list)
            if (std::find(places.begin(), places.end(), dir) == places.end())
                places.push_back(dir);
    }
    return places;
}

static std::string FindIn(const std::vector<std::string> &places, const std::string &name)
{
    for (const std::string &place : places)
    {
        std::string candidate = plib::PATH_Join(place.c_str(), name.c_str());
        if (Accessible(candidate))
            return candidate;
    }
    return std::string();
}

static std::string SearchIwad(const std::vector<std::string> &places)
{
    for (const std::string &place : places)
    {
        for (const char *name : iwad_names)
        {
            std::string candidate =
                plib::PATH_Join(place.c_str(), (std::string(name) + ".wad").c_str());
            if (Accessible(candidate))
                return candidate;
        }
    }
    return std::string();
}

static std::string PlaceList(const std::vector<std::string> &places)
{
    std::string text;
    for (const std::string &place : places)
        text += "  " + place + "\n";
    return text;
}

void IdentifyVersion()
{
    I_Debugf("- Identify Version\n");

    const char *iwad_parm = M_GetParm("-iwad");
    std::string parm = iwad_parm ? iwad_parm : "";
    std::string iwad_dir;
    std::string iwad_file;

    if (!parm.empty() && plib::FS_IsDir(parm.c_str()))
    {
        iwad_dir = parm;
        parm.clear();
    }
    if (iwad_dir.empty())
        iwad_dir = FindIwadDirectory();

    if (!parm.empty())
    {
        if (plib::PATH_GetExtension(parm.c_str()).empty())
            parm += ".wad";
        if (parm.find('/') != std::string::npos)
        {
            iwad_file = parm;
            if (!Accessible(iwad_file))
                I_Error("IdentifyVersion: Unable to add specified '%s'", parm.c_str());
        }
        else
        {
            std::vector<std::string> places = IwadPlaces({iwad_dir});
            iwad_file = FindIn(places, parm);
            if (iwad_file.empty())
                I_Error("IdentifyVersion: Unable to add specified '%s'; looked in:\n%s",
                        parm.c_str(), PlaceList(places).c_str());
        }
    }
    else
    {
        // The IWAD and game directories are one place when they differ
        // only in the case of their letters.
        std::vector<std::string> first = {iwad_dir};
        if (strcasecmp(iwad_dir.c_str(), game_dir.c_str()) != 0)
            first.push_back(game_dir);
        std::vector<std::string> places = IwadPlaces(first);
        iwad_file = SearchIwad(places);
        if (iwad_file.empty())
            I_Error("IdentifyVersion: No IWADS found!\nLooked in:\n%sName the IWAD with "
                    "-iwad <file>, or its directory with -iwad <directory>.\n",
                    PlaceList(places).c_str());
    }

    W_AddRawFilename(iwad_file.c_str(), FILEKIND_IWAD);
    iwad_base = plib::PATH_GetBasename(iwad_file.c_str());
    I_Debugf("IWAD BASE = [%s]\n", iwad_base.c_str());

    std::string resource_name = std::string(RESOURCE_WAD) + "." + RESOURCE_EXT;
    std::string resource = plib::PATH_Join(iwad_dir.c_str(), resource_name.c_str());
    if (!Accessible(resource))
    {
        resource = plib::PATH_Join(game_dir.c_str(), resource_name.c_str());
        if (!Accessible(resource))
            I_Error("IdentifyVersion: Could not find required %s.%s!\n", RESOURCE_WAD,
                    RESOURCE_EXT);
    }
    W_AddRawFilename(resource.c_str(), FILEKIND_KRAG);
}

static bool IsOption(const char *arg)
{
    return arg[0] == '-';
}

static bool ExtensionIn(const char *name, const char *const *list)
{
    std::string ext = plib::PATH_GetExtension(name);
    for (; *list; list++)
        if (strcasecmp(ext.c_str(), *list) == 0)
            return true;
    return false;
}

// The files after each occurrence of `option`, up to the next option. Each
// search for the option starts after the files already taken.
template <class F>
static void ForEachFileAfter(const char *option, F take)
{
    int p = M_CheckParm(option);
    while (p > 0)
    {
        int last = p;
        for (int i = p + 1; i < M_GetArgCount() && !IsOption(M_GetArgument(i)); i++)
        {
            take(M_GetArgument(i));
            last = i;
        }
        p = M_CheckNextParm(option, last);
    }
}

// Files given with -script or -deh that carry the extension of another
// kind are refused rather than read as the wrong thing.
static void AddScriptOrPatch(const char *option, const char *const *refused, int kind)
{
    ForEachFileAfter(option, [&](const char *arg) {
        if (ExtensionIn(arg, refused))
            I_Error("Illegal filename for %s: %s\n", option, arg);
        W_AddRawFilename(M_ComposeFileName(game_dir.c_str(), arg).c_str(), kind);
    });
}

void AddCommandLineFiles()
{
    for (int i = 1; i < M_GetArgCount() && !IsOption(M_GetArgument(i)); i++)
        AddSingleCmdLineFile(M_GetArgument(i));

    ForEachFileAfter("-file", [](const char *arg) { AddSingleCmdLineFile(arg); });

    static const char *const not_scripts[] = {"wad", "gwa", "zwa", "qsl", "deh", "bex", nullptr};
    AddScriptOrPatch("-script", not_scripts, FILEKIND_RTS);

    static const char *const not_patches[] = {"wad", "gwa", "zwa", "qsl", "rts", nullptr};
    AddScriptOrPatch("-deh", not_patches, FILEKIND_DEH);
}

namespace
{
struct extension_kind_s
{
    const char *ext;
    int kind;
};

const extension_kind_s extension_kinds[] = {
    {"wad", FILEKIND_PWAD}, {"zwa", FILEKIND_ZWA}, {"rts", FILEKIND_RTS},
    {"qsl", FILEKIND_QSL},  {"ldf", FILEKIND_QSL}, {"deh", FILEKIND_DEH},
    {"bex", FILEKIND_DEH},
};
}

void AddSingleCmdLineFile(const char *name)
{
    std::string ext = plib::PATH_GetExtension(name);
    if (strcasecmp(ext.c_str(), "kdm") == 0)
        I_Error("Demos are no longer supported\n");

    // A lone GWA is taken as a loose lump: GL nodes are only used with the
    // WAD they were built for.
    int kind = FILEKIND_LUMP;
    for (const extension_kind_s &row : extension_kinds)
        if (strcasecmp(ext.c_str(), row.ext) == 0)
            kind = row.kind;

    W_AddRawFilename(M_ComposeFileName(game_dir.c_str(), name).c_str(), kind);
}

void SpecialWadVerify()
{
    int lump = W_CheckNumForName2("KRAGVER");
    if (lump < 0)
        I_Error("KRAGVER lump not found. Get KRAG2.wad from the same KRAG2 release "
                "as the program and put it in the game directory.\n");

    // The lump is not terminated: parse a bounded copy.
    const char *data = static_cast<const char *>(W_CacheLumpNum2(lump));
    std::string text(data, (size_t)W_LumpLength(lump));
    W_DoneWithLump(data);

    int major = atoi(text.c_str());
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        digits++;
    int minor = digits + 1 <= text.size() ? atoi(text.c_str() + digits + 1) : 0;

    int version = major * 100 + minor;
    I_Printf("KRAG2.WAD version %1.2f found.\n", version * 0.01);

    if (version < RESOURCE_VERSION)
        I_Warning("KRAG2.WAD is an older version (expected %1.2f)\n", RESOURCE_VERSION * 0.01);
    else if (version > RESOURCE_VERSION)
        I_Warning("KRAG2.WAD is a newer version (expected %1.2f)\n", RESOURCE_VERSION * 0.01);
}
