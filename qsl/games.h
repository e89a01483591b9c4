// Game definitions: one episode as a whole, with its intermission world map
// and animations, its first level, its title cycle and its lighting model.
#ifndef KRAG_QSL_GAMES_H
#define KRAG_QSL_GAMES_H

#include "plib/strings.h"
#include "qsl/containers.h"

struct sfx_s;

// One position on the intermission's world map.
class wi_mapposdef_c
{
public:
    wi_mapposdef_c();
    wi_mapposdef_c(const wi_mapposdef_c &other) = default;
    wi_mapposdef_c &operator=(const wi_mapposdef_c &other) = default;

    void Copy(const wi_mapposdef_c &other) { *this = other; }

    // Kept as `name` so that the intermission finds a level's spot by name.
    char name[10];
    int x;
    int y;
};

class wi_framedef_c
{
public:
    wi_framedef_c();
    wi_framedef_c(const wi_framedef_c &other) = default;
    wi_framedef_c &operator=(const wi_framedef_c &other) = default;

    void Copy(const wi_framedef_c &other) { *this = other; }
    void Default();

    char pic[10];
    int tics;
    int x;
    int y;
};

// The nested containers own their records, and copies are deep.
template <class T>
class wi_container_c : public qsl_container_c<T>
{
public:
    wi_container_c() = default;
    wi_container_c(const wi_container_c &other) : qsl_container_c<T>() { Copy(other); }

    wi_container_c &operator=(const wi_container_c &other)
    {
        if (&other != this)
        {
            this->Clear();
            Copy(other);
        }
        return *this;
    }

    // Appends a deep copy of every record of the other container.
    void Copy(const wi_container_c &other)
    {
        for (int i = 0; i < other.GetSize(); i++)
            if (other[i])
                this->Append(new T(*other[i]));
        this->Trim();
    }
};

typedef wi_container_c<wi_framedef_c> wi_framedef_container_c;
typedef wi_container_c<wi_mapposdef_c> wi_mapposdef_container_c;

enum wi_animtype_e
{
    WI_ANIM_Normal = 0,  // always runs
    WI_ANIM_Level = 1    // runs once its level is reached
};

class wi_animdef_c
{
public:
    wi_animdef_c();
    wi_animdef_c(const wi_animdef_c &other) = default;
    wi_animdef_c &operator=(const wi_animdef_c &other) = default;

    void Copy(const wi_animdef_c &other) { *this = other; }
    void Default();

    int type;
    char level[10];
    wi_framedef_container_c frames;
};

typedef wi_container_c<wi_animdef_c> wi_animdef_container_c;

enum lighting_model_e
{
    LMODEL_Vorn = 0,
    LMODEL_Vornish = 1,
    LMODEL_Flat = 2,
    LMODEL_Vertex = 3
};

class gamedef_c
{
public:
    gamedef_c();

    gamedef_c(const gamedef_c &) = delete;
    gamedef_c &operator=(const gamedef_c &) = delete;

    // Every field but the name.
    void Default();
    void CopyDetail(const gamedef_c &other);

    plib::strent_c name;

    wi_animdef_container_c anims;
    wi_mapposdef_container_c mappos;

    char background[10];
    char splatpic[10];
    char yah[2][10];

    plib::strent_c bg_camera;  // a thing type; the intermission looks from it
    int music;

    sfx_s *percent;
    sfx_s *done;
    sfx_s *endmap;
    sfx_s *nextmap;
    sfx_s *accel_snd;
    sfx_s *frag_snd;

    char firstmap[10];
    char namegraphic[10];

    plib::strlist_c titlepics;
    int titlemusic;
    int titletics;

    int special_music;
    int lighting;  // lighting_model_e
};

class gamedef_container_c : public qsl_container_c<gamedef_c>
{
public:
    // The first game of that name; null for none.
    gamedef_c *Lookup(const char *name) const;
};

extern gamedef_container_c gamedefs;

bool QSL_ReadGames(const void *data, int size);

void QSL_GameInit();
void QSL_GameCleanUp();

void QSL_GameGetLighting(const char *value, void *destination);

#endif
