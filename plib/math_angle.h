// The base library's 32-bit angle, a full turn being 2^32.
#ifndef PLIB_MATH_ANGLE_H
#define PLIB_MATH_ANGLE_H

#include <string>

namespace plib
{
class angle_c
{
public:
    unsigned int ang = 0;

    angle_c() = default;
    explicit angle_c(unsigned int value) : ang(value) {}

    // Degrees with `precision` decimals.
    std::string ToStr(int precision) const;
};
}

#endif
