// Printed angles: degrees by the factor 1/11930467, rounded to float.
#include <gtest/gtest.h>

#include "plib/math_angle.h"

TEST(AngleTest, ToStrPrintsDegreesSlightlyUnderTheTrueValue)
{
    const struct
    {
        unsigned int ang;
        int precision;
        const char *text;
    } cases[] = {
        {0, 1, "0.0"},
        {0x40000000, 1, "90.0"},
        {0x40000000, 5, "89.99998"},  // the factor is not exactly 2^32 / 360
        {0x80000000, 5, "179.99997"},
        {0x20000000, 0, "45"},
        {0xFFFFFFFF, 2, "360.00"},
        {11930467, 4, "1.0000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(plib::angle_c(c.ang).ToStr(c.precision), c.text) << c.ang;
}
