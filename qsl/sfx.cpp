// Sound definitions and their container.
#include "qsl/sfx.h"

sfxdef_container_c sfxdefs;

// not built yet: the sound definitions; no name has a sound.
sfx_s *sfxdef_container_c::GetEffect(const char *, bool)
{
    return nullptr;
}

// not built yet: the sound-field parser, over the placeholder lookup above.
void QSL_MainLookupSound(const char *value, void *destination)
{
    *static_cast<sfx_s **>(destination) = sfxdefs.GetEffect(value, true);
}
