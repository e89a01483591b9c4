// The Ogg Vorbis music player: a lump read whole into memory or a file
// read as it plays, decoded into the mixer's music queue as it empties.
#ifndef KRAG_S_OGG_H
#define KRAG_S_OGG_H

class abstract_music_c;
class pl_entry_c;

// A started player for a playlist entry, null when its data cannot be
// found or read (after a warning). Data the decoder refuses is fatal.
abstract_music_c *S_PlayOGGMusic(const pl_entry_c *entry, float gain, bool loop);

#endif
