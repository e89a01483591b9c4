// Thing conversion: every modified thing becomes a QSL thing entry in the
// "QSLTHING" lump; the player's row is written once per player colour.
#ifndef DEH_KRAG_THINGS_H
#define DEH_KRAG_THINGS_H

#include "deh_krag/tables.h"

namespace Deh_Krag
{
namespace Things
{
void Startup();
void FixHeights();
void ConvertTHING();

// player: 1 to 8 for a player entry, 0 otherwise.
bool CheckIsMonster(const mobjinfo_t *info, int mt_num, int player, bool use_act_flags);

// The flag bit of a BEX mnemonic, 0 when unknown.
int FlagForBexName(const char *name);

// Shared with the attack writer.
void HandleFlags(const mobjinfo_t *info, int mt_num, int player);
void HandleAttacks(const mobjinfo_t *info, int mt_num);
void WriteSpeed(int speed);
}
}

#endif
