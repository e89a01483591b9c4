// The WAV loader: RIFF WAVE files of 8- or 16-bit PCM or Microsoft ADPCM
// data, decoded into a mono sound buffer.
#ifndef PLIB_SOUND_WAV_H
#define PLIB_SOUND_WAV_H

#include "plib/file.h"
#include "plib/sound_data.h"

namespace plib
{
// Decodes the file from its current position into `buf` (mono) and sets
// its freq; false after a warning when the data cannot be used.
bool WAV_Load(sound_data_c *buf, file_c *f);
}

#endif
