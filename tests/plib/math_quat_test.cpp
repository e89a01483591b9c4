// Quaternions: rotation of vectors, the matching matrix, products, the
// conjugate, and Slerp against an exact interpolation in double precision.
#include <gtest/gtest.h>

#include <cmath>

#include "plib/math_quat.h"

namespace
{
plib::quat_c AxisAngle(double ax, double ay, double az, double angle)
{
    double len = std::sqrt(ax * ax + ay * ay + az * az);
    double s = std::sin(angle / 2) / len;
    return plib::quat_c(float(ax * s), float(ay * s), float(az * s), float(std::cos(angle / 2)));
}

void ExpectNear(const plib::vec3_c &a, const plib::vec3_c &b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

void ExpectNear(const plib::quat_c &a, const plib::quat_c &b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

float Length(const plib::quat_c &q)
{
    return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
}

// The textbook slerp with the library's functions, in double precision.
plib::quat_c ExactSlerp(const plib::quat_c &a, plib::quat_c b, double t)
{
    double c = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w;
    if (c < 0)
    {
        b = plib::quat_c(-b.x, -b.y, -b.z, -b.w);
        c = -c;
    }
    double theta = std::acos(std::min(c, 1.0));
    double w0 = std::sin((1 - t) * theta) / std::sin(theta);
    double w1 = std::sin(t * theta) / std::sin(theta);
    return plib::quat_c(float(w0 * a.x + w1 * b.x), float(w0 * a.y + w1 * b.y),
                        float(w0 * a.z + w1 * b.z), float(w0 * a.w + w1 * b.w));
}

const plib::quat_c SAMPLES[] = {
    AxisAngle(0, 0, 1, M_PI / 2), AxisAngle(1, 2, 3, 0.7), AxisAngle(-1, 0.5, 0.2, 2.9),
    AxisAngle(0.3, -0.8, 0.1, -1.3), AxisAngle(0, 1, 0, M_PI),
};
}

TEST(QuatTest, QuarterTurnAboutZRotatesXToY)
{
    plib::quat_c q(0, 0, std::sin(float(M_PI) / 4), std::cos(float(M_PI) / 4));
    ExpectNear(q.Rotate(plib::vec3_c(1, 0, 0)), plib::vec3_c(0, 1, 0), 1e-6f);
    ExpectNear(q.ToMat4() * plib::vec3_c(1, 0, 0), plib::vec3_c(0, 1, 0), 1e-6f);
    // The matrix is otherwise the identity: no translation, unit corner.
    EXPECT_EQ(q.ToMat4().m[12], 0);
    EXPECT_EQ(q.ToMat4().m[15], 1);
    EXPECT_EQ(q.ToMat4().m[3], 0);
}

TEST(QuatTest, MatrixProductAndConjugateAgreeWithRotate)
{
    const plib::vec3_c v(0.3f, -1.7f, 2.2f);
    for (const plib::quat_c &a : SAMPLES)
    {
        ExpectNear(a.ToMat4() * v, a.Rotate(v), 1e-5f);
        ExpectNear(a.Invert().Rotate(a.Rotate(v)), v, 1e-5f);
        for (const plib::quat_c &b : SAMPLES)
            ExpectNear((a * b).Rotate(v), a.Rotate(b.Rotate(v)), 1e-5f);
    }

    // The product with a bare vector is the product with (v, 0).
    plib::quat_c q = SAMPLES[1];
    plib::quat_c p = q * v, r = q * plib::quat_c(v.x, v.y, v.z, 0);
    EXPECT_EQ(p.x, r.x);
    EXPECT_EQ(p.w, r.w);
}

TEST(QuatTest, SlerpEndsAndSelf)
{
    for (const plib::quat_c &a : SAMPLES)
        for (const plib::quat_c &b : SAMPLES)
        {
            ExpectNear(a.Slerp(b, 0), a, 2e-6f);
            float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
            plib::quat_c end = a.Slerp(b, 1);
            if (dot < 0)
                ExpectNear(end, plib::quat_c(-b.x, -b.y, -b.z, -b.w), 2e-6f);
            else
                ExpectNear(end, b, 2e-6f);
        }
    ExpectNear(SAMPLES[2].Slerp(SAMPLES[2], 0.4f), SAMPLES[2], 1e-6f);
}

// Both branches of the arc tangent (rotations apart by less and by more
// than a quarter turn of the half angle), the linear blend near equality,
// and the shorter way round for opposite signs.
TEST(QuatTest, SlerpFollowsTheExactArcAndStaysUnit)
{
    const plib::quat_c from = AxisAngle(1, 1, 0, 0.2);
    for (double apart : {1e-4, 0.01, 0.5, 1.5, 1.6, 2.5, 3.1, 3.14})
    {
        plib::quat_c to = AxisAngle(1, 1, 0, 0.2) * AxisAngle(0, 0.6, 0.8, apart);
        for (plib::quat_c target : {to, plib::quat_c(-to.x, -to.y, -to.z, -to.w)})
            for (float t : {0.1f, 0.35f, 0.5f, 0.9f})
            {
                plib::quat_c got = from.Slerp(target, t);
                ExpectNear(got, ExactSlerp(from, target, t), 2e-5f);
                EXPECT_NEAR(Length(got), 1, 1e-6f);
            }
    }

    plib::quat_c halfway = plib::quat_c().Slerp(AxisAngle(0, 0, 1, M_PI / 2), 0.5f);
    ExpectNear(halfway, AxisAngle(0, 0, 1, M_PI / 4), 1e-6f);
}
