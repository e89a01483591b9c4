// Sound definitions and their container.
#include "qsl/sfx.h"

sfxdef_container_c sfxdefs;

// not built yet: the sound definitions; no name has a sound.
sfx_s *sfxdef_container_c::GetEffect(const char *, bool)
{
    return nullptr;
}
