// Companion files made while a file is mounted: the GWA file of GL nodes
// for a WAD whose levels lack them (built once and reused while current),
// and the ZWA file of definitions converted from a DeHackEd patch (made at
// every start). Each is mounted at once as the next data file.
#include <cstdio>
#include <cstring>

#include "plib/file.h"
#include "plib/path.h"
#include "plib/str_format.h"
#include "src/dh_deh.h"
#include "src/e_dirs.h"
#include "src/i_system.h"
#include "src/l_files.h"
#include "src/l_nodix.h"
#include "src/w_local.h"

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

        char gl_name[16];
        snprintf(gl_name, sizeof(gl_name), "GL_%s", name);
        for (int j = i + 1; j < markers.GetSize(); j++)
        {
            if (strcmp(lumpinfo[markers[j]].name, gl_name) == 0)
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

// A GWA is reused by its time alone, so it must only ever exist complete:
// the builder writes a file of its own beside the target, which then
// replaces the target in one step. Both names end in ".gwa", which the
// builder asks of its output.
static void BuildGwa(const char *wad, const std::string &gwa)
{
    std::string temp = gwa.substr(0, gwa.size() - 4) + ".tmp.gwa";

    I_Printf("Building GL Nodes for: %s\n", wad);
    if (!NB_BuildNodes(wad, temp.c_str()) || std::rename(temp.c_str(), gwa.c_str()) != 0)
    {
        std::remove(temp.c_str());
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

    if (!has_local && !has_cache)
        BuildGwa(wad, chosen);

    W_AddFile(chosen.c_str(), FILEKIND_GWA, index);
}

static void ConvertPatch(int index)
{
    data_file_c *df = data_files[index].get();
    std::string zwa_name =
        plib::PATH_Join(cache_dir.c_str(), plib::STR_Format("DEH_%04d.%s", index, "zwa").c_str());
    I_Debugf("Actual_ZWA_filename: %s\n", zwa_name.c_str());

    const char *path = df->file_name.c_str();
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
