// Vertical gaps through lines and sectors.
#include "src/p_gaps.h"

// not built yet: vertical gaps; none are computed.
void P_RecomputeGapsAroundSector(sector_s *)
{
}
