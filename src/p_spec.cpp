// Line and sector specials of the running level.
#include "src/p_spec.h"

// not built yet: the specials of the running level; nothing scrolls, hurts or times out.
void P_UpdateSpecials()
{
}
