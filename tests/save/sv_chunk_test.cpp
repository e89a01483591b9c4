// The save file container on fixtures: byte layout, float encoding,
// padding, raw and empty chunks, strings, and damaged files, which are
// refused with a warning and never end the program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "src/save/sv_chunk.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace
{

using bytes_t = std::string;

// Reads four bytes with the lowest first, whatever the byte order of the host. There is no bounds
// check, so at + 3 must lie inside the string.
uint32_t Le32(const bytes_t &b, size_t at)
{
    // The casts to uint8_t keep a char above 0x7F from being sign-extended over the other bytes.
    // The top byte is widened to uint32_t first, because shifting it by 24 as an int could reach
    // the sign bit.
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
           static_cast<uint8_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// The counterpart of Le32. It overwrites four existing bytes and never grows the string.
void SetLe32(bytes_t &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = static_cast<char>(v >> (8 * i));
}

// The Adler-32 sum of the bytes, as the trailer holds it.
uint32_t Adler(const bytes_t &b, size_t length)
{
    // With s1 starting at 1, an empty input sums to 1, not 0. The single byte 97 gives s1 = 98 and
    // s2 = 98, so the result is 0x00620062.
    uint32_t s1 = 1, s2 = 0;
    for (size_t i = 0; i < length; i++)
    {
        // Reducing at each step keeps both sums below 65536, so they fit the two 16-bit halves of
        // the result.
        s1 = (s1 + static_cast<uint8_t>(b[i])) % 65521;
        s2 = (s2 + s1) % 65521;
    }
    return s2 << 16 | s1;
}

bool Exists(const std::string &path)
{
    // Opening for reading stands in for an existence test, so a file that cannot be opened also
    // counts as absent.
    FILE *fp = fopen(path.c_str(), "rb");
    if (fp)
        fclose(fp);
    return fp != nullptr;
}

// The sum covers everything except the last four bytes, where it is stored itself. Call it after
// the other edits, or the sum will be stale again.
void FixChecksum(bytes_t &b) { SetLe32(b, b.size() - 4, Adler(b, b.size() - 4)); }

// Each test gets its own fixture and works on the one path in its directory. The SV_ calls take no
// file handle, so opens and closes, pushes and pops must pair up in order, and a file is closed
// before the next is opened.
class ChunkFile : public ::testing::Test
{
protected:
    std::string Path() const { return dir.File("test.ksg"); }

    // A file of one top-level chunk "Test" made by `fill`.
    template <class F>
    bytes_t Write(F fill, const char *marker = "Test")
    {
        // EXPECT is used here because gtest's ASSERT macros return without a value and so do not
        // compile in a function that returns one.
        EXPECT_TRUE(SV_OpenWriteFile(Path().c_str(), SAVE_VERSION));
        SV_PushWriteChunk(marker);
        fill();
        SV_PopWriteChunk();
        EXPECT_TRUE(SV_CloseWriteFile());
        return krag_test::ReadFile(Path());
    }

    // The header is verified before the contents, and the first failure ends the sequence. Nothing
    // is closed here, so callers run SV_CloseReadFile after a refusal as well as after a success.
    bool OpenChecked()
    {
        if (!SV_OpenReadFile(Path().c_str()))
            return false;
        int version = 0;
        return SV_VerifyHeader(&version) && SV_VerifyContents();
    }

    // Opens the chunk that `Write` made.
    void OpenChunk()
    {
        // A failing ASSERT leaves only this helper; the calling test carries on with its next
        // line.
        ASSERT_TRUE(OpenChecked());
        // Four characters and the terminator, which the string comparison below needs.
        char marker[5];
        // The marker is read first and then handed to SV_PushReadChunk, which enters the chunk.
        // Reading data without the push would skip that step of the format.
        ASSERT_TRUE(SV_GetMarker(marker));
        ASSERT_STREQ(marker, "Test");
        SV_PushReadChunk(marker);
    }

    // Undoes OpenChunk in reverse order: out of the chunk first, then the file.
    void CloseChunk()
    {
        SV_PopReadChunk();
        SV_CloseReadFile();
    }

    krag_test::temp_dir_c dir;
};

TEST_F(ChunkFile, HeaderChunkAndTrailerAreLaidOutByteForByte)
{
    // The four bytes of the value all differ, so a swapped byte order would show. The size adds up
    // as 16 for the header, 12 for the marker and two lengths, 4 for the data and 16 for the
    // trailer, 48 in all.
    const bytes_t b = Write([] { SV_PutInt(0x04030201); });
    ASSERT_EQ(b.size(), 16u + 12u + 4u + 16u);
    EXPECT_EQ(b.substr(0, 8), "KragSave");
    // The explicit length keeps the final zero byte, which would otherwise end the literal early.
    EXPECT_EQ(b.substr(8, 4), bytes_t("\x1A\x0D\x0A\x00", 4));
    EXPECT_EQ(Le32(b, 12), SAVE_VERSION);
    EXPECT_EQ(b.substr(16, 4), "Test");
    // Four bytes do not compress: stored raw, S equal to N.
    EXPECT_EQ(Le32(b, 20), 4u);
    EXPECT_EQ(Le32(b, 24), 4u);
    EXPECT_EQ(b.substr(28, 4), bytes_t("\x01\x02\x03\x04", 4));
    EXPECT_EQ(b.substr(32, 4), "ENDE");
    EXPECT_EQ(b.substr(36, 8), "KragSave");
    // The trailer starts at 32 with four marker bytes and eight bytes of magic, which puts the
    // checksum at 44. It covers all that comes before it.
    EXPECT_EQ(Le32(b, 44), Adler(b, 44));
}

TEST_F(ChunkFile, FloatsAreEncodedAsExponentAndMantissa)
{
    const struct
    {
        float value;
        const char *bytes;
    } rows[] = {
        {1.0f, "\x01\x01\x00\x00\x00\x20"},
        {-1.5f, "\x01\x01\x00\x00\x00\xD0"},
        {0.0f, "\x00\x01\x00\x00\x00\x00"},
        {-0.0f, "\x00\x01\x00\x00\x00\x00"},
        {100.25f, "\x07\x01\x00\x00\x20\x32"},
    };
    for (const auto &row : rows)
    {
        // Six bytes of float and two of short make eight, a multiple of four, so no padding is
        // added.
        const bytes_t b = Write([&] {
            SV_PutFloat(row.value);
            SV_PutShort(0);
        });
        EXPECT_EQ(b.substr(28, 6), bytes_t(row.bytes, 6)) << row.value;
        OpenChunk();
        // For -0.0f this passes although the sign is lost: both zeros have the same bytes in the
        // table, and they compare equal.
        EXPECT_EQ(SV_GetFloat(), row.value);
        CloseChunk();
    }
}

TEST_F(ChunkFile, RandomValuesComeBackAsWritten)
{
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 rng(42);
    std::vector<uint32_t> ints;
    std::vector<float> floats;
    std::vector<std::string> texts;
    for (int i = 0; i < 2000; i++)
    {
        ints.push_back(rng());
        // The shift by 8 leaves a signed 24-bit number, which a float holds exactly. The scale
        // runs from -40 to 19, so the values cover small fractions as well as large numbers.
        floats.push_back(std::ldexp(static_cast<float>(static_cast<int32_t>(rng()) >> 8),
                                    static_cast<int>(rng() % 60) - 40));
        // Lengths run from 0 to 39, so empty strings are among them.
        texts.push_back(std::string(rng() % 40, static_cast<char>('a' + rng() % 26)));
    }
    Write([&] {
        for (int i = 0; i < 2000; i++)
        {
            SV_PutInt(ints[i]);
            SV_PutFloat(floats[i]);
            SV_PutString(texts[i].c_str());
            SV_PutByte(static_cast<uint8_t>(ints[i]));
            SV_PutShort(static_cast<uint16_t>(ints[i] >> 3));
            // The product wraps modulo 2^32, which is well defined for unsigned values, and the
            // reading loop computes the same product to compare.
            SV_PutAngle(ints[i] * 7);
        }
    });
    OpenChunk();
    for (int i = 0; i < 2000; i++)
    {
        // Numbers carry no type in the data, so the reads must follow the order of the writes
        // exactly. One wrong width would shift everything after it.
        ASSERT_EQ(SV_GetInt(), ints[i]);
        // 30 bits of mantissa hold a float's 24 exactly.
        ASSERT_EQ(SV_GetFloat(), floats[i]);
        char *t = SV_GetString();
        ASSERT_STREQ(t, texts[i].c_str());
        // The caller owns what SV_GetString returns and gives it back with SV_FreeString.
        SV_FreeString(t);
        ASSERT_EQ(SV_GetByte(), static_cast<uint8_t>(ints[i]));
        ASSERT_EQ(SV_GetShort(), static_cast<uint16_t>(ints[i] >> 3));
        ASSERT_EQ(SV_GetAngle(), ints[i] * 7);
    }
    // No read ran past the end of the chunk, which matching values alone would not prove.
    EXPECT_EQ(SV_GetError(), 0);
    CloseChunk();
}

TEST_F(ChunkFile, ChunksArePaddedNestedAndCompressedOnlyAtTopLevel)
{
    // Five bytes pad to eight.
    bytes_t b = Write([] {
        for (int i = 0; i < 5; i++)
            SV_PutByte(static_cast<uint8_t>(0x80 + i));
    });
    EXPECT_EQ(Le32(b, 24), 8u);

    // An empty chunk is S = 0, N = 0 and reads back empty.
    b = Write([] {});
    // Offset 20 holds S, the length as stored, and offset 24 holds N, the length once inflated and
    // padded.
    EXPECT_EQ(Le32(b, 20), 0u);
    EXPECT_EQ(Le32(b, 24), 0u);
    OpenChunk();
    EXPECT_EQ(SV_RemainingChunkSize(), 0);
    CloseChunk();

    // Data that compresses is stored compressed; nested chunks travel
    // inside their top-level chunk and keep their own padded lengths.
    b = Write([] {
        SV_PushWriteChunk("Nest");
        SV_PutByte(1);
        SV_PopWriteChunk();
        for (int i = 0; i < 1000; i++)
            SV_PutInt(7);
    });
    EXPECT_LT(Le32(b, 20), Le32(b, 24));
    // The nested chunk takes 12 bytes: marker, one length and its single byte padded to four.
    // Unlike a top-level chunk it has no second length. The 1000 ints add 4000.
    EXPECT_EQ(Le32(b, 24), 12u + 4000u);
    OpenChunk();
    char marker[5];
    ASSERT_TRUE(SV_GetMarker(marker));
    EXPECT_STREQ(marker, "Nest");
    SV_PushReadChunk(marker);
    // Padding counts as remaining data, since the reader knows only the padded length.
    EXPECT_EQ(SV_RemainingChunkSize(), 4);
    EXPECT_EQ(SV_GetByte(), 1);
    SV_PopReadChunk();
    // Only one of the four nested bytes was read. The pop skips the other three, so the parent
    // continues at its own first int.
    EXPECT_EQ(SV_RemainingChunkSize(), 4000);
    EXPECT_EQ(SV_GetInt(), 7u);
    CloseChunk();
}

TEST_F(ChunkFile, NullAndEmptyStringsStayApart)
{
    const bytes_t b = Write([] {
        SV_PutString(nullptr);
        SV_PutString("");
        SV_PutString("ab");
    });
    // The literal is split before the "a" because a hex escape takes in every hex digit that
    // follows, and \x00a would become one byte.
    EXPECT_EQ(b.substr(28, 8), bytes_t("\xDE\xAA\x00\x00\xAA\x02\x00" "a", 8));
    OpenChunk();
    EXPECT_EQ(SV_GetString(), nullptr);
    char *empty = SV_GetString();
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    SV_FreeString(empty);
    char *ab = SV_GetString();
    EXPECT_STREQ(ab, "ab");
    SV_FreeString(ab);
    CloseChunk();
}

TEST_F(ChunkFile, StringsTooLongForTheirLengthFailTheFileAndKeepTheOldOne)
{
    // This good file must survive the failed write below.
    Write([] { SV_PutInt(1); });
    const bytes_t old = krag_test::ReadFile(Path());
    krag_test::log_capture_c log;
    ASSERT_TRUE(SV_OpenWriteFile(Path().c_str(), SAVE_VERSION));
    SV_PushWriteChunk("Test");
    // One character more than 65535, the largest length that fits in 16 bits.
    SV_PutString(std::string(65536, 'x').c_str());
    SV_PopWriteChunk();
    // SV_PutString gives the caller no result here; the failure is reported when the file is
    // closed.
    EXPECT_FALSE(SV_CloseWriteFile());
    EXPECT_NE(log.Text().find("too long to save"), std::string::npos);
    EXPECT_EQ(krag_test::ReadFile(Path()), old);
    // The temporary file beside the target must be gone after a failure too.
    EXPECT_FALSE(Exists(Path() + ".tmp"));
}

TEST_F(ChunkFile, WritingIntoMemoryGivesTheBytesOfTheFile)
{
    // The same calls run against both targets. They include repetitive data, a nested chunk and a
    // second top-level chunk, so the comparison covers more than a plain header.
    const auto fill = [] {
        SV_PushWriteChunk("Test");
        for (int i = 0; i < 500; i++)
            SV_PutInt(static_cast<uint32_t>(i % 7));
        SV_PushWriteChunk("Nest");
        SV_PutString("inner");
        SV_PopWriteChunk();
        SV_PopWriteChunk();
        SV_PushWriteChunk("Last");
        SV_PutFloat(-2.5f);
        SV_PopWriteChunk();
    };
    ASSERT_TRUE(SV_OpenWriteFile(Path().c_str(), SAVE_VERSION));
    fill();
    ASSERT_TRUE(SV_CloseWriteFile());
    SV_OpenWriteBuffer(SAVE_VERSION);
    fill();
    std::vector<uint8_t> memory;
    ASSERT_TRUE(SV_CloseWriteBuffer(&memory));
    EXPECT_TRUE(bytes_t(memory.begin(), memory.end()) == krag_test::ReadFile(Path()));

    // A failed write hands out nothing.
    krag_test::log_capture_c log;
    SV_OpenWriteBuffer(SAVE_VERSION);
    SV_PushWriteChunk("Test");
    SV_PutString(std::string(65536, 'x').c_str());
    SV_PopWriteChunk();
    // The vector still holds the bytes of the successful write, so finding it empty proves that
    // the failed close cleared it.
    EXPECT_FALSE(SV_CloseWriteBuffer(&memory));
    EXPECT_TRUE(memory.empty());
}

TEST_F(ChunkFile, VersionsBelowTheOldestAreRefused)
{
    const struct
    {
        uint32_t version;
        // The first two rows sit on either side of the limit, and the last is the largest value a
        // signed int can hold.
        bool accepted;
    } rows[] = {{0x13400, false}, {0x13401, true}, {0x20406, true}, {0x7FFFFFFF, true}};
    for (const auto &row : rows)
    {
        ASSERT_TRUE(SV_OpenWriteFile(Path().c_str(), row.version));
        ASSERT_TRUE(SV_CloseWriteFile());
        ASSERT_TRUE(SV_OpenReadFile(Path().c_str()));
        int version = 0;
        EXPECT_EQ(SV_VerifyHeader(&version), row.accepted) << std::hex << row.version;
        // The version is handed out even when the header is refused, so a caller can still report
        // it.
        EXPECT_EQ(static_cast<uint32_t>(version), row.version);
        SV_CloseReadFile();
    }
}

// A damaged file: what to do to the bytes, and the warning it gives.
struct damage_s
{
    const char *what;
    // The lambdas capture nothing, so they convert to plain function pointers. Each edits its copy
    // in place.
    void (*damage)(bytes_t &b);
    // A part of the log text that must appear, not the whole message.
    const char *warning;
};

// The offsets rely on one chunk starting at 16: marker at 16, S at 20, N at 24, data from 28.
// Edits to the lengths recompute the checksum, so that it is the length that gets refused and not
// the sum.
const damage_s damages[] = {
    {"bad magic", [](bytes_t &b) { b[3] = 'x'; }, "Bad magic"},
    {"changed fixed header byte", [](bytes_t &b) { b[9] ^= 1; }, "Bad CRC"},
    {"changed data byte", [](bytes_t &b) { b[40] ^= 0x10; }, "Verify failed"},
    {"punctuation in a marker", [](bytes_t &b) { b[17] = '!'; }, "Invalid start marker"},
    {"space in a marker", [](bytes_t &b) { b[16] = ' '; }, "Invalid start marker"},
    {"length not a multiple of four",
     [](bytes_t &b) {
         SetLe32(b, 24, Le32(b, 24) + 1);
         FixChecksum(b);
     },
     "bad size"},
    {"stored length beyond the bound",
     [](bytes_t &b) {
         SetLe32(b, 20, 0x7FFFFFF0);
         FixChecksum(b);
     },
     "bad size"},
    {"forged inflated length, checksum fixed up",
     [](bytes_t &b) {
         // The data is 1200 bytes of ints and 12 of string, so N goes from 1212 to 77568. That is
         // still a multiple of four, but not what the stored data inflates to.
         SetLe32(b, 24, Le32(b, 24) * 64);
         FixChecksum(b);
     },
     "Chunk corrupt or File truncated"},
    {"bad trailer", [](bytes_t &b) { b[b.size() - 10] = '?'; }, "Bad trailer"},
    {"wrong checksum", [](bytes_t &b) { b[b.size() - 1] ^= 0x55; }, "Bad CRC"},
};

TEST_F(ChunkFile, DamagedFilesAreRefusedWithAWarning)
{
    const bytes_t good = Write([] {
        for (int i = 0; i < 300; i++)
            SV_PutInt(static_cast<uint32_t>(i % 7));
        SV_PutString("some text");
    });
    for (const damage_s &d : damages)
    {
        bytes_t b = good;
        d.damage(b);
        dir.Write("test.ksg", b);
        // A new capture for each row keeps an earlier row's warning from satisfying this one.
        krag_test::log_capture_c log;
        EXPECT_FALSE(OpenChecked()) << d.what;
        SV_CloseReadFile();
        EXPECT_NE(log.Text().find(d.warning), std::string::npos) << d.what << "\n" << log.Text();
    }
}

TEST_F(ChunkFile, TruncationAnywhereIsRefused)
{
    const bytes_t good = Write([] {
        for (int i = 0; i < 300; i++)
            SV_PutInt(static_cast<uint32_t>(i * 31));
    });
    // Tries every shorter length, from an empty file to one missing only its last byte, so cuts
    // fall in the header, the chunk and the trailer.
    for (size_t length = 0; length < good.size(); length++)
    {
        dir.Write("test.ksg", good.substr(0, length));
        krag_test::log_capture_c log;
        EXPECT_FALSE(OpenChecked()) << length;
        SV_CloseReadFile();
    }
}

TEST_F(ChunkFile, ReadsPastAChunkGiveZeroAndSetTheErrorFlag)
{
    Write([] {
        SV_PutInt(5);
        SV_PushWriteChunk("Nest");
        SV_PutInt(6);
        SV_PopWriteChunk();
    });
    OpenChunk();
    krag_test::log_capture_c log;
    EXPECT_EQ(SV_GetInt(), 5u);
    char marker[5];
    SV_GetMarker(marker);
    SV_PushReadChunk(marker);
    EXPECT_EQ(SV_GetInt(), 6u);
    // The nested chunk is used up. Further reads must return zero or null and not run on into
    // other data.
    EXPECT_EQ(SV_GetInt(), 0u);
    EXPECT_EQ(SV_GetFloat(), 0.0f);
    EXPECT_EQ(SV_GetString(), nullptr);
    SV_PopReadChunk();
    EXPECT_NE(log.Text().find("reached end of [Nest] chunk"), std::string::npos);
    // Reading the error flag also clears it, so the second call returns 0.
    EXPECT_NE(SV_GetError(), 0);
    EXPECT_EQ(SV_GetError(), 0);
    CloseChunk();
}

TEST_F(ChunkFile, BadStringsAndNestedLengthsSetTheErrorFlag)
{
    const struct
    {
        const char *what;
        bool nested;
        void (*fill)();
        const char *warning;
    } rows[] = {
        {"unknown string tag", false, [] { SV_PutByte(0x55); }, "invalid string"},
        {"string longer than its chunk", false,
         [] {
             SV_PutByte(0xAA);
             // Claims 500 characters, while the chunk holds only three bytes padded to four.
             SV_PutShort(500);
         },
         "reached end of [Test] chunk"},
        {"nested chunk longer than its parent", true,
         [] {
             // Writes a nested header by hand, because SV_PushWriteChunk and SV_PopWriteChunk
             // would fill in a true length. The parent ends right after these eight bytes.
             SV_PutMarker("Nest");
             SV_PutInt(1000);
         },
         "reached end of [Test] chunk"},
    };
    for (const auto &row : rows)
    {
        Write(row.fill);
        OpenChunk();
        krag_test::log_capture_c log;
        if (row.nested)
        {
            char marker[5];
            SV_GetMarker(marker);
            SV_PushReadChunk(marker);
            // The oversized length leaves nothing to read in the chunk, yet the push still needs
            // its matching pop.
            EXPECT_EQ(SV_RemainingChunkSize(), 0) << row.what;
            SV_PopReadChunk();
        }
        else
            EXPECT_EQ(SV_GetString(), nullptr) << row.what;
        EXPECT_NE(SV_GetError(), 0) << row.what;
        EXPECT_NE(log.Text().find(row.warning), std::string::npos) << row.what;
        CloseChunk();
    }
}

}  // namespace
