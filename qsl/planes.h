// The moving-plane and light parts that line and sector types share: their
// records, defaults and field table, and the keyword parsers of movement
// types, reference points, light types and exit types.
#ifndef KRAG_QSL_PLANES_H
#define KRAG_QSL_PLANES_H

#include "qsl/fields.h"

struct sfx_s;

// Which owner a plane part belongs to; each kind has its own defaults.
enum movplanedef_kind_e
{
    MPD_LINE_CEILING = 0,
    MPD_SECTOR_CEILING = 1,
    MPD_DONUT_FLOOR = 2,
    MPD_LINE_FLOOR = 3,
    MPD_SECTOR_FLOOR = 4
};

enum movetype_e
{
    MOV_NONE = 0,
    MOV_MOVE = 1,
    MOV_MOVEWAITRETURN = 2,
    MOV_CONTINUOUS = 3,
    MOV_PLAT = 4,
    MOV_BUILDSTAIRS = 5,
    MOV_STOP = 6,
    MOV_TOGGLE = 7,
    MOV_ELEVATOR = 8
};

// Reference points: the low byte is the kind, the bits above refine it.
enum heightref_e
{
    REF_ABSOLUTE = 0x000,
    REF_CURRENT = 0x001,
    REF_SURROUNDING = 0x002,
    REF_LOWESTLOTEXTURE = 0x003,
    REF_TRIGGER = 0x004,
    REF_MASK = 0x0FF,
    REF_CEILING = 0x100,
    REF_HIGHEST = 0x200,
    REF_NEXT = 0x400,
    REF_INCLUDE = 0x800  // the sector itself takes part in the search
};

enum lighttype_e
{
    LITE_NONE = 0,
    LITE_SET = 1,
    LITE_FADE = 2,
    LITE_FLICKER = 3,
    LITE_GLOW = 4,
    LITE_FLASH = 5,
    LITE_STROBE = 6
};

enum exittype_e
{
    EXIT_NONE = 0,
    EXIT_NORMAL = 1,
    EXIT_SECRET = 2,
    EXIT_HUB = 3
};

class movplanedef_c
{
public:
    movplanedef_c();
    movplanedef_c(const movplanedef_c &other);
    movplanedef_c &operator=(const movplanedef_c &other);

    void Default(int kind);
    void Copy(const movplanedef_c &other);

    int type;
    bool is_ceiling;
    float speed_up;
    float speed_down;
    int destref;
    float dest;
    int otherref;
    float other;
    char tex[10];
    int crush_damage;
    int prewait;
    int postwait;
    sfx_s *sfxstart;
    sfx_s *sfxup;
    sfx_s *sfxdown;
    sfx_s *sfxstop;
    angle_t scroll_angle;
    float scroll_speed;
    bool ignore_texture;
};

extern const commandlist_s floor_commands[];

class lightdef_c
{
public:
    lightdef_c();
    lightdef_c(const lightdef_c &other) = default;
    lightdef_c &operator=(const lightdef_c &other) = default;

    void Default();
    void Copy(const lightdef_c &other) { *this = other; }

    int type;
    int level;
    float chance;
    int darktime;
    int brighttime;
    int sync;
    int step;
};

void QSL_SectGetMType(const char *value, void *destination);
void QSL_SectGetDestRef(const char *value, void *destination);
void QSL_SectGetLighttype(const char *value, void *destination);
void QSL_SectGetExit(const char *value, void *destination);

#endif
