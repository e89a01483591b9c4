// Files: the stdio, memory and window variants, LoadIntoMemory, and the
// access-flag table; the lump directory of a real IWAD read through windows.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "plib/file.h"
#include "tests/support/fatal.h"
#include "tests/support/report.h"
#include "tests/support/temp_dir.h"

using namespace plib;

// Checks plib's file classes by comparing what they return with bytes the test already holds, from
// a WAD on disk, from strings in memory or from files it has just written. A window (sub_file_c)
// is laid over a parent file_c and shows one range of it, so most tests build the parent first,
// put windows on it and then read or seek through them. Parents stay alive for as long as their
// windows are used. Buffers from LoadIntoMemory belong to the caller and are freed with delete[].
// Ordinary failures are checked through return values, misuse through the death test at the end.
static const char *const FREEDOOM2 = "/usr/share/games/doom/freedoom2.wad";

static const unsigned char *Bytes(const std::string &s)
{
    return reinterpret_cast<const unsigned char *>(s.data());
}

static std::string ReadAll(file_c &file, unsigned int size)
{
    // The string starts at the full requested size so that Read has room to write, then shrinks to
    // the count Read returned. A short read therefore shows up as a shorter string, not as
    // trailing zeros.
    std::string out(size, '\0');
    out.resize(file.Read(&out[0], size));
    return out;
}

static int Le32At(const std::string &data, size_t pos)
{
    // Puts the number together byte by byte, lowest first, so the result does not depend on the
    // host's byte order: 0C 00 00 00 gives 12. The top byte is shifted as unsigned because a value
    // of 128 or more would not fit a signed int. The caller must make sure that pos + 3 lies
    // inside data.
    const unsigned char *p = Bytes(data) + pos;
    return (int)(p[0] | (p[1] << 8) | (p[2] << 16) | ((unsigned)p[3] << 24));
}

// Reads the IWAD's directory through a window and every lump through a
// window of its own, directly and nested inside a window over the whole lump
// area, and compares each with the bytes of the file read in one go.
TEST(FileTest, Freedoom2LumpsThroughWindows)
{
    std::string whole = krag_test::ReadFile(FREEDOOM2);
    ASSERT_GT(whole.size(), 12u);

    std::unique_ptr<file_c> wad(FS_Open(FREEDOOM2, FS_OPEN_READ | FS_OPEN_BINARY));
    ASSERT_NE(wad, nullptr);
    ASSERT_EQ(wad->GetLength(), (int)whole.size());

    char header[12];
    ASSERT_EQ(wad->Read(header, 12), 12u);
    ASSERT_EQ(std::memcmp(header, "IWAD", 4), 0);
    // After the four-byte tag, the 12-byte header holds the lump count at offset 4 and the
    // directory's offset at 8.
    int numlumps = Le32At(std::string(header, 12), 4);
    int dir_start = Le32At(std::string(header, 12), 8);
    ASSERT_GT(numlumps, 1000);

    std::string directory;
    {
        // A directory entry takes 16 bytes, with the lump's position at offset 0 and its size at
        // 4. The text taken from this window supplies the positions and sizes for the loop below.
        sub_file_c dir_window(wad.get(), dir_start, numlumps * 16);
        unsigned char *dir = dir_window.LoadIntoMemory(INT_MAX);
        ASSERT_NE(dir, nullptr);
        directory.assign(reinterpret_cast<char *>(dir), numlumps * 16);
        delete[] dir;
        EXPECT_EQ(directory, whole.substr(dir_start, numlumps * 16));
    }

    int checked = 0;
    for (int i = 0; i < numlumps; i++)
    {
        int pos = Le32At(directory, i * 16);
        int size = Le32At(directory, i * 16 + 4);
        // An empty lump has no bytes to compare, so it is skipped and does not count towards
        // checked.
        if (size == 0)
            continue;
        std::string expected = whole.substr(pos, size);

        sub_file_c lump(wad.get(), pos, size);
        ASSERT_EQ(lump.GetLength(), size);
        unsigned char *data = lump.LoadIntoMemory(INT_MAX);
        ASSERT_NE(data, nullptr) << "lump " << i;
        EXPECT_EQ(std::string(reinterpret_cast<char *>(data), size), expected) << "lump " << i;
        // LoadIntoMemory adds a zero byte after the data, so the buffer is size + 1 bytes long and
        // index size is valid.
        EXPECT_EQ(data[size], 0);
        EXPECT_EQ(lump.GetPosition(), size);
        delete[] data;

        // The same lump through a window nested in a window over the data
        // area, read from its second half after a seek.
        sub_file_c area(wad.get(), 12, dir_start - 12);
        // Offsets add up through the levels: the outer window starts at 12 and the inner one at
        // pos - 12, which leads back to pos in the file. This needs every non-empty lump to lie
        // between the header and the directory.
        sub_file_c nested(&area, pos - 12, size);
        ASSERT_TRUE(nested.Seek(size / 2, FS_SEEK_START));
        // Asks for more than is left, so the window has to stop at its own end and not run on into
        // the next lump. With size 5 the seek goes to 2 and 3 bytes come back.
        EXPECT_EQ(ReadAll(nested, size), expected.substr(size / 2)) << "lump " << i;
        // The header's values have been extracted by now, so its array serves as a scratch buffer
        // here.
        EXPECT_EQ(nested.Read(header, 1), 0u);
        checked++;
    }
    EXPECT_GT(checked, 1000);
}

TEST(FileTest, WindowReadsItsBytesInPiecesThenZero)
{
    // Each byte holds its own offset, so a window that starts in the wrong place gives visibly
    // wrong values.
    std::string block;
    for (int i = 0; i < 200; i++)
        block += (char)i;
    mem_file_c parent(Bytes(block), (int)block.size(), false);

    sub_file_c window(&parent, 100, 20);
    std::string got = ReadAll(window, 7);
    got += ReadAll(window, 7);
    // 14 of the 20 bytes are gone by now, so this request for 100 yields the last 6.
    got += ReadAll(window, 100);
    EXPECT_EQ(got, block.substr(100, 20));
    EXPECT_EQ(ReadAll(window, 5), "");
    EXPECT_EQ(window.GetPosition(), 20);

    // Five back from the end of a 20-byte window is position 15, which is byte 115 of the parent.
    EXPECT_TRUE(window.Seek(-5, FS_SEEK_END));
    EXPECT_EQ(window.GetPosition(), 15);
    EXPECT_EQ(ReadAll(window, 100), block.substr(115, 5));
}

// Seek rules shared by the memory file and the window: out-of-range targets
// and unknown origins are refused and leave the position alone.
TEST(FileTest, SeekBoundsOfMemoryFileAndWindow)
{
    std::string block(50, 'x');
    mem_file_c mem(Bytes(block), 10, true);
    mem_file_c parent(Bytes(block), 50, false);
    // Both files are 10 bytes long, so one set of expectations fits both, although this window's
    // parent has 20 more bytes after it.
    sub_file_c window(&parent, 30, 10);

    for (file_c *file : {(file_c *)&mem, (file_c *)&window})
    {
        // Position 4 is the base for the refusals that follow: 11 is one past the end, 4 - 5 is
        // below zero, and 10 + 1 is past the end again.
        ASSERT_TRUE(file->Seek(4, FS_SEEK_START));
        EXPECT_FALSE(file->Seek(11, FS_SEEK_START));
        EXPECT_FALSE(file->Seek(-5, FS_SEEK_CURRENT));
        EXPECT_FALSE(file->Seek(1, FS_SEEK_END));
        EXPECT_FALSE(file->Seek(0, 3));
        // 10 + INT_MAX does not fit an int, so the bounds check must not rely on a sum that has
        // wrapped round.
        EXPECT_FALSE(file->Seek(INT_MAX, FS_SEEK_END));
        EXPECT_FALSE(file->Seek(INT_MIN, FS_SEEK_CURRENT));
        EXPECT_EQ(file->GetPosition(), 4);
        EXPECT_TRUE(file->Seek(3, FS_SEEK_CURRENT));
        EXPECT_EQ(file->GetPosition(), 7);
        // The end itself, position 10, is a valid target; only positions beyond it are refused.
        EXPECT_TRUE(file->Seek(0, FS_SEEK_END));
        EXPECT_EQ(file->GetPosition(), 10);
    }
}

// A window that does not lie inside its parent is refused: empty, reads 0,
// whether it measures the parent or is given the parent's length.
TEST(FileTest, WindowOutsideParentIsRefused)
{
    std::string block(100, 'y');
    mem_file_c parent(Bytes(block), 100, false);
    struct
    {
        // For a parent of 100 bytes: a start past the end even with no length, an end at 101, a
        // length of 101, and two pairs whose sum overflows an int.
        int start, length;
    } cases[] = {{101, 0}, {90, 11}, {0, 101}, {INT_MAX, 10}, {50, INT_MAX}};
    for (auto c : cases)
    {
        sub_file_c measured(&parent, c.start, c.length);
        sub_file_c given(&parent, c.start, c.length, 100);
        for (sub_file_c *window : {&measured, &given})
        {
            char byte;
            EXPECT_EQ(window->GetLength(), 0) << c.start << "+" << c.length;
            EXPECT_EQ(window->Read(&byte, 1), 0u) << c.start << "+" << c.length;
            EXPECT_FALSE(window->Seek(1, FS_SEEK_START));
        }
    }

    // The given length is the one that counts: a window inside the block
    // but past what the caller says the parent holds is refused.
    sub_file_c past_given(&parent, 40, 20, 50);
    // 40 + 20 = 60 passes the given 50 although the block has 100 bytes; the next window ends at
    // exactly 50 and is accepted.
    EXPECT_EQ(past_given.GetLength(), 0);
    sub_file_c within_given(&parent, 40, 10, 50);
    EXPECT_EQ(ReadAll(within_given, 20), block.substr(40, 10));

    sub_file_c exact(&parent, 100, 0);
    EXPECT_EQ(exact.GetLength(), 0);
    sub_file_c tail(&parent, 90, 10);
    EXPECT_EQ(ReadAll(tail, 20), block.substr(90));
}

TEST(FileTest, EmptyMemoryFile)
{
    // The constructor asserts a non-null block even for length 0, so an empty file still needs an
    // address.
    unsigned char dummy = 0;
    mem_file_c empty(&dummy, 0, true);
    char byte;
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_EQ(empty.Read(&byte, 1), 0u);
    EXPECT_TRUE(empty.Seek(0, FS_SEEK_START));
    EXPECT_TRUE(empty.Seek(0, FS_SEEK_END));
}

TEST(FileTest, LoadIntoMemoryLimitsAndEnds)
{
    std::string block = "0123456789";
    mem_file_c file(Bytes(block), 10, false);

    // Loading starts at the current position and moves it on, so the second load continues at 3
    // and returns the remaining 7 bytes.
    unsigned char *part = file.LoadIntoMemory(3);
    ASSERT_NE(part, nullptr);
    EXPECT_STREQ(reinterpret_cast<char *>(part), "012");
    EXPECT_EQ(file.GetPosition(), 3);
    delete[] part;

    unsigned char *rest = file.LoadIntoMemory(INT_MAX);
    EXPECT_STREQ(reinterpret_cast<char *>(rest), "3456789");
    delete[] rest;

    // At the end: a one-byte buffer with only the terminator, not null.
    unsigned char *none = file.LoadIntoMemory(INT_MAX);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none[0], 0);
    delete[] none;
}

TEST(FileTest, LoadIntoMemoryPastEndWarns)
{
    krag_test::temp_dir_c dir;
    std::string path = dir.Write("short.bin", "abc");
    std::unique_ptr<file_c> file(FS_Open(path.c_str(), FS_OPEN_READ | FS_OPEN_BINARY));
    ASSERT_NE(file, nullptr);
    // The stdio file accepts a seek past its end, unlike the memory file and the window. That is
    // how the position gets to 10 in a file of 3 bytes.
    ASSERT_TRUE(file->Seek(10, FS_SEEK_START));

    // The log slot points at this temporary file only during the load, so it holds just what the
    // load printed. The slot is null again before the file is closed.
    FILE *log = tmpfile();
    *krag_test::LogSlot() = log;
    unsigned char *data = file->LoadIntoMemory(INT_MAX);
    *krag_test::LogSlot() = nullptr;

    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[0], 0);
    delete[] data;

    rewind(log);
    char text[200] = {};
    size_t got = fread(text, 1, sizeof(text) - 1, log);
    fclose(log);
    EXPECT_EQ(std::string(text, got), "WARNING: file_c::LoadIntoMemory : position > length.\n");
}

// A file that delivers fewer bytes than its length promises (a file cut
// short while open): LoadIntoMemory gives null, also through a window.
TEST(FileTest, LoadIntoMemoryShortReadGivesNull)
{
    // Halves each request while GetLength still reports the full length, so a request for 15 bytes
    // delivers 7. It relies on loads and windows reaching the data through the virtual Read.
    class short_file_c : public mem_file_c
    {
    public:
        using mem_file_c::mem_file_c;
        unsigned int Read(void *dest, unsigned int size) override
        {
            return mem_file_c::Read(dest, size / 2);
        }
    };
    std::string block(20, 'z');
    short_file_c file(Bytes(block), 20, false);
    sub_file_c window(&file, 5, 15);
    EXPECT_EQ(window.LoadIntoMemory(INT_MAX), nullptr);
    EXPECT_EQ(file.LoadIntoMemory(INT_MAX), nullptr);
}

TEST(FileTest, AccessFlagTable)
{
    // The flags act as bits: 1 reads, 2 writes, 4 appends. So 3 gives "wb+" and 5 gives "ab+",
    // while 6 joins write and append and has no mode. A null mode marks flags that both functions
    // must refuse.
    struct
    {
        int flags;
        const char *mode;
        createfile_s win32;
    } rows[] = {
        {0, nullptr, {}},
        {FS_OPEN_BINARY, nullptr, {}},
        {1, "rb", {FS_WIN32_GENERIC_READ, FS_WIN32_FILE_SHARE_READ, FS_WIN32_OPEN_EXISTING}},
        {9, "rb", {FS_WIN32_GENERIC_READ, FS_WIN32_FILE_SHARE_READ, FS_WIN32_OPEN_EXISTING}},
        {2, "wb", {FS_WIN32_GENERIC_WRITE, 0, FS_WIN32_OPEN_ALWAYS}},
        {4, "ab", {FS_WIN32_GENERIC_WRITE, 0, FS_WIN32_OPEN_EXISTING}},
        {3, "wb+", {FS_WIN32_GENERIC_READ | FS_WIN32_GENERIC_WRITE, 0, FS_WIN32_OPEN_ALWAYS}},
        {5, "ab+", {FS_WIN32_GENERIC_READ | FS_WIN32_GENERIC_WRITE, 0, FS_WIN32_OPEN_EXISTING}},
        {6, nullptr, {}},
        {7, nullptr, {}},
        {15, nullptr, {}},
    };
    for (auto &row : rows)
    {
        // Four chars hold the longest mode, "wb+", with its terminator.
        char mode[4] = "";
        // The nines match no expected row, so a field the function fails to fill in is noticed.
        createfile_s info = {9, 9, 9};
        EXPECT_EQ(FS_FlagsToAnsiMode(row.flags, mode), row.mode != nullptr) << row.flags;
        EXPECT_EQ(FS_BuildWin32FileStruct(row.flags, &info), row.mode != nullptr) << row.flags;
        if (!row.mode)
            continue;
        EXPECT_STREQ(mode, row.mode);
        EXPECT_EQ(info.access, row.win32.access) << row.flags;
        EXPECT_EQ(info.share, row.win32.share) << row.flags;
        EXPECT_EQ(info.disposition, row.win32.disposition) << row.flags;
    }
    EXPECT_FALSE(FS_BuildWin32FileStruct(0, nullptr));
}

TEST(FileTest, OpenAndAccessNamedFiles)
{
    krag_test::temp_dir_c dir;
    std::string path = dir.File("new.txt");

    // Write and append together are refused before anything is created, so the path must still be
    // missing in the checks that follow.
    EXPECT_EQ(FS_Open(path.c_str(), FS_OPEN_WRITE | FS_OPEN_APPEND), nullptr);
    EXPECT_FALSE(FS_Access(path.c_str(), FS_OPEN_READ));
    EXPECT_FALSE(FS_Access(path.c_str(), FS_OPEN_BINARY));

    {
        // The inner scope closes the file, so its bytes are on disk before the next open.
        std::unique_ptr<file_c> out(FS_Open(path.c_str(), FS_OPEN_WRITE));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->Write("hello", 5), 5u);
    }
    {
        std::unique_ptr<file_c> out(FS_Open(path.c_str(), FS_OPEN_APPEND));
        EXPECT_EQ(out->Write("!", 1), 1u);
    }
    EXPECT_TRUE(FS_Access(path.c_str(), FS_OPEN_READ));

    std::unique_ptr<file_c> in(FS_Open(path.c_str(), FS_OPEN_READ | FS_OPEN_BINARY));
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->GetLength(), 6);
    EXPECT_TRUE(in->Seek(2, FS_SEEK_START));
    // Asking for the length must neither depend on the position nor move it: after the seek to 2
    // it is still 6, and four bytes remain to be read.
    EXPECT_EQ(in->GetLength(), 6);
    EXPECT_EQ(in->GetPosition(), 2);
    EXPECT_EQ(ReadAll(*in, 100), "llo!");
    // Writing to a file opened for reading reports 0 bytes, whereas Write on a memory file or
    // window is fatal.
    EXPECT_EQ(in->Write("x", 1), 0u);

    // A test with write flags really opens the file, emptying it.
    EXPECT_TRUE(FS_Access(path.c_str(), FS_OPEN_WRITE));
    EXPECT_EQ(krag_test::ReadFile(path), "");
}

TEST(FileDeathTest, MisuseIsFatal)
{
    unsigned char byte = 0;
    mem_file_c mem(&byte, 1, false);
    sub_file_c window(&mem, 0, 1);
    // The expected texts include the asserted expressions, so renaming a parameter in the library
    // changes what must be matched here. A negative window start is fatal, while one past the
    // parent's end only gives an empty window.
    KRAG_EXPECT_FATAL(mem.Write(&byte, 1), "mem_file_c::Write called.\n");
    KRAG_EXPECT_FATAL(window.Write(&byte, 1), "sub_file_c::Write called.\n");
    KRAG_EXPECT_FATAL(mem_file_c(nullptr, 0, false), "Assertion 'block && length >= 0'");
    KRAG_EXPECT_FATAL(sub_file_c(&mem, -1, 0), "Assertion 'parent && start >= 0 && length >= 0'");
    KRAG_EXPECT_FATAL(mem.LoadIntoMemory(-1), "Assertion 'max_size >= 0'");
    KRAG_EXPECT_FATAL(FS_Open(nullptr, FS_OPEN_READ), "Assertion 'name'");

    std::unique_ptr<file_c> wad(FS_Open(FREEDOOM2, FS_OPEN_READ));
    ASSERT_NE(wad, nullptr);
    // An unknown origin is fatal for the stdio file, while the memory file and the window just
    // return false.
    KRAG_EXPECT_FATAL(wad->Seek(0, 3), "ansi_file_c::Seek : illegal seekpoint value.\n");
}
