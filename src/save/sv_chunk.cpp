// The save file container: header, compressed top-level chunks, nested
// chunks and values, trailer with the Adler-32 sum of the file. Owns the one
// open file, its checksum, error flag and chunk stack. A file read back is
// untrusted: damage sets the error flag with a warning and never ends the
// program; values then read as 0 and strings as null.
#include "src/save/sv_chunk.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "plib/checksum.h"
#include "plib/file.h"
#include "plib/filesys.h"
#include "src/system/i_system.h"

namespace
{

// One session, writing or reading, runs at a time, and the functions share its state. Written
// values collect in the innermost open chunk; a pop passes them to the chunk around it, and the
// outermost pop packs them and sends them to the file or memory. For reading, the whole input is
// loaded, SV_VerifyHeader and then SV_VerifyContents walk through it, and the caller then takes
// markers and pushes and pops chunks from behind the header. An error stays in last_error and
// stops further transfers until it is cleared, so callers can test once after many values.
const char SAVE_MAGIC[9] = "KragSave";
// With the 8 bytes of magic and the 4 of the version these make the 16-byte header that
// SV_VerifyContents returns to.
const uint8_t HEADER_FIXED[4] = {0x1A, 0x0D, 0x0A, 0x00};
// Holds for writing and reading alike: sixteen chunks may be open, and a seventeenth push ends the
// program.
constexpr int MAX_CHUNK_DEPTH = 16;
constexpr int WRITE_ERROR = 3;
constexpr int READ_ERROR = 1;

// Sizes the packing buffer when writing and limits the stored size when reading. The writer stores
// at most n bytes, so its own chunks stay below the limit.
uint64_t MaxCompSize(uint64_t n) { return compressBound(static_cast<uLong>(n)) + 4; }

// The three pointers serve reading only, with pos between start and end. A chunk must be moved,
// not copied: a moved vector keeps its buffer and the pointers stay right, while a copy's would
// still point into the original. Nested windows point into the buffer of the top-level chunk, so
// they must be popped before it.
struct chunk_s
{
    char marker[5];
    // Writing: the data collects here. Reading: a top-level chunk's
    // inflated data lives here, nested chunks are windows into it.
    std::vector<uint8_t> owned;
    const uint8_t *start = nullptr, *end = nullptr, *pos = nullptr;
};

std::vector<chunk_s> chunk_stack;

plib::crc32_c current_crc;
int last_error = 0;
uint32_t savegame_version = 0;

// Writing: into a file, or into memory when write_memory is set.
FILE *write_fp = nullptr;
std::string write_path, write_temp;
bool write_memory = false;
std::vector<uint8_t> write_bytes;

// Reading: the whole file, untrusted.
bool read_open = false;
std::vector<uint8_t> read_data;
size_t read_pos = 0;
// The sum of the uncompressed sizes of all top-level chunks, set only when SV_VerifyContents
// succeeds.
uint64_t verified_size = 0;

// A null id gives an empty marker and a longer one is cut to four characters. When reading, the
// marker serves only the messages.
void SetMarker(chunk_s &c, const char *id)
{
    snprintf(c.marker, sizeof(c.marker), "%s", id ? id : "");
}

bool IsMarkerChar(uint8_t ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

//
// Writing
//

void WriteFile(const uint8_t *data, size_t length)
{
    if (last_error || length == 0)
        return;
    if (write_memory)
        write_bytes.insert(write_bytes.end(), data, data + length);
    else if (fwrite(data, 1, length, write_fp) != length || ferror(write_fp))
    {
        I_Warning("SAVEGAME: Write error occurred !\n");
        last_error = WRITE_ERROR;
        return;
    }
    // Only bytes that were really written count towards the sum.
    current_crc.AddBlock(data, static_cast<int>(length));
}

// The one switch between chunk and file: with a chunk open the bytes wait in it, otherwise they go
// straight out.
void PutBytes(const uint8_t *data, size_t length)
{
    if (last_error)
        return;
    if (chunk_stack.empty())
        WriteFile(data, length);
    else
        chunk_stack.back().owned.insert(chunk_stack.back().owned.end(), data, data + length);
}

void PutLE(uint32_t value, int bytes)
{
    uint8_t buf[4];
    // The low byte goes first on every machine: 0x00010203 in four bytes becomes 03 02 01 00.
    for (int i = 0; i < bytes; i++)
        buf[i] = static_cast<uint8_t>(value >> (8 * i));
    PutBytes(buf, bytes);
}

//
// Reading
//

// The first damage found is reported; later reads see the flag and stop.
void Damage(const char *message, const char *marker = nullptr)
{
    if (last_error)
        return;
    // With a marker the message is a format with one place to fill; without one it is printed as
    // plain text, so a percent sign in it has no effect.
    if (marker)
        I_Warning(message, marker);
    else
        I_Warning("%s", message);
    last_error = READ_ERROR;
}

// Takes `length` bytes from the innermost chunk or the file; null (and the
// error flag) when they are not there.
const uint8_t *TakeBytes(size_t length)
{
    // The pointer returned leads into the loaded data and is good only until the chunk is popped
    // or the file closed. On failure nothing is consumed.
    if (last_error)
        return nullptr;
    if (!chunk_stack.empty())
    {
        chunk_s &c = chunk_stack.back();
        // The length is compared with what is left rather than added to the position, so a huge
        // length from the file cannot overflow.
        if (static_cast<size_t>(c.end - c.pos) < length)
        {
            Damage("LOADGAME: Corrupt Savegame (reached end of [%s] chunk).\n", c.marker);
            return nullptr;
        }
        const uint8_t *p = c.pos;
        c.pos += length;
        return p;
    }
    if (read_data.size() - read_pos < length)
    {
        Damage("LOADGAME: Corrupt Savegame (reached EOF).\n");
        return nullptr;
    }
    const uint8_t *p = read_data.data() + read_pos;
    read_pos += length;
    // Only bytes taken at file level are summed. Data inside a chunk was already counted, in its
    // stored form, when the chunk was taken.
    current_crc.AddBlock(p, static_cast<int>(length));
    return p;
}

uint32_t GetLE(int bytes)
{
    const uint8_t *p = TakeBytes(bytes);
    // A failed read looks like a stored 0; callers that must tell them apart check last_error.
    if (!p)
        return 0;
    uint32_t value = 0;
    for (int i = 0; i < bytes; i++)
        value |= static_cast<uint32_t>(p[i]) << (8 * i);
    return value;
}

// Inflates a stream that must give exactly `expected` bytes. The output
// grows with what the stream really yields, so a forged length asks for no
// memory the data does not fill. With `out` null the bytes are checked and
// dropped.
bool Inflate(const uint8_t *data, size_t length, size_t expected, std::vector<uint8_t> *out)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    zs.next_in = const_cast<Bytef *>(data);
    zs.avail_in = static_cast<uInt>(length);
    if (out)
        out->clear();

    uint8_t window[65536];
    size_t produced = 0;
    int ret;
    // Each round empties one window. Input that stops early makes inflate return something other
    // than Z_OK once it can make no progress, so the loop ends there too.
    do
    {
        zs.next_out = window;
        zs.avail_out = sizeof(window);
        ret = inflate(&zs, Z_NO_FLUSH);
        const size_t got = sizeof(window) - zs.avail_out;
        // Tested before the window is appended, so the output never grows beyond the expected
        // size. Leaving by break still reaches inflateEnd, which frees zlib's state.
        if (produced + got > expected)
        {
            ret = Z_DATA_ERROR;
            break;
        }
        if (out)
            out->insert(out->end(), window, window + got);
        produced += got;
    } while (ret == Z_OK);
    inflateEnd(&zs);
    // The stream must have ended, given the exact size and used up all its input; bytes left
    // behind it count as damage.
    return ret == Z_STREAM_END && produced == expected && zs.avail_in == 0;
}

}  // namespace

// The copy comes from new[] and belongs to the caller, to be released with SV_FreeString. Null
// stays null.
char *SV_DupString(const char *text)
{
    if (!text)
        return nullptr;
    const size_t n = strlen(text);
    char *copy = new char[n + 1];
    memcpy(copy, text, n + 1);
    return copy;
}

void SV_FreeString(const char *text)
{
    delete[] text;
}

void SV_ChunkInit() {}
void SV_ChunkShutdown() {}

// Splits the value into a fraction from 0.5 up to 1 and a power of two, then stores the fraction
// times 2^30 and the power plus 256. For 1.0 that is 0.5 and 1, so the mantissa is 536870912 and
// the exponent 257. Zero gives mantissa 0 and exponent 256.
void SV_EncodeFloat(float value, uint16_t *exponent, int32_t *mantissa)
{
    // Values the format cannot hold are written as the nearest it can.
    if (std::isnan(value))
        value = 0;
    else if (std::isinf(value))
        value = value < 0 ? -3.4e38f : 3.4e38f;
    int e = 0;
    // The sign is taken off here and put back on the mantissa. A float's 24 significant bits fit
    // in the 30, so the conversion to an integer loses nothing.
    const double m = std::frexp(std::fabs(static_cast<double>(value)), &e);
    int32_t mant = static_cast<int32_t>(m * 1073741824.0);
    if (value < 0)
        mant = -mant;
    *exponent = static_cast<uint16_t>(e + 256);
    *mantissa = mant;
}

float SV_DecodeFloat(uint16_t exponent, int32_t mantissa)
{
    // 286 is the bias of 256 plus the 30 bits of scaling: 536870912 with exponent 257 gives 2^29 *
    // 2^-29 = 1.
    return std::ldexp(static_cast<float>(mantissa), static_cast<int>(exponent) - 286);
}

//
// Writing
//

// The header, into the file or memory just opened.
static void BeginWriting(uint32_t version)
{
    chunk_stack.clear();
    last_error = 0;
    // Writing and reading must start the sum from the same value, or no file would pass the
    // comparison in SV_VerifyContents.
    current_crc.crc = 1;
    savegame_version = version;
}

static void WriteHeader(uint32_t version)
{
    WriteFile(reinterpret_cast<const uint8_t *>(SAVE_MAGIC), 8);
    WriteFile(HEADER_FIXED, 4);
    PutLE(version, 4);
}

// The trailer: the end marker, the magic and the sum of all before it.
static void WriteTrailer()
{
    // With a chunk still open, PutLE would put the sum into that chunk instead of the file.
    if (!chunk_stack.empty())
        I_Error("SV_CloseWriteFile: Too many Pushes (missing Pop somewhere).\n");
    WriteFile(reinterpret_cast<const uint8_t *>("ENDE"), 4);
    WriteFile(reinterpret_cast<const uint8_t *>(SAVE_MAGIC), 8);
    // Taken after the end marker and magic but before its own four bytes; SV_VerifyContents takes
    // its sum at the same point.
    const uint32_t sum = current_crc.crc;
    PutLE(sum, 4);
}

bool SV_OpenWriteFile(const char *path, uint32_t version)
{
    SYS_ASSERT(!write_fp && !write_memory && !read_open);
    I_Debugf("Opening savegame file (W): %s\n", path);
    BeginWriting(version);

    write_path = path;
    // The data goes into a temporary file beside the target, and SV_CloseWriteFile puts it in
    // place only when everything succeeded.
    write_temp = write_path + ".tmp";
    write_fp = fopen(write_temp.c_str(), "wb");
    if (!write_fp)
    {
        I_Warning("SAVEGAME: Couldn't open file: %s\n", path);
        // No session is open after this return, so SV_CloseWriteFile must not follow; its
        // assertion would fail.
        return false;
    }
    WriteHeader(version);
    return true;
}

void SV_OpenWriteBuffer(uint32_t version)
{
    SYS_ASSERT(!write_fp && !write_memory && !read_open);
    BeginWriting(version);
    // Must be set before the header is written, because WriteFile chooses its target by this flag.
    write_memory = true;
    write_bytes.clear();
    WriteHeader(version);
}

bool SV_CloseWriteBuffer(std::vector<uint8_t> *out)
{
    SYS_ASSERT(write_memory);
    WriteTrailer();
    // The session ends whether or not it succeeded. After an error the caller's vector is left
    // empty.
    write_memory = false;
    out->clear();
    if (last_error)
    {
        write_bytes.clear();
        return false;
    }
    out->swap(write_bytes);
    return true;
}

bool SV_PushWriteChunk(const char *id)
{
    if (static_cast<int>(chunk_stack.size()) >= MAX_CHUNK_DEPTH)
        I_Error("SV_PushWriteChunk: Too many Pushes (missing Pop somewhere).\n");
    chunk_stack.emplace_back();
    SetMarker(chunk_stack.back(), id);
    chunk_stack.back().owned.reserve(1024);
    return true;
}

bool SV_PopWriteChunk()
{
    if (chunk_stack.empty())
        I_Error("SV_PopWriteChunk: Too many Pops (missing Push somewhere).\n");

    // The chunk leaves the stack before its bytes are put out, so that PutBytes sends them to the
    // chunk around it, or to the file, and not back into itself.
    chunk_s c = std::move(chunk_stack.back());
    chunk_stack.pop_back();
    SYS_ASSERT(strlen(c.marker) == 4);
    // Pads with zeros to a multiple of four, so 10 bytes become 12. The stored size includes the
    // padding, and SV_VerifyContents refuses a top-level size that is not such a multiple.
    while (c.owned.size() % 4)
        c.owned.push_back(0);

    PutBytes(reinterpret_cast<const uint8_t *>(c.marker), 4);
    const uint32_t n = static_cast<uint32_t>(c.owned.size());
    // A nested chunk has one size and is not packed: it is compressed later as part of its
    // top-level chunk.
    if (!chunk_stack.empty())
    {
        PutLE(n, 4);
        PutBytes(c.owned.data(), n);
        return true;
    }

    std::vector<uint8_t> packed(MaxCompSize(n));
    uLongf packed_len = static_cast<uLongf>(packed.size());
    const uint8_t *stored = c.owned.data();
    uint32_t s = n;
    // The packed form is used only when strictly smaller, because equal sizes tell the reader that
    // the data is stored as it is. If 12 bytes packed to 20, both sizes would be written as 12,
    // followed by the raw data.
    if (n > 0 && compress2(packed.data(), &packed_len, c.owned.data(), n, 1) == Z_OK &&
        packed_len < n)
    {
        stored = packed.data();
        s = static_cast<uint32_t>(packed_len);
    }
    PutLE(s, 4);
    PutLE(n, 4);
    PutBytes(stored, s);
    return true;
}

void SV_PutByte(uint8_t value) { PutBytes(&value, 1); }
void SV_PutShort(uint16_t value) { PutLE(value, 2); }
void SV_PutInt(uint32_t value) { PutLE(value, 4); }
void SV_PutAngle(angle_t value) { PutLE(value, 4); }

void SV_PutFloat(float value)
{
    uint16_t e;
    int32_t m;
    SV_EncodeFloat(value, &e, &m);
    PutLE(e, 2);
    PutLE(static_cast<uint32_t>(m), 4);
}

// The tag byte keeps a null string apart from an empty one. The text follows a 16-bit length,
// without its terminator: "abc" takes six bytes, AA 03 00 61 62 63.
void SV_PutString(const char *text)
{
    if (!text)
    {
        SV_PutByte(0xDE);
        return;
    }
    const size_t n = strlen(text);
    if (n > 0xFFFF)
    {
        // A cut string would be read back as something else: the file fails.
        if (!last_error)
            I_Warning("SAVEGAME: string of %zu bytes is too long to save\n", n);
        last_error = WRITE_ERROR;
        return;
    }
    SV_PutByte(0xAA);
    SV_PutShort(static_cast<uint16_t>(n));
    PutBytes(reinterpret_cast<const uint8_t *>(text), n);
}

void SV_PutMarker(const char *id)
{
    SYS_ASSERT(id && strlen(id) == 4);
    PutBytes(reinterpret_cast<const uint8_t *>(id), 4);
}

bool SV_CloseWriteFile()
{
    SYS_ASSERT(write_fp);
    WriteTrailer();

    // The result of closing counts as part of writing, since buffered data may fail only now. The
    // pointer is cleared either way, so a new session can be opened.
    const bool closed = plib::FS_SyncClose(write_fp);
    write_fp = nullptr;
    if (!closed && !last_error)
        last_error = WRITE_ERROR;
    // The target is replaced only after the complete file was closed without error, so a failure
    // before this leaves the earlier save alone.
    if (!last_error && !plib::FS_Replace(write_temp.c_str(), write_path.c_str()))
        last_error = WRITE_ERROR;
    if (last_error)
    {
        I_Warning("SAVEGAME: Error(s) occurred during writing.\n");
        plib::FS_Delete(write_temp.c_str());
        return false;
    }
    return true;
}

//
// Reading
//

// Reading starts from the whole file in memory.
static void BeginReading()
{
    SYS_ASSERT(!write_fp && !write_memory && !read_open);
    chunk_stack.clear();
    last_error = 0;
    current_crc.crc = 1;
    read_data.clear();
    read_pos = 0;
    verified_size = 0;
}

// Returning false leaves no session open, so there is nothing to close.
bool SV_OpenReadFile(const char *path)
{
    I_Debugf("Opening savegame file (R): %s\n", path);
    BeginReading();

    FILE *fp = fopen(path, "rb");
    if (!fp)
        return false;
    uint8_t buf[65536];
    size_t got;
    while ((got = fread(buf, 1, sizeof(buf), fp)) > 0)
        read_data.insert(read_data.end(), buf, buf + got);
    // fread gives 0 both at the end and on an error, so the stream is asked which it was before it
    // is closed.
    const bool failed = ferror(fp) != 0;
    fclose(fp);
    if (failed)
        return false;
    read_open = true;
    return true;
}

// The bytes are copied, so the caller's buffer need not outlive the call.
void SV_OpenReadBuffer(const uint8_t *data, size_t length)
{
    BeginReading();
    read_data.assign(data, data + length);
    read_open = true;
}

// Must be the first read after opening, as it starts at the current position. A version that is
// too old returns false without setting the error flag, but the caller still receives its number.
bool SV_VerifyHeader(int *version)
{
    for (int i = 0; i < 8; i++)
    {
        if (SV_GetByte() != static_cast<uint8_t>(SAVE_MAGIC[i]) || last_error)
        {
            I_Warning("LOADGAME: Bad magic in savegame file\n");
            return false;
        }
    }
    for (int i = 0; i < 4; i++)
        SV_GetByte();
    const uint32_t v = SV_GetInt();
    if (last_error)
    {
        I_Warning("LOADGAME: Bad header in savegame file\n");
        return false;
    }
    *version = static_cast<int>(v);
    savegame_version = v;
    if (v < SAVE_OLDEST_VERSION)
    {
        I_Printf("LOADGAME: Savegame is too old (0x%05x < 0x%05x)\n", v, SAVE_OLDEST_VERSION);
        return false;
    }
    return true;
}

// Expects the position just behind the header and a sum that already includes it, so
// SV_VerifyHeader has to come first. It checks each chunk down to its inflated length without
// keeping any data.
bool SV_VerifyContents()
{
    SYS_ASSERT(read_open && chunk_stack.empty());
    uint64_t total = 0;
    for (;;)
    {
        const uint8_t *m = TakeBytes(4);
        if (!m)
        {
            I_Warning("LOADGAME: Verify failed: Chunk corrupt or File truncated.\n");
            return false;
        }
        if (!IsMarkerChar(m[0]) || !IsMarkerChar(m[1]) || !IsMarkerChar(m[2]) ||
            !IsMarkerChar(m[3]))
        {
            I_Warning("LOADGAME: Verify failed: Invalid start marker: %02X %02X %02X %02X\n",
                      m[0], m[1], m[2], m[3]);
            return false;
        }
        // The end marker has the form of a chunk marker, so no top-level chunk may bear this name:
        // the walk would take it for the trailer.
        if (memcmp(m, "ENDE", 4) == 0)
        {
            const uint8_t *magic = TakeBytes(8);
            if (!magic || memcmp(magic, SAVE_MAGIC, 8) != 0)
            {
                I_Warning("LOADGAME: Verify failed: Bad trailer.\n");
                return false;
            }
            // Saved before the stored sum is read, because reading those four bytes changes
            // current_crc.
            const uint32_t computed = current_crc.crc;
            const uint32_t stored = GetLE(4);
            if (last_error)
            {
                I_Warning("LOADGAME: Verify failed: Bad trailer.\n");
                return false;
            }
            if (computed != stored)
            {
                I_Warning("LOADGAME: Verify failed: Bad CRC: %08X != %08X\n", computed, stored);
                return false;
            }
            // Back to the first chunk, just behind the 16-byte header, so that loading can start.
            read_pos = 16;
            verified_size = total;
            return true;
        }
        const uint32_t s = GetLE(4);
        const uint32_t n = GetLE(4);
        // After a failed read both sizes are 0 and this test is skipped; TakeBytes below then
        // returns null and the truncation is reported there.
        if (!last_error && (n % 4 != 0 || s > MaxCompSize(n)))
        {
            I_Warning("LOADGAME: Verify failed: Chunk has bad size: (file=%d orig=%d)\n",
                      static_cast<int>(s), static_cast<int>(n));
            return false;
        }
        const uint8_t *data = TakeBytes(s);
        if (!data)
        {
            I_Warning("LOADGAME: Verify failed: Chunk corrupt or File truncated.\n");
            return false;
        }
        // A chunk that does not inflate to its length would stop the load
        // half-way, after the game was changed: it is refused here.
        if (s != n && (s == 0 || !Inflate(data, s, n, nullptr)))
        {
            I_Warning("LOADGAME: Verify failed: Chunk corrupt or File truncated.\n");
            return false;
        }
        total += n;
    }
}

// Unusual characters give false but do not set the error flag, and the id still holds them; at the
// end of the data it is all zeros and the flag is set.
bool SV_GetMarker(char id[5])
{
    const uint8_t *p = TakeBytes(4);
    if (!p)
    {
        memset(id, 0, 5);
        return false;
    }
    memcpy(id, p, 4);
    id[4] = 0;
    return IsMarkerChar(p[0]) && IsMarkerChar(p[1]) && IsMarkerChar(p[2]) && IsMarkerChar(p[3]);
}

// The caller has already taken the marker, so only sizes and data are read here. A failed push
// still leaves a chunk on the stack, so each push needs its pop whatever it returns.
bool SV_PushReadChunk(const char *id)
{
    if (static_cast<int>(chunk_stack.size()) >= MAX_CHUNK_DEPTH)
        I_Error("SV_PushReadChunk: Too many Pushes (missing Pop somewhere).\n");

    const bool top = chunk_stack.empty();
    const uint32_t length = GetLE(4);
    chunk_s c;
    SetMarker(c, id);

    if (!top)
    {
        // This moves the outer chunk past the whole inner one, so the inner chunk can be popped
        // half read and the outer one goes on with what follows it.
        const uint8_t *data = TakeBytes(length);
        if (data)
        {
            c.start = c.pos = data;
            c.end = data + length;
        }
        chunk_stack.push_back(std::move(c));
        return data != nullptr;
    }

    const uint32_t n = GetLE(4);
    bool ok = !last_error;
    if (ok && length > MaxCompSize(n))
    {
        Damage("LOADGAME: ReadChunk [%s] failed: bad chunk size.\n", c.marker);
        ok = false;
    }
    const uint8_t *data = ok ? TakeBytes(length) : nullptr;
    if (data && length == n)
        c.owned.assign(data, data + length);
    else if (data && (length == 0 || !Inflate(data, length, n, &c.owned)))
        Damage("LOADGAME: ReadChunk [%s] failed: ZLIB uncompress error.\n", c.marker);
    // A partly inflated chunk is dropped, leaving an empty window.
    if (last_error)
        c.owned.clear();
    // Set before the chunk is moved onto the stack; the vector's buffer moves with it, so the
    // pointers stay valid.
    c.start = c.pos = c.owned.data();
    c.end = c.start + c.owned.size();
    chunk_stack.push_back(std::move(c));
    return !last_error;
}

uint8_t SV_GetByte() { return static_cast<uint8_t>(GetLE(1)); }
uint16_t SV_GetShort() { return static_cast<uint16_t>(GetLE(2)); }
uint32_t SV_GetInt() { return GetLE(4); }
angle_t SV_GetAngle() { return GetLE(4); }

float SV_GetFloat()
{
    const uint16_t e = static_cast<uint16_t>(GetLE(2));
    const int32_t m = static_cast<int32_t>(GetLE(4));
    if (last_error)
        return 0;
    // The writer makes no value beyond a float's range; a larger exponent
    // field decodes to infinity, which no position or amount can be.
    const float value = SV_DecodeFloat(e, m);
    if (!std::isfinite(value))
    {
        Damage("LOADGAME: Corrupt savegame (float out of range).\n");
        return 0;
    }
    return value;
}

// The caller owns the result and frees it with SV_FreeString. Null means either a saved null or
// damage, which SV_ReadFailed tells apart.
char *SV_GetString()
{
    const uint8_t *tag = TakeBytes(1);
    if (!tag || *tag == 0xDE)
        return nullptr;
    if (*tag != 0xAA)
    {
        Damage("Corrupt savegame (invalid string).\n");
        return nullptr;
    }
    const uint32_t length = GetLE(2);
    const uint8_t *data = TakeBytes(length);
    if (!data)
        return nullptr;
    char *text = new char[length + 1];
    memcpy(text, data, length);
    text[length] = 0;
    return text;
}

// Needs an open chunk. Padding counts too, so up to three bytes can remain after the last value.
int SV_RemainingChunkSize()
{
    SYS_ASSERT(!chunk_stack.empty());
    const chunk_s &c = chunk_stack.back();
    return static_cast<int>(c.end - c.pos);
}

bool SV_PopReadChunk()
{
    if (chunk_stack.empty())
        I_Error("SV_PopReadChunk: Too many Pops (missing Push somewhere).\n");
    chunk_stack.pop_back();
    return true;
}

// A top-level chunk is inflated even when skipped, so damage in it is still noticed.
bool SV_SkipReadChunk(const char *id)
{
    const bool ok = SV_PushReadChunk(id);
    SV_PopReadChunk();
    return ok;
}

// Reading the error also clears it, and transfers work again afterwards; SV_ReadFailed looks
// without clearing.
int SV_GetError()
{
    const int e = last_error;
    last_error = 0;
    return e;
}

bool SV_ReadFailed() { return last_error != 0; }

// Lets a caller report a value that was read correctly but makes no sense to it; later reads then
// stop as after any other damage.
void SV_ReadDamage(const char *message) { Damage(message); }

uint64_t SV_VerifiedDataSize() { return verified_size; }

// Allowed only between top-level chunks, since a place inside a chunk is not part of read_pos.
size_t SV_ReadMark()
{
    SYS_ASSERT(read_open && chunk_stack.empty());
    return read_pos;
}

// Clears the error as well, so damage met after the mark is forgotten. The running sum is not
// taken back.
void SV_ReadRewind(size_t mark)
{
    SYS_ASSERT(read_open && chunk_stack.empty() && mark <= read_data.size());
    read_pos = mark;
    last_error = 0;
}

// Ends a session at any point: unlike SV_CloseReadFile it accepts open chunks, and it drops the
// error without a warning.
void SV_AbandonReadFile()
{
    chunk_stack.clear();
    read_open = false;
    read_data.clear();
    read_data.shrink_to_fit();
    last_error = 0;
}

// Every chunk must have been popped. The result is true after damage too; last_error is kept, so
// SV_GetError can still be asked.
bool SV_CloseReadFile()
{
    SYS_ASSERT(read_open);
    if (!chunk_stack.empty())
        I_Error("SV_CloseReadFile: Too many Pushes (missing Pop somewhere).\n");
    read_open = false;
    read_data.clear();
    read_data.shrink_to_fit();
    if (last_error)
        I_Warning("LOADGAME: Error(s) occurred during reading.\n");
    return true;
}
