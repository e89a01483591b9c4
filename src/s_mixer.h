// The software mixer that fills the audio device's buffers.
#ifndef KRAG_S_MIXER_H
#define KRAG_S_MIXER_H

// Called from the audio callback on SDL's audio thread: fills all `len`
// bytes of `stream` in the device format.
void S_MixAllChannels(void *stream, int len);

#endif
