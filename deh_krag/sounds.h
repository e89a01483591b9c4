// Sounds and music: renames from patches, the names the writers use, and
// the sound and playlist lumps.
#ifndef DEH_KRAG_SOUNDS_H
#define DEH_KRAG_SOUNDS_H

namespace Deh_Krag
{
namespace Sounds
{
void Startup();
// Drops the music renames (an earlier patch's playlist entries were written
// with it); sound renames stay.
void ForgetMusic();
bool ReplaceSound(const char *old_name, const char *new_name);
bool ReplaceMusic(const char *old_name, const char *new_name);
void AlterBexSound(const char *new_name);
void AlterBexMusic(const char *new_name);

// The sound as a quoted QSL value; the definition name of a sound.
const char *GetSound(int n);
const char *GetKragSfxName(int n);

void ConvertSFX();
void ConvertMUS();

// A renamed lump name must not carry characters the definition reader
// treats specially; warns and returns false for such a name. Names written
// outside quotes (sprites in state lists) also must not hold a comment or
// a redirector mark.
bool NameIsSafe(const char *name, const char *what, bool unquoted = false);
}
}

#endif
