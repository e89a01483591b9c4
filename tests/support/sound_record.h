// The headless sound seam: every sound the engine starts or stops, with its
// category, origin, flags and the level time, recorded for the test that
// holds the recorder.
#ifndef KRAG_TESTS_SOUND_RECORD_H
#define KRAG_TESTS_SOUND_RECORD_H

#include <vector>

struct sfx_s;
class position_c;

namespace krag_test
{

struct sound_event_s
{
    sfx_s *sound;
    int category;
    position_c *origin;
    int flags;
    int tic;
};

// Listens for as long as it lives; one at a time.
class sound_recorder_c
{
public:
    sound_recorder_c();
    ~sound_recorder_c();
    sound_recorder_c(const sound_recorder_c &) = delete;
    sound_recorder_c &operator=(const sound_recorder_c &) = delete;

    std::vector<sound_event_s> started;
    // How many times sounds at an origin were stopped.
    int stops = 0;
};

}  // namespace krag_test

#endif
