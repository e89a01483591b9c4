// Field tables of the definition kinds, the value parsers they share, the
// keyword-flag matcher, and the small records several kinds embed.
#ifndef KRAG_QSL_FIELDS_H
#define KRAG_QSL_FIELDS_H

#include <cstddef>
#include <type_traits>

#include "plib/strings.h"
#include "qsl/host.h"

class atkdef_c;
class colourmap_c;
class mobjtype_c;
struct sfx_s;

// Parses one value text and stores it at the destination.
typedef void (*qsl_parser_t)(const char *value, void *destination);

// Where a row's destination lies inside the record being filled.
typedef void *(*qsl_place_t)(void *record);

template <class T, class M, M T::*member>
void *QSL_Place(void *record)
{
    return &(static_cast<T *>(record)->*member);
}

// The place of a member of a record type, for table rows.
#define QSL_FIELD(type, member) (&QSL_Place<type, decltype(type::member), &type::member>)

template <class T, class E, size_t N, E (T::*member)[N], size_t index>
void *QSL_PlaceElement(void *record)
{
    static_assert(index < N, "element beyond the array");
    return &(static_cast<T *>(record)->*member)[index];
}

// The place of one element of an array member, for tables whose rows fill
// pairs such as a primary and a secondary attack.
#define QSL_ELEMENT(type, member, index)                                          \
    (&QSL_PlaceElement<type, std::remove_extent_t<decltype(type::member)>,         \
                       std::extent_v<decltype(type::member)>, &type::member, index>)

// One row of a command table; a table ends with a row whose name is null.
// A sub-table row is named "*" + PREFIX: fields written PREFIX.NAME are
// looked up in `sub_table` inside the embedded record at `place`.
struct commandlist_s
{
    const char *name;
    qsl_parser_t parser;
    qsl_place_t place;
    const commandlist_s *sub_table;
};

// True when a row of the table took the field.
bool QSL_MainParseField(const commandlist_s *table, const char *field, const char *contents,
                        void *record);

// One keyword of a flag table; a table ends with a null name.
struct specflags_t
{
    const char *name;
    int flags;
    bool negative;  // the keyword clears its bits rather than setting them
};

enum checkflag_result_e
{
    CHKF_UNKNOWN = 0,
    CHKF_POSITIVE = 1,
    CHKF_NEGATIVE = 2,
    CHKF_USER = 3
};

checkflag_result_e QSL_MainCheckSpecialFlag(const char *keyword, const specflags_t *table,
                                            int *value, bool allow_prefixes, bool allow_user);

// The value of a word of a one-value keyword table, matched without the
// flag prefixes; false when the table lacks it.
bool QSL_MainLookupKeyword(const specflags_t *table, const char *word, int *value);

// A flag word of `table`, prefixes allowed: a positive word sets its bits
// in `*field`, a negative one clears them; false for any other word.
bool QSL_MainSetFlag(const char *word, const specflags_t *table, int *field);

// QSL_MainLookupKeyword as a field parser: a word the table lacks gets the
// `unknown` message and leaves the field as it was.
void QSL_MainGetKeyword(const char *value, void *destination, const specflags_t *table,
                        const char *unknown);

// QSL_MainSetFlag as a field parser: any other word gets the `unknown`
// message.
void QSL_MainGetFlags(const char *value, void *destination, const specflags_t *table,
                      const char *unknown);

// "NAME(ARG)" into its two parts, each shorter than `size`.
bool QSL_MainDecodeBrackets(const char *text, char *outer, char *inner, int size);
// The first separator `c` in text (outside quotes and brackets unless
// `simple`), or null.
const char *QSL_MainDecodeList(const char *text, char c, bool simple);

// Degrees to an angle: negative degrees get a turn added and anything left
// outside one turn is wrapped, so the product never reaches 2^32.
angle_t QSL_DegreesToAngle(float degrees);

// The tangent of degrees held within +-89.5.
float QSL_DegreesToSlope(float degrees);

// A float at the start of the text; false when there is none or it is not
// finite.
bool QSL_ReadFloat(const char *text, float *result);

// The kinds that the shared parsers refer to by name. Each kind sets its
// lookup when it starts; an unset lookup finds nothing.
struct qsl_lookups_s
{
    atkdef_c *(*attack)(const char *name);
    colourmap_c *(*colourmap)(const char *name);
    mobjtype_c *(*thing)(const char *name);
    sfx_s *(*sound)(const char *name);
};
extern qsl_lookups_s qsl_lookups;

// The shared value parsers.
void QSL_MainGetNumeric(const char *value, void *destination);
void QSL_MainGetBoolean(const char *value, void *destination);
void QSL_MainGetString(const char *value, void *destination);
void QSL_MainGetLumpName(const char *value, void *destination);
void QSL_MainRefAttack(const char *value, void *destination);
void QSL_MainGetAngle(const char *value, void *destination);
void QSL_MainGetSlope(const char *value, void *destination);
void QSL_MainGetPercent(const char *value, void *destination);
void QSL_MainGetPercentAny(const char *value, void *destination);
void QSL_MainGetFloat(const char *value, void *destination);
void QSL_MainGetTime(const char *value, void *destination);
void QSL_DummyFunction(const char *value, void *destination);
void QSL_MainGetColourmap(const char *value, void *destination);
void QSL_MainGetRGB(const char *value, void *destination);
void QSL_MainGetWhenAppear(const char *value, void *destination);
void QSL_MainGetBitSet(const char *value, void *destination);
void QSL_MobjGetDLight(const char *value, void *destination);
void QSL_MobjGetAngleRange(const char *value, void *destination);
void QSL_MobjGetPercentRange(const char *value, void *destination);
// LABEL[:N] into a label_offset_c.
void QSL_AtkGetLabel(const char *value, void *destination);

constexpr int RGB_NO_VALUE = 0x01FEFE;

// Appearance bits of QSL_MainGetWhenAppear.
enum
{
    WNAP_SKILL_MASK = 0x1F,
    WNAP_SINGLE = 0x100,
    WNAP_COOP = 0x200,
    WNAP_DEATHMATCH = 0x400,
    WNAP_MODE_MASK = 0x700
};

// A state label and how many states after it.
class label_offset_c
{
public:
    label_offset_c() : offset(0) {}

    void Default();

    plib::strent_c label;
    int offset;
};

enum default_e
{
    DAMAGE_DEFAULT_ATTACK = 0,
    DAMAGE_DEFAULT_EXPLOSION = 1,
    DAMAGE_DEFAULT_CHOKE = 2,
    DAMAGE_DEFAULT_SECTOR = 3
};

class damage_c
{
public:
    damage_c();

    void Default(default_e mode);
    void Copy(const damage_c &other) { *this = other; }

    float val;
    float max;    // -1 none
    float error;  // -1 none
    int delay;    // tics between applications
    plib::strent_c obituary;
    label_offset_c pain_state;
    label_offset_c death_state;
    label_offset_c overkill_state;
    bool bypass_armour;
};

extern const commandlist_s damage_commands[];

enum dlight_type_e
{
    DLITE_NONE = 0,
    DLITE_MODULATE = 1,
    DLITE_ADD = 2,
    DLITE_LINEAR = 3,
    DLITE_QUADRATIC = 4
};

class dlight_info_c
{
public:
    dlight_info_c();
    // Copies never share the renderer's cached light image.
    dlight_info_c(const dlight_info_c &other);
    dlight_info_c &operator=(const dlight_info_c &other);

    void Default();

    int type;
    plib::strent_c shape;
    float radius;
    int colour;
    float height;  // fraction of the thing's height
    bool leaky;
    void *cache_data;
};

extern const commandlist_s dlight_commands[];

class weakness_info_c
{
public:
    weakness_info_c();

    void Default();

    float height[2];   // fractions of the thing's height, low and high
    angle_t angle[2];  // from and to
    int classes;       // bit set of attack classes
    float multiply;
    float painchance;  // -1 uses the thing's own
};

extern const commandlist_s weakness_commands[];

// A thing named in a definition, found when first used.
class mobj_strref_c
{
public:
    mobj_strref_c() : def(nullptr) {}
    explicit mobj_strref_c(const char *name) : name(name), def(nullptr) {}

    mobjtype_c *GetRef();

    plib::strent_c name;
    mobjtype_c *def;
};

#endif
