// MT19937: the reference initialisation, twist and tempering.
#include "plib/mtrand.h"

#include "plib/report.h"

namespace plib
{
// Produces random words in blocks of N: Reload twists the whole state in place, and NextWord
// tempers one word at a time until the block is used up. Both seed methods finish with Reload, so
// a full block is ready at once. The position is held twice, with next equal to state + (N -
// left), which is why a saved state needs only left.
static constexpr int M = 397;

MTRand::MTRand(unsigned int s)
{
    seed(s);
}

void MTRand::Initialise(unsigned int s)
{
    state[0] = s;
    for (int i = 1; i < N; i++)
        state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + i;
}

static inline unsigned int Twist(unsigned int m, unsigned int s0, unsigned int s1)
{
    unsigned int y = (s0 & 0x80000000u) | (s1 & 0x7FFFFFFFu);
    return m ^ (y >> 1) ^ ((s1 & 1u) ? 0x9908B0DFu : 0u);
}

void MTRand::Reload()
{
    // Ascending order matters because the update is in place: from i = 227 on, (i + M) % N picks
    // words already renewed in this pass.
    for (int i = 0; i < N; i++)
        state[i] = Twist(state[(i + M) % N], state[i], state[(i + 1) % N]);
    next = state;
    left = N;
}

void MTRand::seed(unsigned int s)
{
    Initialise(s);
    Reload();
}

void MTRand::seed(const unsigned int *key, int length)
{
    PLIB_ASSERT(key && length > 0);
    Initialise(19650218u);

    int i = 1, j = 0;
    // Runs for the longer of state and key, so that every key word is mixed in; a shorter key
    // repeats from its start.
    for (int k = (N > length ? N : length); k > 0; k--)
    {
        state[i] = (state[i] ^ ((state[i - 1] ^ (state[i - 1] >> 30)) * 1664525u)) + key[j] + j;
        i++;
        j++;
        if (i >= N)
        {
            // Word 0 is never mixed directly; it takes the last word's value so that state[1] has
            // a predecessor when i wraps.
            state[0] = state[N - 1];
            i = 1;
        }
        if (j >= length)
            j = 0;
    }
    for (int k = N - 1; k > 0; k--)
    {
        state[i] = (state[i] ^ ((state[i - 1] ^ (state[i - 1] >> 30)) * 1566083941u)) - i;
        i++;
        if (i >= N)
        {
            state[0] = state[N - 1];
            i = 1;
        }
    }
    // Guarantees a state that is not all zero.
    state[0] = 0x80000000u;
    Reload();
}

unsigned int MTRand::NextWord()
{
    if (left == 0)
        Reload();
    left--;

    unsigned int y = *next++;
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    return y ^ (y >> 18);
}

unsigned int MTRand::rand(unsigned int n)
{
    // Smears the top set bit downwards to get the smallest all-ones mask covering n. For n = 5 the
    // mask is 7, and draws of 6 or 7 are thrown away, which keeps the result uniform but makes the
    // number of words used vary.
    unsigned int mask = n;
    mask |= mask >> 1;
    mask |= mask >> 2;
    mask |= mask >> 4;
    mask |= mask >> 8;
    mask |= mask >> 16;

    unsigned int value;
    do
        value = NextWord() & mask;
    while (value > n);
    return value;
}

void MTRand::save(unsigned int *out) const
{
    for (int i = 0; i < N; i++)
        out[i] = state[i];
    out[N] = static_cast<unsigned int>(left);
}

void MTRand::load(const unsigned int *in)
{
    // A count beyond the state would hand out words past its end.
    PLIB_ASSERT(in[N] <= static_cast<unsigned int>(N));
    for (int i = 0; i < N; i++)
        state[i] = in[i];
    left = static_cast<int>(in[N]);
    next = state + (N - left);
}
}
