// The growable array of fixed-size records that the definition containers,
// string lists and directory listings derive from, its iterator, and the
// list of 32-bit values.
#ifndef PLIB_ARRAY_H
#define PLIB_ARRAY_H

#include <cstddef>
#include <cstdint>

namespace plib
{
class array_c;

// A position in an array, counted in 32-bit words (index x record words).
// It reads the array's storage when used, so it stays meaningful only until
// the array reallocates or moves its records.
class array_iterator_c
{
public:
    array_iterator_c(const array_c *array, int index);

    bool IsValid() const;
    int GetPos() const;
    void *GetPtr() const;

    array_iterator_c &operator++();
    // Stepping back from index 0 leaves the iterator invalid, so a
    // backward walk ends after the first record.
    array_iterator_c &operator--();

private:
    const array_c *array;
    int position;
};

// Records are copied and moved as raw bytes, so whatever a derived class
// stores must survive being relocated byte for byte: plain values, pointers
// and handles, never objects that point into themselves.
class array_c
{
    friend class array_iterator_c;

public:
    explicit array_c(int record_bytes);
    // Releases nothing: every derived destructor calls Clear, while its own
    // CleanupObject can still be called.
    virtual ~array_c();

    array_c(const array_c &) = delete;
    array_c &operator=(const array_c &) = delete;

    int GetSize() const { return count; }

    // Copies the record into slot `position` (appending when the position
    // is negative or not below the count) and returns its index, or -1 for
    // a null record or when the array cannot grow.
    int InsertObject(const void *record, int position);
    // A new last slot (contents undefined, count already raised), or null
    // when the array cannot grow.
    void *ExpandAtTail();
    // Drops the last record without cleaning it up.
    void ShrinkAtTail();

    void *FetchObject(int index) const;
    void RemoveObject(int index);
    void Clear();

    // Storage for exactly n records; the records that do not fit are
    // cleaned up from the last one down. False for n <= 0.
    bool Size(int n);
    // Storage for exactly the records held; false when there are none.
    bool Trim();

    array_iterator_c GetBaseIterator() const;
    array_iterator_c GetIterator(int index) const;
    array_iterator_c GetTailIterator() const;

    // For tests and statistics: how many records the storage holds.
    int GetCapacity() const { return capacity; }

protected:
    // Called with the address of every record that leaves the array.
    virtual void CleanupObject(void *record) = 0;

private:
    bool Grow();
    void DropFrom(int kept);
    unsigned char *Record(int index) const { return storage + (size_t)index * stride(); }
    int stride() const { return record_words * 4; }

    int record_words;
    int record_bytes;
    unsigned char *storage;
    unsigned char *end;
    int count;
    int capacity;
};

class u32array_c : public array_c
{
public:
    u32array_c();
    ~u32array_c();

    int Insert(uint32_t value);
    uint32_t operator[](int index) const;

protected:
    void CleanupObject(void *record) override;
};
}

#endif
