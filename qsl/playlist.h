// Music playlists: what kind of music each music number is and where its
// data lies, from the "PLAYLISTS" kind.
#ifndef KRAG_QSL_PLAYLIST_H
#define KRAG_QSL_PLAYLIST_H

#include "plib/strings.h"
#include "qsl/containers.h"

enum musictype_e
{
    MUS_UNKNOWN = 0,
    MUS_CD = 1,
    MUS_MIDI = 2,
    MUS_MUS = 3,
    MUS_OGG = 4,
    MUS_MP3 = 5
};

enum musicinftype_e
{
    MUSINF_UNKNOWN = 0,
    MUSINF_TRACK = 1,
    MUSINF_LUMP = 2,
    MUSINF_FILE = 3
};

class pl_entry_c
{
public:
    pl_entry_c();

    void Default();
    void CopyDetail(const pl_entry_c &other);

    int number;
    int type;
    int infotype;
    plib::strent_c info;
};

class pl_entry_container_c : public qsl_container_c<pl_entry_c>
{
public:
    // The first entry with the number, or null.
    pl_entry_c *Find(int number) const;
};

extern pl_entry_container_c playlist;

bool QSL_ReadMusicPlaylist(const void *data, int size);
void QSL_MusicPlaylistInit();
void QSL_MusicPlaylistCleanUp();

#endif
