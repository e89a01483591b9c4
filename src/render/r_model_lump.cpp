// A model lump held whole in memory, its fields read only after their place
// was checked; faults stop the program naming the lump.
#include "src/render/r_model_lump.h"

#include <cstdarg>
#include <cstring>

#include "plib/file.h"
#include "src/system/i_system.h"

// Both names are set before the body runs, so Fail can already use them here; a null lump name
// becomes "?".
model_lump_c::model_lump_c(plib::file_c *f, const char *reader_name, const char *lump_name)
    : reader(reader_name), name(lump_name ? lump_name : "?")
{
    const int length = f->GetLength();
    // An empty lump leaves no bytes, and CheckHeader then stops on it, since not even one header
    // fits.
    if (length > 0)
    {
        bytes.resize((size_t)length);
        f->Seek(0, 0);
        if (f->Read(bytes.data(), (unsigned)length) != (unsigned)length)
            Fail("could not read %d bytes", length);
    }
}

void model_lump_c::Fail(const char *fmt, ...) const
{
    char what[1024];
    va_list args;
    va_start(args, fmt);
    // Text beyond 1023 characters is cut off, still terminated.
    vsnprintf(what, sizeof(what), fmt, args);
    va_end(args);
    I_Error("%s: lump %s: %s\n", reader.c_str(), name.c_str(), what);
}

void model_lump_c::CheckCount(int32_t count, const char *what) const
{
    if (count < 0)
        Fail("negative %s (%d)", what, count);
}

void model_lump_c::CheckTable(int64_t offset, int64_t count, int64_t size, const char *what) const
{
    // Both sign checks must come first, as a negative offset or count could pass the size test
    // below. With 100 bytes, offset 40 and count 3, 60 / 3 allows records of up to 20 bytes; a
    // count of 0 passes even at offset 100.
    if (offset < 0)
        Fail("negative offset of the %s (%lld)", what, (long long)offset);
    if (count < 0)
        Fail("negative count of the %s (%lld)", what, (long long)count);
    // Divided, not multiplied: a count and a record size from the file may
    // have a product beyond 64 bits.
    if (offset > Length() || (count > 0 && size > (Length() - offset) / count))
        Fail("the %s (%lld of %lld bytes at %lld) runs past the lump's end (%lld bytes)", what,
             (long long)count, (long long)size, (long long)offset, (long long)Length());
}

int32_t model_lump_c::Int(int64_t offset) const
{
    const uint8_t *p = bytes.data() + offset;
    // Joining single bytes works at any alignment and host byte order; FE FF FF FF gives -2.
    return (int32_t)((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) |
                     ((uint32_t)p[3] << 24));
}

int16_t model_lump_c::Short(int64_t offset) const
{
    const uint8_t *p = bytes.data() + offset;
    return (int16_t)((uint16_t)p[0] | ((uint16_t)p[1] << 8));
}

float model_lump_c::Float(int64_t offset) const
{
    const uint32_t bits = (uint32_t)Int(offset);
    float value;
    // Copies the bit pattern unconverted, so 0x3F800000 becomes 1.0.
    memcpy(&value, &bits, sizeof(value));
    return value;
}

void model_lump_c::CheckHeader(int size, const char *ident, int version, const char *not_model,
                               const char *strange_version) const
{
    // Must precede the reads below, which check no bounds themselves; size has to be at least 8 to
    // cover ident and version.
    CheckTable(0, 1, size, "header");
    const char *have = Chars(0);
    I_Debugf("MODEL IDENT: [%c%c%c%c] VERSION: %d", have[0], have[1], have[2], have[3], Int(4));
    if (memcmp(have, ident, 4) != 0)
        I_Error("%s", not_model);
    if (Int(4) != version)
        I_Error("%s", strange_version);
}
