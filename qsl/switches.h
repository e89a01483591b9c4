// Switch definitions: the on and off textures of a wall switch, its sounds
// and its spring-back time, from the "SWITCHES" kind and from the binary
// SWITCHES lump of Boom-format WADs.
#ifndef KRAG_QSL_SWITCHES_H
#define KRAG_QSL_SWITCHES_H

#include "plib/strings.h"
#include "qsl/containers.h"

class image_c;
struct sfx_s;

class switchdef_c
{
public:
    switchdef_c();

    void Default();
    // Names, sounds and time; the images are the play simulation's.
    void CopyDetail(const switchdef_c &other);

    plib::strent_c name;
    char on_name[10];
    char off_name[10];
    sfx_s *on_sfx;
    sfx_s *off_sfx;
    int time;
    // Filled by the play simulation's switch set-up.
    const image_c *on_image;
    const image_c *off_image;
};

class switchdef_container_c : public qsl_container_c<switchdef_c>
{
public:
    // The first definition whose name matches, or null.
    switchdef_c *Find(const char *name) const;
};

extern switchdef_container_c switchdefs;

bool QSL_ReadSwitch(const void *data, int size);
void QSL_SwitchInit();
void QSL_SwitchCleanUp();

// A zero-padded name of a binary lump record: at most `limit` characters,
// cut at the first zero byte; `name` holds limit + 1 bytes.
void QSL_LumpRecordName(const unsigned char *at, int limit, char *name);

// Appends a switch for every record of a binary SWITCHES lump.
void QSL_ParseSWITCHES(const unsigned char *data, int size);

#endif
