// String holders on the array ground: one owned string, a list of owned
// strings, and a packed read-only copy of a list in one data block.
#ifndef PLIB_STRINGS_H
#define PLIB_STRINGS_H

#include "plib/array.h"

namespace plib
{
// One owned zero-terminated string, or null. Copies hold their own string.
class strent_c
{
public:
    strent_c() : data(nullptr) {}
    explicit strent_c(const char *text);
    strent_c(const strent_c &other);
    ~strent_c();

    strent_c &operator=(const strent_c &other);

    void Set(const char *text);
    // The first min(strlen(text), n) characters of text.
    void Set(const char *text, int n);
    void Clear();

    const char *GetString() const { return data; }
    operator const char *() const { return data; }

private:
    char *data;
};

class strbox_c;

// A list of owned strings (null entries allowed); each record is one
// pointer to a string of its own.
class strlist_c : public array_c
{
public:
    strlist_c();
    strlist_c(const strlist_c &other);
    ~strlist_c();

    strlist_c &operator=(const strlist_c &other);

    // Appends a copy of text (null appends a null entry); the index.
    int Insert(const char *text);
    // The first entry equal to text, case counting; -1 when none.
    int Find(const char *text) const;
    // Sizes the storage to other's count (dropping this list's entries
    // beyond it) and appends copies of other's strings.
    void Copy(const strlist_c &other);
    void Set(const strbox_c &box);

    // Entry `index`; null for a null entry. An index outside the list is a
    // failed assertion.
    const char *operator[](int index) const;

protected:
    void CleanupObject(void *record) override;

private:
    void AppendAll(const strlist_c &other);
};

// A packed copy of a string list: one table of pointers into one data
// block in which every string starts at a multiple of 4.
class strbox_c
{
public:
    strbox_c();
    strbox_c(const strbox_c &other);
    ~strbox_c();

    strbox_c &operator=(const strbox_c &other);

    void Clear();
    void Set(const strlist_c &list);
    void Copy(const strbox_c &other);

    int GetSize() const { return count; }
    int GetDataSize() const { return data_size; }
    const char *GetData() const { return data; }
    // Entry `index`; null for a null entry. An index outside the box is a
    // failed assertion.
    const char *operator[](int index) const;

private:
    char **table;
    int count;
    char *data;
    int data_size;
};
}

#endif
