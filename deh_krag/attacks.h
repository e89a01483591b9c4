// Attack and weapon conversion: modified projectiles become QSL attacks in
// "QSLATK", modified weapons QSL weapons in "QSLWEAP".
#ifndef DEH_KRAG_ATTACKS_H
#define DEH_KRAG_ATTACKS_H

namespace Deh_Krag
{
namespace Attacks
{
void ConvertATK();
}

namespace Weapons
{
void ConvertWEAP();
}
}

#endif
