// Save slots: the numbered slot folders and the working folder "current"
// under the save directory, their file names, clearing them, and copying
// one into another so that the destination is only ever the old or the
// new whole set of files: the copy is made in a sibling folder and swapped
// in at once.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "plib/filesys.h"
#include "plib/path.h"
#include "plib/strings.h"
#include "qsl/levels.h"
#include "src/engine/e_dirs.h"
#include "src/system/i_system.h"
#include "src/save/sv_main.h"

namespace
{

const char *const SAVE_EXT = "ksg";
// The sibling folder a copy is built in.
const char *const COPY_SUFFIX = ".new";

struct entry_s
{
    std::string name;
    bool is_dir;
};

// Every entry of a folder; false when it cannot be read.
bool ListFolder(const std::string &path, std::vector<entry_s> *out)
{
    out->clear();
    plib::filesystem_dir_c dir;
    if (!plib::FS_ReadDir(&dir, path.c_str(), "*.*"))
        return plib::FS_IsDir(path.c_str());
    for (int i = 0; dir[i]; i++)
        out->push_back(entry_s{dir[i]->name, dir[i]->is_dir});
    return true;
}

bool EndsWith(const std::string &name, const std::string &ext)
{
    if (name.size() < ext.size())
        return false;
    for (size_t i = 0; i < ext.size(); i++)
        if (tolower(static_cast<unsigned char>(name[name.size() - ext.size() + i])) !=
            tolower(static_cast<unsigned char>(ext[i])))
            return false;
    return true;
}

bool IsSaveFile(const entry_s &e) { return !e.is_dir && EndsWith(e.name, std::string(".") + SAVE_EXT); }

// Save files a write left unfinished.
bool IsLeftover(const entry_s &e)
{
    return !e.is_dir && EndsWith(e.name, std::string(".") + SAVE_EXT + ".tmp");
}

std::string Join(const std::string &dir, const std::string &name)
{
    return plib::PATH_Join(dir.c_str(), name.c_str());
}

// Removes a folder built for a copy, with the files in it.
void RemoveCopyFolder(const std::string &path)
{
    std::vector<entry_s> entries;
    if (!ListFolder(path, &entries))
        return;
    for (const entry_s &e : entries)
        if (!e.is_dir)
            plib::FS_Delete(Join(path, e.name).c_str());
    if (!plib::FS_RemoveDir(path.c_str()))
        I_Warning("Failed to remove directory: %s\n", path.c_str());
}

}  // namespace

const char *SV_SlotName(int slot)
{
    static char buffer[16];
    SYS_ASSERT(0 <= slot && slot < SAVE_NUMSLOTS);
    snprintf(buffer, sizeof(buffer), "slot%03d", slot);
    return buffer;
}

const char *SV_MapName(const mapdef_c *map)
{
    static char buffer[64];
    SYS_ASSERT(map);
    snprintf(buffer, sizeof(buffer), "%s", static_cast<const char *>(map->name));
    for (char *p = buffer; *p; p++)
        *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    return buffer;
}

std::string SV_FileName(const char *folder, const char *name)
{
    return plib::PATH_Join(save_dir.c_str(),
                           (std::string(folder) + "/" + name + "." + SAVE_EXT).c_str());
}

std::string SV_DirName(const char *folder)
{
    return plib::PATH_Join(save_dir.c_str(), folder);
}

void SV_ClearSlot(const char *folder)
{
    const std::string path = SV_DirName(folder);
    plib::FS_MakeDir(path.c_str());

    std::vector<entry_s> entries;
    if (!ListFolder(path, &entries))
    {
        I_Warning("Failed to read directory: %s\n", path.c_str());
        return;
    }
    int count = 0;
    for (const entry_s &e : entries)
        count += IsSaveFile(e) || IsLeftover(e);
    I_Debugf("SV_ClearSlot: removing %d files\n", count);
    for (const entry_s &e : entries)
    {
        if (!IsSaveFile(e) && !IsLeftover(e))
            continue;
        const std::string file = Join(path, e.name);
        I_Debugf("  Deleting %s\n", file.c_str());
        plib::FS_Delete(file.c_str());
    }
}

bool SV_PrepareSlotCopy(const char *from, const char *to)
{
    const std::string src = SV_DirName(from);
    const std::string dest = SV_DirName(to);
    const std::string build = dest + COPY_SUFFIX;

    std::vector<entry_s> source;
    if (!ListFolder(src, &source))
    {
        I_Warning("SV_CopySlot: failed to read dir: %s\n", src.c_str());
        return false;
    }
    if (plib::FS_IsDir(build.c_str()))
        RemoveCopyFolder(build);
    if (!plib::FS_MakeDir(build.c_str()))
    {
        I_Warning("SV_CopySlot: failed to make dir: %s\n", build.c_str());
        return false;
    }

    // The destination's other files stay with it.
    std::vector<entry_s> kept;
    ListFolder(dest, &kept);
    std::vector<std::pair<std::string, std::string>> copies;
    for (const entry_s &e : source)
        if (IsSaveFile(e))
            copies.emplace_back(Join(src, e.name), Join(build, e.name));
    for (const entry_s &e : kept)
        if (!e.is_dir && !IsSaveFile(e) && !IsLeftover(e))
            copies.emplace_back(Join(dest, e.name), Join(build, e.name));

    I_Debugf("SV_CopySlot: copying %d files\n", static_cast<int>(copies.size()));
    for (const auto &c : copies)
    {
        I_Debugf("  Copying %s --> %s\n", c.first.c_str(), c.second.c_str());
        if (!plib::FS_Copy(c.first.c_str(), c.second.c_str()))
        {
            I_Warning("SV_CopySlot: failed to copy '%s' to '%s'\n", c.first.c_str(),
                      c.second.c_str());
            RemoveCopyFolder(build);
            return false;
        }
    }
    return true;
}

bool SV_CommitSlotCopy(const char *to)
{
    const std::string dest = SV_DirName(to);
    const std::string build = dest + COPY_SUFFIX;
    bool swapped;
    if (plib::FS_IsDir(dest.c_str()))
        swapped = plib::FS_Exchange(build.c_str(), dest.c_str());
    else
        swapped = plib::FS_Rename(build.c_str(), dest.c_str());
    if (!swapped)
    {
        I_Warning("SV_CopySlot: failed to put '%s' in place\n", dest.c_str());
        RemoveCopyFolder(build);
        return false;
    }
    // After the swap the sibling holds the old files.
    if (plib::FS_IsDir(build.c_str()))
        RemoveCopyFolder(build);
    return true;
}

void SV_AbandonSlotCopy(const char *to)
{
    RemoveCopyFolder(SV_DirName(to) + COPY_SUFFIX);
}

bool SV_CopySlot(const char *from, const char *to)
{
    return SV_PrepareSlotCopy(from, to) && SV_CommitSlotCopy(to);
}

void SV_RecoverSlots()
{
    // A copy interrupted before its swap left the destination untouched,
    // one interrupted after it left the old files beside it: either way
    // the sibling folder is dropped.
    std::vector<entry_s> entries;
    if (!ListFolder(save_dir, &entries))
        return;
    for (const entry_s &e : entries)
        if (e.is_dir && EndsWith(e.name, COPY_SUFFIX))
            RemoveCopyFolder(Join(save_dir, e.name));
}
