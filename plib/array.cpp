// The growable array of raw records: growth by doubling, block moves on
// insert and removal, and clean-up of every record that leaves it.
#include "plib/array.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "plib/report.h"

namespace plib
{
array_iterator_c::array_iterator_c(const array_c *array, int index)
    : array(array), position(index * array->record_words)
{
}

bool array_iterator_c::IsValid() const
{
    if (!array->storage)
        return false;
    return array->storage + (size_t)position * 4 < array->end;
}

int array_iterator_c::GetPos() const
{
    return position / array->record_words;
}

void *array_iterator_c::GetPtr() const
{
    return array->storage + (size_t)position * 4;
}

array_iterator_c &array_iterator_c::operator++()
{
    position += array->record_words;
    return *this;
}

array_iterator_c &array_iterator_c::operator--()
{
    if (position == 0)
        position = array->count * array->record_words;
    else
        position -= array->record_words;
    return *this;
}

array_c::array_c(int record_bytes)
    : record_words((record_bytes + 3) / 4), record_bytes(record_bytes),
      storage(nullptr), end(nullptr), count(0), capacity(0)
{
    PLIB_ASSERT(record_bytes > 0);
}

array_c::~array_c()
{
}

// Makes room for one more record: 2 slots for an empty array, otherwise
// twice the count.
bool array_c::Grow()
{
    if (count < capacity)
        return true;
    if (count == 0)
        return Size(2);
    if (count > INT_MAX / 2)
        return false;
    return Size(count * 2);
}

int array_c::InsertObject(const void *record, int position)
{
    if (!record)
        return -1;
    if (!Grow())
        return -1;

    if (position < 0 || position >= count)
        position = count;
    else
        std::memmove(Record(position + 1), Record(position),
                     (size_t)(count - position) * stride());

    std::memcpy(Record(position), record, record_bytes);
    count++;
    end = Record(count);
    return position;
}

void *array_c::ExpandAtTail()
{
    if (!Grow())
        return nullptr;
    void *slot = Record(count);
    count++;
    end = Record(count);
    return slot;
}

void array_c::ShrinkAtTail()
{
    if (count == 0)
        return;
    count--;
    end = Record(count);
}

void *array_c::FetchObject(int index) const
{
    if (index < 0 || index >= count)
        return nullptr;
    return Record(index);
}

void array_c::RemoveObject(int index)
{
    if (index < 0 || index >= count)
        return;

    CleanupObject(Record(index));
    std::memmove(Record(index), Record(index + 1),
                 (size_t)(count - index - 1) * stride());
    count--;
    end = Record(count);
}

// Cleans up the records from the last down to index `kept`, the count
// following each one, so a clean-up that looks at the array sees only the
// records still held.
void array_c::DropFrom(int kept)
{
    while (count > kept)
    {
        count--;
        end = Record(count);
        CleanupObject(Record(count));
    }
}

void array_c::Clear()
{
    if (!storage)
        return;

    DropFrom(0);

    std::free(storage);
    storage = nullptr;
    end = nullptr;
    capacity = 0;
}

bool array_c::Size(int n)
{
    if (n <= 0)
        return false;

    // Reallocate first: when the new storage cannot be had, nothing has
    // been cleaned up and the array is as it was.
    unsigned char *fresh = static_cast<unsigned char *>(
        std::malloc((size_t)n * stride()));
    if (!fresh)
        return false;

    int kept = count < n ? count : n;
    if (storage)
        std::memcpy(fresh, storage, (size_t)kept * stride());

    DropFrom(kept);

    std::free(storage);
    storage = fresh;
    capacity = n;
    end = Record(count);
    return true;
}

bool array_c::Trim()
{
    if (count == 0)
        return false;
    return Size(count);
}

array_iterator_c array_c::GetBaseIterator() const
{
    return array_iterator_c(this, 0);
}

array_iterator_c array_c::GetIterator(int index) const
{
    return array_iterator_c(this, index);
}

array_iterator_c array_c::GetTailIterator() const
{
    return array_iterator_c(this, count > 1 ? count - 1 : 0);
}

u32array_c::u32array_c() : array_c(sizeof(uint32_t))
{
}

u32array_c::~u32array_c()
{
    Clear();
}

int u32array_c::Insert(uint32_t value)
{
    return InsertObject(&value, -1);
}

uint32_t u32array_c::operator[](int index) const
{
    const void *record = FetchObject(index);
    PLIB_ASSERT(record);
    uint32_t value;
    std::memcpy(&value, record, sizeof(value));
    return value;
}

void u32array_c::CleanupObject(void *)
{
}
}
