// Owned strings, string lists and packed string boxes.
#include "plib/strings.h"

#include <cstring>

#include "plib/report.h"

namespace plib
{
// Exactly `length` bytes are read from text, which need not be terminated; the terminator is added
// here.
static char *CopyText(const char *text, size_t length)
{
    char *copy = new char[length + 1];
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

static char *CopyText(const char *text)
{
    return text ? CopyText(text, std::strlen(text)) : nullptr;
}

// The room a string takes in a box: its bytes, the terminator and one to
// four spare bytes, so the next string starts at a multiple of 4.
static int BoxedLength(const char *text)
{
    // Length 2 gives 7 rounded down to 4, and length 3 gives 8. Set relies on the same result both
    // when measuring and when placing strings.
    return (int)((std::strlen(text) + 5) & ~(size_t)3);
}

strent_c::strent_c(const char *text) : data(CopyText(text))
{
}

strent_c::strent_c(const strent_c &other) : data(CopyText(other.data))
{
}

strent_c::~strent_c()
{
    delete[] data;
}

strent_c &strent_c::operator=(const strent_c &other)
{
    if (this != &other)
        Set(other.data);
    return *this;
}

// The copy is made before the old string is freed, so text may point into this object's own
// string. Null text leaves null.
void strent_c::Set(const char *text)
{
    char *copy = CopyText(text);
    delete[] data;
    data = copy;
}

void strent_c::Set(const char *text, int n)
{
    char *copy = nullptr;
    if (text)
    {
        // strnlen stops after n bytes, so text needs no terminator within them. A count of zero or
        // less stores an empty string, not null.
        size_t length = n > 0 ? strnlen(text, (size_t)n) : 0;
        copy = CopyText(text, length);
    }
    delete[] data;
    data = copy;
}

void strent_c::Clear()
{
    delete[] data;
    data = nullptr;
}

strlist_c::strlist_c() : array_c(sizeof(char *))
{
}

strlist_c::strlist_c(const strlist_c &other) : array_c(sizeof(char *))
{
    AppendAll(other);
}

// Clears here because a virtual call from the base destructor would no longer reach this class's
// CleanupObject.
strlist_c::~strlist_c()
{
    Clear();
}

strlist_c &strlist_c::operator=(const strlist_c &other)
{
    if (this != &other)
    {
        Clear();
        AppendAll(other);
    }
    return *this;
}

// Unlike assignment this does not clear first, so entries that survive the resize stay ahead of
// the appended ones. Copying a list onto itself does nothing.
void strlist_c::Copy(const strlist_c &other)
{
    if (this != &other)
        AppendAll(other);
}

// Sizes the storage to other's count, appends a copy of each of its
// strings and trims.
void strlist_c::AppendAll(const strlist_c &other)
{
    Size(other.GetSize());
    for (int i = 0; i < other.GetSize(); i++)
        Insert(other[i]);
    Trim();
}

int strlist_c::Insert(const char *text)
{
    char *copy = CopyText(text);
    // The record is the pointer itself, hence the address of copy. On a negative index the list
    // has not taken the string, so it is freed here.
    int index = InsertObject(&copy, -1);
    if (index < 0)
        delete[] copy;
    return index;
}

int strlist_c::Find(const char *text) const
{
    PLIB_ASSERT(text);
    for (int i = 0; i < GetSize(); i++)
    {
        const char *entry = (*this)[i];
        if (entry && std::strcmp(entry, text) == 0)
            return i;
    }
    return -1;
}

void strlist_c::Set(const strbox_c &box)
{
    Clear();
    if (box.GetSize() == 0)
        return;
    Size(box.GetSize());
    for (int i = 0; i < box.GetSize(); i++)
        Insert(box[i]);
}

const char *strlist_c::operator[](int index) const
{
    // The string still belongs to the list. Its pointer is copied out of the raw record bytes with
    // memcpy.
    const void *record = FetchObject(index);
    PLIB_ASSERT(record);
    const char *text;
    std::memcpy(&text, record, sizeof(text));
    return text;
}

void strlist_c::CleanupObject(void *record)
{
    char *text;
    std::memcpy(&text, record, sizeof(text));
    delete[] text;
}

strbox_c::strbox_c() : table(nullptr), count(0), data(nullptr), data_size(0)
{
}

strbox_c::strbox_c(const strbox_c &other) : strbox_c()
{
    Copy(other);
}

strbox_c::~strbox_c()
{
    Clear();
}

strbox_c &strbox_c::operator=(const strbox_c &other)
{
    if (this != &other)
        Copy(other);
    return *this;
}

void strbox_c::Clear()
{
    delete[] table;
    delete[] data;
    table = nullptr;
    data = nullptr;
    count = 0;
    data_size = 0;
}

// Works in two passes, measuring and then placing. The entries "ab", null and "abc" take 4 + 0 + 8
// = 12 bytes, and the table holds offset 0, null and offset 4.
void strbox_c::Set(const strlist_c &list)
{
    Clear();

    int size = 0;
    for (int i = 0; i < list.GetSize(); i++)
        if (list[i])
            size += BoxedLength(list[i]);

    count = list.GetSize();
    data_size = size;
    // The trailing parentheses zero the block, so the spare bytes between strings have a defined
    // value.
    data = new char[size]();
    table = new char *[count];

    int offset = 0;
    for (int i = 0; i < count; i++)
    {
        const char *text = list[i];
        if (!text)
        {
            table[i] = nullptr;
            continue;
        }
        std::strcpy(data + offset, text);
        table[i] = data + offset;
        offset += BoxedLength(text);
    }
}

void strbox_c::Copy(const strbox_c &other)
{
    if (this == &other)
        return;
    Clear();

    count = other.count;
    data_size = other.data_size;
    data = new char[data_size];
    if (data_size > 0)
        std::memcpy(data, other.data, data_size);
    table = new char *[count];
    // Each pointer is rebased by its offset in the other block; copied as it is, it would dangle
    // once the other box was cleared.
    for (int i = 0; i < count; i++)
        table[i] = other.table[i] ? data + (other.table[i] - other.data) : nullptr;
}

const char *strbox_c::operator[](int index) const
{
    PLIB_ASSERT(index >= 0 && index < count);
    return table[index];
}
}
