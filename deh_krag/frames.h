// Frame conversion: the part of the state graph one object uses becomes
// named QSL state groups, with the action table and what the actions imply.
#ifndef DEH_KRAG_FRAMES_H
#define DEH_KRAG_FRAMES_H

namespace Deh_Krag
{
// Action flags.
enum
{
    AF_EXPLODE = 0x1,
    AF_WUNKDIE = 0x2,
    AF_LOOK = 0x4,
    AF_DETONATE = 0x8,
    AF_SPREAD = 0x40,
    AF_CHASER = 0x80,
    AF_FALLER = 0x100,
    AF_RAISER = 0x200,
    AF_FLASH = 0x4000,
    AF_MAKEDEAD = 0x8000,
    AF_FACE = 0x10000,
    AF_SPECIAL = 0x20000,
    AF_UNIMPL = 0x40000,
};

enum
{
    RANGE = 0,
    COMBAT = 1,
    SPARE = 2
};

namespace Frames
{
extern int act_flags;
extern const char *attack_slot[3];

void Startup();
void ResetAll();
int BeginGroup(int first, char letter);
void SpreadGroups();
void OutputGroup(int first, char letter);
bool CheckWeaponFlash(int attack_state);

// The action whose BEX name (without "A_") matches, or -1.
int ActionForBexName(const char *name);
}
}

#endif
