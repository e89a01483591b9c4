// The text format's section handlers: a key and value of one line become a
// remembered change of a table cell, after checking the value.
#ifndef DEH_KRAG_FIELDS_H
#define DEH_KRAG_FIELDS_H

namespace Deh_Krag
{
namespace Things
{
void AlterThing(int value);
void AlterBexBits(char *text);
}

namespace Frames
{
void AlterFrame(int value);
void AlterPointer(int value);
void AlterBexCodePtr(const char *action_name);
}

namespace Weapons
{
void AlterWeapon(int value);
}

namespace Ammo
{
void AlterAmmo(int value);
}

namespace Sounds
{
void AlterSound(int value);
}

namespace Misc
{
void AlterMisc(int value);
}
}

#endif
