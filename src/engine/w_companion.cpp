// Companion files made while a file is mounted: the GWA file of GL nodes
// for a WAD whose levels lack them (built once and reused while current),
// and the ZWA file of definitions converted from a DeHackEd patch (made at
// every start). Each is mounted at once as the next data file.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "plib/file.h"
#include "plib/path.h"
#include "plib/str_format.h"
#include "src/engine/dh_deh.h"
#include "src/engine/e_dirs.h"
#include "src/system/i_system.h"
#include "src/engine/l_files.h"
#include "src/engine/l_nodix.h"
#include "src/engine/w_local.h"

// Levels of the WAD, and how many of them have GL nodes inside it: a level
// has them when a marker "GL_<name>" comes later among the markers.
static void CountLevels(const data_file_c *df, int *levels, int *internal)
{
    *levels = 0;
    *internal = 0;
    const plib::u32array_c &markers = df->level_markers;
    for (int i = 0; i < markers.GetSize(); i++)
    {
        const char *name = lumpinfo[markers[i]].name;
        if (strncmp(name, "GL_", 3) == 0)
            continue;
        (*levels)++;

        for (int j = i + 1; j < markers.GetSize(); j++)
        {
            if (W_IsGLMarkerOf((int)markers[j], name))
            {
                (*internal)++;
                break;
            }
        }
    }
}

// A GWA file serves while it exists and the WAD is not newer than it.
static bool IsUsableGwa(const char *wad, const std::string &gwa)
{
    return plib::FS_Access(gwa.c_str(), plib::FS_OPEN_READ) &&
           L_CompareFileTimes(wad, gwa.c_str()) <= 0;
}

static int32_t ReadLE32(const unsigned char *bytes)
{
    return (int32_t)((uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8) |
                     ((uint32_t)bytes[2] << 16) | ((uint32_t)bytes[3] << 24));
}

// A directory name: printable characters up to the first zero byte.
static bool IsLumpName(const unsigned char *name)
{
    if (name[0] == 0)
        return false;
    for (int i = 0; i < 8 && name[i]; i++)
        if (name[i] <= 0x20 || name[i] >= 0x7F)
            return false;
    return true;
}

static std::string NameOf(const unsigned char *name)
{
    return std::string((const char *)name, strnlen((const char *)name, 8));
}

// What makes the GWA file at `path` unfit to mount for the WAD `df` (a
// file that cannot be read, a broken header or directory, a level of the
// WAD without its GL lumps), or the empty text when it is fit. A GWA is
// reused by its time alone, so a damaged one would otherwise fail every
// start.
static std::string GwaProblem(const std::string &path, const data_file_c *df)
{
    FILE *fp = fopen(path.c_str(), "rb");
    if (!fp)
        return std::string("cannot open it: ") + strerror(errno);
    unsigned char header[12];
    int64_t length = -1;
    size_t header_got = fread(header, 1, 12, fp);
    if (fseek(fp, 0, SEEK_END) == 0)
        length = ftell(fp);

    std::string problem;
    int64_t count = header_got == 12 ? ReadLE32(header + 4) : 0;
    int64_t dir_offset = header_got == 12 ? ReadLE32(header + 8) : 0;
    if (length < 12 || header_got != 12)
        problem = "too short for a WAD header";
    else if (memcmp(header, "IWAD", 4) != 0 && memcmp(header, "PWAD", 4) != 0)
        problem = "no IWAD or PWAD id";
    else if (count < 0 || dir_offset < 0 || dir_offset + count * 16 > length)
        problem = "its directory lies outside the file";

    std::vector<unsigned char> directory;
    if (problem.empty())
    {
        directory.resize((size_t)(count * 16));
        if (fseek(fp, (long)dir_offset, SEEK_SET) != 0 ||
            fread(directory.data(), 1, directory.size(), fp) != directory.size())
            problem = "cannot read its directory";
    }
    fclose(fp);
    if (!problem.empty())
        return problem;

    std::set<std::string> gl_levels;
    for (int64_t k = 0; k < count; k++)
    {
        const unsigned char *entry = directory.data() + k * 16;
        int64_t position = ReadLE32(entry);
        int64_t size = ReadLE32(entry + 4);
        if (!IsLumpName(entry + 8))
            return plib::STR_Format("entry %d has no proper name", (int)k);
        if (position < 0 || size < 0 || position + size > length)
            return "lump " + NameOf(entry + 8) + " lies outside the file";

        static const char *const gl_lumps[4] = {"GL_VERT", "GL_SEGS", "GL_SSECT", "GL_NODES"};
        bool complete = k + 4 < count;
        for (int i = 0; complete && i < 4; i++)
            complete = NameOf(entry + 16 * (i + 1) + 8) == gl_lumps[i];
        if (complete)
            gl_levels.insert(NameOf(entry + 8));
    }

    const plib::u32array_c &markers = df->level_markers;
    for (int i = 0; i < markers.GetSize(); i++)
    {
        const char *name = lumpinfo[markers[i]].name;
        if (strncmp(name, "GL_", 3) != 0 && !gl_levels.count(std::string("GL_") + name))
            return std::string("it has no GL nodes for ") + name;
    }
    return std::string();
}

// The cache must take the file before any work goes into it, so that a
// place that cannot be written is reported, with the reason, at once.
static void CheckCanCreate(const std::string &path, const char *what, const char *source)
{
    FILE *fp = fopen(path.c_str(), "wb");
    if (!fp)
        I_Error("Cannot write the %s of %s: %s: %s\n", what, source, path.c_str(),
                strerror(errno));
    fclose(fp);
    std::remove(path.c_str());
}

// A GWA is reused by its time alone, so it must only ever exist complete:
// the builder writes a file of its own beside the target, which then
// replaces the target in one step. Both names end in ".gwa", which the
// builder asks of its output.
static void BuildGwa(const char *wad, const std::string &gwa)
{
    std::string temp = gwa.substr(0, gwa.size() - 4) + ".tmp.gwa";
    CheckCanCreate(temp, "GL nodes", wad);

    I_Printf("Building GL Nodes for: %s\n", wad);
    if (!NB_BuildNodes(wad, temp.c_str()) || std::rename(temp.c_str(), gwa.c_str()) != 0)
    {
        std::remove(temp.c_str());
        // A build stopped by a quit signal is no failure of the WAD.
        I_CheckQuitSignal();
        I_Error("Failed to build GL nodes for: %s\n", wad);
    }
}

static void CheckGLNodes(int index, int dyn_index)
{
    data_file_c *df = data_files[index].get();
    if (df->level_markers.GetSize() == 0)
        return;

    int levels;
    int internal;
    CountLevels(df, &levels, &internal);
    I_Debugf("Levels %d, Internal GL nodes %d\n", levels, internal);
    if (levels == internal)
        return;

    SYS_ASSERT(dyn_index < 0);

    const char *wad = df->file_name.c_str();
    std::string base = plib::PATH_GetBasename(wad);
    const unsigned char *m = df->md5.hash;

    std::string local_name =
        plib::PATH_Join(plib::PATH_GetDir(wad).c_str(), (base + ".gwa").c_str());
    std::string cache_name = plib::PATH_Join(
        cache_dir.c_str(), (base + plib::STR_Format("-%02X%02X%02X-%02X%02X%02X", m[0], m[1],
                                                    m[2], m[3], m[4], m[5]) +
                            ".gwa")
                               .c_str());
    I_Debugf("FindCacheFilename: local_name = '%s'\n", local_name.c_str());
    I_Debugf("FindCacheFilename: cache_name = '%s'\n", cache_name.c_str());

    bool has_local = IsUsableGwa(wad, local_name);
    bool has_cache = IsUsableGwa(wad, cache_name);
    I_Debugf("FindCacheFilename: has_local=%s  has_cache=%s\n", has_local ? "YES" : "NO",
             has_cache ? "YES" : "NO");

    const std::string &chosen = has_local ? local_name : cache_name;
    I_Debugf("Actual_GWA_filename: %s\n", chosen.c_str());

    // The file beside the WAD belongs to the user: it is never replaced.
    // The cache's own file is built once more.
    std::string problem;
    if (has_local || has_cache)
        problem = GwaProblem(chosen, df);
    if (has_local && !problem.empty())
        I_Error("The GL-node file %s beside %s is unusable (%s). Remove it to have the GL "
                "nodes built into the cache.\n",
                chosen.c_str(), wad, problem.c_str());
    if (has_cache && !problem.empty())
        I_Warning("The cached GL-node file %s is unusable (%s): building it again.\n",
                  chosen.c_str(), problem.c_str());

    if (!has_local && (!has_cache || !problem.empty()))
    {
        BuildGwa(wad, chosen);
        problem = GwaProblem(chosen, df);
        if (!problem.empty())
            I_Error("The GL-node file %s just built for %s is unusable (%s)\n", chosen.c_str(),
                    wad, problem.c_str());
    }

    W_AddFile(chosen.c_str(), FILEKIND_GWA, index);
}

static void ConvertPatch(int index)
{
    data_file_c *df = data_files[index].get();
    std::string zwa_name =
        plib::PATH_Join(cache_dir.c_str(), plib::STR_Format("DEH_%04d.%s", index, "zwa").c_str());
    I_Debugf("Actual_ZWA_filename: %s\n", zwa_name.c_str());

    const char *path = df->file_name.c_str();
    CheckCanCreate(zwa_name + ".tmp", "converted patch", path);
    if (df->kind == FILEKIND_DEH)
    {
        I_Printf("Converting DEH file: %s\n", path);
        if (!DH_ConvertFile(path, zwa_name.c_str()))
            I_Error("Failed to convert DeHackEd patch: %s\n", path);
    }
    else
    {
        const char *lump_name = W_GetLumpName(df->deh_lump);
        I_Printf("Converting [%s] lump in: %s\n", lump_name, path);
        const void *data = W_CacheLumpNum2(df->deh_lump);
        if (!DH_ConvertLump(static_cast<const unsigned char *>(data), W_LumpLength(df->deh_lump),
                            lump_name, zwa_name.c_str()))
            I_Error("Failed to convert DeHackEd LUMP in: %s\n", path);
        W_DoneWithLump(data);
    }

    W_AddFile(zwa_name.c_str(), FILEKIND_ZWA, -1);
}

void W_AddCompanions(int index, int dyn_index)
{
    int kind = data_files[index]->kind;
    if (kind == FILEKIND_IWAD || kind == FILEKIND_PWAD || kind == FILEKIND_KRAG)
        CheckGLNodes(index, dyn_index);

    if (kind == FILEKIND_DEH || data_files[index]->deh_lump >= 0)
        ConvertPatch(index);
}
