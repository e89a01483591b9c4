// Remembered modifications of the built-in tables (applied after reading,
// restored after converting), the modified-object marks with their
// dependency passes, and the ammunition and misc values.
#ifndef DEH_KRAG_STORAGE_H
#define DEH_KRAG_STORAGE_H

#include "deh_krag/tables.h"

namespace Deh_Krag
{
namespace Storage
{
void Startup();
void RememberMod(int *cell, int value);
void ApplyAll();
void RestoreAll();
// Clears every modified-object mark; the remembered changes stay.
void ForgetMarks();
}

namespace Things
{
extern bool mobj_modified[NUMMOBJ_BEX];
void MarkThing(int n);
}

namespace Frames
{
extern bool state_modified[NUMSTATES_BEX];
void MarkState(int n);
void StateDependencies();
void StateDependRange(int lo, int hi);
}

namespace Weapons
{
extern bool weapon_modified[NUMWEAPONS];
void MarkWeapon(int n);
void Startup();
}

namespace Sounds
{
extern bool some_sound_modified;
void MarkSound(int n);
}

namespace Ammo
{
extern int plr_max[NUMAMMO];
extern int pickups[NUMAMMO];
extern bool ammo_modified[NUMAMMO];
void Startup();
void MarkAmmo(int n);
void AmmoDependencies();
}

namespace Misc
{
extern int init_ammo;
extern int max_health;
extern int max_armour;
extern int green_armour_class;
extern int blue_armour_class;
extern int bfg_cells_per_shot;
extern int soul_health;
extern int soul_limit;
extern int mega_health;
extern int monster_infight;
void Startup();
}
}

#endif
