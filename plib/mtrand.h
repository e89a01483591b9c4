// The MT19937 Mersenne-twister random generator, with the reference
// seedings and a saved state of 625 words.
#ifndef PLIB_MTRAND_H
#define PLIB_MTRAND_H

namespace plib
{
class MTRand
{
public:
    static constexpr int N = 624;
    static constexpr int SAVE_WORDS = N + 1;

    // The reference generator's default seed is 5489.
    explicit MTRand(unsigned int s = 5489);

    void seed(unsigned int s);
    void seed(const unsigned int *key, int length);

    // Uniform in 0 .. n inclusive.
    unsigned int rand(unsigned int n);

    // The state words then the count left: SAVE_WORDS words.
    void save(unsigned int *out) const;
    void load(const unsigned int *in);

private:
    unsigned int state[N];
    unsigned int *next;
    int left;

    void Initialise(unsigned int s);
    void Reload();
    unsigned int NextWord();
};
}

#endif
