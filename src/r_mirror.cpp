// The mirror-transform stack. Mirrors are not walked yet, so no mirror is
// ever active and each transform leaves its argument as it is.
#include "src/r_mirror.h"

int num_active_mirrors = 0;

void MIR_Coordinate(float &, float &)
{
}

void MIR_Height(float &)
{
}

angle_t MIR_Angle(angle_t ang)
{
    return ang;
}

float MIR_XYScale()
{
    return 1.0f;
}

float MIR_ZScale()
{
    return 1.0f;
}

bool MIR_Reflective()
{
    return false;
}
