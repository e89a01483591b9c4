// The headless sound seam.
#include "tests/support/sound_record.h"

#include <gtest/gtest.h>

#include "src/play/p_setup.h"
#include "src/sound/s_sound.h"

namespace krag_test
{

static sound_recorder_c *listening = nullptr;

static void Started(sfx_s *sound, int category, position_c *origin, int flags)
{
    listening->started.push_back({sound, category, origin, flags, leveltime});
}

static void Stopped(position_c *) { listening->stops++; }

static sound_seam_s seam = {Started, Stopped};

sound_recorder_c::sound_recorder_c()
{
    EXPECT_EQ(listening, nullptr) << "one sound recorder at a time";
    listening = this;
    // Installed only after `listening` is set, because the callbacks use it without a null check.
    sound_seam = &seam;
}

sound_recorder_c::~sound_recorder_c()
{
    // The seam is removed first, the reverse of the constructor's order, so that no callback can
    // run once `listening` is null.
    sound_seam = nullptr;
    listening = nullptr;
}

}  // namespace krag_test
