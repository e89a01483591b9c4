// Music playlists: the "PLAYLISTS" kind and its one field, MUSICINFO, of
// the form TYPE:INFOTYPE:INFO.
#include "qsl/playlist.h"

#include <cstring>
#include <strings.h>
#include <string>

#include "qsl/main.h"

pl_entry_container_c playlist;

// The entry being read. PlaylistStartEntry must set it before a field arrives, because
// MusicParseInfo writes through it without a null test.
static pl_entry_c *dynamic_plentry;

// The longest type word of MUSICINFO is one character shorter.
constexpr size_t MUSIC_WORD_LIMIT = 255;

// The position of a word is the number stored in the entry's type, so the order must match the
// MUS_ constants.
static const char *const musstrtype[] = { "UNKNOWN", "CD", "MIDI", "MUS", "OGG", "MP3", nullptr };
// Position counts here too, for infotype: LUMP stores 2.
static const char *const musinftype[] = { "UNKNOWN", "TRACK", "LUMP", "FILE", nullptr };

pl_entry_c::pl_entry_c() : number(0)
{
    Default();
}

// Leaves number alone, as CopyDetail does, so an entry keeps the number that Find looks it up by.
void pl_entry_c::Default()
{
    type = MUS_UNKNOWN;
    infotype = MUSINF_UNKNOWN;
    info.Clear();
}

void pl_entry_c::CopyDetail(const pl_entry_c &other)
{
    type = other.type;
    infotype = other.infotype;
    info = other.info;
}

// A linear search that returns the first entry with the number, or null when there is none.
pl_entry_c *pl_entry_container_c::Find(int number) const
{
    for (int i = 0; i < GetSize(); i++)
        if ((*this)[i]->number == number)
            return (*this)[i];
    return nullptr;
}

// The word that starts at `*text` and ends at the next colon; `*text` is
// left after the colon.
static std::string MusicWord(const char **text)
{
    std::string word;
    const char *p = *text;
    for (;;)
    {
        // A word must be closed by a colon, so "CD:TRACK" is fatal at its second word, while
        // "CD:TRACK:" passes with an empty info.
        if (!*p)
            QSL_Error("QSL_MusicParseInfo: Premature end of music info\n");
        if (*p == ':')
            break;
        word += *p++;
        // Tested after the character is added: 254 characters pass and the 255th is fatal.
        if (word.size() >= MUSIC_WORD_LIMIT)
            QSL_Error("QSL_MusicParseInfo: Music info too big\n");
    }
    *text = p + 1;
    return word;
}

// Ignores case but, unlike QSL_CompareName, counts blanks and underscores, so "MUS " is not found
// and gives -1.
static int WordIndex(const char *const *names, const std::string &word)
{
    for (int i = 0; names[i]; i++)
        if (strcasecmp(names[i], word.c_str()) == 0)
            return i;
    return -1;
}

// Splits at the first two colons only; later ones stay in the info. "mp3:file:a:b" gives type 5,
// infotype 3 and info "a:b".
static void MusicParseInfo(const char *value)
{
    const char *p = value;

    std::string type = MusicWord(&p);
    int music_type = WordIndex(musstrtype, type);
    if (music_type < 0)
        QSL_Error("QSL_MusicParseInfo: Unknown music type: '%s'\n", type.c_str());

    std::string infotype = MusicWord(&p);
    int info_type = WordIndex(musinftype, infotype);
    if (info_type < 0)
        QSL_Error("QSL_MusicParseInfo: Unknown music info: '%s'\n", infotype.c_str());

    // QSL_Error does not return, so the entry is changed only once both words are known.
    dynamic_plentry->type = music_type;
    dynamic_plentry->infotype = info_type;
    dynamic_plentry->info.Set(p);
}

static void PlaylistStartEntry(const char *name, bool extend)
{
    dynamic_plentry = QSL_BeginNumberedEntry<pl_entry_c>(
        playlist, name, extend, "playlist", "Bad music number in playlist.qsl: %s\n");
}

static void PlaylistParseField(const char *field, const char *contents, int, bool)
{
    if (QSL_CompareName(field, "MUSICINFO") == 0)
        MusicParseInfo(contents);
    else
        QSL_WarnError("Unknown playlist.qsl command: %s\n", field);
}

// Nothing is left to do, as MusicParseInfo has already written to the entry.
static void PlaylistFinishEntry()
{
}

static void PlaylistClearAll()
{
    playlist.Clear();
}

// Filled by position, so the order must follow readinfo_s.
static const readinfo_s playlist_readinfo = {
    "Playlists",        "playlist.qsl",     "QSLPLAY",           "PLAYLISTS", nullptr, 0,
    PlaylistStartEntry, PlaylistParseField, PlaylistFinishEntry, PlaylistClearAll,
};

bool QSL_ReadMusicPlaylist(const void *data, int size)
{
    return QSL_ReadKind(playlist_readinfo, data, size);
}

void QSL_MusicPlaylistInit()
{
    playlist.Clear();
}

void QSL_MusicPlaylistCleanUp()
{
    playlist.Trim();
}
