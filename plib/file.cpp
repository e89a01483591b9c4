// Files: stdio streams, memory blocks and windows onto other files behind
// one interface, and the access-flag table that opens named files.
#include "plib/file.h"

#include <climits>
#include <cstring>

#include "plib/report.h"

namespace plib
{
// What a set of read, write and append bits means, indexed by those three
// bits; a row without a mode is refused.
struct access_mode_s
{
    const char *mode;
    createfile_s win32;
};

static const access_mode_s access_modes[8] = {
    {nullptr, {0, 0, 0}},
    {"rb", {FS_WIN32_GENERIC_READ, FS_WIN32_FILE_SHARE_READ, FS_WIN32_OPEN_EXISTING}},
    {"wb", {FS_WIN32_GENERIC_WRITE, 0, FS_WIN32_OPEN_ALWAYS}},
    {"wb+", {FS_WIN32_GENERIC_READ | FS_WIN32_GENERIC_WRITE, 0, FS_WIN32_OPEN_ALWAYS}},
    {"ab", {FS_WIN32_GENERIC_WRITE, 0, FS_WIN32_OPEN_EXISTING}},
    {"ab+", {FS_WIN32_GENERIC_READ | FS_WIN32_GENERIC_WRITE, 0, FS_WIN32_OPEN_EXISTING}},
    {nullptr, {0, 0, 0}},
    {nullptr, {0, 0, 0}},
};

static const access_mode_s &AccessMode(int flags)
{
    return access_modes[flags & (FS_OPEN_READ | FS_OPEN_WRITE | FS_OPEN_APPEND)];
}

// The new position of a Seek in a file of `length` bytes standing at
// `position`, or -1 for an unknown origin or a target outside 0 .. length
// (computed wide, so no offset can overflow it).
static int SeekTarget(int offset, int origin, int position, int length)
{
    long long base;
    switch (origin)
    {
    case FS_SEEK_START: base = 0; break;
    case FS_SEEK_CURRENT: base = position; break;
    case FS_SEEK_END: base = length; break;
    default: return -1;
    }
    long long target = offset + base;
    if (target < 0 || target > length)
        return -1;
    return (int)target;
}

unsigned char *file_c::LoadIntoMemory(int max_size)
{
    PLIB_ASSERT(max_size >= 0);

    int avail = GetLength() - GetPosition();
    if (avail < 0)
    {
        plib::Warning("file_c::LoadIntoMemory : position > length.\n");
        avail = 0;
    }
    int n = max_size < avail ? max_size : avail;

    // Always terminated, so text lumps can be used as strings directly.
    unsigned char *buffer = new unsigned char[(size_t)n + 1];
    buffer[n] = 0;

    if (Read(buffer, (unsigned int)n) != (unsigned int)n)
    {
        delete[] buffer;
        return nullptr;
    }
    return buffer;
}

ansi_file_c::ansi_file_c(FILE *stream) : fp(stream)
{
}

ansi_file_c::~ansi_file_c()
{
    if (fp)
        fclose(fp);
}

int ansi_file_c::GetLength()
{
    PLIB_ASSERT(fp);
    long position = ftell(fp);
    fseek(fp, 0, SEEK_END);
    long length = ftell(fp);
    fseek(fp, position, SEEK_SET);
    return (int)length;
}

int ansi_file_c::GetPosition()
{
    PLIB_ASSERT(fp);
    return (int)ftell(fp);
}

unsigned int ansi_file_c::Read(void *dest, unsigned int size)
{
    PLIB_ASSERT(fp && dest);
    return (unsigned int)fread(dest, 1, size, fp);
}

unsigned int ansi_file_c::Write(const void *src, unsigned int size)
{
    PLIB_ASSERT(fp && src);
    return (unsigned int)fwrite(src, 1, size, fp);
}

bool ansi_file_c::Seek(int offset, int origin)
{
    static const int stdio_origins[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < FS_SEEK_START || origin > FS_SEEK_END)
        plib::FatalError("ansi_file_c::Seek : illegal seekpoint value.\n");
    PLIB_ASSERT(fp);
    return fseek(fp, offset, stdio_origins[origin]) == 0;
}

mem_file_c::mem_file_c(const unsigned char *block, int length, bool copy)
    : data(nullptr), length(length), position(0), owns_copy(false)
{
    PLIB_ASSERT(block && length >= 0);
    if (length == 0)
        return;

    if (copy)
    {
        unsigned char *own = new unsigned char[length];
        std::memcpy(own, block, length);
        data = own;
        owns_copy = true;
    }
    else
        data = block;
}

mem_file_c::~mem_file_c()
{
    if (owns_copy)
        delete[] data;
}

int mem_file_c::GetLength()
{
    return length;
}

int mem_file_c::GetPosition()
{
    return position;
}

unsigned int mem_file_c::Read(void *dest, unsigned int size)
{
    PLIB_ASSERT(dest);
    unsigned int avail = (unsigned int)(length - position);
    unsigned int n = size < avail ? size : avail;
    if (n > 0)
        std::memcpy(dest, data + position, n);
    position += (int)n;
    return n;
}

unsigned int mem_file_c::Write(const void *, unsigned int)
{
    plib::FatalError("mem_file_c::Write called.\n");
}

bool mem_file_c::Seek(int offset, int origin)
{
    int target = SeekTarget(offset, origin, position, length);
    if (target < 0)
        return false;
    position = target;
    return true;
}

// The window's own checks, made before the parent is touched.
static int MeasureParent(file_c *parent, int start, int length)
{
    PLIB_ASSERT(parent && start >= 0 && length >= 0);
    return parent->GetLength();
}

sub_file_c::sub_file_c(file_c *parent, int start, int length)
    : sub_file_c(parent, start, length, MeasureParent(parent, start, length))
{
}

sub_file_c::sub_file_c(file_c *parent, int start, int length, int parent_length)
    : parent(parent), start(start), length(length), remain(length)
{
    PLIB_ASSERT(parent && start >= 0 && length >= 0);

    // A window reaching past its parent would read bytes that are not the
    // window's; it is refused and left empty.
    bool inside = start <= parent_length && length <= parent_length - start;
    if (!inside || !parent->Seek(start, FS_SEEK_START))
    {
        this->length = 0;
        remain = 0;
    }
}

int sub_file_c::GetLength()
{
    return length;
}

int sub_file_c::GetPosition()
{
    return length - remain;
}

unsigned int sub_file_c::Read(void *dest, unsigned int size)
{
    unsigned int n = size < (unsigned int)remain ? size : (unsigned int)remain;
    if (n == 0)
        return 0;
    unsigned int got = parent->Read(dest, n);
    remain -= (int)got;
    return got;
}

unsigned int sub_file_c::Write(const void *, unsigned int)
{
    plib::FatalError("sub_file_c::Write called.\n");
}

bool sub_file_c::Seek(int offset, int origin)
{
    int target = SeekTarget(offset, origin, GetPosition(), length);
    if (target < 0)
        return false;
    remain = length - target;
    // The window lies inside the parent, so start + target cannot overflow.
    return parent->Seek(start + target, FS_SEEK_START);
}

bool FS_FlagsToAnsiMode(int flags, char *mode)
{
    const char *text = AccessMode(flags).mode;
    if (!text)
        return false;
    PLIB_ASSERT(mode);
    std::strcpy(mode, text);
    return true;
}

bool FS_BuildWin32FileStruct(int flags, createfile_s *info)
{
    if (flags == 0)
        return false;
    PLIB_ASSERT(info);
    const access_mode_s &row = AccessMode(flags);
    if (!row.mode)
        return false;
    *info = row.win32;
    return true;
}

// Refused flag sets never touch the disk.
static FILE *OpenStream(const char *name, unsigned int flags)
{
    PLIB_ASSERT(name);
    const char *mode = AccessMode((int)flags).mode;
    return mode ? fopen(name, mode) : nullptr;
}

file_c *FS_Open(const char *name, unsigned int flags)
{
    FILE *fp = OpenStream(name, flags);
    return fp ? new ansi_file_c(fp) : nullptr;
}

bool FS_Access(const char *name, unsigned int flags)
{
    FILE *fp = OpenStream(name, flags);
    if (!fp)
        return false;
    fclose(fp);
    return true;
}
}
