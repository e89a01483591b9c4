// The audio device: opened paused in the best available format, its
// callback into the mixer, the published device format and the audio lock.
#ifndef KRAG_I_SOUND_H
#define KRAG_I_SOUND_H

#include <vector>

// No audio device: switched off on the command line, or start-up failed.
extern bool nosound;
// Configuration setting "waveout"; options override it.
extern bool force_waveout;

// Configuration settings: index into 11025, 16000, 22050, 32000, 44100 Hz;
// index into 8, 16 bits; 0 mono, otherwise stereo (2 swaps the sides).
extern int var_sample_rate;
extern int var_sound_bits;
extern int var_sound_stereo;

// The device format the mixer writes.
extern int dev_freq;
extern int dev_bits;
extern bool dev_signed;
extern bool dev_stereo;
// Bytes of one sample frame, and sample frames in one device buffer.
extern int dev_bytes_per_sample;
extern int dev_frag_pairs;

struct sound_mode_t
{
    int freq;
    int bits;
    bool stereo;
};

// The formats tried in order for a wanted one: the wanted channel mode
// first, then the other; in each, the wanted rate and then the standard
// ones, each with the wanted size before the other.
std::vector<sound_mode_t> I_SoundModeTryList(int freq, int bits, bool stereo);

// Opens the device paused; the sound system's start-up unpauses it.
void I_StartupSound();
void I_ShutdownSound();
// Starts or stops the callbacks of the open device.
void I_PauseAudio(bool pause);

// SDL's audio callback: hands the device buffer to the mixer.
void SoundFill_Callback(void *userdata, unsigned char *stream, int length);

// Callbacks the device has run since it opened.
unsigned I_SoundFillCount();

// The mixer's state changes only under this lock; taking it twice is fatal.
void I_LockAudio();
void I_UnlockAudio();

// A copy of the pending sound or music error; the pending text is cleared.
const char *I_SoundReturnError();

#endif
