// Printing of the base library's angles.
#include "plib/math_angle.h"

#include "plib/str_format.h"

namespace plib
{
std::string angle_c::ToStr(int precision) const
{
    // 11930467 rather than the exact 2^32 / 360: printed angles have always
    // been a hair under their true value (a right angle is 89.99998).
    float degrees = static_cast<float>(static_cast<double>(ang) * (1.0 / 11930467.0));
    return STR_Format("%1.*f", precision, degrees);
}
}
