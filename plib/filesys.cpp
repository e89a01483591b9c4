// The file system over POSIX: directory listing with Windows-style
// wildcards, whole-file operations with the Windows results (rename never
// replaces, copy does), file times, the current directory and the
// program's location from /proc/self/exe.
#include "plib/filesys.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plib/path.h"
#include "plib/report.h"

namespace plib
{
static char *CopyName(const char *name)
{
    if (!name)
        return nullptr;
    size_t length = std::strlen(name);
    char *copy = new char[length + 1];
    std::memcpy(copy, name, length + 1);
    return copy;
}

filesys_direntry_c::filesys_direntry_c(const char *name, uint32_t size, bool is_dir)
    : name(CopyName(name)), size(size), is_dir(is_dir)
{
}

filesys_direntry_c::filesys_direntry_c(const filesys_direntry_c &other)
    : name(CopyName(other.name)), size(other.size), is_dir(other.is_dir)
{
}

filesys_direntry_c::~filesys_direntry_c()
{
    delete[] name;
}

filesys_direntry_c &filesys_direntry_c::operator=(const filesys_direntry_c &other)
{
    if (this != &other)
    {
        char *copy = CopyName(other.name);
        delete[] name;
        name = copy;
        size = other.size;
        is_dir = other.is_dir;
    }
    return *this;
}

filesystem_dir_c::filesystem_dir_c() : array_c(sizeof(filesys_direntry_c))
{
}

filesystem_dir_c::~filesystem_dir_c()
{
    Clear();
}

bool filesystem_dir_c::AddEntry(const filesys_direntry_c *entry)
{
    PLIB_ASSERT(entry);
    void *slot = ExpandAtTail();
    if (!slot)
        return false;
    new (slot) filesys_direntry_c(*entry);
    return true;
}

filesys_direntry_c *filesystem_dir_c::operator[](int index) const
{
    return static_cast<filesys_direntry_c *>(FetchObject(index));
}

void filesystem_dir_c::CleanupObject(void *record)
{
    static_cast<filesys_direntry_c *>(record)->~filesys_direntry_c();
}

// A Windows-style wildcard: '*' matches any run of characters, '?' any one,
// letters without regard to case, and "*.*" every name (with a dot or not).
static bool MatchWildcard(const char *mask, const char *name)
{
    if (std::strcmp(mask, "*.*") == 0)
        return true;

    // The latest '*' and the name position it was tried at: on a mismatch
    // the star takes one more character and matching resumes after it.
    const char *star = nullptr;
    const char *resume = nullptr;
    while (*name)
    {
        if (*mask == '*')
        {
            star = mask++;
            resume = name;
        }
        else if (*mask == '?' ||
                 std::tolower((unsigned char)*mask) == std::tolower((unsigned char)*name))
        {
            mask++;
            name++;
        }
        else if (star)
        {
            mask = star + 1;
            name = ++resume;
        }
        else
            return false;
    }
    while (*mask == '*')
        mask++;
    return *mask == 0;
}

static bool IsDotName(const char *name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// The listed entry for `name` in the open directory; a name that cannot be
// followed (a dangling link) is described by itself.
static void DescribeEntry(int dir_fd, const char *name, filesys_direntry_c &entry)
{
    struct stat st;
    if (fstatat(dir_fd, name, &st, 0) != 0 &&
        fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        std::memset(&st, 0, sizeof(st));

    entry.is_dir = S_ISDIR(st.st_mode);
    entry.size = entry.is_dir ? 0 : (uint32_t)st.st_size;
}

bool FS_ReadDir(filesystem_dir_c *dir, const char *path, const char *mask)
{
    if (!dir || !path || !mask)
        return false;

    DIR *handle = opendir(path);
    if (!handle)
        return false;

    // "." and ".." count as found, as the first entries of a listing do, so
    // "*.*" on an empty directory succeeds with no entries; the old listing
    // is released only once something matched.
    bool found = false;
    bool complete = true;
    while (struct dirent *de = readdir(handle))
    {
        if (!MatchWildcard(mask, de->d_name))
            continue;
        if (!found)
        {
            dir->Clear();
            found = true;
        }
        if (IsDotName(de->d_name))
            continue;

        filesys_direntry_c entry(de->d_name, 0, false);
        DescribeEntry(dirfd(handle), de->d_name, entry);
        if (!dir->AddEntry(&entry))
        {
            complete = false;
            break;
        }
    }
    closedir(handle);
    return found && complete;
}

bool FS_IsDir(const char *path)
{
    PLIB_ASSERT(path);
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode) && access(path, X_OK) == 0;
}

bool FS_MakeDir(const char *path)
{
    PLIB_ASSERT(path);
    return mkdir(path, 0777) == 0;
}

bool FS_RemoveDir(const char *path)
{
    PLIB_ASSERT(path);
    return rmdir(path) == 0;
}

// Writes all of `count` bytes, through short writes and interruptions.
static bool WriteAll(int fd, const char *data, ssize_t count)
{
    while (count > 0)
    {
        ssize_t done = write(fd, data, count);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        count -= done;
    }
    return true;
}

static bool CopyContents(int from, int to)
{
    char buffer[65536];
    for (;;)
    {
        ssize_t got = read(from, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!WriteAll(to, buffer, got))
            return false;
    }
}

bool FS_Copy(const char *src, const char *dest)
{
    PLIB_ASSERT(src && dest);

    int from = open(src, O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return false;

    // Only regular files are copied, and never onto themselves: opening
    // the destination empties it, which would lose the source.
    struct stat src_st, dest_st;
    bool ok = fstat(from, &src_st) == 0 && S_ISREG(src_st.st_mode);
    if (ok && stat(dest, &dest_st) == 0)
        ok = !(dest_st.st_dev == src_st.st_dev && dest_st.st_ino == src_st.st_ino);
    if (!ok)
    {
        close(from);
        return false;
    }

    int to = open(dest, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, src_st.st_mode & 0777);
    if (to < 0)
    {
        close(from);
        return false;
    }
    ok = CopyContents(from, to);
    close(from);
    return close(to) == 0 && ok;
}

bool FS_Delete(const char *name)
{
    PLIB_ASSERT(name);
    return unlink(name) == 0;
}

bool FS_Rename(const char *old_name, const char *new_name)
{
    PLIB_ASSERT(old_name && new_name);

    if (renameat2(AT_FDCWD, old_name, AT_FDCWD, new_name, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;

    // A file system without the no-replace rename: a new hard link fails
    // on an existing target just the same.
    if (link(old_name, new_name) != 0)
        return false;
    if (unlink(old_name) != 0)
    {
        unlink(new_name);
        return false;
    }
    return true;
}

bool FS_Replace(const char *old_name, const char *new_name)
{
    PLIB_ASSERT(old_name && new_name);
    return rename(old_name, new_name) == 0;
}

bool FS_Exchange(const char *a, const char *b)
{
    PLIB_ASSERT(a && b);
    return renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE) == 0;
}

bool FS_SyncClose(FILE *fp)
{
    PLIB_ASSERT(fp);
    bool ok = fflush(fp) == 0 && !ferror(fp);
    ok = fsync(fileno(fp)) == 0 && ok;
    ok = fclose(fp) == 0 && ok;
    return ok;
}

bool FS_GetModifiedTime(const char *name, timestamp_c &time)
{
    PLIB_ASSERT(name);
    struct stat st;
    if (stat(name, &st) != 0)
        return false;

    struct tm utc;
    if (!gmtime_r(&st.st_mtime, &utc) || utc.tm_year + 1900 < 0 ||
        utc.tm_year + 1900 > UINT16_MAX)
        return false;
    time.Set((uint8_t)utc.tm_mday, (uint8_t)(utc.tm_mon + 1), (uint16_t)(utc.tm_year + 1900),
             (uint8_t)utc.tm_hour, (uint8_t)utc.tm_min, (uint8_t)utc.tm_sec);
    return true;
}

bool FS_GetCurrDir(char *buffer, unsigned int size)
{
    PLIB_ASSERT(buffer);
    return size > 0 && getcwd(buffer, size) != nullptr;
}

bool FS_SetCurrDir(const char *path)
{
    PLIB_ASSERT(path);
    return chdir(path) == 0;
}

char *GetExecutablePath(const char *argv0)
{
    PLIB_ASSERT(argv0);

    char program[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", program, sizeof(program));
    if (length > 0 && length < (ssize_t)sizeof(program))
    {
        program[length] = 0;
        if (access(program, F_OK) == 0)
            return strdup(PATH_GetDir(program).c_str());
    }
    return strdup(PATH_GetDir(argv0).c_str());
}

char *GetResourcePath()
{
    return strdup(".");
}
}
