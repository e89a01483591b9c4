// The growable byte buffer: doubling growth into a reserve, bounds-checked
// access.
#include "plib/bytearray.h"

#include <climits>
#include <cstring>

#include "plib/report.h"

namespace plib
{
// Keeps one heap block of length + reserved bytes, the used bytes first and the spare room behind
// them. Append fills the spare room and goes through Reallocate only when that runs short, while
// Resize goes there directly to set both numbers. Clear just turns used bytes into spare ones, so
// refilling needs no new block. A pointer from GetData or operator[] is good only until the block
// is replaced.
bytearray_c::bytearray_c(int length)
    : data(nullptr), length(length > 0 ? length : 0), reserved(0)
{
    if (this->length > 0)
        data = new unsigned char[this->length];
}

bytearray_c::~bytearray_c()
{
    delete[] data;
}

// Moves the kept bytes into an allocation of new_length + reserve bytes
// (or frees everything when that is 0), unless the allocation already has
// that size.
void bytearray_c::Reallocate(int new_length, int reserve)
{
    PLIB_ASSERT(new_length >= 0 && reserve >= 0 && reserve <= INT_MAX - new_length);

    int total = new_length + reserve;
    if (total == 0)
    {
        delete[] data;
        data = nullptr;
    }
    else if (total != length + reserved)
    {
        // An equal total skips this branch and only moves the border: with length 4 and reserve 4,
        // Resize(6, 2) keeps the block. Bytes gained by a larger length are not initialised.
        unsigned char *fresh = new unsigned char[total];
        int kept = length < new_length ? length : new_length;
        if (kept > 0)
            std::memcpy(fresh, data, kept);
        delete[] data;
        data = fresh;
    }
    length = new_length;
    reserved = reserve;
}

void bytearray_c::Resize(int new_length)
{
    Reallocate(new_length, 0);
}

void bytearray_c::Resize(int new_length, int reserve)
{
    Reallocate(new_length, reserve);
}

void bytearray_c::Clear()
{
    reserved += length;
    length = 0;
}

void bytearray_c::Read(int pos, void *dest, int count) const
{
    if (count == 0)
        return;
    // Comparing pos with length - count avoids the sum pos + count, which could overflow.
    PLIB_ASSERT(dest && count > 0 && pos >= 0 && pos <= length - count);
    std::memcpy(dest, data + pos, count);
}

void bytearray_c::Write(int pos, const void *src, int count)
{
    if (count == 0)
        return;
    PLIB_ASSERT(src && count > 0 && pos >= 0 && pos <= length - count);
    std::memcpy(data + pos, src, count);
}

unsigned char &bytearray_c::operator[](int index)
{
    if (index < 0 || index >= length)
        plib::FatalError("bytearray_c::operator[] out of bounds (%d >= %d)\n", index, length);
    return data[index];
}

void bytearray_c::Append(unsigned char value)
{
    if (reserved == 0)
    {
        int allocation = length;
        PLIB_ASSERT(allocation <= INT_MAX / 2);
        // With no reserve left, length is the whole allocation, so this doubles it: 1, 2, 4, 8.
        Reallocate(length, allocation > 0 ? allocation : 1);
    }
    data[length] = value;
    length++;
    reserved--;
}

void bytearray_c::Append(const void *src, int count)
{
    PLIB_ASSERT(count >= 0);
    if (count == 0)
        return;
    PLIB_ASSERT(src);

    if (reserved < count)
    {
        int allocation = length + reserved;
        if (allocation == 0)
            allocation = count;
        // Length 5, reserve 3 and count 10 start at 8; 16 leaves 11 spare bytes, enough for the
        // 10.
        while (allocation - length < count)
        {
            PLIB_ASSERT(allocation <= INT_MAX / 2);
            allocation *= 2;
        }
        Reallocate(length, allocation - length);
    }
    // src must not point into this buffer, because Reallocate may already have freed the old
    // block.
    std::memcpy(data + length, src, count);
    length += count;
    reserved -= count;
}
}
