// Level definitions: everything about a playable level that its map lumps
// do not say, with the finales shown before and after it.
#ifndef KRAG_QSL_LEVELS_H
#define KRAG_QSL_LEVELS_H

#include "plib/strings.h"
#include "qsl/containers.h"

class colourmap_c;
class gamedef_c;

class map_finaledef_c
{
public:
    map_finaledef_c();
    map_finaledef_c(const map_finaledef_c &other) = default;
    map_finaledef_c &operator=(const map_finaledef_c &other) = default;

    void Copy(const map_finaledef_c &other) { *this = other; }
    void Default();

    plib::strent_c text;  // a language reference
    char text_back[10];
    char text_flat[10];
    float text_speed;
    int text_wait;  // tics
    colourmap_c *text_colmap;

    plib::strlist_c pics;
    int picwait;  // tics

    bool docast;
    bool dobunny;
    int music;
};

// Game-play flags a level forces on or off.
enum map_special_e
{
    MPF_Jumping = 0x1,
    MPF_Mlook = 0x2,
    MPF_Cheats = 0x8,
    MPF_ItemRespawn = 0x10,
    MPF_FastParm = 0x20,
    MPF_ResRespawn = 0x40,
    MPF_StretchSky = 0x80,
    MPF_True3D = 0x100,
    MPF_Stomp = 0x200,
    MPF_MoreBlood = 0x400,
    MPF_Respawn = 0x800,
    MPF_AutoAim = 0x1000,
    MPF_AutoAimMlook = 0x2000,
    MPF_ResetPlayer = 0x4000,
    MPF_Extras = 0x8000,
    MPF_LimitZoom = 0x10000,
    MPF_Shadows = 0x20000,
    MPF_Halos = 0x40000,
    MPF_Crouching = 0x80000,
    MPF_Kicking = 0x100000,
    MPF_BoomCompat = 0x200000
};

enum intermission_style_e
{
    WISTYLE_Vorn = 0,
    WISTYLE_None = 1
};

class mapdef_c
{
public:
    mapdef_c();

    mapdef_c(const mapdef_c &) = delete;
    mapdef_c &operator=(const mapdef_c &) = delete;

    // Every field but the name.
    void Default();
    // Every field but the name and the episode pointer.
    void CopyDetail(const mapdef_c &other);

    plib::strent_c name;

    plib::strent_c description;  // a language reference of the title
    char namegraphic[10];
    char lump[10];
    char sky[10];
    char surround[10];
    int music;
    int partime;  // tics

    gamedef_c *episode;  // set at clean-up
    plib::strent_c episode_name;

    int force_on;
    int force_off;

    char nextmapname[10];
    char secretmapname[10];

    int autotag;
    int wistyle;  // intermission_style_e

    map_finaledef_c f_pre;
    map_finaledef_c f_end;
};

class mapdef_container_c : public qsl_container_c<mapdef_c>
{
public:
    // The last level of that name whose episode exists; null for none.
    mapdef_c *Lookup(const char *name) const;
};

extern mapdef_container_c mapdefs;

bool QSL_ReadLevels(const void *data, int size);

void QSL_LevelInit();
// Runs after the games are complete: each level finds its episode.
void QSL_LevelCleanUp();

void QSL_LevelGetWistyle(const char *value, void *destination);
// Appends a finale picture to a string list.
void QSL_LevelGetPic(const char *value, void *destination);

#endif
