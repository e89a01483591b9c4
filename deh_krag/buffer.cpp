// Memory-held patch buffers and reading a patch file whole into one.
#include "deh_krag/buffer.h"

#include "deh_krag/system.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Deh_Krag
{
// Holds a patch as one private block of bytes with a read position, so that the parser can step
// back, test for binary content or start again without file access. OpenFile loads a file into a
// temporary block, and the constructor copies it, so the caller owns only the returned object.
memory_buffer_c::memory_buffer_c(const char *data, int length)
    : buf_length(length), buf_pos(0)
{
    buf_data = StringNew(length + 1);
    if (length > 0)
        memcpy(buf_data, data, length);
}

memory_buffer_c::~memory_buffer_c()
{
    free(buf_data);
}

bool memory_buffer_c::eof()
{
    return buf_pos >= buf_length;
}

bool memory_buffer_c::error()
{
    return false;
}

int memory_buffer_c::read(void *dest, int count)
{
    int avail = buf_length - buf_pos;
    if (count > avail)
        count = avail;
    if (count <= 0)
        return 0;
    memcpy(dest, buf_data + buf_pos, count);
    buf_pos += count;
    return count;
}

int memory_buffer_c::getch()
{
    if (eof())
        return -1;
    // The cast keeps byte 0xFF at 255, distinct from the -1 that means end of data.
    return (unsigned char)buf_data[buf_pos++];
}

void memory_buffer_c::ungetch(int)
{
    if (buf_pos > 0)
        buf_pos--;
}

bool memory_buffer_c::isBinary() const
{
    if (buf_length == 0)
        return false;

    // Tests 256 bytes of a longer patch, otherwise about three quarters: 100 bytes give 301 / 4 =
    // 75. The count never exceeds the length.
    int test_len = (buf_length > 260) ? 256 : (3 * buf_length + 1) / 4;
    for (int i = 0; i < test_len; i++)
        if (buf_data[i] == 0)
            return true;
    return false;
}

void memory_buffer_c::showProgress()
{
    ProgressMinor(buf_pos, buf_length + 1);
}

namespace Buffer
{
memory_buffer_c *OpenFile(const char *path)
{
    FILE *fp = fopen(path, "rb");
    if (!fp)
    {
        SetErrorMsg("Could not open file: %s\n[%s]\n", path, strerror(errno));
        return nullptr;
    }

    long length = -1;
    if (fseek(fp, 0, SEEK_END) == 0)
        length = ftell(fp);
    // The upper limit leaves room for the extra byte, so length + 1 still fits an int.
    if (length < 0 || length > 0x7FFFFFF0L || fseek(fp, 0, SEEK_SET) != 0)
    {
        SetErrorMsg("Couldn't get file size: %s\n[%s]\n", path, strerror(errno));
        fclose(fp);
        return nullptr;
    }

    char *data = StringNew((int)length + 1);
    size_t got = length ? fread(data, 1, length, fp) : 0;
    bool failed = ferror(fp) || got != (size_t)length;
    fclose(fp);

    if (failed)
    {
        SetErrorMsg("Could not open file: %s\n[%s]\n", path, "read error");
        free(data);
        return nullptr;
    }

    memory_buffer_c *buf = new memory_buffer_c(data, (int)length);
    free(data);
    return buf;
}
}
}
