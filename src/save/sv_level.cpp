// Saved level geometry: the changeable state of sectors, extra floors,
// lines and sides over the level that a load sets up from its map data,
// with the references between geometry records as indices or short texts.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qsl/colmaps.h"
#include "qsl/lines.h"
#include "qsl/main.h"
#include "qsl/sectors.h"
#include "src/play/p_gaps.h"
#include "src/play/p_plane.h"
#include "src/play/p_setup.h"
#include "src/play/p_spec.h"
#include "src/play/p_level.h"
#include "src/render/r_point.h"
#include "src/save/sv_local.h"
#include "src/render/w_image.h"

namespace
{

// The check pass's records of the geometry, made from the file's counts:
// references read during the pass resolve among them, so that what a
// file's records name is checked against the file's own records.
std::vector<sector_s> checked_sectors;
// References read in the check pass point into these vectors, so resizing one after a reference
// into it was read can leave that pointer dangling.
std::vector<extrafloor_s> checked_exfloors;
std::vector<line_s> checked_lines;
// The field tables hold no reference to a side, so sides have no lookup helper like Sectors,
// Exfloors and Lines.
std::vector<side_s> checked_sides;

// The records references resolve among, and their count.
template <class T>
struct records_s
{
    T *base;
    // With a count of 0 the base must not be dereferenced, so users test the count first.
    int count;
};

template <class T>
records_s<T> Records(T *level, int level_count, std::vector<T> &checked)
{
    // This one switch lets the same field readers serve both passes: in the check pass a reference
    // lands among the file's own records, otherwise in the level's arrays.
    if (sv_checking)
        return {checked.data(), static_cast<int>(checked.size())};
    return {level, level_count};
}

records_s<sector_s> Sectors() { return Records(sectors, numsectors, checked_sectors); }
records_s<extrafloor_s> Exfloors()
{
    return Records(extrafloors, numextrafloors, checked_exfloors);
}
records_s<line_s> Lines() { return Records(lines, numlines, checked_lines); }

// An index reference: 0 null, else 1 + the element's index. A bad index
// gives the array's warning and its first element; an empty array null.
template <class T>
T *IndexToRecord(uint32_t value, records_s<T> records, const char *warning)
{
    if (value == 0)
        return nullptr;
    const uint32_t index = value - 1;
    // With 3 records, value 3 gives index 2, the last one, and value 4 gives index 3, which is
    // refused. The comparison is unsigned, so a huge value from a damaged file cannot turn into a
    // negative index.
    if (index >= static_cast<uint32_t>(records.count))
    {
        SV_LoadWarning(warning, static_cast<int>(index));
        return records.count > 0 ? &records.base[0] : nullptr;
    }
    return &records.base[index];
}

// The inverse of IndexToRecord: the third element, index 2, is written as 3, which leaves 0 free
// for null. The record must lie inside the given array, since the index comes from subtracting
// pointers.
template <class T>
uint32_t RecordToIndex(const T *record, const T *array, int count)
{
    if (!record)
        return 0;
    const ptrdiff_t index = record - array;
    SYS_ASSERT(index >= 0 && index < count);
    return static_cast<uint32_t>(index + 1);
}

// Takes decimal, hex and octal as strtol does with base 0. Text without a number gives 0 and
// trailing characters are ignored, so callers check the range of the result but learn nothing
// about malformed digits.
long ParseNumber(const char *text) { return strtol(text, nullptr, 0); }

// Like the other SR_ readers and writers here, this is named in the field tables and called with
// the field's address and an element index; the third argument is not needed. The 32-bit value may
// become null, an extra floor, or the first one after a warning.
void SR_SectorGetEF(void *storage, int index, const char *)
{
    static_cast<extrafloor_s **>(storage)[index] =
        IndexToRecord(SV_GetInt(), Exfloors(), "LOADGAME: Invalid Extrafloor: %d\n");
}

// Writers look in the level's own arrays and not through Exfloors(), as the checked records exist
// just for reading.
void SR_SectorPutEF(const void *storage, int index, const char *)
{
    SV_PutInt(RecordToIndex(static_cast<extrafloor_s *const *>(storage)[index], extrafloors,
                            numextrafloors));
}

void SR_LevelGetSurface(void *storage, int index, const char *)
{
    // Reading goes by the counterpart of the surface description, while SR_LevelPutSurface writes
    // by the description itself. Region properties are handled the same way below.
    SV_LoadStruct(static_cast<surface_s *>(storage) + index, sv_struct_surface.counterpart);
}

void SR_LevelPutSurface(const void *storage, int index, const char *)
{
    SV_SaveStruct(static_cast<const surface_s *>(storage) + index, &sv_struct_surface);
}

void SR_SectorGetProps(void *storage, int index, const char *)
{
    SV_LoadStruct(static_cast<region_properties_s *>(storage) + index,
                  sv_struct_regprops.counterpart);
}

void SR_SectorPutProps(const void *storage, int index, const char *)
{
    SV_SaveStruct(static_cast<const region_properties_s *>(storage) + index,
                  &sv_struct_regprops);
}

// The reference is the decimal number of the sector whose own props are meant, so "12" gives the
// address of sector 12's props. A null text is a null reference.
void SR_SectorGetPropRef(void *storage, int index, const char *)
{
    region_properties_s **field = static_cast<region_properties_s **>(storage) + index;
    std::string text;
    if (!SV_GetText(&text))
    {
        *field = nullptr;
        return;
    }
    const records_s<sector_s> secs = Sectors();
    long num = ParseNumber(text.c_str());
    // A number out of range is a warning and not damage: sector 0 takes its place. Should there be
    // no sectors at all, the field becomes null, because even index 0 would be out of bounds.
    if (num < 0 || num >= secs.count)
    {
        SV_LoadWarning("SR_SectorGetPropRef: bad sector ref %ld\n", num);
        num = 0;
    }
    *field = secs.count > 0 ? &secs.base[num].props : nullptr;
}

void SR_SectorPutPropRef(const void *storage, int index, const char *)
{
    const region_properties_s *p = static_cast<region_properties_s *const *>(storage)[index];
    if (!p)
    {
        SV_PutString(nullptr);
        return;
    }
    int found = -1;
    // Props are embedded in their sector, so comparing addresses identifies it. The search is
    // linear and runs for each reference written, including the override_p of each surface.
    for (int i = 0; i < numsectors && found < 0; i++)
        if (&sectors[i].props == p)
            found = i;
    // Properties that belong to no sector are replaced by those of sector 0, so the save can
    // finish; a load then gives sector 0's properties in this place.
    if (found < 0)
    {
        I_Warning("SR_SectorPutPropRef: properties %p not found !\n", static_cast<const void *>(p));
        found = 0;
    }
    SV_PutString(std::to_string(found).c_str());
}

// The text names a plane of a sector: "F:12" is the floor of sector 12 and "C:12" its ceiling. A
// text of the wrong shape is reported as damage and leaves the field untouched, while a bad sector
// number gives a warning and falls back to sector 0.
void SR_LevelGetSurfPtr(void *storage, int index, const char *)
{
    surface_s **field = static_cast<surface_s **>(storage) + index;
    std::string text;
    if (!SV_GetText(&text))
    {
        *field = nullptr;
        return;
    }
    if (text.size() < 2 || text[1] != ':')
    {
        SV_LoadDamage("SR_LevelGetSurfPtr: invalid surface string `%s'\n", text.c_str());
        return;
    }
    const records_s<sector_s> secs = Sectors();
    long num = ParseNumber(text.c_str() + 2);
    if (num < 0 || num >= secs.count)
    {
        SV_LoadWarning("SR_LevelGetSurfPtr: bad sector ref %ld\n", num);
        num = 0;
    }
    // This comes before the letter is looked at, since without sectors there is no element whose
    // plane could be taken.
    if (secs.count == 0)
        *field = nullptr;
    else if (text[0] == 'F')
        *field = &secs.base[num].floor;
    else if (text[0] == 'C')
        *field = &secs.base[num].ceil;
    else
        SV_LoadDamage("SR_LevelGetSurfPtr: invalid surface plane `%s'\n", text.c_str());
}

void SR_LevelPutSurfPtr(const void *storage, int index, const char *)
{
    const surface_s *s = static_cast<surface_s *const *>(storage)[index];
    if (!s)
    {
        SV_PutString(nullptr);
        return;
    }
    // Just the floors and ceilings of sectors can be named in this form, so the search covers
    // those two surfaces of each sector and stops at the first match.
    for (int i = 0; i < numsectors; i++)
    {
        if (&sectors[i].floor == s || &sectors[i].ceil == s)
        {
            SV_PutString(((&sectors[i].floor == s ? "F:" : "C:") + std::to_string(i)).c_str());
            return;
        }
    }
    I_Warning("SR_LevelPutSurfPtr: surface %p not found !\n", static_cast<const void *>(s));
    // A surface not found is written as the floor of sector 0, which keeps the text valid for
    // SR_LevelGetSurfPtr.
    SV_PutString("F:0");
}

// Both a null text and the name NORMAL give null. The writer uses a null text for no colourmap, so
// NORMAL comes from a file only when a colourmap has that name.
void SR_LevelGetColmap(void *storage, int index, const char *)
{
    const colourmap_c **field = static_cast<const colourmap_c **>(storage) + index;
    std::string text;
    if (!SV_GetText(&text))
        *field = nullptr;
    else
        *field = QSL_CompareName(text.c_str(), "NORMAL") == 0 ? nullptr
                                                             : colourmaps.Lookup(text.c_str());
}

void SR_LevelPutColmap(const void *storage, int index, const char *)
{
    const colourmap_c *c = static_cast<const colourmap_c *const *>(storage)[index];
    SV_PutString(c ? static_cast<const char *>(c->name) : nullptr);
}

// ":%d" texts of line and sector types; null for none.
bool GetSpecialNumber(const char *routine, long *num)
{
    std::string text;
    // False covers both no type and a damaged text, and the number is then left unset; callers
    // must not read it and store null instead. The text ":271" gives true and 271.
    if (!SV_GetText(&text))
        return false;
    if (text.empty() || text[0] != ':')
    {
        SV_LoadDamage("%s: invalid special `%s'\n", routine, text.c_str());
        return false;
    }
    *num = ParseNumber(text.c_str() + 1);
    return true;
}

void SR_LineGetSpecial(void *storage, int index, const char *)
{
    long num;
    const linetype_c *type = nullptr;
    // The type starts as null and is looked up just when a number was read, so the field is always
    // written and keeps no pointer from before the load.
    if (GetSpecialNumber("SR_LineGetSpecial", &num))
        type = SV_LineType(static_cast<int>(num));
    static_cast<const linetype_c **>(storage)[index] = type;
}

void SR_LinePutSpecial(const void *storage, int index, const char *)
{
    const linetype_c *t = static_cast<const linetype_c *const *>(storage)[index];
    // The type is saved by number, since its address means nothing in another run. No type is a
    // null text and type 0 is ":0", so the two stay apart. The temporary string lives until the
    // call returns, which keeps its c_str valid.
    SV_PutString(t ? (":" + std::to_string(t->number)).c_str() : nullptr);
}

void SR_SectorGetSpecial(void *storage, int index, const char *)
{
    long num;
    const sectortype_c *type = nullptr;
    // The same steps as for lines, with the number looked up among the sector types: ":0" asks
    // SV_SectorType for type 0, while a null text leaves no type.
    if (GetSpecialNumber("SR_SectorGetSpecial", &num))
        type = SV_SectorType(static_cast<int>(num));
    static_cast<const sectortype_c **>(storage)[index] = type;
}

void SR_SectorPutSpecial(const void *storage, int index, const char *)
{
    const sectortype_c *t = static_cast<const sectortype_c *const *>(storage)[index];
    SV_PutString(t ? (":" + std::to_string(t->number)).c_str() : nullptr);
}

//
// The tables
//

sector_s dummy_sector;
extrafloor_s dummy_exfloor;
region_properties_s dummy_props;
line_s dummy_line;
side_s dummy_side;
surface_s dummy_surface;

// The count of extra floors in use is a 16-bit field in the record.
void SR_GetExfloorUsed(void *storage, int index, const char *)
{
    // The file holds 32 bits and the member 16, so the upper half is dropped: 65537 would read as
    // 1. The member needs its own pair of functions because a 32-bit store would run over the
    // bytes next to it.
    static_cast<uint16_t *>(storage)[index] = static_cast<uint16_t>(SV_GetInt());
}

void SR_PutExfloorUsed(const void *storage, int index, const char *)
{
    SV_PutInt(static_cast<const uint16_t *>(storage)[index]);
}

// props is the sector's own embedded record, while p is a reference that may name any sector's
// props. The extra floor rows hold the heads of the chains, whose links are saved with the extra
// floors. The pointers to moving planes have no row, as SectorFinalise sets them again.
const savefield_s sector_fields[] = {
    SV_ROW(dummy_sector, floor, "floor", 1, SFKIND_STRUCT, 0, "surface_t", SR_LevelGetSurface,
           SR_LevelPutSurface),
    SV_ROW(dummy_sector, ceil, "ceil", 1, SFKIND_STRUCT, 0, "surface_t", SR_LevelGetSurface,
           SR_LevelPutSurface),
    SV_ROW(dummy_sector, f_h, "f_h", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat, SR_PutFloat),
    SV_ROW(dummy_sector, c_h, "c_h", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat, SR_PutFloat),
    SV_ROW(dummy_sector, props, "props", 1, SFKIND_STRUCT, 0, "region_properties_t",
           SR_SectorGetProps, SR_SectorPutProps),
    SV_ROW(dummy_sector, p, "p", 1, SFKIND_STRING, 0, nullptr, SR_SectorGetPropRef,
           SR_SectorPutPropRef),
    SV_ROW(dummy_sector, exfloor_used, "exfloor_used", 1, SFKIND_NUMERIC, 4, nullptr,
           SR_GetExfloorUsed, SR_PutExfloorUsed),
    SV_ROW(dummy_sector, control_floors, "control_floors", 1, SFKIND_INDEX, 4, "extrafloors",
           SR_SectorGetEF, SR_SectorPutEF),
    SV_ROW(dummy_sector, sound_player, "sound_player", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_ROW(dummy_sector, bottom_ef, "bottom_ef", 1, SFKIND_INDEX, 4, "extrafloors",
           SR_SectorGetEF, SR_SectorPutEF),
    SV_ROW(dummy_sector, top_ef, "top_ef", 1, SFKIND_INDEX, 4, "extrafloors", SR_SectorGetEF,
           SR_SectorPutEF),
    SV_ROW(dummy_sector, bottom_liq, "bottom_liq", 1, SFKIND_INDEX, 4, "extrafloors",
           SR_SectorGetEF, SR_SectorPutEF),
    SV_ROW(dummy_sector, top_liq, "top_liq", 1, SFKIND_INDEX, 4, "extrafloors", SR_SectorGetEF,
           SR_SectorPutEF),
    SV_END_ROWS,
};

// higher, lower and ctrl_next are the links that ChainsHold follows. ef_info has no row because
// ExfloorFinalise derives it from the type of ef_line, so that line reference must survive the
// save.
const savefield_s exfloor_fields[] = {
    SV_ROW(dummy_exfloor, higher, "higher", 1, SFKIND_INDEX, 4, "extrafloors", SR_SectorGetEF,
           SR_SectorPutEF),
    SV_ROW(dummy_exfloor, lower, "lower", 1, SFKIND_INDEX, 4, "extrafloors", SR_SectorGetEF,
           SR_SectorPutEF),
    SV_ROW(dummy_exfloor, sector, "sector", 1, SFKIND_INDEX, 4, "sectors", SR_SectorGetSector,
           SR_SectorPutSector),
    SV_ROW(dummy_exfloor, top_h, "top_h", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_exfloor, bottom_h, "bottom_h", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_exfloor, top, "top", 1, SFKIND_STRING, 0, nullptr, SR_LevelGetSurfPtr,
           SR_LevelPutSurfPtr),
    SV_ROW(dummy_exfloor, bottom, "bottom", 1, SFKIND_STRING, 0, nullptr, SR_LevelGetSurfPtr,
           SR_LevelPutSurfPtr),
    SV_ROW(dummy_exfloor, p, "p", 1, SFKIND_STRING, 0, nullptr, SR_SectorGetPropRef,
           SR_SectorPutPropRef),
    SV_ROW(dummy_exfloor, ef_line, "ef_line", 1, SFKIND_INDEX, 4, "lines", SR_LineGetLine,
           SR_LinePutLine),
    SV_ROW(dummy_exfloor, ctrl_next, "ctrl_next", 1, SFKIND_INDEX, 4, "extrafloors",
           SR_SectorGetEF, SR_SectorPutEF),
    SV_END_ROWS,
};

// The sizes follow the float encoding: a 16-bit exponent and a 32-bit mantissa make 6 bytes, so
// the three floats of push take 18. The light level is stored under a name that differs from its
// member, so renaming the member must not change the text.
const savefield_s props_fields[] = {
    SV_ROW(dummy_props, lightlevel, "lightlevel_i", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount,
           SR_PutInt),
    SV_ROW(dummy_props, colourmap, "colourmap", 1, SFKIND_STRING, 0, nullptr, SR_LevelGetColmap,
           SR_LevelPutColmap),
    SV_ROW(dummy_props, type, "type", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt, SR_PutInt),
    SV_ROW(dummy_props, special, "special", 1, SFKIND_STRING, 0, nullptr, SR_SectorGetSpecial,
           SR_SectorPutSpecial),
    SV_ROW(dummy_props, gravity, "gravity", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_props, friction, "friction", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_props, viscosity, "viscosity", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_props, drag, "drag", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat, SR_PutFloat),
    SV_ROW(dummy_props, push, "push", 1, SFKIND_NUMERIC, 18, nullptr, SR_GetVec3, SR_PutVec3),
    SV_END_ROWS,
};

// slide_door is a line type like special and goes through the same two functions. The pointer to a
// moving slider has no row; LineFinalise sets it from the active sliders.
const savefield_s line_fields[] = {
    SV_ROW(dummy_line, flags, "flags", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt, SR_PutInt),
    SV_ROW(dummy_line, tag, "tag", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt, SR_PutInt),
    SV_ROW(dummy_line, count, "count", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt, SR_PutInt),
    SV_ROW(dummy_line, special, "special", 1, SFKIND_STRING, 0, nullptr, SR_LineGetSpecial,
           SR_LinePutSpecial),
    SV_ROW(dummy_line, slide_door, "slide_door", 1, SFKIND_STRING, 0, nullptr, SR_LineGetSpecial,
           SR_LinePutSpecial),
    SV_END_ROWS,
};

const savefield_s side_fields[] = {
    SV_ROW(dummy_side, top, "top", 1, SFKIND_STRUCT, 0, "surface_t", SR_LevelGetSurface,
           SR_LevelPutSurface),
    SV_ROW(dummy_side, middle, "middle", 1, SFKIND_STRUCT, 0, "surface_t", SR_LevelGetSurface,
           SR_LevelPutSurface),
    SV_ROW(dummy_side, bottom, "bottom", 1, SFKIND_STRUCT, 0, "surface_t", SR_LevelGetSurface,
           SR_LevelPutSurface),
    SV_END_ROWS,
};

// These rows serve the floor and ceiling of sectors and the three parts of sides alike, so a
// change here affects all five places. The pairs of floats take 12 bytes, twice the 6 of one.
const savefield_s surface_fields[] = {
    SV_ROW(dummy_surface, image, "image", 1, SFKIND_STRING, 0, nullptr, SR_LevelGetImage,
           SR_LevelPutImage),
    SV_ROW(dummy_surface, translucency, "translucency", 1, SFKIND_NUMERIC, 6, nullptr,
           SR_GetFloat, SR_PutFloat),
    SV_ROW(dummy_surface, offset, "offset", 1, SFKIND_NUMERIC, 12, nullptr, SR_GetVec2,
           SR_PutVec2),
    SV_ROW(dummy_surface, scroll, "scroll", 1, SFKIND_NUMERIC, 12, nullptr, SR_GetVec2,
           SR_PutVec2),
    SV_ROW(dummy_surface, x_mat, "x_mat", 1, SFKIND_NUMERIC, 12, nullptr, SR_GetVec2,
           SR_PutVec2),
    SV_ROW(dummy_surface, y_mat, "y_mat", 1, SFKIND_NUMERIC, 12, nullptr, SR_GetVec2,
           SR_PutVec2),
    SV_ROW(dummy_surface, override_p, "override_p", 1, SFKIND_STRING, 0, nullptr,
           SR_SectorGetPropRef, SR_SectorPutPropRef),
    SV_END_ROWS,
};

//
// The arrays
//

bool CheckCount(int n, int count, const char *what)
{
    // The level was already set up from its map data, so the file must describe exactly as many
    // records. Any other count means it belongs to different geometry and is reported as damage.
    if (n == count)
        return true;
    SV_LoadDamage("LOADGAME: %s MISMATCH !  (%d != %d)\n", what, n, count);
    return false;
}

int SectorCount() { return numsectors; }
// A bad index gives the first sector after a warning, and null when the level has none, so a
// caller has to allow for null. The other element functions of the level arrays follow the same
// rule.
void *SectorElem(int i)
{
    if (i < 0 || i >= numsectors)
    {
        I_Warning("LOADGAME: Invalid Sector: %d\n", i);
        return numsectors > 0 ? &sectors[0] : nullptr;
    }
    return &sectors[i];
}
// The links between extra floors are walked to their ends by the play
// code: a chain that loops or leaves its sector would hang or crash it.
bool ChainHolds(const extrafloor_s *ef, extrafloor_s *extrafloor_s::*link, const sector_s *sec,
                int count)
{
    // A chain without a loop visits each of the extra floors at most once. With a count of 3,
    // steps 0, 1 and 2 pass and a fourth link fails at step 3, so even a looping chain ends the
    // walk. An empty chain holds. Given a sector, each floor must belong to it; given null, each
    // must merely have one.
    for (int steps = 0; ef; ef = ef->*link, steps++)
        if (steps >= count || (sec ? ef->sector != sec : !ef->sector))
            return false;
    return true;
}

bool ChainsHold(const sector_s *sec, int count)
{
    // Chains that start at the bottom are followed upwards and those from the top downwards. The
    // control chain passes no sector because its extra floors may lie in different sectors.
    return ChainHolds(sec->bottom_ef, &extrafloor_s::higher, sec, count) &&
           ChainHolds(sec->top_ef, &extrafloor_s::lower, sec, count) &&
           ChainHolds(sec->bottom_liq, &extrafloor_s::higher, sec, count) &&
           ChainHolds(sec->top_liq, &extrafloor_s::lower, sec, count) &&
           ChainHolds(sec->control_floors, &extrafloor_s::ctrl_next, nullptr, count);
}

// Movement along either axis is enough. The finalise functions use this to choose what goes back
// into the scrolling lists.
bool Scrolls(const surface_s &s) { return s.scroll[0] != 0 || s.scroll[1] != 0; }

// The scrolling lists are made again from the loaded surfaces.
void SectorCreate(int n)
{
    // The list is emptied only when the count matches; SectorFinalise then fills it again. Without
    // clearing it, entries from before the load would remain beside the new ones.
    if (CheckCount(n, numsectors, "SECTOR"))
        active_sector_anims.clear();
}
// Runs over the finished arrays, after planes have been loaded too, since it links them back to
// their sectors. All chains are tested before any sector is worked on, so one broken chain stops
// the function before gaps are recomputed or extra floors flooded.
void SectorFinalise()
{
    // The check pass saw the chains as the file's arrays hold them; one
    // that names extra floors before the file describes them is seen here.
    for (int i = 0; i < numsectors; i++)
        if (!ChainsHold(&sectors[i], numextrafloors))
        {
            SV_LoadDamage("LOADGAME: the extra floors of sector %d are broken\n", i);
            return;
        }
    for (int i = 0; i < numsectors; i++)
    {
        sector_s *sec = &sectors[i];
        P_RecomputeGapsAroundSector(sec);
        P_FloodExtraFloors(sec);
        if (Scrolls(sec->floor) || Scrolls(sec->ceil))
            P_AddSpecialSector(sec);
    }
    // The sector's pointers to its movers are not saved, so they are set from the movers
    // themselves. This needs the sector references of the planes to be resolved already.
    for (plane_move_s *pm : P_ActivePlanes())
    {
        // One without a sector is refused when the planes are finalised.
        if (!pm->sector)
            continue;
        // An elevator passes both tests and fills both pointers; a plain ceiling sets just
        // ceil_move and a plain floor just floor_move.
        if (pm->is_ceiling || pm->is_elevator)
            pm->sector->ceil_move = pm;
        if (!pm->is_ceiling || pm->is_elevator)
            pm->sector->floor_move = pm;
    }
}

int ExfloorCount() { return numextrafloors; }
void *ExfloorElem(int i)
{
    if (i < 0 || i >= numextrafloors)
    {
        I_Warning("LOADGAME: Invalid Extrafloor: %d\n", i);
        return numextrafloors > 0 ? &extrafloors[0] : nullptr;
    }
    return &extrafloors[i];
}
// The result is not needed: a mismatch has been reported as damage, and extra floors have no list
// to clear.
void ExfloorCreate(int n) { CheckCount(n, numextrafloors, "Extrafloor"); }
// Needs the lines loaded before it, as it reads the type of each control line to find the extra
// floor's definition.
void ExfloorFinalise()
{
    for (int i = 0; i < numextrafloors; i++)
    {
        extrafloor_s *ef = &extrafloors[i];
        if (!ef->ef_line)
            continue;
        const linetype_c *special = ef->ef_line->special;
        // ef_info points into the line type and is no copy, so it holds as long as that type
        // exists.
        if (special && (special->ef.type & EF_PRESENT))
            ef->ef_info = &special->ef;
        else
        {
            I_Warning("LOADGAME: Missing Extrafloor Special !\n");
            // A control line whose type defines no extra floor gets the definition inside type 0,
            // so ef_info does not keep a stale or null pointer.
            ef->ef_info = &linetypes.Lookup(0)->ef;
        }
    }
}

int LineCount() { return numlines; }
void *LineElem(int i)
{
    if (i < 0 || i >= numlines)
    {
        I_Warning("LOADGAME: Invalid Line: %d\n", i);
        return numlines > 0 ? &lines[0] : nullptr;
    }
    return &lines[i];
}
void LineCreate(int n)
{
    // As with sectors, the list is cleared just for a matching count and is built again in
    // LineFinalise.
    if (CheckCount(n, numlines, "LINE"))
        active_line_anims.clear();
}
void LineFinalise()
{
    // Scrolling is a property of the side surfaces, but the list holds lines, so the sides are
    // reached through their lines. A line may lack a side, hence the null test.
    for (int i = 0; i < numlines; i++)
        for (const side_s *side : lines[i].side)
            if (side && (Scrolls(side->top) || Scrolls(side->middle) || Scrolls(side->bottom)))
                P_AddSpecialLine(&lines[i]);
    // The link from line to slider is not in the file; it comes from the slider's own line
    // reference, which must be resolved by now. A slider without a line is passed over.
    for (slider_move_s *smov : P_ActiveSliders())
    {
        if (smov->line)
            smov->line->slider_move = smov;
    }
}

int SideCount() { return numsides; }
void *SideElem(int i)
{
    if (i < 0 || i >= numsides)
    {
        I_Warning("LOADGAME: Invalid Side: %d\n", i);
        return numsides > 0 ? &sides[0] : nullptr;
    }
    return &sides[i];
}
void SideCreate(int n) { CheckCount(n, numsides, "SIDE"); }
// Nothing is left to do for sides: LineFinalise has put the scrolling ones into the list by way of
// their lines.
void SideFinalise() {}

//
// The check pass
//

void CheckSectorCreate(int n) { SV_CheckCreate(&checked_sectors, n); }
// The check functions mirror the create and element functions above, but work on the vectors. The
// number of records is the file's own and is not compared with the level here.
void *CheckSectorElem(int i) { return SV_CheckElem(&checked_sectors, i, "Sector"); }
void CheckExfloorCreate(int n) { SV_CheckCreate(&checked_exfloors, n); }
void *CheckExfloorElem(int i) { return SV_CheckElem(&checked_exfloors, i, "Extrafloor"); }
void CheckLineCreate(int n) { SV_CheckCreate(&checked_lines, n); }
void *CheckLineElem(int i) { return SV_CheckElem(&checked_lines, i, "Line"); }
void CheckSideCreate(int n) { SV_CheckCreate(&checked_sides, n); }
void *CheckSideElem(int i) { return SV_CheckElem(&checked_sides, i, "Side"); }

// The name of a region property out of the range the play code can live
// with, or null. Friction, drag and viscosity scale a thing's momentum
// every tic: above 1 it grows without end, and a viscosity far from 0 to 1
// has the mover step a step of its radius's size that many times over.
// Gravity and push are momentum added every tic, so bound as momentum is.
const char *BadProperty(const region_properties_s &p)
{
    // A NaN fails both comparisons, so it is refused along with values below 0 or above 1; the
    // ends 0 and 1 themselves are allowed.
    auto factor = [](float v) { return v >= 0 && v <= 1; };
    if (!factor(p.friction))
        return "friction";
    if (!factor(p.drag))
        return "drag";
    if (!factor(p.viscosity))
        return "viscosity";
    if (!SV_InWorld(p.gravity))
        return "gravity";
    if (!SV_InWorld(p.push[0]) || !SV_InWorld(p.push[1]) || !SV_InWorld(p.push[2]))
        return "push";
    // Null means that all is in range. Otherwise the first bad property in the order of the tests
    // is named, even if others are bad too.
    return nullptr;
}

// A surface's offsets are a map's 16-bit numbers, and scrolling keeps them
// within a picture's size; the drawing of a texture cut at its repeats
// found none to cut at an offset of 1e30, as a float there holds no
// fraction of a repeat.
bool SurfaceInWorld(const surface_s &s)
{
    // Both the present offset and the scroll speed are bounded, as the speed is what changes the
    // offset while the game runs.
    return SV_InWorld(s.offset[0]) && SV_InWorld(s.offset[1]) && SV_InWorld(s.scroll[0]) &&
           SV_InWorld(s.scroll[1]);
}

// Looks at the records once their references are resolved, since the chains can be walked only
// then. The tests form one else-if chain, so a sector gets at most one message: heights first,
// then flats, properties and extra floors.
void CheckSectors()
{
    // The bound for the chains is the file's count of extra floors and not the level's, because in
    // this pass the links point into checked_exfloors.
    const int exfloor_count = static_cast<int>(checked_exfloors.size());
    for (size_t i = 0; i < checked_sectors.size() && !SV_ReadFailed(); i++)
    {
        const sector_s *sec = &checked_sectors[i];
        const int n = static_cast<int>(i);
        if (!SV_InWorld(sec->f_h) || !SV_InWorld(sec->c_h))
            SV_LoadDamage("LOADGAME: sector %d lies outside the world (%g to %g)\n", n, sec->f_h,
                          sec->c_h);
        else if (!SurfaceInWorld(sec->floor) || !SurfaceInWorld(sec->ceil))
            SV_LoadDamage("LOADGAME: sector %d has a flat offset beyond the world\n", n);
        else if (const char *bad = BadProperty(sec->props))
            SV_LoadDamage("LOADGAME: sector %d has a %s out of range\n", n, bad);
        else if (!ChainsHold(sec, exfloor_count))
            SV_LoadDamage("LOADGAME: the extra floors of sector %d are broken\n", n);
    }
}

void CheckExfloors()
{
    for (size_t i = 0; i < checked_exfloors.size() && !SV_ReadFailed(); i++)
    {
        const extrafloor_s *ef = &checked_exfloors[i];
        // The two heights are tested one by one; nothing here asks that the top lies above the
        // bottom. The message gives the bottom first.
        if (!SV_InWorld(ef->top_h) || !SV_InWorld(ef->bottom_h))
            SV_LoadDamage("LOADGAME: extra floor %d lies outside the world (%g to %g)\n",
                          static_cast<int>(i), ef->bottom_h, ef->top_h);
    }
}

// A line draws and blocks as the sliding door its type names: a type with
// no sliding door has no way to draw one.
void CheckLines()
{
    for (size_t i = 0; i < checked_lines.size() && !SV_ReadFailed(); i++)
    {
        // Null means that the line is no sliding door, which is fine; only a type that is named
        // has to define one.
        const linetype_c *door = checked_lines[i].slide_door;
        if (door && door->s.type == SLIDE_None)
            SV_LoadDamage("LOADGAME: line %d slides as line type %d, which has no sliding door\n",
                          static_cast<int>(i), door->number);
    }
}

void CheckSides()
{
    for (size_t i = 0; i < checked_sides.size() && !SV_ReadFailed(); i++)
    {
        // The three parts are tested together, so the message gives the side but not which part of
        // it is out of bounds.
        const side_s *side = &checked_sides[i];
        if (!SurfaceInWorld(side->top) || !SurfaceInWorld(side->middle) ||
            !SurfaceInWorld(side->bottom))
            SV_LoadDamage("LOADGAME: side %d has a texture offset beyond the world\n",
                          static_cast<int>(i));
    }
}

// Each entry holds the create, element and final check functions of one array, in that order. They
// work on the checked vectors and leave the level's arrays alone.
const savecheck_s sector_check = {CheckSectorCreate, CheckSectorElem, CheckSectors};
const savecheck_s exfloor_check = {CheckExfloorCreate, CheckExfloorElem, CheckExfloors};
const savecheck_s line_check = {CheckLineCreate, CheckLineElem, CheckLines};
const savecheck_s side_check = {CheckSideCreate, CheckSideElem, CheckSides};

}  // namespace

// Number 0 is the default type that unknown numbers were given, which the
// lookup by number does not give.
linetype_c *SV_LineType(int number)
{
    return number == 0 ? linetypes.Lookup(0) : P_LookupLineType(number);
}

sectortype_c *SV_SectorType(int number)
{
    // The same rule as for lines: 0 goes straight to the type table, and other numbers through the
    // play code's lookup.
    return number == 0 ? sectortypes.Lookup(0) : P_LookupSectorType(number);
}

// Index references to sectors and lines stand outside the unnamed namespace, so other save code
// can link to them. They resolve through Sectors() and Lines(), and therefore work in the check
// pass too.
void SR_SectorGetSector(void *storage, int index, const char *)
{
    static_cast<sector_s **>(storage)[index] =
        IndexToRecord(SV_GetInt(), Sectors(), "LOADGAME: Invalid Sector: %d\n");
}

void SR_SectorPutSector(const void *storage, int index, const char *)
{
    // Asserts through RecordToIndex that the pointer lies in the level's sector array, so a
    // pointer to a copy of a sector must not be stored in such a field.
    SV_PutInt(RecordToIndex(static_cast<sector_s *const *>(storage)[index], sectors, numsectors));
}

void SR_LineGetLine(void *storage, int index, const char *)
{
    static_cast<line_s **>(storage)[index] =
        IndexToRecord(SV_GetInt(), Lines(), "LOADGAME: Invalid Line: %d\n");
}

void SR_LinePutLine(const void *storage, int index, const char *)
{
    // Writes 0 for no line and otherwise the line's index plus 1, the form SR_LineGetLine expects.
    SV_PutInt(RecordToIndex(static_cast<line_s *const *>(storage)[index], lines, numlines));
}

void SR_LevelGetImage(void *storage, int index, const char *)
{
    const image_c **field = static_cast<const image_c **>(storage) + index;
    std::string text;
    // The text is taken from the file before the check pass leaves, as the fields that follow
    // would otherwise be read from the wrong place.
    if (!SV_GetText(&text))
    {
        *field = nullptr;
        return;
    }
    // Any image may be missing from the archives: the check pass has
    // nothing to learn from the lookup.
    if (sv_checking)
    {
        *field = nullptr;
        return;
    }
    // A text without the colon is a warning, not damage, and is still handed to the parser. With
    // two characters or fewer there is no name, so an empty one is passed and the pointer does not
    // run past the end.
    if (text.size() < 2 || text[1] != ':')
        I_Warning("SR_LevelGetImage: invalid image string `%s'\n", text.c_str());
    *field = W_ImageParseSaveString(text.empty() ? 0 : text[0],
                                    text.size() > 2 ? text.c_str() + 2 : "");
}

void SR_LevelPutImage(const void *storage, int index, const char *)
{
    const image_c *img = static_cast<const image_c *const *>(storage)[index];
    if (!img)
    {
        SV_PutString(nullptr);
        return;
    }
    char kind = 0;
    char name[IMAGE_NAME_LIMIT + 8];
    W_ImageMakeSaveString(img, &kind, name);
    // The same form as the sky image among the globals: kind character, colon, name. No image is
    // written as a null text here, where the globals use an empty one.
    SV_PutString((std::string(1, kind) + ":" + name).c_str());
}

// The first text of each description is the name the struct rows above use for it, such as
// "surface_t" or "region_properties_t", so both places must change together.
savestruct_s sv_struct_sector = {"sector_t", "sect", sector_fields, nullptr};
savestruct_s sv_struct_exfloor = {"extrafloor_t", "exfl", exfloor_fields, nullptr};
savestruct_s sv_struct_regprops = {"region_properties_t", "rprp", props_fields, nullptr};
savestruct_s sv_struct_line = {"line_t", "line", line_fields, nullptr};
savestruct_s sv_struct_side = {"side_t", "side", side_fields, nullptr};
savestruct_s sv_struct_surface = {"surface_t", "surf", surface_fields, nullptr};

// The names "sectors", "extrafloors" and "lines" are the ones the index rows above give as their
// target, so they have to agree with those rows.
savearray_s sv_array_sector = {"sectors",    &sv_struct_sector, true,           SectorCount,
                               SectorElem,   SectorCreate,      SectorFinalise, &sector_check,
                               nullptr};
savearray_s sv_array_exfloor = {"extrafloors", &sv_struct_exfloor, true,
                                ExfloorCount,  ExfloorElem,        ExfloorCreate,
                                ExfloorFinalise, &exfloor_check, nullptr};
savearray_s sv_array_line = {"lines",  &sv_struct_line, true,         LineCount,
                             LineElem, LineCreate,      LineFinalise, &line_check, nullptr};
// No index row refers to "sides", yet the array has the same set of functions as the others; its
// finalise function is simply empty.
savearray_s sv_array_side = {"sides",  &sv_struct_side, true,         SideCount,
                             SideElem, SideCreate,      SideFinalise, &side_check, nullptr};
