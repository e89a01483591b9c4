// Column-major matrices: identity, products in the documented order,
// self-multiplication, origins, conversions and the printed form.
#include <gtest/gtest.h>

#include <cstring>

#include "plib/math_matrix.h"

namespace
{
// Exercises plib's mat3_c and mat4_c mostly through their raw element arrays, where the 4x4
// element at row r, column c is m[4 * c + r]. Counting fills a matrix with 1 to 16 in storage
// order, so each element is distinct and a misplaced one shows. SameElements then compares whole
// arrays.
plib::mat4_c Counting()
{
    plib::mat4_c m;
    for (int i = 0; i < 16; i++)
        m.m[i] = static_cast<float>(i + 1);
    return m;
}

// Compares bytes, so no rounding is tolerated and 0 differs from -0.
bool SameElements(const float *a, const float *b, int n)
{
    return memcmp(a, b, sizeof(float) * n) == 0;
}
}

TEST(MatrixTest, DefaultIsIdentityAndLeavesProductsUnchanged)
{
    plib::mat3_c m3;
    const float id3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_TRUE(SameElements(m3.m, id3, 9));

    plib::mat4_c id, m = Counting();
    EXPECT_TRUE(SameElements((id * m).m, m.m, 16));
    EXPECT_TRUE(SameElements((m * id).m, m.m, 16));
}

TEST(MatrixTest, ProductAppliesTheRightOperandFirst)
{
    plib::mat4_c translate, scale;
    translate.SetOrigin(plib::vec3_c(10, 20, 30));
    scale.m[0] = 2;
    scale.m[5] = 3;
    scale.m[10] = 4;

    plib::mat4_c m = translate;
    m *= scale;
    plib::vec3_c p = m * plib::vec3_c(1, 1, 1);
    // 1 * 2 + 10, 1 * 3 + 20 and 1 * 4 + 30; the opposite order would give (22, 63, 124).
    EXPECT_EQ(p, plib::vec3_c(12, 23, 34));  // scaled, then moved

    // Element (row 0, column 1) of a product is row 0 of A times column 1 of B.
    plib::mat4_c a = Counting(), b = Counting();
    // Transposing makes column 1 of b hold 2, 6, 10, 14, while row 0 of a is 1, 5, 9, 13.
    b.Transpose();
    plib::mat4_c ab = a * b;
    EXPECT_EQ(ab.m[4], 1 * 2 + 5 * 6 + 9 * 10 + 13 * 14);
}

TEST(MatrixTest, SelfMultiplicationUsesTheOldValues)
{
    plib::mat4_c m = Counting();
    // The expected product comes from two separate objects, so it cannot suffer from elements
    // overwritten while still being read.
    plib::mat4_c expected = Counting() * Counting();
    m *= m;
    EXPECT_TRUE(SameElements(m.m, expected.m, 16));

    plib::mat3_c r;
    r.m[0] = 0;
    r.m[1] = 1;
    r.m[3] = -1;
    r.m[4] = 0;  // a quarter turn about z
    r *= r;
    const float half_turn[9] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
    EXPECT_TRUE(SameElements(r.m, half_turn, 9));
}

TEST(MatrixTest, ElementwiseOperations)
{
    plib::mat4_c m = Counting();
    m.Transpose();
    EXPECT_EQ(m.m[1], 5);
    EXPECT_EQ(m.m[4], 2);
    EXPECT_EQ(m.m[15], 16);

    m = Counting();
    m.Negate();
    EXPECT_EQ(m.m[6], -7);
    // The first addition cancels the negated matrix to zero and the second restores it; such small
    // whole numbers are exact in float.
    m += Counting();
    m += Counting();
    EXPECT_TRUE(SameElements(m.m, Counting().m, 16));
    m -= Counting();
    EXPECT_EQ(m.m[9], 0);

    // Division multiplies by the reciprocal, taken once.
    plib::mat4_c divided = Counting(), scaled = Counting();
    divided /= 3;
    scaled *= 1.0f / 3;
    EXPECT_TRUE(SameElements(divided.m, scaled.m, 16));
}

TEST(MatrixTest, OriginsAndConversionFromMat3)
{
    plib::mat4_c m;
    m.SetOrigin(plib::vec3_c(1, 2, 3));
    EXPECT_EQ(m * plib::vec3_c(0, 0, 0), plib::vec3_c(1, 2, 3));
    // The form without a fourth value leaves the corner at the identity's 1.
    EXPECT_EQ(m.m[15], 1);
    m.SetOrigin(plib::vec3_c(4, 5, 6), 7);
    EXPECT_EQ(m.m[14], 6);
    EXPECT_EQ(m.m[15], 7);
    m.SetOrigin(plib::vec4_c(8, 9, 10, 11));
    EXPECT_EQ(m.m[12], 8);
    EXPECT_EQ(m.m[15], 11);

    plib::mat3_c m3;
    for (int i = 0; i < 9; i++)
        m3.m[i] = static_cast<float>(i + 1);
    plib::mat4_c m4(m3, 5);
    // Each column of three is padded with a 0, and the second argument lands in the corner.
    const float expected[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 5};
    EXPECT_TRUE(SameElements(m4.m, expected, 16));
}

TEST(MatrixTest, ToStrPrintsRowByRow)
{
    plib::mat3_c m3;
    // Each value is its storage index plus a half, so the first printed row shows elements 0, 3
    // and 6.
    for (int i = 0; i < 9; i++)
        m3.m[i] = static_cast<float>(i) + 0.5f;
    EXPECT_EQ(m3.ToStr(), "\n(0.5000  3.5000  6.5000)"
                          "\n(1.5000  4.5000  7.5000)"
                          "\n(2.5000  5.5000  8.5000)");

    plib::mat4_c m4 = Counting();
    // Element 3 is row 3 of column 0, so it opens the last printed line, rounded to four places.
    m4.m[3] = -0.12345f;
    EXPECT_EQ(m4.ToStr(), "\n(1.0000  5.0000  9.0000  13.0000)"
                          "\n(2.0000  6.0000  10.0000  14.0000)"
                          "\n(3.0000  7.0000  11.0000  15.0000)"
                          "\n(-0.1235  8.0000  12.0000  16.0000)");
}
