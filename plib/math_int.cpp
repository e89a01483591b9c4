// The integer square root by Newton's method.
#include "plib/math_int.h"

#include "plib/report.h"

namespace plib
{
int int_sqrt(int n)
{
    if (n < 0)
        plib::FatalError("plib::int_sqrt : Negative value!\n");
    if (n < 2)
        return n;

    // 18 steps from n / 2 reach the root for every 31-bit n; for some n the
    // steps then alternate between the root and the next number up, which
    // the final test settles downward.
    int x = n >> 1;
    for (int step = 0; step < 18; step++)
        x = (x + n / x) >> 1;
    return (static_cast<long long>(x) * x > n) ? x - 1 : x;
}
}
