// Table random numbers. The play sequence walks the table with an odd
// stride that grows by 94 each time the walk lands on index 0, so later
// passes visit the bytes in another order; the miscellaneous one steps by 1.
#include "src/engine/m_random.h"

const unsigned char rndtable[256] = {
    0,   8,   109, 220, 222, 241, 149, 107, 75,  248, 254, 140, 16,  66,  74,  21,
    211, 47,  80,  242, 154, 27,  205, 128, 161, 89,  77,  36,  95,  110, 85,  48,
    212, 140, 211, 249, 22,  79,  200, 50,  28,  188, 52,  140, 202, 120, 68,  145,
    62,  70,  184, 190, 91,  197, 152, 224, 149, 104, 25,  178, 252, 182, 202, 182,
    141, 197, 4,   81,  181, 242, 145, 42,  39,  227, 156, 198, 225, 193, 219, 93,
    122, 175, 249, 0,   175, 143, 70,  239, 46,  246, 163, 53,  163, 109, 168, 135,
    2,   235, 25,  92,  20,  145, 138, 77,  69,  166, 78,  176, 173, 212, 166, 113,
    94,  161, 41,  50,  239, 49,  111, 164, 70,  60,  2,   37,  171, 75,  136, 156,
    11,  56,  42,  146, 138, 229, 73,  146, 77,  61,  98,  196, 135, 106, 63,  197,
    195, 86,  96,  203, 113, 101, 170, 247, 181, 113, 80,  250, 108, 7,   255, 237,
    129, 226, 79,  107, 112, 166, 103, 241, 24,  223, 239, 120, 198, 58,  60,  82,
    128, 3,   184, 66,  143, 224, 145, 224, 81,  206, 163, 45,  63,  90,  168, 114,
    59,  33,  159, 95,  28,  139, 123, 98,  125, 196, 15,  70,  194, 253, 54,  14,
    109, 226, 71,  17,  161, 93,  186, 87,  244, 138, 20,  52,  123, 251, 26,  36,
    17,  46,  52,  231, 232, 76,  31,  221, 84,  37,  216, 165, 212, 106, 197, 242,
    98,  43,  39,  175, 254, 145, 190, 84,  118, 222, 187, 136, 120, 163, 236, 249,
};

// Only the low 8 bits of the step and of the counter ever matter, so both
// are kept within a byte and never overflow however long a game runs.
static int p_index = 0;
static int p_step = 1;
static int m_index = 0;

// 1/255 as the single-precision constant the chance tests have always used.
static constexpr float RANDOM_SCALE = 0.003921569f;

static bool RandomTest(float chance, int (*draw)())
{
    if (chance <= 0)
        return false;
    if (chance >= 1)
        return true;
    return chance > draw() * RANDOM_SCALE;
}

int P_Random()
{
    p_index = (p_index + p_step) & 0xFF;
    if (p_index == 0)
        p_step = (p_step + 94) & 0xFF;
    return rndtable[p_index];
}

int P_RandomNegPos()
{
    int first = P_Random();
    return first - P_Random();
}

bool P_RandomTest(float chance)
{
    return RandomTest(chance, P_Random);
}

int P_ReadRandomState()
{
    return (p_step & 0xFF) * 256 + p_index;
}

void P_WriteRandomState(int state)
{
    // Whatever a save file holds, the step comes out odd.
    p_index = state & 0xFF;
    p_step = ((state >> 8) & 0xFE) + 1;
}

int M_Random()
{
    m_index = (m_index + 1) & 0xFF;
    return rndtable[m_index];
}

bool M_RandomTest(float chance)
{
    return RandomTest(chance, M_Random);
}
