// Integer maths of the base library.
#ifndef PLIB_MATH_INT_H
#define PLIB_MATH_INT_H

namespace plib
{
// floor(sqrt(n)) in integers; a negative n is fatal.
int int_sqrt(int n);
}

#endif
