// The base library's 32-bit angle, a full turn being 2^32.
#ifndef PLIB_MATH_ANGLE_H
#define PLIB_MATH_ANGLE_H

#include <string>

namespace plib
{
// An angle as a plain number, the form that the engine and the definitions
// store: a full turn is 2^32 and angles wrap by unsigned arithmetic.
typedef unsigned int angle_t;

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
