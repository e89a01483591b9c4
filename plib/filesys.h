// The file system outside single files: directories (make, remove, test,
// list with a wildcard), whole-file copy, delete, rename and modification
// time, the current directory and the program's own location.
#ifndef PLIB_FILESYS_H
#define PLIB_FILESYS_H

#include <cstdint>
#include <cstdio>

#include "plib/array.h"
#include "plib/timestamp.h"

namespace plib
{
// One directory entry. The name is an owned character array, so the entry
// stays valid when the listing moves it byte for byte.
class filesys_direntry_c
{
public:
    filesys_direntry_c() : name(nullptr), size(0), is_dir(false) {}
    filesys_direntry_c(const char *name, uint32_t size, bool is_dir);
    filesys_direntry_c(const filesys_direntry_c &other);
    ~filesys_direntry_c();

    filesys_direntry_c &operator=(const filesys_direntry_c &other);

    // The name without any directory part.
    char *name;
    // The low 32 bits of the file size; 0 for directories.
    uint32_t size;
    bool is_dir;
};

// A directory listing in the order the system enumerated it; it owns its
// entries.
class filesystem_dir_c : public array_c
{
public:
    filesystem_dir_c();
    ~filesystem_dir_c();

    // Appends a copy of the entry; false only when the list cannot grow.
    bool AddEntry(const filesys_direntry_c *entry);
    // Entry `index`, or null outside the listing.
    filesys_direntry_c *operator[](int index) const;

protected:
    void CleanupObject(void *record) override;
};

// Lists the entries of `path` whose names match the wildcard `mask` ('*'
// any run, '?' any one character, case ignored, "*.*" every name; "." and
// ".." are never listed). When nothing matches or the directory cannot be
// read, it returns false and leaves `dir` as it was.
bool FS_ReadDir(filesystem_dir_c *dir, const char *path, const char *mask);

// True when `path` is a directory that can be entered.
bool FS_IsDir(const char *path);
// Creates one directory; false when it exists or cannot be made.
bool FS_MakeDir(const char *path);
// Removes an empty directory.
bool FS_RemoveDir(const char *path);
// Copies a file, replacing an existing destination.
bool FS_Copy(const char *src, const char *dest);
bool FS_Delete(const char *name);
// Renames or moves a file; an existing target makes it fail.
bool FS_Rename(const char *old_name, const char *new_name);
// Renames a file over an existing target in one step.
bool FS_Replace(const char *old_name, const char *new_name);
// Swaps two existing entries (files or directories) in one step.
bool FS_Exchange(const char *a, const char *b);
// Flushes a written stream to the disk and closes it; false when any step
// failed (the stream is closed all the same).
bool FS_SyncClose(FILE *fp);
// The last-write time in UTC.
bool FS_GetModifiedTime(const char *name, timestamp_c &time);

// False when the current directory cannot be read or does not fit.
bool FS_GetCurrDir(char *buffer, unsigned int size);
bool FS_SetCurrDir(const char *path);

// The directory that holds the running program, or the directory part of
// `argv0` when the system cannot tell; the caller frees it with free().
char *GetExecutablePath(const char *argv0);
// The directory of the program's resource files ("."); freed with free().
char *GetResourcePath();
}

#endif
