// Reads the input WAD's directory and level lumps, keeps each level's lumps
// under its marker (a GWA's builds read them level by level), writes the
// output WAD (or GWA) through a temporary file that replaces the target only
// when complete, and prints the problem report.
#include "nodix/src/wad.h"

#include "nodix/src/level.h"
#include "nodix/src/system.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

// Holds a wad in memory as a list of lumps, with each level's own lumps hung under its marker, and
// turns that list back into a file. ReadWadFile fills the list, FindNextLevel then moves
// current_level from marker to marker, and the lump functions in between work on that current
// level. New GL lumps hang under a second marker, the level's buddy, linked right after it.
// WriteWadFile first gives the lumps their offsets, then writes data and directory in the same
// order. The input stays open until CloseWads, because lumps flagged LUMP_COPY_ME are not read
// until they are written.
struct wad_t
{
    int kind;  // 0 IWAD, 1 PWAD
    // Starts as the header's count, drops by one for each lump discarded while the directory is
    // sorted out, and is counted anew before writing.
    int num_entries;
    // The directory's offset in the input while reading, and in the output once RecomputeDirectory
    // has run.
    int dir_start;
    // Links only the top-level lumps and markers; a level's own lumps are in its
    // lev_info->children.
    lump_t *dir_head;
    lump_t *dir_tail;
    // The marker that lumps are being attached to while reading, and the level being built
    // afterwards; null before the first level and after the last.
    lump_t *current_level;
};

static wad_t wad;
static FILE *in_file = nullptr;
static FILE *out_file = nullptr;

// The order matters twice: SortLumps writes a level's lumps in this order, and IsLevelCandidate
// relies on the first eight entries being the ones that can identify a level.
static const char *level_lumps[] = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES",
                                    "SEGS", "SSECTORS", "NODES", "SECTORS",
                                    "REJECT", "BLOCKMAP", "BEHAVIOR", "SCRIPTS",
                                    nullptr};

// The order in which the lumps under a GL marker are written; the null ends the list for KeysOf
// and SortLumps.
static const char *gl_lumps[] = {"GL_VERT", "GL_SEGS", "GL_SSECT", "GL_NODES",
                                 "GL_PVS", nullptr};

// A lump name of up to 8 characters as one number (false for a longer
// name, which no lump has): the name lists are searched by comparing
// numbers, since every lump of the directory is looked up in them a few
// times.
static bool NameKey(const char *name, uint64_t *key)
{
    // Looking at nine characters is enough to tell a name that is too long, and does not read
    // further.
    size_t len = strnlen(name, 9);
    if (len > 8)
        return false;
    *key = 0;
    // The bytes after a short name stay zero, so equal names give equal numbers. Keys are only
    // compared for equality, so the machine's byte order has no effect.
    memcpy(key, name, len);
    return true;
}

static std::vector<uint64_t> KeysOf(const char **list)
{
    std::vector<uint64_t> keys;
    for (; *list; list++)
    {
        uint64_t key;
        // The result is not checked because the listed names all have at most 8 characters; a
        // longer one would leave the key unset.
        NameKey(*list, &key);
        keys.push_back(key);
    }
    return keys;
}

static const std::vector<uint64_t> level_lump_keys = KeysOf(level_lumps);
static const std::vector<uint64_t> gl_lump_keys = KeysOf(gl_lumps);
// the names of the input's levels
static std::vector<uint64_t> level_keys;

// The place of `name` in a list of keys, or -1.
static int FindName(const std::vector<uint64_t> &keys, const char *name)
{
    uint64_t key;
    if (!NameKey(name, &key))
        return -1;
    for (size_t i = 0; i < keys.size(); i++)
        if (keys[i] == key)
            return (int)i;
    return -1;
}

static int CheckLevelLumpName(const char *name)
{
    return FindName(level_lump_keys, name) >= 0;
}

static int CheckGLLumpName(const char *name)
{
    return FindName(gl_lump_keys, name) >= 0;
}

static int CheckLevelName(const char *name)
{
    return FindName(level_keys, name) >= 0;
}

static void AddLevelName(const char *name)
{
    uint64_t key;
    if (NameKey(name, &key))
        level_keys.push_back(key);
}

// The lump takes over `name`, which must come from the heap since FreeLump releases it. An offset
// of -1 means the lump has no place in the input or output yet.
static lump_t *NewLump(char *name)
{
    lump_t *cur = (lump_t *)UtilCalloc(sizeof(lump_t));
    cur->name = name;
    cur->start = cur->new_start = -1;
    return cur;
}

static void FreeLump(lump_t *lump);

static void FreeLumpList(lump_t *head)
{
    while (head)
    {
        // Fetched first, because FreeLump releases the node that holds the link.
        lump_t *next = head->next;
        FreeLump(head);
        head = next;
    }
}

static void FreeLump(lump_t *lump)
{
    if (lump->lev_info)
    {
        // The children belong to the marker and go with it. The buddy is not freed here, as it
        // sits in the main list and is released from there.
        FreeLumpList(lump->lev_info->children);
        UtilFree(lump->lev_info);
    }
    if (lump->data)
        UtilFree(lump->data);
    UtilFree(lump->name);
    UtilFree(lump);
}

static void AddToTail(lump_t *lump)
{
    // The old links are overwritten, so the caller must have saved `next` if it is still walking
    // the lump's former list.
    lump->next = nullptr;
    lump->prev = wad.dir_tail;
    if (wad.dir_tail)
        wad.dir_tail->next = lump;
    else
        wad.dir_head = lump;
    wad.dir_tail = lump;
}

// Does not touch wad.dir_tail, so it suits the child lists, which keep no tail, but not the main
// directory list.
static void LinkHead(lump_t **list, lump_t *lump)
{
    lump->next = *list;
    lump->prev = nullptr;
    if (*list)
        (*list)->prev = lump;
    *list = lump;
}

// The removed lump keeps its own stale links until it is linked again, as SortLumps does at once
// with LinkHead.
static void Unlink(lump_t **list, lump_t *lump)
{
    if (lump->next)
        lump->next->prev = lump->prev;
    if (lump->prev)
        lump->prev->next = lump->next;
    else
        *list = lump->next;
}

static lump_t *FindInList(lump_t *list, const char *name)
{
    for (; list; list = list->next)
        if (strcmp(list->name, name) == 0)
            return list;
    return nullptr;
}

static uint32_t GetLE32(const uint8_t *p)
{
    // The top byte is widened to unsigned before the shift, since a value of 0x80 or more would
    // otherwise move into the sign bit of an int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
}


// Reads `length` bytes at `offset` of the input; false on an error or a
// short file. Reading at an offset leaves the stream's own position alone.
static bool ReadInputAt(long offset, void *buf, size_t length)
{
    int fd = fileno(in_file);
    uint8_t *p = (uint8_t *)buf;
    while (length > 0)
    {
        ssize_t got = pread(fd, p, length, offset);
        // A signal interrupted the call before any byte arrived, so the same read is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        // pread may deliver fewer bytes than asked for, so the loop moves on by what came and asks
        // for the rest.
        p += got;
        offset += got;
        length -= (size_t)got;
    }
    return true;
}

// Whether the level candidate at `lump` is followed by four distinct map
// lumps before anything else.
static int IsLevelCandidate(lump_t *lump)
{
    // One bit for each of the first eight names. THINGS, LINEDEFS, SIDEDEFS and VERTEXES after a
    // marker set bits 0 to 3, giving 0x0F and a count of 4.
    int seen = 0;
    int count = 0;
    for (lump_t *L = lump->next; L && count < 4; L = L->next)
    {
        int idx = FindName(level_lump_keys, L->name);
        if (idx < 0)
            break;
        // Entries from REJECT onwards do not identify a level, so meeting one among the first four
        // rules the marker out.
        if (idx >= 8)
            return 0;
        // The same lump twice before four different ones were seen also rules it out.
        if (seen & (1 << idx))
            return 0;
        seen |= (1 << idx);
        count++;
    }
    return count == 4;
}

// Records the names before any lump is sorted, because telling an old GL marker by its name needs
// the full set of levels, wherever they stand in the directory.
static void DetermineLevelNames()
{
    for (lump_t *L = wad.dir_head; L; L = L->next)
    {
        if (CheckLevelLumpName(L->name) || !IsLevelCandidate(L))
            continue;
        if (CheckLevelName(L->name))
        {
            PrintWarn("Level name '%s' found twice in wad - Skipped\n", L->name);
            continue;
        }
        // With "GL_" in front, more than five characters no longer fit the eight of a lump name;
        // CreateGLMarker then uses a general name and stores the real one as text.
        if (strlen(L->name) > 5)
            PrintWarn("Long level name '%s' found in wad\n", L->name);
        AddLevelName(L->name);
    }
}

// Reads the first text line of a "GL_LEVEL" marker and tells whether its
// LEVEL key names a recorded level.
static int GLLevelMarkerNamesLevel(lump_t *lump)
{
    // "LEVEL=" alone takes six bytes, so anything this short holds no name.
    if (lump->length <= 6)
        return 0;
    char buf[64] = {0};
    // At most 63 of the 64 zeroed bytes are filled, so the text stays terminated.
    int want = lump->length < 63 ? lump->length : 63;
    if (!ReadInputAt(lump->start, buf, want))
        return 0;
    if (strncmp(buf, "LEVEL=", 6) != 0)
        return 0;
    char *name = buf + 6;
    // Cuts at the first line end of either style; without one, strcspn stops at the terminator and
    // nothing changes.
    name[strcspn(name, "\r\n")] = 0;
    return CheckLevelName(name);
}

static int IsOldGLLump(lump_t *lump)
{
    if (strncmp(lump->name, "GL_", 3) != 0)
        return 0;
    // With MAP01 recorded, "GL_MAP01" counts as the product of an earlier build, while a "GL_"
    // name that matches neither list is kept as an ordinary lump.
    if (CheckGLLumpName(lump->name) || CheckLevelName(lump->name + 3))
        return 1;
    return strcmp(lump->name, "GL_LEVEL") == 0 && GLLevelMarkerNamesLevel(lump);
}

static void ProcessDirectoryLumps()
{
    // Takes the flat list apart and links each lump again, either at top level or under its level.
    // The tail must be cleared too, since AddToTail builds the new list from it.
    lump_t *list = wad.dir_head;
    wad.dir_head = wad.dir_tail = nullptr;
    wad.current_level = nullptr;

    while (list)
    {
        lump_t *cur = list;
        list = list->next;
        cur->next = cur->prev = nullptr;
        Ticker();

        // Dropped before the level tracking below, so an old GL lump does not end the current
        // level.
        if (IsOldGLLump(cur))
        {
            FreeLump(cur);
            // Keeps the count equal to the lumps still linked, which ReadWadFile compares after
            // loading.
            wad.num_entries--;
            continue;
        }
        // Input lumps stay out of a GWA. New GL lumps start with no flags and are therefore
        // written.
        if (cur_info->gwa_mode)
            cur->flags |= LUMP_IGNORE_ME;

        if (CheckLevelName(cur->name))
        {
            // Without load_all the marker's data stays in the input until WriteLumpData copies it.
            cur->flags |= cur_info->load_all ? LUMP_READ_ME : LUMP_COPY_ME;
            cur->lev_info = (level_t *)UtilCalloc(sizeof(level_t));
            wad.current_level = cur;
            AddToTail(cur);
            continue;
        }
        // Level lumps are attached only while they follow their marker without a foreign lump
        // between.
        if (wad.current_level && CheckLevelLumpName(cur->name))
        {
            level_t *lev = wad.current_level->lev_info;
            // The first entry of a name wins; FindInList could not reach a second one anyway.
            if (FindInList(lev->children, cur->name))
            {
                PrintWarn("Duplicate entry '%s' ignored in %s\n", cur->name,
                          wad.current_level->name);
                FreeLump(cur);
                wad.num_entries--;
                continue;
            }
            // a GWA holds none of the level's own lumps: the build reads
            // those it needs when it comes to the level and lets them go
            // after it, so that one level's memory serves the next
            cur->flags |= cur_info->gwa_mode ? LUMP_READ_WITH_LEVEL : LUMP_READ_ME;
            // Adding at the head reverses the lumps' order, which does no harm because SortLumps
            // orders them before writing.
            LinkHead(&lev->children, cur);
            continue;
        }

        // Any other lump ends the level, so a level lump after it gets the warning below instead
        // of joining the earlier level.
        wad.current_level = nullptr;
        if (CheckLevelLumpName(cur->name))
            PrintWarn("Level lump '%s' found outside any level\n", cur->name);
        cur->flags |= cur_info->load_all ? LUMP_READ_ME : LUMP_COPY_ME;
        AddToTail(cur);
    }
}

// Gives the progress bar its limit, so it must count the same lumps that ReadAllLumps reads. It
// has to run first, since reading clears LUMP_READ_ME.
static int CountReadLumps()
{
    int count = 0;
    for (lump_t *L = wad.dir_head; L; L = L->next)
    {
        if (L->flags & LUMP_READ_ME)
            count++;
        if (L->lev_info && !(L->lev_info->flags & LEVEL_IS_GL))
            for (lump_t *C = L->lev_info->children; C; C = C->next)
                if (C->flags & LUMP_READ_ME)
                    count++;
    }
    return count;
}

// A lump that cannot be read is warned about and reads as zeros.
static void ReadLumpData(lump_t *lump, const char *level_name)
{
    lump->flags &= ~LUMP_READ_ME;
    if (lump->length == 0)
    {
        // An empty lump still gets a buffer, so that a null `data` keeps meaning "not read" to
        // ReadLevelLump.
        lump->data = (uint8_t *)UtilCalloc(1);
        return;
    }
    lump->data = (uint8_t *)UtilMalloc(lump->length);
    if (ReadInputAt(lump->start, lump->data, lump->length))
        return;
    // Clears whatever part did arrive, so callers see all zeros and not a mix of file data and
    // uninitialised memory.
    memset(lump->data, 0, lump->length);
    if (level_name)
        PrintWarn("Trouble reading lump '%s' in %s\n", lump->name, level_name);
    else
        PrintWarn("Trouble reading lump '%s'\n", lump->name);
}

static void ReadListedLump(lump_t *lump, const char *level_name)
{
    cur_comms->file_pos++;
    cur_funcs->display_setBar(1, cur_comms->file_pos);
    Ticker();
    ReadLumpData(lump, level_name);
}

// Counts every lump it passes, read or not, so the result can be compared with the directory's
// entry count.
static int ReadAllLumps()
{
    int count = 0;
    for (lump_t *L = wad.dir_head; L; L = L->next)
    {
        count++;
        if (L->flags & LUMP_READ_ME)
            ReadListedLump(L, nullptr);
        if (L->lev_info && !(L->lev_info->flags & LEVEL_IS_GL))
            for (lump_t *C = L->lev_info->children; C; C = C->next)
            {
                count++;
                if (C->flags & LUMP_READ_ME)
                    ReadListedLump(C, L->name);
            }
    }
    return count;
}

// Reads the directory, refusing entries that lie outside the file before
// anything is allocated for them.
static int ReadDirectory(const char *filename, long file_len)
{
    // The directory cannot start inside the 12-byte header, and each entry takes 16 bytes: 100
    // entries at 5000 need a file of at least 6600 bytes. The sum is formed in long so that a huge
    // count does not overflow an int.
    if (wad.num_entries < 0 || wad.dir_start < 12 ||
        (long)wad.dir_start + 16L * wad.num_entries > file_len)
    {
        SetErrorMsg("Bad wad directory in %s (%d entries at 0x%X)", filename,
                    wad.num_entries, wad.dir_start);
        return NODIX_E_READ;
    }
    std::string raw(16 * (size_t)wad.num_entries, '\0');
    if (wad.num_entries > 0 && !ReadInputAt(wad.dir_start, &raw[0], raw.size()))
        FatalError("Trouble reading wad directory");

    for (int i = 0; i < wad.num_entries; i++)
    {
        const uint8_t *entry = (const uint8_t *)&raw[16 * (size_t)i];
        int32_t start = (int32_t)GetLE32(entry);
        int32_t length = (int32_t)GetLE32(entry + 4);
        // The sum is again formed in long, as two large int values could wrap round and seem to
        // fit.
        if (start < 0 || length < 0 || (long)start + length > file_len)
        {
            SetErrorMsg("Bad directory entry #%d in %s (offset %d, length %d)", i,
                        filename, start, length);
            return NODIX_E_READ;
        }
    }
    for (int i = 0; i < wad.num_entries; i++)
    {
        Ticker();
        const uint8_t *entry = (const uint8_t *)&raw[16 * (size_t)i];
        // A name of eight characters has no terminator in the directory, so the copy is bounded
        // and adds one. The lump owns the copy.
        lump_t *L = NewLump(UtilStrNDup((const char *)entry + 8, 8));
        L->start = (int)GetLE32(entry);
        L->length = (int)GetLE32(entry + 4);
        AddToTail(L);
    }
    return NODIX_E_OK;
}

// Returns NODIX_E_OK, or NODIX_E_READ with a message set. An error found after the file was opened
// leaves in_file open, and CloseWads closes it.
int ReadWadFile(const char *filename)
{
    memset(&wad, 0, sizeof(wad));
    level_keys.clear();

    in_file = fopen(filename, "rb");
    if (!in_file)
    {
        if (errno == ENOENT)
            SetErrorMsg("Cannot open WAD file: %s", filename);
        else
            SetErrorMsg("Cannot open WAD file: %s [%s]", filename, strerror(errno));
        return NODIX_E_READ;
    }

    uint8_t header[12];
    if (fread(header, 12, 1, in_file) != 1)
    {
        SetErrorMsg("Trouble reading wad header for %s [%s]", filename,
                    ferror(in_file) ? strerror(errno) : "short file");
        return NODIX_E_READ;
    }
    // Accepts "IWAD" and "PWAD" only; the kind is remembered for the output's header.
    if ((header[0] != 'P' && header[0] != 'I') || memcmp(header + 1, "WAD", 3) != 0)
    {
        SetErrorMsg("%s does not appear to be a wad file (bad magic)", filename);
        return NODIX_E_READ;
    }
    wad.kind = (header[0] == 'I') ? 0 : 1;
    wad.num_entries = (int32_t)GetLE32(header + 4);
    wad.dir_start = (int32_t)GetLE32(header + 8);

    PrintMsg("Opened %cWAD file : %s\n", (wad.kind == 0) ? 'I' : 'P', filename);
    PrintVerbose("Reading %d dir entries at 0x%X\n", wad.num_entries, wad.dir_start);

    // The real length of the file is what ReadDirectory measures the directory and each entry
    // against.
    fseek(in_file, 0, SEEK_END);
    long file_len = ftell(in_file);
    int result = ReadDirectory(filename, file_len);
    if (result != NODIX_E_OK)
        return result;

    // Must come before ProcessDirectoryLumps, which recognises markers and old GL lumps by the
    // recorded names.
    DetermineLevelNames();
    ProcessDirectoryLumps();

    cur_funcs->display_open(DIS_FILEPROGRESS);
    cur_funcs->display_setTitle("NodiX Reading Wad");
    char *text = UtilFormat("Reading: %s", filename);
    cur_funcs->display_setBarText(1, text);
    free(text);
    cur_funcs->display_setBarLimit(1, CountReadLumps());
    cur_funcs->display_setBar(1, 0);
    cur_comms->file_pos = 0;

    int count = ReadAllLumps();
    // Dropped lumps have been taken off num_entries, so a difference means that a lump was lost or
    // linked twice.
    if (count != wad.num_entries)
        InternalError("Read directory count consistency failure (%d,%d)", count,
                      wad.num_entries);

    // Lets the first FindNextLevel start at the head of the directory.
    wad.current_level = nullptr;
    cur_funcs->display_close();
    return NODIX_E_OK;
}

static void SortLumps(lump_t **list, const char **names)
{
    int count = 0;
    while (names[count])
        count++;
    // Goes through the names backwards and moves each found lump to the head, so the first name
    // ends up first. SEGS, THINGS, LINEDEFS becomes THINGS, LINEDEFS, SEGS; lumps not in the list
    // stay behind the named ones.
    for (int i = count - 1; i >= 0; i--)
    {
        lump_t *L = FindInList(*list, names[i]);
        if (!L)
            continue;
        Unlink(list, L);
        LinkHead(list, L);
    }
}

static int PlaceLump(lump_t *L, int offset)
{
    L->new_start = offset;
    // Rounds the length up to a multiple of four: a lump of 10 bytes at 12 takes 12 bytes, so the
    // next one starts at 24. WriteLumpData must pad by the same rule.
    return offset + ((L->length + 3) & ~3);
}

// Gives each lump that will be written its place in the output; returns
// the number of placed lumps and sets the directory's offset.
static int RecomputeDirectory()
{
    // The first lump follows the 12-byte header.
    int offset = 12;
    int count = 0;
    for (lump_t *L = wad.dir_head; L; L = L->next)
    {
        // An ignored marker is skipped together with its children, which are reached only through
        // it.
        if (L->flags & LUMP_IGNORE_ME)
            continue;
        offset = PlaceLump(L, offset);
        count++;
        if (!L->lev_info)
            continue;
        // Sorting must happen before the offsets are given out, because the writing passes follow
        // the list order.
        SortLumps(&L->lev_info->children,
                  (L->lev_info->flags & LEVEL_IS_GL) ? gl_lumps : level_lumps);
        for (lump_t *C = L->lev_info->children; C; C = C->next)
            if (!(C->flags & LUMP_IGNORE_ME))
            {
                offset = PlaceLump(C, offset);
                count++;
            }
    }
    // The directory comes straight after the last padded lump.
    wad.dir_start = offset;
    return count;
}

struct writer_t
{
    // The target's name, used in messages; the data itself goes to the temporary file.
    const char *path;
    // Set at the first failure, whose message is then kept.
    int failed;
    int data_writes;
    int dir_writes;
    // bytes written so far: the place of the next byte, known without
    // asking the file (a system call per lump)
    long pos;
};

static int Write(writer_t *w, const void *data, size_t length)
{
    // fwrite returns 0 for a length of 0, which would pass for an error below.
    if (length == 0)
        return 1;
    if (fwrite(data, length, 1, out_file) != 1)
        return 0;
    w->pos += (long)length;
    return 1;
}

// Returns 0 so that callers can report and leave in one statement. It reads errno, so it should
// follow the failing call directly.
static int WriteFail(writer_t *w, const char *what, const char *name)
{
    if (!w->failed)
    {
        if (name)
            SetErrorMsg("Trouble %s %s in %s [%s]", what, name, w->path, strerror(errno));
        else
            SetErrorMsg("Trouble %s %s [%s]", what, w->path, strerror(errno));
    }
    w->failed = 1;
    return 0;
}

static int WriteLumpData(writer_t *w, lump_t *lump)
{
    cur_comms->file_pos++;
    cur_funcs->display_setBar(1, cur_comms->file_pos);
    Ticker();

    // The position was promised by RecomputeDirectory; a difference means that a length changed in
    // between or the two walks disagree.
    if (w->pos != lump->new_start)
        PrintWarn("Consistency failure writing %s (%08lX, %08X\n", lump->name, w->pos,
                  lump->new_start);

    // Lumps to copy are loaded one at a time and released after writing, so they never fill memory
    // together.
    if (lump->length > 0 && (lump->flags & LUMP_COPY_ME))
    {
        lump->data = (uint8_t *)UtilMalloc(lump->length);
        if (!ReadInputAt(lump->start, lump->data, lump->length))
            return WriteFail(w, "reading lump to copy", lump->name);
    }
    static const uint8_t zeros[4] = {0, 0, 0, 0};
    // Gives 0 to 3 bytes: a length of 10 rounds up to 12 and needs 2.
    int pad = ((lump->length + 3) & ~3) - lump->length;
    if (!Write(w, lump->data, lump->length) || !Write(w, zeros, pad))
        return WriteFail(w, "writing lump", lump->name);

    // The contents are gone after this, while length and new_start stay for the directory pass.
    if (lump->data)
    {
        UtilFree(lump->data);
        lump->data = nullptr;
    }
    w->data_writes++;
    return 1;
}

static int WriteDirEntry(writer_t *w, lump_t *lump)
{
    Ticker();
    uint8_t entry[16] = {0};
    StoreU32(entry, lump->new_start);
    StoreU32(entry + 4, lump->length);
    // The entry was zeroed, so a short name is padded with zeros, and a name of eight characters
    // fills the field without a terminator.
    memcpy(entry + 8, lump->name, strnlen(lump->name, 8));
    if (!Write(w, entry, 16))
        return WriteFail(w, "writing wad directory", nullptr);
    w->dir_writes++;
    return 1;
}

// Runs `func` on every placed lump in output order; stops at a failure.
static int ForEachPlacedLump(writer_t *w, int (*func)(writer_t *, lump_t *))
{
    // Must visit the same lumps in the same order as RecomputeDirectory, or the offsets and counts
    // no longer match.
    for (lump_t *L = wad.dir_head; L; L = L->next)
    {
        if (L->flags & LUMP_IGNORE_ME)
            continue;
        if (!func(w, L))
            return 0;
        if (!L->lev_info)
            continue;
        for (lump_t *C = L->lev_info->children; C; C = C->next)
            if (!(C->flags & LUMP_IGNORE_ME) && !func(w, C))
                return 0;
    }
    return 1;
}

static int WriteContents(writer_t *w, const char *filename)
{
    uint8_t header[12];
    // The header can be written first because RecomputeDirectory has already fixed the entry count
    // and the directory's offset.
    memcpy(header, (wad.kind == 0) ? "IWAD" : "PWAD", 4);
    StoreU32(header + 4, wad.num_entries);
    StoreU32(header + 8, wad.dir_start);
    if (!Write(w, header, 12))
        return WriteFail(w, "writing wad header", nullptr);

    cur_funcs->display_open(DIS_FILEPROGRESS);
    cur_funcs->display_setTitle("NodiX Writing Wad");
    char *text = UtilFormat("Writing: %s", filename);
    cur_funcs->display_setBarText(1, text);
    free(text);
    cur_funcs->display_setBarLimit(1, wad.num_entries);
    cur_funcs->display_setBar(1, 0);
    cur_comms->file_pos = 0;

    int ok = ForEachPlacedLump(w, WriteLumpData);
    cur_funcs->display_close();
    if (!ok)
        return 0;
    // Brings write errors still hidden in the stream's buffer to light before the directory is
    // added.
    if (fflush(out_file) != 0)
        return WriteFail(w, "writing", nullptr);

    if (w->pos != wad.dir_start)
        PrintWarn("Consistency failure writing lump directory (%08lX,%08X)\n", w->pos,
                  wad.dir_start);

    if (!ForEachPlacedLump(w, WriteDirEntry))
        return 0;
    if (fflush(out_file) != 0)
        return WriteFail(w, "writing", nullptr);
    return 1;
}

// A temporary file beside the target, with the permissions a new file of
// the user would get.
static FILE *CreateTempFile(std::string *temp_name, const char *filename)
{
    *temp_name = std::string(filename) + ".XXXXXX";
    // mkstemp replaces the six X characters inside the string, so the caller gets the real name
    // for the rename. Standing beside the target keeps the rename within one directory.
    int fd = mkstemp(&(*temp_name)[0]);
    if (fd < 0)
        return nullptr;
    // The mask can only be read by setting it, so it is put back at once. mkstemp gives the file
    // to its owner alone; with a mask of 022 the mode becomes 0644.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    FILE *fp = fdopen(fd, "wb");
    // fdopen did not take over the descriptor when it fails, so both it and the file must be
    // cleaned up here.
    if (!fp)
    {
        close(fd);
        unlink(temp_name->c_str());
    }
    return fp;
}

int WriteWadFile(const char *filename)
{
    PrintMsg("\n");
    PrintMsg("Saving WAD as %s\n", filename);

    // A GWA is marked PWAD even when its input was an IWAD.
    if (cur_info->gwa_mode)
        wad.kind = 1;
    // Has to run before the header is written, and replaces the input's entry count and directory
    // offset.
    wad.num_entries = RecomputeDirectory();

    std::string temp_name;
    out_file = CreateTempFile(&temp_name, filename);
    if (!out_file)
    {
        SetErrorMsg("Cannot create WAD file: %s [%s]", filename, strerror(errno));
        return NODIX_E_WRITE;
    }

    writer_t w = {filename, 0, 0, 0, 0};
    int ok = WriteContents(&w, filename);
    // Closing can still report a failed write, so its result counts. The pointer is cleared so
    // that CloseWads does not close the stream again.
    int closed = (fclose(out_file) == 0);
    out_file = nullptr;
    if (ok && !closed)
        ok = WriteFail(&w, "closing", nullptr);
    // Reached only with a complete, closed file; until this point an existing target is unchanged.
    if (ok && rename(temp_name.c_str(), filename) != 0)
        ok = WriteFail(&w, "replacing", nullptr);
    if (!ok)
    {
        unlink(temp_name.c_str());
        return NODIX_E_WRITE;
    }

    // Each placed lump must have been written once as data and once as a directory entry.
    if (w.data_writes != wad.num_entries || w.dir_writes != wad.num_entries)
        InternalError("Write directory count consistency failure (%d,%d,%d)",
                      w.data_writes, w.dir_writes, wad.num_entries);
    return NODIX_E_OK;
}

void DeleteGwaFile(const char *base_wad_name)
{
    char *gwa = ReplaceExtension(base_wad_name, "gwa");
    // A missing file makes remove fail, and that passes without a message.
    if (remove(gwa) == 0)
        PrintMsg("Deleted GWA file: %s\n", gwa);
    UtilFree(gwa);
}

void CloseWads()
{
    if (in_file)
        fclose(in_file);
    in_file = nullptr;
    if (out_file)
        fclose(out_file);
    out_file = nullptr;

    // Also releases the GL markers with their lumps, since these are linked in the same list.
    // Pointers to lumps held elsewhere are invalid afterwards.
    FreeLumpList(wad.dir_head);
    wad.dir_head = wad.dir_tail = nullptr;

    level_keys.clear();
    wad.current_level = nullptr;
}

static int IsLevelMarker(lump_t *L)
{
    // GL markers carry a lev_info as well, so the flag is needed to tell the two kinds apart.
    return L->lev_info && !(L->lev_info->flags & LEVEL_IS_GL);
}

int CountLevels()
{
    int result = 0;
    for (lump_t *L = wad.dir_head; L; L = L->next)
        if (IsLevelMarker(L))
            result++;
    return result;
}

int FindNextLevel()
{
    // Without a current level the search starts at the head. After the last level the pointer is
    // null again, so a further call would begin over.
    lump_t *L = wad.current_level ? wad.current_level->next : wad.dir_head;
    while (L && !IsLevelMarker(L))
        L = L->next;
    wad.current_level = L;
    return L != nullptr;
}

const char *GetLevelName()
{
    if (!wad.current_level)
        InternalError("GetLevelName: no current level");
    return wad.current_level->name;
}

lump_t *FindLevelLump(const char *name)
{
    // Needs a current level. Gives null if the level has no such lump, and does not load the data
    // of one that it finds.
    return FindInList(wad.current_level->lev_info->children, name);
}

lump_t *ReadLevelLump(const char *name)
{
    lump_t *lump = FindLevelLump(name);
    // Outside GWA mode the data was loaded with the wad. Here it is read at the first request and
    // kept until ReleaseLevelLumps.
    if (lump && (lump->flags & LUMP_READ_WITH_LEVEL) && !lump->data)
        ReadLumpData(lump, GetLevelName());
    return lump;
}

void ReleaseLevelLumps()
{
    if (!wad.current_level || !wad.current_level->lev_info)
        return;
    for (lump_t *L = wad.current_level->lev_info->children; L; L = L->next)
        if ((L->flags & LUMP_READ_WITH_LEVEL) && L->data)
        {
            UtilFree(L->data);
            // The null lets a later ReadLevelLump load the lump again, as its flag stays set.
            L->data = nullptr;
        }
}

int CheckLevelLumpZero(lump_t *lump)
{
    // An empty lump counts as all zeros. The data must already be loaded.
    for (int i = 0; i < lump->length; i++)
        if (lump->data[i])
            return 0;
    return 1;
}

static lump_t *CreateLumpInList(lump_t **list, const char *name)
{
    // An existing lump is emptied and reused, so a name stays unique within its list and pointers
    // to the lump remain valid.
    lump_t *cur = FindInList(*list, name);
    if (cur)
    {
        if (cur->data)
            UtilFree(cur->data);
        cur->data = nullptr;
        cur->length = 0;
        cur->space = 0;
        // a lump read from the input and rewritten now comes from memory
        cur->flags &= ~LUMP_COPY_ME;
        return cur;
    }
    cur = NewLump(UtilStrDup(name));
    LinkHead(list, cur);
    return cur;
}

lump_t *CreateLevelLump(const char *name)
{
    return CreateLumpInList(&wad.current_level->lev_info->children, name);
}

void CreateGLMarker()
{
    lump_t *level = wad.current_level;
    const char *name = level->name;
    // "GL_" and five characters make the eight of a lump name: MAP01 gives GL_MAP01.
    int long_name = strlen(name) > 5;
    lump_t *cur = NewLump(long_name ? UtilStrDup("GL_LEVEL") : UtilFormat("GL_%s", name));
    cur->lev_info = (level_t *)UtilCalloc(sizeof(level_t));
    cur->lev_info->flags = LEVEL_IS_GL;

    // link right after the level marker
    cur->next = level->next;
    cur->prev = level;
    // At the end of the directory the new marker becomes the tail, otherwise its follower must
    // point back to it.
    if (level->next)
        level->next->prev = cur;
    else
        wad.dir_tail = cur;
    level->next = cur;
    // Must be set before the text line below, because AddGLTextLine would otherwise find no buddy
    // and create a marker again.
    level->lev_info->buddy = cur;

    // Written at creation, so it is the marker's first line, which is where
    // GLLevelMarkerNamesLevel looks for it.
    if (long_name)
        AddGLTextLine("LEVEL", name);
}

lump_t *CreateGLLump(const char *name)
{
    if (!wad.current_level->lev_info->buddy)
        CreateGLMarker();
    return CreateLumpInList(&wad.current_level->lev_info->buddy->lev_info->children, name);
}

void AddGLTextLine(const char *keyword, const char *value)
{
    if (!wad.current_level->lev_info->buddy)
        CreateGLMarker();
    lump_t *marker = wad.current_level->lev_info->buddy;
    // The text collects in the marker's own data as KEY=value lines, with no terminator stored.
    AppendLevelLump(marker, keyword, strlen(keyword));
    AppendLevelLump(marker, "=", 1);
    AppendLevelLump(marker, value, strlen(value));
    AppendLevelLump(marker, "\n", 1);
}

void AppendLevelLump(lump_t *lump, const void *data, int length)
{
    if (length <= 0)
        return;
    // `space` is the room allocated beyond `length`. The first 10 bytes of an empty lump allocate
    // 256 and leave 246; 300 more then grow the block by 300 to 556 and again leave 246. Growing
    // by at least 256 spares a reallocation for each small piece.
    if (length > lump->space)
    {
        int grow = (length > 256) ? length : 256;
        lump->data = (uint8_t *)UtilRealloc(lump->data, lump->length + lump->space + grow);
        lump->space += grow;
    }
    memcpy(lump->data + lump->length, data, length);
    lump->length += length;
    lump->space -= length;
}

void TakeLumpData(lump_t *lump, uint8_t *data, int length)
{
    if (lump->data)
        UtilFree(lump->data);
    // The lump now owns the block, which must be one that UtilFree can release, such as that from
    // byte_buf_t::Release.
    lump->data = data;
    lump->length = length;
    // Any slack in the block is unknown here, so the next append reallocates.
    lump->space = 0;
}

void MarkSoftFailure(int bits)
{
    // Bits add up over the whole build of the level, so several limits can be reported for it.
    wad.current_level->lev_info->soft_limit |= bits;
}

void MarkHardFailure(int bits)
{
    wad.current_level->lev_info->hard_limit |= bits;
}

void MarkV5Switch(int bits)
{
    wad.current_level->lev_info->v5_switch |= bits;
}

void MarkZnodSwitch()
{
    level_t *lev = wad.current_level->lev_info;
    // Once this format is chosen, a vertex overflow marked earlier no longer counts as a failure,
    // so it is cleared from both sets and the report leaves it out.
    lev->v5_switch |= LIMIT_ZNOD;
    lev->soft_limit &= ~LIMIT_VERTEXES;
    lev->hard_limit &= ~LIMIT_VERTEXES;
}

int CountHardFailures()
{
    int count = 0;
    // Counts levels, not limits: a level with three bits set adds one.
    for (lump_t *L = wad.dir_head; L; L = L->next)
        if (IsLevelMarker(L) && L->lev_info->hard_limit)
            count++;
    return count;
}

// Compressed lumps.

static z_stream zout_stream;
// Compressed bytes gather here and move to the lump when the buffer fills. There is one stream, so
// each lump must go through begin, append and finish before the next begins.
static uint8_t zout_buffer[1024];
static lump_t *zout_lump;

void ZLibBeginLump(lump_t *lump)
{
    zout_lump = lump;
    // The zeroed allocator fields make zlib use its own default allocation.
    memset(&zout_stream, 0, sizeof(zout_stream));
    if (deflateInit(&zout_stream, Z_DEFAULT_COMPRESSION) != Z_OK)
        FatalError("Trouble setting up zlib compression");
    zout_stream.next_out = zout_buffer;
    zout_stream.avail_out = sizeof(zout_buffer);
}

void ZLibAppendLump(const void *data, int length)
{
    zout_stream.next_in = (Bytef *)data;
    zout_stream.avail_in = length;
    // Runs until the input is used up, so the caller may reuse its data at once. Output that does
    // not fill the buffer waits for a later call or for ZLibFinishLump.
    while (zout_stream.avail_in > 0)
    {
        if (deflate(&zout_stream, Z_NO_FLUSH) != Z_OK)
            FatalError("Trouble compressing %d bytes (zlib)\n", length);
        if (zout_stream.avail_out == 0)
        {
            AppendLevelLump(zout_lump, zout_buffer, sizeof(zout_buffer));
            zout_stream.next_out = zout_buffer;
            zout_stream.avail_out = sizeof(zout_buffer);
        }
    }
}

void ZLibFinishLump()
{
    for (;;)
    {
        // Z_OK means that more output is waiting for room, so the loop empties the buffer and
        // calls again until Z_STREAM_END.
        int err = deflate(&zout_stream, Z_FINISH);
        if (err != Z_OK && err != Z_STREAM_END)
            FatalError("Trouble finishing compression (zlib)\n");
        // With 1000 of the 1024 bytes still free, 24 were used, and only those go to the lump at
        // the end.
        int used = (int)sizeof(zout_buffer) - (int)zout_stream.avail_out;
        if (err == Z_STREAM_END || used == (int)sizeof(zout_buffer))
        {
            AppendLevelLump(zout_lump, zout_buffer, used);
            zout_stream.next_out = zout_buffer;
            zout_stream.avail_out = sizeof(zout_buffer);
        }
        if (err == Z_STREAM_END)
            break;
    }
    deflateEnd(&zout_stream);
    zout_lump = nullptr;
}

int CheckExtension(const char *filename, const char *ext)
{
    int A = (int)strlen(filename) - 1;
    int B = (int)strlen(ext) - 1;
    // Compares from the end, ignoring case. `ext` is given without its dot.
    for (; B >= 0; B--, A--)
    {
        if (A < 0)
            return 0;
        if (toupper((unsigned char)filename[A]) != toupper((unsigned char)ext[B]))
            return 0;
    }
    // The dot must stand before the extension with at least one character before it: for "wad",
    // "a.wad" matches and ".wad" does not.
    return (A >= 1) && (filename[A] == '.');
}

// Only a dot within the file's own name counts: a dot in a directory name
// must not swallow the rest of the path.
char *ReplaceExtension(const char *filename, const char *ext)
{
    const char *base = strrchr(filename, '/');
    base = base ? base + 1 : filename;
    const char *dot = strrchr(base, '.');
    // "maps.d/base" with "gwa" has no dot after the slash, so it is kept whole and gives
    // "maps.d/base.gwa". The caller frees the result.
    int keep = dot ? (int)(dot - filename) : (int)strlen(filename);
    return UtilFormat("%.*s.%s", keep, filename, ext);
}

// The problem report.

struct limit_text_t
{
    int bit;
    const char *format;
};

// A bit that can be set in soft_limit or hard_limit needs a row here, or the report ends in
// InternalError. Texts without %s simply ignore the verdict passed to them.
static const limit_text_t limit_texts[] = {
    {LIMIT_BLOCKMAP, "Blockmap lump %s.\n"},
    {LIMIT_BMAP_TRUNC, "Blockmap area was too big - truncated.\n"},
    {LIMIT_BAD_SIDE, "One or more linedefs has a bad sidedef.\n"},
    {LIMIT_GL_NODES, "Number of GL nodes %s.\n"},
    {LIMIT_GL_SSECT, "Number of GL subsectors %s.\n"},
    {LIMIT_GL_SEGS, "Number of GL segs %s.\n"},
    {LIMIT_GL_VERT, "Number of GL vertices %s.\n"},
    {LIMIT_NODES, "Number of Nodes %s.\n"},
    {LIMIT_SSECTORS, "Number of Subsectors %s.\n"},
    {LIMIT_SEGS, "Number of Segs %s.\n"},
    {LIMIT_LINEDEFS, "Number of Linedefs %s\n"},
    {LIMIT_SIDEDEFS, "Number of Sidedefs %s\n"},
    {LIMIT_SECTORS, "Number of Sectors %s.\n"},
    {LIMIT_VERTEXES, "Number of Vertices %s.\n"},
};

static void ReportOneLevel(const char *name, int bits, const char *verdict)
{
    // Goes from the highest of 24 bits down, so the bit values decide the order of the lines, not
    // the table.
    for (int bit = 0x800000; bit; bit >>= 1)
    {
        if (!(bits & bit))
            continue;
        const limit_text_t *text = nullptr;
        for (const limit_text_t &t : limit_texts)
            if (t.bit == bit)
                text = &t;
        if (!text)
            InternalError("UNKNOWN LIMIT BIT: 0x%06x", bit);
        PrintMsg("%-8s: ", name);
        PrintMsg(text->format, verdict);
    }
}

static void ReportLimits(int hard)
{
    for (lump_t *L = wad.dir_head; L; L = L->next)
    {
        if (!IsLevelMarker(L))
            continue;
        int bits = hard ? L->lev_info->hard_limit : L->lev_info->soft_limit;
        if (bits)
            ReportOneLevel(L->name, bits,
                           hard ? "overflowed the absolute limit"
                                : "overflowed the original limit");
    }
}

static void ReportV5Switches()
{
    // The note about regular nodes concerns the whole wad, so it is printed once, however many
    // levels have the bit.
    int done_znod = 0;
    for (lump_t *L = wad.dir_head; L; L = L->next)
    {
        if (!IsLevelMarker(L))
            continue;
        int bits = L->lev_info->v5_switch;
        if ((bits & LIMIT_ZNOD) && !done_znod)
        {
            PrintMsg("TARVEN FORMAT has also been used for regular nodes.\n\n");
            done_znod = 1;
        }
        if (bits & LIMIT_VERTEXES)
            PrintMsg("%-8s: Number of Vertices overflowed the limit.\n", L->name);
        if (bits & LIMIT_GL_SSECT)
            PrintMsg("%-8s: Number of GL segs overflowed the limit.\n", L->name);
    }
}

void ReportFailedLevels()
{
    int fail_soft = 0, fail_hard = 0, fail_v5 = 0;
    for (lump_t *L = wad.dir_head; L; L = L->next)
    {
        if (!IsLevelMarker(L))
            continue;
        // Each comparison adds 0 or 1, so these count levels. A level may count in more than one
        // group and then appears in each section.
        fail_soft += (L->lev_info->soft_limit != 0);
        fail_hard += (L->lev_info->hard_limit != 0);
        fail_v5 += (L->lev_info->v5_switch != 0);
    }

    PrintMsg("\n");
    if (fail_soft + fail_hard + fail_v5 == 0)
    {
        PrintMsg("All levels were built successfully.\n");
        return;
    }

    PrintMsg("*** Problem Report ***\n\n");
    if (fail_soft > 0)
    {
        PrintMsg("POTENTIAL FAILURES.  The following levels should work in a\n"
                 "modern Vorn port, but may fail (or even crash) in older ports.\n\n");
        ReportLimits(0);
    }
    if (fail_v5 > 0)
    {
        // A blank line separates sections, and only if an earlier one was printed.
        if (fail_soft > 0)
            PrintMsg("\n");
        PrintMsg("V5 FORMAT UPGRADES.  The following levels require a Vorn port\n"
                 "which supports V5 GL-Nodes, otherwise they will fail (or crash).\n\n");
        ReportV5Switches();
    }
    // Comes last, so the levels that failed to build stand closest to the end of the output.
    if (fail_hard > 0)
    {
        if (fail_soft + fail_v5 > 0)
            PrintMsg("\n");
        PrintMsg("ERRORS.  The following levels failed to be built, and won't\n"
                 "work in any Vorn port (and may even crash it).\n\n");
        ReportLimits(1);
    }
    PrintMsg("\nEnd of problem report.\n");
}
