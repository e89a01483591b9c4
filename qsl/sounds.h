// Sound definitions: where each effect's data lies and how it is mixed, and
// the resolving of sound names (with "?" wildcards) into sets of them.
#ifndef KRAG_QSL_SOUNDS_H
#define KRAG_QSL_SOUNDS_H

#include "plib/strings.h"
#include "qsl/containers.h"

// A resolved effect: `num` indices into `sfxdefs`, one of which is played.
// Sets longer than one are allocated with room for all their indices; once
// handed out a set never changes and is never freed.
struct sfx_s
{
    int num;
    int sounds[1];
};

class sfxdef_c
{
public:
    sfxdef_c();

    void Default();
    // Every field but the name; the own set is left empty for the caller.
    void CopyDetail(const sfxdef_c &other);

    plib::strent_c name;
    char lump_name[10];
    plib::strent_c file_name;
    sfx_s normal;  // this definition alone
    int singularity;
    int priority;
    float volume;
    bool looping;
    bool precious;
    float max_distance;
};

class sfxdef_container_c : public qsl_container_c<sfxdef_c>
{
public:
    // The set of definitions that `name` stands for, or null. A name with
    // one match gives that definition's own set.
    sfx_s *GetEffect(const char *name, bool report_unknown = true);
    // The first definition whose name matches, or null.
    sfxdef_c *Lookup(const char *name) const;
    // Forgets the sets made so far; they stay valid for their holders.
    void ForgetSets();
};

extern sfxdef_container_c sfxdefs;

bool QSL_ReadSFX(const void *data, int size);
void QSL_SFXInit();
void QSL_SFXCleanUp();

// The value parser of every sound field.
void QSL_MainLookupSound(const char *info, void *storage);

#endif
