// Sound definitions and their container.
#ifndef KRAG_QSL_SFX_H
#define KRAG_QSL_SFX_H

struct sfx_s;

class sfxdef_container_c
{
public:
    // The set of sound definitions that `name` stands for, or null.
    sfx_s *GetEffect(const char *name, bool report_unknown = true);
};

extern sfxdef_container_c sfxdefs;

// The value parser of every sound field: the set of sounds the name stands
// for into an sfx_s pointer.
void QSL_MainLookupSound(const char *value, void *destination);

#endif
