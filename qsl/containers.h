// The shape every definition container shares: a base-library array of
// pointers to definitions that the container owns, so definitions stay at
// one address for the whole run while the array grows and moves.
#ifndef KRAG_QSL_CONTAINERS_H
#define KRAG_QSL_CONTAINERS_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "plib/array.h"
#include "qsl/main.h"

// The text a definition's name is held in.
inline const char *QSL_NameText(const char *name)
{
    return name ? name : "";
}

inline const char *QSL_NameText(const std::string &name)
{
    return name.c_str();
}

// T is a definition class with a `name` member. Whether a kind searches
// from the first or from the last entry, and whether a redefined entry is
// reset in place or moved to the end, is the kind's own rule, built from
// these operations.
//
// Lookups by name go through an index from each name's key (the form
// QSL_CompareName compares) to the positions holding it, in ascending
// order, so that reading many entries stays linear. Entries are indexed at
// the first lookup after they were appended, by which time their kind has
// given them their name; anything that moves entries (MoveToEnd, removal)
// has the index rebuilt at the next lookup.
template <class T>
class qsl_container_c : public plib::array_c
{
public:
    qsl_container_c() : plib::array_c(sizeof(T *)) {}
    ~qsl_container_c() override { Clear(); }

    T *operator[](int index) const
    {
        void *record = FetchObject(index);
        PLIB_ASSERT(record);
        return *static_cast<T **>(record);
    }

    // The container owns `def` from now on.
    T *Append(T *def)
    {
        if (InsertObject(&def, -1) < 0)
            plib::FatalError("Definition container cannot grow beyond %d entries\n", GetSize());
        return def;
    }

    void Clear()
    {
        plib::array_c::Clear();
        ForgetIndex();
    }

    void RemoveObject(int position)
    {
        plib::array_c::RemoveObject(position);
        ForgetIndex();
    }

    // The first entry from `start` onwards whose name matches, or -1.
    int FindFirst(const char *name, int start = 0) const
    {
        if (start < 0)
            start = 0;
        const std::vector<int> *positions = Positions(name);
        if (!positions)
            return -1;
        auto at = std::lower_bound(positions->begin(), positions->end(), start);
        return at == positions->end() ? -1 : *at;
    }

    // The last entry from `start` (the last one for -1) backwards whose
    // name matches, or -1.
    int FindLast(const char *name, int start = -1) const
    {
        if (start < 0 || start >= GetSize())
            start = GetSize() - 1;
        const std::vector<int> *positions = Positions(name);
        if (!positions)
            return -1;
        auto after = std::upper_bound(positions->begin(), positions->end(), start);
        return after == positions->begin() ? -1 : *(after - 1);
    }

    // The definitions FindFirst and FindLast find; null for a null or empty
    // name or when none matches.
    T *LookupFirst(const char *name) const
    {
        int index = (name && name[0]) ? FindFirst(name) : -1;
        return index < 0 ? nullptr : (*this)[index];
    }

    T *LookupLast(const char *name) const
    {
        int index = (name && name[0]) ? FindLast(name) : -1;
        return index < 0 ? nullptr : (*this)[index];
    }

    // Moves the entry to the end, the later ones down by one; the
    // definition itself stays where it is.
    bool MoveToEnd(int index)
    {
        if (index < 0 || index >= GetSize())
            return false;

        T *def = (*this)[index];
        for (int i = index; i < GetSize() - 1; i++)
            memcpy(FetchObject(i), FetchObject(i + 1), sizeof(T *));
        memcpy(FetchObject(GetSize() - 1), &def, sizeof(T *));
        ForgetIndex();
        return true;
    }

protected:
    void CleanupObject(void *record) override { delete *static_cast<T **>(record); }

    // Counts the changes that moved entries, for indexes kept beside this
    // one.
    unsigned layout = 0;

private:
    // Only appending adds entries, so that the index can follow them.
    using plib::array_c::InsertObject;

    void ForgetIndex()
    {
        index.clear();
        indexed = 0;
        layout++;
    }

    // The positions whose name matches `name`, ascending; null when none.
    // An entry whose name no longer is the one it was indexed under has
    // been renamed since: the index is rebuilt from the names as they are.
    const std::vector<int> *Positions(const char *name) const
    {
        for (int attempt = 0; attempt < 2; attempt++)
        {
            for (; indexed < GetSize(); indexed++)
                index[QSL_NameKey(QSL_NameText((*this)[indexed]->name))].push_back(indexed);

            auto found = index.find(QSL_NameKey(name));
            if (found == index.end())
                return nullptr;
            bool current = true;
            for (int position : found->second)
                current = current &&
                          QSL_CompareName(QSL_NameText((*this)[position]->name), name) == 0;
            if (current)
                return &found->second;
            index.clear();
            indexed = 0;
        }
        return nullptr;
    }

    mutable std::unordered_map<std::string, std::vector<int>> index;
    mutable int indexed = 0;
};

// The cache slot of a number: a remainder that is never negative, so no
// number can index outside the cache.
inline int QSL_NumberCacheSlot(int number, int slots)
{
    int slot = number % slots;
    return slot < 0 ? slot + slots : slot;
}

// Definitions by number (T has an int `number`); a cache of 211 slots
// stands before the search, which finds the latest definition of the
// number. That search goes through an index from each number to its latest
// position, kept like the name index: kinds give an entry its number right
// after appending it or moving it to the end.
template <class T>
class qsl_numbered_container_c : public qsl_container_c<T>
{
public:
    // Number 0 stands for `*default_def`.
    explicit qsl_numbered_container_c(T *const *default_def) : default_def(default_def)
    {
        ClearCache();
    }

    // Null when the number is unknown.
    T *Lookup(int number)
    {
        if (number == 0)
            return *default_def;
        return Find(number);
    }

    // Like Lookup, without the default for 0.
    T *Find(int number)
    {
        int slot = QSL_NumberCacheSlot(number, CACHE_SLOTS);
        if (cache[slot] && cache[slot]->number == number)
            return cache[slot];

        int position = LatestWithNumber(number);
        if (position < 0)
            return nullptr;
        cache[slot] = (*this)[position];
        return cache[slot];
    }

    // Removal deletes the definition, so the cache forgets it too.
    void RemoveObject(int position)
    {
        qsl_container_c<T>::RemoveObject(position);
        ClearCache();
    }

    // Deletes every definition and forgets the cached ones; the cache
    // never outlives what it points at.
    void Reset()
    {
        qsl_container_c<T>::Clear();
        ClearCache();
    }
    void Clear() { Reset(); }

private:
    static constexpr int CACHE_SLOTS = 211;

    // The last position holding `number`, or -1. A position whose entry
    // no longer has the number it was indexed under was renumbered since:
    // the index is rebuilt from the numbers as they are.
    int LatestWithNumber(int number)
    {
        for (int attempt = 0; attempt < 2; attempt++)
        {
            if (numbered_layout != this->layout || attempt > 0)
            {
                by_number.clear();
                numbered = 0;
                numbered_layout = this->layout;
            }
            for (; numbered < this->GetSize(); numbered++)
                by_number[(*this)[numbered]->number] = numbered;

            auto found = by_number.find(number);
            if (found == by_number.end())
                return -1;
            if ((*this)[found->second]->number == number)
                return found->second;
        }
        return -1;
    }

    void ClearCache()
    {
        for (T *&slot : cache)
            slot = nullptr;
    }

    T *const *default_def;
    T *cache[CACHE_SLOTS];
    std::unordered_map<int, int> by_number;
    int numbered = 0;
    unsigned numbered_layout = ~0u;
};

// The name an entry starts with; a missing one is reported and replaced.
inline const char *QSL_EntryName(const char *name, const char *kind, const char *fallback)
{
    if (name && name[0])
        return name;
    QSL_WarnError("New %s entry is missing a name!", kind);
    return fallback;
}

// The existing definition an entry starts with, back to its defaults
// unless extending; null when there is none to extend, and extending an
// unknown name is fatal.
template <class T>
T *QSL_ReuseEntry(T *existing, const char *name, bool extend, const char *kind)
{
    if (existing)
    {
        if (!extend)
            existing->Default();
        return existing;
    }
    if (extend)
        QSL_Error("Unknown %s to extend: %s\n", kind, name);
    return nullptr;
}

// The start of an entry of a kind whose redefinitions are reset in place:
// the existing definition (back to its defaults unless extending), or a
// new one of that name appended; extending an unknown name is fatal.
template <class T>
T *QSL_BeginEntry(qsl_container_c<T> &defs, T *existing, const char *name, bool extend,
                  const char *kind)
{
    if (T *def = QSL_ReuseEntry(existing, name, extend, kind))
        return def;

    T *def = defs.Append(new T);
    def->name.Set(name);
    return def;
}

// The number a numbered entry or template is named by; one that is not
// positive gets the fatal `bad_number` message.
inline int QSL_EntryNumber(const char *text, const char *bad_number)
{
    int number = 0;
    QSL_ReadInt(text, &number, 10);
    if (number <= 0)
        QSL_Error(bad_number, text);
    return number;
}

// QSL_BeginEntry for a kind whose entries are named by number (T has an
// int `number`, the container a Find by number).
template <class T, class C>
T *QSL_BeginNumberedEntry(C &defs, const char *name, bool extend, const char *kind,
                          const char *bad_number)
{
    int number = QSL_EntryNumber(name, bad_number);
    if (T *def = QSL_ReuseEntry(defs.Find(number), name, extend, kind))
        return def;

    T *def = defs.Append(new T);
    def->number = number;
    return def;
}

#endif
