// Decoded sound effects: 16-bit signed samples at a stated rate, mono,
// split stereo or interleaved stereo.
#ifndef PLIB_SOUND_DATA_H
#define PLIB_SOUND_DATA_H

namespace plib
{
constexpr int SOUND_MODE_MONO = 0;
constexpr int SOUND_MODE_SPLIT_STEREO = 1;
constexpr int SOUND_MODE_INTERLEAVED = 2;

class sound_data_c
{
public:
    // Sample frames (one sample per channel).
    int length = 0;
    int freq = 0;
    int mode = SOUND_MODE_MONO;

    // The same array in the mono and interleaved layouts.
    short *data_left = nullptr;
    short *data_right = nullptr;

    // Free for the buffer's user (the sound cache).
    void *owner = nullptr;
    int ref_count = 0;

    sound_data_c() = default;
    ~sound_data_c();

    sound_data_c(const sound_data_c &) = delete;
    sound_data_c &operator=(const sound_data_c &) = delete;

    void Free();
    // Room for n frames in the given layout; an array already big enough
    // for the same layout is kept (its contents unchanged).
    void Allocate(int n, int new_mode);
};
}

#endif
