// Inside the save games: the self-describing structure and array
// descriptions, the generic field readers and writers, and the special
// routines each saved structure's table names.
#ifndef KRAG_SV_LOCAL_H
#define KRAG_SV_LOCAL_H

#include <cstddef>
#include <string>
#include <vector>

#include "src/system/i_system.h"
#include "src/save/sv_chunk.h"

enum savefield_kind_e
{
    SFKIND_INVALID = 0,
    SFKIND_NUMERIC = 1,
    SFKIND_INDEX = 2,
    SFKIND_STRING = 3,
    SFKIND_STRUCT = 4
};

// Element `index` of the field whose first element lies at `storage`;
// `extra` is the row's type name for kinds 2 and 4.
typedef void (*sv_field_get_t)(void *storage, int index, const char *extra);
typedef void (*sv_field_put_t)(const void *storage, int index, const char *extra);

struct savefield_s
{
    // The field's place in its record.
    size_t offset;
    const char *field_name;
    int count;
    int kind;
    // Bytes of one element in the file (kinds 1 and 2).
    int size;
    const char *type_name;
    sv_field_get_t field_get;
    sv_field_put_t field_put;
};

struct loaded_struct_s;
struct loaded_array_s;

struct savestruct_s
{
    const char *struct_name;
    const char *marker;
    // Ends with a row of kind 0.
    const savefield_s *fields;
    // While a file is loaded: its description of this structure, or null.
    loaded_struct_s *counterpart;
};

// The records the check pass (SV_CheckEverything) reads an array's elements
// into, kept apart from the game: the check sees what a load would make
// of the file without the game changing.
struct savecheck_s
{
    // Placeholders for the file's count of elements, made as the load
    // makes its own; a count of 0 drops them.
    void (*create_elems)(int count);
    // Null when out of range.
    void *(*get_elem)(int index);
    // Once the whole file is read: damage when a record's values are out
    // of their range or do not agree with the records they name.
    void (*check_elems)();
};

struct savearray_s
{
    const char *array_name;
    savestruct_s *elem_struct;
    // Restored from hub saves (all but the players).
    bool allow_hub;
    int (*count_elems)();
    // For writing, and for filling while loading; null when out of range.
    void *(*get_elem)(int index);
    void (*create_elems)(int count);
    void (*finalise_elems)();
    // Null for an array whose elements the check pass only walks.
    const savecheck_s *check;
    loaded_array_s *counterpart;
    // Drops what create_elems made when the load stops before finishing;
    // null when the level's own clean-up can take it as it is.
    void (*abandon_elems)() = nullptr;
};

// A field row as a file describes it.
struct loaded_field_s
{
    int kind = 0;
    int size = 0;
    int count = 0;
    std::string name;
    std::string type_name;
    const savefield_s *known_field = nullptr;
};

struct loaded_struct_s
{
    std::string struct_name;
    std::string marker;
    std::vector<loaded_field_s> fields;
    savestruct_s *counterpart = nullptr;
};

struct loaded_array_s
{
    std::string array_name;
    loaded_struct_s *elem_struct = nullptr;
    savearray_s *counterpart = nullptr;
    int loaded_size = 0;
};

// A row's offset, taken from a static dummy record of its structure.
template <class R, class M>
size_t SV_FieldOffset(const R &dummy, const M &member)
{
    return static_cast<size_t>(reinterpret_cast<const char *>(&member) -
                               reinterpret_cast<const char *>(&dummy));
}

#define SV_ROW(dummy, member, name, count, kind, size, type, get, put)                        \
    {                                                                                        \
        SV_FieldOffset(dummy, dummy.member), name, count, kind, size, type, get, put          \
    }
#define SV_END_ROWS                                                                          \
    {                                                                                        \
        0, nullptr, 0, SFKIND_INVALID, 0, nullptr, nullptr, nullptr                          \
    }

extern bool sv_loading_hub;
// The element being written or filled: the state readers need its type.
extern void *sv_current_elem;
// Set during the check pass: references resolve among the check's own
// records, and what a load would repair is left to the load to report.
extern bool sv_checking;

savestruct_s *SV_MainLookupStruct(const char *name);
savearray_s *SV_MainLookupArray(const char *name);
loaded_struct_s *SV_LookupLoadedStruct(const char *name);
loaded_array_s *SV_LookupLoadedArray(const char *name);

void SV_SaveStruct(const void *record, const savestruct_s *info);
// Reads one record chunk; with no description (the file did not describe
// the embedded structure) the chunk is skipped. With no record (the check
// pass, for elements it keeps no records of) the chunk is read through as
// a load reads it and its floats and counts are read, the values dropped.
bool SV_LoadStruct(void *record, const loaded_struct_s *info);

// Reports damage met while loading the structures: the error flag ends the
// load, which the caller then treats as a failed load.
void SV_LoadDamage(const char *fmt, ...) KRAG_PRINTF(1, 2);
// A value the load repairs, named once: by the load, not by the check
// pass before it.
void SV_LoadWarning(const char *fmt, ...) KRAG_PRINTF(1, 2);

// The check pass's records of an array kept by value: `count` of them made
// afresh, and element `i` of them (damage when there is none such).
template <class T>
void SV_CheckCreate(std::vector<T> *records, int count)
{
    records->clear();
    records->resize(count);
}

template <class T>
T *SV_CheckElem(std::vector<T> *records, int i, const char *what)
{
    if (i < 0 || i >= static_cast<int>(records->size()))
    {
        SV_LoadDamage("LOADGAME: Invalid %s: %d\n", what, i);
        return nullptr;
    }
    return &(*records)[i];
}

// Reads a string field as text; false for the null string. Names and
// state texts are short, so at most `limit` characters are kept.
bool SV_GetText(std::string *out, size_t limit = 255);

// State texts "owner:label:offset": the label of the nearest labelled
// state at or before `state` among the owner's states ("*" for none) and
// the offset from it, which is 1 for the labelled state itself.
struct state_range_t;
std::string SV_StateLabelText(const std::vector<state_range_t> &groups, int state);
// Splits a state text; damage (with the two messages for a missing first
// or second colon) and false when it is malformed.
bool SV_SplitStateText(const std::string &text, std::string *owner, std::string *label,
                       std::string *offset, const char *no_first, const char *no_second);
// The state a label and offset name among the owner's states; 0 when the
// label is missing or the offset leaves them.
int SV_StateOfLabel(const std::vector<state_range_t> &groups, const std::string &label,
                    const std::string &offset);

// Generic numeric readers and writers.
void SR_GetByte(void *storage, int index, const char *extra);
void SR_PutByte(const void *storage, int index, const char *extra);
void SR_GetShort(void *storage, int index, const char *extra);
void SR_PutShort(const void *storage, int index, const char *extra);
void SR_GetInt(void *storage, int index, const char *extra);
void SR_PutInt(const void *storage, int index, const char *extra);
void SR_GetAngle(void *storage, int index, const char *extra);
void SR_PutAngle(const void *storage, int index, const char *extra);
void SR_GetFloat(void *storage, int index, const char *extra);
void SR_PutFloat(const void *storage, int index, const char *extra);
void SR_GetBoolean(void *storage, int index, const char *extra);
void SR_PutBoolean(const void *storage, int index, const char *extra);
void SR_GetVec2(void *storage, int index, const char *extra);
void SR_PutVec2(const void *storage, int index, const char *extra);
void SR_GetVec3(void *storage, int index, const char *extra);
void SR_PutVec3(const void *storage, int index, const char *extra);
void SR_GetAngleFromSlope(void *storage, int index, const char *extra);
void SR_PutAngleToSlope(const void *storage, int index, const char *extra);
void SR_GetFloatFromInt(void *storage, int index, const char *extra);
// An int the play code counts with (tics, kills, rounds, light levels),
// stepping and comparing it without looking at the ends of an int: one
// beyond 2^29 either way is damage. No game gets near (that many tics are
// half a year), and the sum or difference of two stays an int.
void SR_GetCount(void *storage, int index, const char *extra);
// A level's coordinates are 16-bit numbers, and nothing moving through it
// gets anywhere near 2^24, beyond which a float no longer holds every
// whole unit: positions, heights, sizes and speeds past it are damage (the
// play code turns them into block and cell numbers).
constexpr float SV_WORLD_LIMIT = 16777216.0f;
inline bool SV_InWorld(float v) { return v >= -SV_WORLD_LIMIT && v <= SV_WORLD_LIMIT; }

// The tangent stored for an angle: angles from 90 to 270 degrees have no
// slope that reads back to them and are stored as the steepest slope the
// format keeps, ±89.5 degrees.
float SV_AngleToSlope(angle_t angle);

// Level geometry.
extern savestruct_s sv_struct_sector, sv_struct_exfloor, sv_struct_regprops, sv_struct_line,
    sv_struct_side, sv_struct_surface;
extern savearray_s sv_array_sector, sv_array_exfloor, sv_array_line, sv_array_side;
// The line or sector type a saved number names.
class linetype_c;
class sectortype_c;
linetype_c *SV_LineType(int number);
sectortype_c *SV_SectorType(int number);
void SR_SectorGetSector(void *storage, int index, const char *extra);
void SR_SectorPutSector(const void *storage, int index, const char *extra);
void SR_LineGetLine(void *storage, int index, const char *extra);
void SR_LinePutLine(const void *storage, int index, const char *extra);
void SR_LevelGetImage(void *storage, int index, const char *extra);
void SR_LevelPutImage(const void *storage, int index, const char *extra);

// Map objects and the item queue.
extern savestruct_s sv_struct_mobj, sv_struct_spawnpoint, sv_struct_itemq;
extern savearray_s sv_array_mobj, sv_array_itemq;
void SR_MobjGetMobj(void *storage, int index, const char *extra);
void SR_MobjPutMobj(const void *storage, int index, const char *extra);
void SR_MobjGetType(void *storage, int index, const char *extra);
void SR_MobjPutType(const void *storage, int index, const char *extra);

// Players.
extern savestruct_s sv_struct_player, sv_struct_playerweapon, sv_struct_playerammo,
    sv_struct_psprite;
extern savearray_s sv_array_player;
struct player_s;
int SV_PlayerFindElem(const player_s *p);
void *SV_PlayerGetElem(int index);
int SV_PlayerCountElems();
// The player a body's reference names, by its index among the saved
// players; null when there is none such.
player_s *SV_ReferencedPlayer(uint32_t index);

// Buttons, lights, planes, sliders, triggers and tips.
extern savestruct_s sv_struct_slider, sv_struct_plane, sv_struct_tip, sv_struct_trigger,
    sv_struct_light, sv_struct_button;
extern savearray_s sv_array_slider, sv_array_plane, sv_array_tip, sv_array_trigger,
    sv_array_light, sv_array_button;
void SR_TriggerGetScript(void *storage, int index, const char *extra);
void SR_TriggerPutScript(const void *storage, int index, const char *extra);

#endif
