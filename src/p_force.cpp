// Forces.
#include "src/p_force.h"

// not built yet: forces; nothing is pushed.
void P_RunForces()
{
}
