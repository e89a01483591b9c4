// The output PWAD: lumps are appended to in memory, one open at a time, and
// written together at the end. The file is written beside its final name and
// renamed over it only when complete, so a failed write never leaves a
// partial archive that could be mounted.
#include "deh_krag/wad.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Deh_Krag
{
namespace WAD
{
static constexpr int MAX_LUMPS = 2000;

// One lump in memory. It owns lump_data, while lump_offset is filled in during writing. The name
// is padded with zeros and has no terminator when all eight characters are used, as in "QSLTHING",
// so compare it with memcmp.
struct lump_c
{
    char *lump_data;
    int lump_offset;
    int lump_length;
    char lump_name[8];
};

static lump_c **lumplist = nullptr;
static int num_lumps = 0;
// Borrowed from lumplist, which owns the lump; null means that no lump is open.
static lump_c *cur_lump = nullptr;
static int cur_max_size = 0;
static char wad_msg_buf[1024];

void Startup()
{
    lumplist = (lump_c **)calloc(MAX_LUMPS, sizeof(lump_c *));
    if (!lumplist)
        FatalError("Out of memory (WAD_Startup)\n");
    num_lumps = 0;
    cur_lump = nullptr;
    cur_max_size = 0;
}

// Opens a lump for writing. A name already in the list reuses that lump: its old data is dropped
// but it keeps its place in the directory. Just the first eight characters count, so longer names
// that agree in them are the same lump.
void NewLump(const char *name)
{
    if (cur_lump)
        InternalError("WAD_NewLump: current lump not finished.\n");

    char padded[8] = {0};
    for (int i = 0; i < 8 && name[i]; i++)
        padded[i] = name[i];

    for (int i = 0; i < num_lumps; i++)
        if (memcmp(lumplist[i]->lump_name, padded, 8) == 0)
        {
            cur_lump = lumplist[i];
            free(cur_lump->lump_data);
            break;
        }

    if (!cur_lump)
    {
        if (num_lumps >= MAX_LUMPS)
            FatalError("Too many lumps ! (%d)\n", MAX_LUMPS);

        cur_lump = (lump_c *)calloc(1, sizeof(lump_c));
        if (!cur_lump)
            FatalError("Out of memory (adding %dth lump)\n", num_lumps + 1);
        memcpy(cur_lump->lump_name, padded, 8);
        lumplist[num_lumps++] = cur_lump;
    }

    cur_max_size = 4;
    cur_lump->lump_length = 0;
    cur_lump->lump_data = (char *)malloc(cur_max_size);
    if (!cur_lump->lump_data)
        FatalError("Out of memory (New lump data)\n");
}

void AddData(const void *data, int count)
{
    if (!cur_lump)
        InternalError("WAD_AddData: no current lump.\n");

    // Capacity doubles until the data fits: from 4 bytes, a total of 9 goes through 8 to 16. This
    // keeps many small Printf calls from reallocating each time.
    if (cur_lump->lump_length + count > cur_max_size)
    {
        while (cur_lump->lump_length + count > cur_max_size)
            cur_max_size *= 2;

        char *grown = (char *)realloc(cur_lump->lump_data, cur_max_size);
        if (!grown)
            FatalError("Out of memory (adding %d bytes)\n", count);
        cur_lump->lump_data = grown;
    }

    memcpy(cur_lump->lump_data + cur_lump->lump_length, data, count);
    cur_lump->lump_length += count;
}

// Formats into a shared buffer of 1024 bytes. Longer text is cut to 1023 characters, since
// vsnprintf returns the full length it wanted, not what it stored. Split long output over several
// calls.
void Printf(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int len = vsnprintf(wad_msg_buf, sizeof(wad_msg_buf), fmt, args);
    va_end(args);

    if (len < 0)
        return;
    if (len > (int)sizeof(wad_msg_buf) - 1)
        len = (int)sizeof(wad_msg_buf) - 1;
    AddData(wad_msg_buf, len);
}

void FinishLump()
{
    if (!cur_lump)
        InternalError("WAD_FinishLump: not started.\n");
    cur_lump = nullptr;
}

// Stores the value low byte first on any host, as the WAD format needs: 0x12345678 becomes 78 56
// 34 12.
static void PutLong(unsigned char *p, int value)
{
    unsigned v = (unsigned)value;
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

static bool WriteAll(FILE *fp, const void *data, size_t len)
{
    return len == 0 || fwrite(data, 1, len, fp) == len;
}

// Moves pos up to the next multiple of four and writes that many zeros: 13 needs 3 bytes, 16 needs
// none.
static bool PadTo4(FILE *fp, long &pos)
{
    static const char zeros[4] = {0, 0, 0, 0};
    int pad = (int)((4 - (pos & 3)) & 3);
    pos += pad;
    return WriteAll(fp, zeros, pad);
}

// Writes header, lump data and directory in that order. Offsets are noted as the data goes out, so
// the directory has to follow it.
static bool WriteContents(FILE *fp)
{
    unsigned char header[12];
    memcpy(header, "PWAD", 4);
    PutLong(header + 4, num_lumps);
    // A placeholder; the directory's position isn't known yet and is patched in at byte 8 at the
    // end.
    PutLong(header + 8, num_lumps);
    if (!WriteAll(fp, header, 12))
        return false;

    long pos = 12;
    for (int i = 0; i < num_lumps; i++)
    {
        lump_c *lump = lumplist[i];
        if (!PadTo4(fp, pos))
            return false;
        lump->lump_offset = (int)pos;
        if (!WriteAll(fp, lump->lump_data, lump->lump_length))
            return false;
        pos += lump->lump_length;
        ProgressMinor(i + 1, num_lumps + 3);
    }
    if (!PadTo4(fp, pos))
        return false;

    long dir_offset = pos;
    for (int i = 0; i < num_lumps; i++)
    {
        unsigned char entry[16];
        PutLong(entry, lumplist[i]->lump_offset);
        PutLong(entry + 4, lumplist[i]->lump_length);
        memcpy(entry + 8, lumplist[i]->lump_name, 8);
        if (!WriteAll(fp, entry, 16))
            return false;
    }
    ProgressMinor(num_lumps + 2, num_lumps + 3);

    PutLong(header + 8, (int)dir_offset);
    if (fseek(fp, 8, SEEK_SET) != 0 || !WriteAll(fp, header + 8, 4))
        return false;
    // Flushing here brings out failures of buffered writes while they can still be reported.
    return fflush(fp) == 0 && !ferror(fp);
}

// Returns 0 on success and 3 on failure, with the error message set.
int WriteFile(const char *path)
{
    if (cur_lump)
        InternalError("WAD_WriteFile: lump not finished.\n");

    std::string temp_path = std::string(path) + ".tmp";

    FILE *fp = fopen(temp_path.c_str(), "wb");
    if (!fp)
    {
        SetErrorMsg("Cannot create output file: %s\n[%s]\n", path, strerror(errno));
        return 3;
    }

    bool ok = WriteContents(fp);
    // Saved at once, because the fclose and remove calls that follow can overwrite errno.
    int saved_errno = errno;
    // The file is closed even after a failed write, but a close error counts just when nothing
    // failed before, so the first cause is the one reported.
    if (fclose(fp) != 0 && ok)
    {
        ok = false;
        saved_errno = errno;
    }

    if (ok && rename(temp_path.c_str(), path) != 0)
    {
        ok = false;
        saved_errno = errno;
    }

    if (!ok)
    {
        remove(temp_path.c_str());
        SetErrorMsg("Cannot write output file: %s\n[%s]\n", path,
                    strerror(saved_errno ? saved_errno : EIO));
        return 3;
    }
    return 0;
}

// Frees every lump with its data. The pointers are reset, so a second call does nothing and
// Startup can be called again.
void Shutdown()
{
    if (lumplist)
    {
        for (int i = 0; i < num_lumps; i++)
        {
            free(lumplist[i]->lump_data);
            free(lumplist[i]);
        }
        free(lumplist);
    }
    lumplist = nullptr;
    num_lumps = 0;
    cur_lump = nullptr;
}
}
}
