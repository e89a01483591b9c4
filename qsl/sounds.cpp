// Sound definitions: the "SOUNDS" kind, its container, and the resolving of
// a sound name into the set of definitions it stands for.
#include "qsl/sounds.h"

#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "qsl/fields.h"

// Only this many leading characters of a sound name count.
constexpr int SOUND_NAME_CHARS = 8;

// The sets in sfx_s hold positions in this container, so a definition has to keep its place for as
// long as sets are in use.
sfxdef_container_c sfxdefs;

// The definition being read: SoundStartEntry sets it, and the field and finish callbacks work on
// it.
static sfxdef_c *dynamic_sfx;

// The sets of several definitions made so far, by the wanted name as
// written in capitals. A set is kept for the whole run once made, since
// its holders never give it back; adding a definition only forgets them.
static std::map<std::string, sfx_s *> made_sets;
// Owns the memory of the sets. Growing the vector moves only the owning pointers, so the addresses
// already handed out stay the same.
static std::vector<std::unique_ptr<unsigned char[]>> set_storage;

static const commandlist_s sfx_commands[] = {
    { "LUMP_NAME", QSL_MainGetLumpName, QSL_FIELD(sfxdef_c, lump_name), nullptr },
    { "FILE_NAME", QSL_MainGetString, QSL_FIELD(sfxdef_c, file_name), nullptr },
    { "SINGULAR", QSL_MainGetNumeric, QSL_FIELD(sfxdef_c, singularity), nullptr },
    { "PRIORITY", QSL_MainGetNumeric, QSL_FIELD(sfxdef_c, priority), nullptr },
    { "VOLUME", QSL_MainGetPercent, QSL_FIELD(sfxdef_c, volume), nullptr },
    { "LOOP", QSL_MainGetBoolean, QSL_FIELD(sfxdef_c, looping), nullptr },
    { "PRECIOUS", QSL_MainGetBoolean, QSL_FIELD(sfxdef_c, precious), nullptr },
    { "MAX_DISTANCE", QSL_MainGetFloat, QSL_FIELD(sfxdef_c, max_distance), nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};

// The own set starts empty, since a definition has no index until SoundStartEntry appends it.
sfxdef_c::sfxdef_c()
{
    normal.num = 0;
    normal.sounds[0] = 0;
    Default();
}

// Does not touch the name or the own set, so a sound defined a second time can be reset in place
// and keep its index.
void sfxdef_c::Default()
{
    memset(lump_name, 0, sizeof(lump_name));
    file_name.Clear();
    singularity = 0;
    priority = 999;
    volume = 1.0f;
    looping = false;
    precious = false;
    max_distance = 4000.0f;
}

void sfxdef_c::CopyDetail(const sfxdef_c &other)
{
    memcpy(lump_name, other.lump_name, sizeof(lump_name));
    // Ends the copied name within its ten bytes, whatever the source held in the last one.
    lump_name[9] = 0;
    file_name = other.file_name;
    normal.num = 0;
    normal.sounds[0] = 0;
    singularity = other.singularity;
    priority = other.priority;
    volume = other.volume;
    looping = other.looping;
    precious = other.precious;
    max_distance = other.max_distance;
}

//
// Name matching
//

// "?" on either side stands for any one character or for the end; only the
// first eight characters count.
static bool SoundNameMatches(const char *wanted, const char *def)
{
    // The end of either name is tested before the wildcards, so neither is read past its end.
    // "DOOR?" matches "DOOR" (the "?" meets the end) and "DOOR1", but not "DOOR12", where the
    // wanted name ends while a "2" is left.
    for (int i = 0; i < SOUND_NAME_CHARS; i++)
    {
        char w = wanted[i], d = def[i];
        if (!w)
            return !d || d == '?';
        if (!d)
            return w == '?';
        if (w == '?' || d == '?')
            continue;
        if (toupper((unsigned char)w) != toupper((unsigned char)d))
            return false;
    }
    return true;
}

static sfx_s *NewSet(int count)
{
    // sfx_s already has room for one index, so a set of three needs two more ints. `num` starts at
    // 0 because GetEffect counts it up while filling.
    size_t bytes = sizeof(sfx_s) + sizeof(int) * (size_t)(count > 1 ? count - 1 : 0);
    set_storage.emplace_back(new unsigned char[bytes]);
    sfx_s *set = new (set_storage.back().get()) sfx_s;
    set->num = 0;
    return set;
}

// Matching ignores case, so "door?" and "DOOR?" must share one cached set.
static std::string SetKey(const char *name)
{
    std::string key = name;
    for (char &c : key)
        c = (char)toupper((unsigned char)c);
    return key;
}

// Counts the matches first and then picks the cheapest answer: null for none, the definition's own
// set for one, and a shared cached set for several.
sfx_s *sfxdef_container_c::GetEffect(const char *name, bool report_unknown)
{
    if (!name || !name[0] || QSL_CompareName(name, "NULL") == 0)
        return nullptr;

    int count = 0;
    int nearest = -1;
    for (int i = GetSize() - 1; i >= 0; i--)
    {
        if (SoundNameMatches(name, QSL_NameText((*this)[i]->name)))
        {
            count++;
            nearest = i;
        }
    }

    if (count == 0)
    {
        if (report_unknown)
            QSL_WarnError("Unknown SFX: '%.8s'\n", name);
        return nullptr;
    }

    // With a single match, `nearest` is that match. Its own set lives inside the definition, so
    // nothing is allocated or cached.
    if (count == 1)
    {
        sfx_s *own = &(*this)[nearest]->normal;
        PLIB_ASSERT(own->num == 1);
        return own;
    }

    std::string key = SetKey(name);
    auto cached = made_sets.find(key);
    if (cached != made_sets.end())
        return cached->second;

    // The second pass repeats the test of the first, so the set fills exactly to `count`. Indices
    // go in from the highest down: matches at 2, 5 and 7 are stored as 7, 5, 2.
    sfx_s *set = NewSet(count);
    for (int i = GetSize() - 1; i >= 0; i--)
        if (SoundNameMatches(name, QSL_NameText((*this)[i]->name)))
            set->sounds[set->num++] = i;
    PLIB_ASSERT(set->num == count);

    made_sets[key] = set;
    return set;
}

sfxdef_c *sfxdef_container_c::Lookup(const char *name) const
{
    int index = FindFirst(name);
    return index < 0 ? nullptr : (*this)[index];
}

void sfxdef_container_c::ForgetSets()
{
    made_sets.clear();
}

void QSL_MainLookupSound(const char *info, void *storage)
{
    PLIB_ASSERT(info && storage);
    *(sfx_s **)storage = sfxdefs.GetEffect(info, true);
}

//
// The reader's callbacks
//

static void SoundStartEntry(const char *name, bool extend)
{
    // A nameless entry still gets a definition, so that the fields after it have somewhere to go.
    if (!name || !name[0])
    {
        QSL_WarnError("New sound entry is missing a name!");
        name = "SOUND_WITH_NO_NAME";
    }

    // A known name is reused in place, which keeps its index and so every set that holds it.
    // Extending keeps the old fields; otherwise they return to their defaults.
    int index = sfxdefs.FindFirst(name);
    if (index >= 0)
    {
        dynamic_sfx = sfxdefs[index];
        if (!extend)
            dynamic_sfx->Default();
        return;
    }

    if (extend)
        QSL_Error("Unknown sound to extend: %s\n", name);

    // The append must come before the own set is filled, because the index is taken from the new
    // size.
    dynamic_sfx = sfxdefs.Append(new sfxdef_c);
    dynamic_sfx->name.Set(name);
    dynamic_sfx->normal.num = 1;
    dynamic_sfx->normal.sounds[0] = sfxdefs.GetSize() - 1;

    // A new definition may belong to any set made before.
    sfxdefs.ForgetSets();
}

static void SoundParseField(const char *field, const char *contents, int, bool)
{
    // Accepted without effect, so that entries using these fields raise no warning.
    if (QSL_CompareName(field, "BITS") == 0 || QSL_CompareName(field, "STEREO") == 0)
        return;
    if (!QSL_MainParseField(sfx_commands, field, contents, dynamic_sfx))
        QSL_WarnError("Unknown sounds.qsl command: %s\n", field);
}

static void SoundFinishEntry()
{
    const char *file = dynamic_sfx->file_name;
    if (!dynamic_sfx->lump_name[0] && !(file && file[0]))
        QSL_Error("Missing LUMP_NAME or FILE_NAME for sound.\n");
}

// Sounds are never cleared: sets handed out hold their indices.
static void SoundClearAll()
{
    plib::Warning("Ignoring #CLEARALL in sounds.qsl\n");
}

static const readinfo_s sfx_readinfo = {
    "Sounds",         "sounds.qsl",    "QSLSFX",        "SOUNDS",    nullptr, 0,
    SoundStartEntry,  SoundParseField, SoundFinishEntry, SoundClearAll,
};

bool QSL_ReadSFX(const void *data, int size)
{
    return QSL_ReadKind(sfx_readinfo, data, size);
}

// Gives GetEffect the shape of the lookup hook, with reporting of unknown names turned on.
static sfx_s *FindSound(const char *name)
{
    return sfxdefs.GetEffect(name, true);
}

void QSL_SFXInit()
{
    sfxdefs.Clear();
    // Cached sets hold indices into the definitions just cleared, so they must not be found again.
    sfxdefs.ForgetSets();
    // From here on QSL_StateGetSound can resolve the sound arguments of actions; without the hook
    // it stores null.
    qsl_lookups.sound = FindSound;
}

void QSL_SFXCleanUp()
{
    sfxdefs.Trim();
}
