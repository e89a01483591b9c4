// The sound cache: every sound definition decoded into 16-bit mono samples
// on its first play and kept for the run, shared by reference count. Data
// that cannot be found or read becomes a short silence, reported once.
#ifndef KRAG_S_CACHE_H
#define KRAG_S_CACHE_H

namespace plib
{
class sound_data_c;
}
class sfxdef_c;

// The decoded sound of `def` with its reference count raised; called under
// the audio lock, so the mixer never sees a half-built entry.
plib::sound_data_c *S_CacheLoad(sfxdef_c *def);
void S_CacheRelease(plib::sound_data_c *data);
// Deletes every entry; for a fresh start when no channel holds one.
void S_CacheClearAll();

// Decodes Ogg Vorbis bytes (read, never freed) into `out` as mono; false
// after a warning when they make no usable sound.
bool S_LoadOGGSound(plib::sound_data_c *out, const unsigned char *bytes, int length);

#endif
