// Sound buffers: allocation of their sample arrays by layout.
#include "plib/sound_data.h"

namespace plib
{
sound_data_c::~sound_data_c()
{
    Free();
}

void sound_data_c::Free()
{
    // Mono and interleaved buffers share one array between both pointers.
    if (data_right != data_left)
        delete[] data_right;
    delete[] data_left;

    data_left = nullptr;
    data_right = nullptr;
    length = 0;
}

void sound_data_c::Allocate(int n, int new_mode)
{
    if (data_left && length >= n && mode == new_mode)
    {
        length = n;
        return;
    }

    Free();

    switch (new_mode)
    {
    case SOUND_MODE_MONO:
        data_left = new short[n];
        data_right = data_left;
        break;

    case SOUND_MODE_SPLIT_STEREO:
        data_left = new short[n];
        data_right = new short[n];
        break;

    case SOUND_MODE_INTERLEAVED:
        data_left = new short[2 * n];
        data_right = data_left;
        break;

    default:
        break;
    }

    length = n;
    mode = new_mode;
}
}
