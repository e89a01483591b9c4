// Sprite renames, replaced language texts and cheat codes, and the
// "QSLLANG" lump.
#ifndef DEH_KRAG_TEXT_H
#define DEH_KRAG_TEXT_H

namespace Deh_Krag
{
namespace TextStr
{
void Startup();
// Earlier patches of a stacked conversion were written by their own
// conversions: their language texts and cheats are dropped and their sprite
// renames no longer mark states, though the new names stay in force.
void ForgetWritten();

bool ReplaceSprite(const char *old_name, const char *new_name);
void AlterBexSprite(const char *new_name);
bool ReplaceString(const char *old_text, const char *new_text);
bool ReplaceBexString(const char *key, const char *new_text);
void ReplaceBinaryString(int index, const char *text);
void AlterCheat(const char *new_code);

// The sprite's name as written in states ("NULL" for the empty sprite).
const char *GetSprite(int n);
void SpriteDependencies();

void ConvertLDF();
}
}

#endif
