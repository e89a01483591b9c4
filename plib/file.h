// The abstract file that every byte read from disk or from an archive
// passes through, its stdio, memory and window variants, and opening named
// files by access flags.
#ifndef PLIB_FILE_H
#define PLIB_FILE_H

#include <cstdint>
#include <cstdio>

namespace plib
{
// Seek origins.
constexpr int FS_SEEK_START = 0;
constexpr int FS_SEEK_CURRENT = 1;
constexpr int FS_SEEK_END = 2;

// Access flags. Every mode made from them is binary, so FS_OPEN_BINARY
// changes nothing; a set without read, write or append is refused.
constexpr unsigned int FS_OPEN_READ = 1;
constexpr unsigned int FS_OPEN_WRITE = 2;
constexpr unsigned int FS_OPEN_APPEND = 4;
constexpr unsigned int FS_OPEN_BINARY = 8;

class file_c
{
public:
    virtual ~file_c() {}

    virtual int GetLength() = 0;
    virtual int GetPosition() = 0;
    virtual unsigned int Read(void *dest, unsigned int size) = 0;
    virtual unsigned int Write(const void *src, unsigned int size) = 0;
    virtual bool Seek(int offset, int origin) = 0;

    // Reads the rest of the file, at most max_size bytes, into a new[]
    // buffer with a zero byte after the data; null when fewer bytes arrive
    // than the length promised. Pass INT_MAX for the whole rest.
    unsigned char *LoadIntoMemory(int max_size);
};

// A stdio stream, owned: deleting the file closes it.
class ansi_file_c : public file_c
{
public:
    explicit ansi_file_c(FILE *stream);
    ~ansi_file_c();

    ansi_file_c(const ansi_file_c &) = delete;
    ansi_file_c &operator=(const ansi_file_c &) = delete;

    int GetLength() override;
    int GetPosition() override;
    unsigned int Read(void *dest, unsigned int size) override;
    unsigned int Write(const void *src, unsigned int size) override;
    bool Seek(int offset, int origin) override;

private:
    FILE *fp;
};

// A read-only file over a block of memory, either a private copy or the
// caller's block, which must then outlive the file.
class mem_file_c : public file_c
{
public:
    mem_file_c(const unsigned char *block, int length, bool copy);
    ~mem_file_c();

    mem_file_c(const mem_file_c &) = delete;
    mem_file_c &operator=(const mem_file_c &) = delete;

    int GetLength() override;
    int GetPosition() override;
    unsigned int Read(void *dest, unsigned int size) override;
    unsigned int Write(const void *src, unsigned int size) override;
    bool Seek(int offset, int origin) override;

private:
    const unsigned char *data;
    int length;
    int position;
    bool owns_copy;
};

// A read-only window of `length` bytes at `start` inside a parent file,
// which it does not own. It positions the parent when made and on every
// Seek and otherwise reads from wherever the parent stands, so nothing else
// may move the parent while the window is in use. A window that does not
// lie inside its parent is refused: it is empty and reads give 0.
class sub_file_c : public file_c
{
public:
    sub_file_c(file_c *parent, int start, int length);
    // For a caller that knows the parent's length already, which spares
    // the parent a measurement.
    sub_file_c(file_c *parent, int start, int length, int parent_length);
    ~sub_file_c() {}

    sub_file_c(const sub_file_c &) = delete;
    sub_file_c &operator=(const sub_file_c &) = delete;

    int GetLength() override;
    int GetPosition() override;
    unsigned int Read(void *dest, unsigned int size) override;
    unsigned int Write(const void *src, unsigned int size) override;
    bool Seek(int offset, int origin) override;

private:
    file_c *parent;
    int start;
    int length;
    int remain;
};

// The desired access, share mode and creation disposition of a Win32
// CreateFileA call for a set of access flags.
struct createfile_s
{
    uint32_t access;
    uint32_t share;
    uint32_t disposition;
};

constexpr uint32_t FS_WIN32_GENERIC_READ = 0x80000000u;
constexpr uint32_t FS_WIN32_GENERIC_WRITE = 0x40000000u;
constexpr uint32_t FS_WIN32_FILE_SHARE_READ = 1;
constexpr uint32_t FS_WIN32_OPEN_EXISTING = 3;
constexpr uint32_t FS_WIN32_OPEN_ALWAYS = 4;

// A new file for the name (the caller deletes it), or null for a refused
// flag set or a file that cannot be opened.
file_c *FS_Open(const char *name, unsigned int flags);
// Really opens the file in the flags' mode and closes it again, so a test
// with write flags creates or empties the file.
bool FS_Access(const char *name, unsigned int flags);
// The stdio mode of the flags into `mode` (room for 4 characters).
bool FS_FlagsToAnsiMode(int flags, char *mode);
bool FS_BuildWin32FileStruct(int flags, createfile_s *info);
}

#endif
