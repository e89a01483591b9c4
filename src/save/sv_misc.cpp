// Saved active specials: pressed switches, sector light effects, moving
// floors and ceilings and sliding doors. The definitions they run are saved
// as short texts naming the line or sector type that owns them.
#include <cstdlib>
#include <string>
#include <vector>

#include "qsl/boom.h"
#include "qsl/lines.h"
#include "qsl/planes.h"
#include "qsl/sectors.h"
#include "src/play/p_lights.h"
#include "src/play/p_plane.h"
#include "src/play/p_setup.h"
#include "src/play/p_spec.h"
#include "src/play/p_switch.h"
#include "src/play/p_level.h"
#include "src/render/r_point.h"
#include "src/save/sv_local.h"

namespace
{


// Base 0 also takes hexadecimal, and text that is no number gives 0. The writers use
// std::to_string, whose plain decimal form reads back unchanged.
int ParseNumber(const char *text) { return static_cast<int>(strtol(text, nullptr, 0)); }

// The first line type, in container order, of which `pick` gives `def`;
// the types made for generalised line numbers come after the defined ones.
template <class D, class F>
const linetype_c *FindLineOwner(const D *def, F pick)
{
    // `pick` returns the address of a definition held inside the type, so this compares identity
    // and not content. A copy of a definition, however equal, finds no owner.
    for (int i = 0; i < linetypes.GetSize(); i++)
        if (pick(linetypes[i]) == def)
            return linetypes[i];
    for (int i = 0; i < genlinetypes.GetSize(); i++)
        if (pick(genlinetypes[i]) == def)
            return genlinetypes[i];
    return nullptr;
}

// The same search over sector types, again with the defined types ahead of the generalised ones.
template <class D, class F>
const sectortype_c *FindSectorOwner(const D *def, F pick)
{
    for (int i = 0; i < sectortypes.GetSize(); i++)
        if (pick(sectortypes[i]) == def)
            return sectortypes[i];
    for (int i = 0; i < gensectortypes.GetSize(); i++)
        if (pick(gensectortypes[i]) == def)
            return gensectortypes[i];
    return nullptr;
}

// An int the file holds as 0 or 1.
void SR_GetIntBoolean(void *storage, int index, const char *)
{
    // Any non-zero value becomes 1, so the amount a member held before saving does not survive
    // this field. The plane table keeps it in a second row.
    static_cast<int *>(storage)[index] = SV_GetInt() != 0 ? 1 : 0;
}

void SR_PutIntBoolean(const void *storage, int index, const char *)
{
    SV_PutInt(static_cast<const int *>(storage)[index] != 0 ? 1 : 0);
}

//
// Light types
//

void SR_LightPutType(const void *storage, int index, const char *)
{
    const lightdef_c *def = static_cast<const lightdef_c *const *>(storage)[index];
    // A null string stands for no definition, and SR_LightGetType turns it back into a null
    // pointer.
    if (!def)
    {
        SV_PutString(nullptr);
        return;
    }
    // Line types are searched first, so the text is "L:" and a number if a line type owns the
    // definition, and "S:" and a number only if a sector type does.
    if (const linetype_c *lt = FindLineOwner(def, [](const linetype_c *t) { return &t->l; }))
        SV_PutString(("L:" + std::to_string(lt->number)).c_str());
    else if (const sectortype_c *st =
                 FindSectorOwner(def, [](const sectortype_c *t) { return &t->l; }))
        SV_PutString(("S:" + std::to_string(st->number)).c_str());
    else
    {
        I_Warning("SAVEGAME: could not find lightdef_c %p !\n", static_cast<const void *>(def));
        // An owner must be named for the text to be readable, so sector type 1 stands in and the
        // save goes on.
        SV_PutString("S:1");
    }
}

void SR_LightGetType(void *storage, int index, const char *)
{
    const lightdef_c **field = static_cast<const lightdef_c **>(storage) + index;
    std::string text;
    if (!SV_GetText(&text))
    {
        *field = nullptr;
        return;
    }
    // The number starts after the two characters of the prefix: "L:12" gives 12. A bare "L:" gives
    // 0 without reading past the text.
    const int num = text.size() > 2 ? ParseNumber(text.c_str() + 2) : 0;
    const linetype_c *lt = nullptr;
    const sectortype_c *st = nullptr;
    if (text.size() >= 2 && text[1] == ':' && text[0] == 'S')
        st = SV_SectorType(num);
    else if (text.size() >= 2 && text[1] == ':' && text[0] == 'L')
        lt = SV_LineType(num);
    // A wrong prefix and an unknown type number both end here. Unlike movers, lights have no
    // fallback on loading, so the file counts as damaged and the field is left alone.
    if (!lt && !st)
    {
        SV_LoadDamage("SR_LightGetType: invalid lighttype `%s'\n", text.c_str());
        return;
    }
    *field = lt ? &lt->l : &st->l;
}

//
// Mover types
//

void SR_PlaneMovePutType(const void *storage, int index, const char *)
{
    const movplanedef_c *def = static_cast<const movplanedef_c *const *>(storage)[index];
    if (!def)
    {
        SV_PutString(nullptr);
        return;
    }
    // The two donut parts are tried first and written as "D:F:0" or "D:F:1", with the part's index
    // where other movers have a type number.
    for (int n = 0; n < 2; n++)
    {
        if (P_DonutPart(n) == def)
        {
            SV_PutString(("D:F:" + std::to_string(n)).c_str());
            return;
        }
    }
    const linetype_c *lt = nullptr;
    const sectortype_c *st = nullptr;
    // One index runs over both containers. With 200 defined types, 203 means element 3 of the
    // generalised ones.
    bool is_ceiling = false;
    // A line type's floor mover is tried before its ceiling mover.
    for (int i = 0; i < linetypes.GetSize() + genlinetypes.GetSize() && !lt; i++)
    {
        const linetype_c *t =
            i < linetypes.GetSize() ? linetypes[i] : genlinetypes[i - linetypes.GetSize()];
        if (&t->f == def || &t->c == def)
        {
            lt = t;
            // Since the floor and ceiling movers of one type are separate objects, comparing
            // addresses also tells which plane the definition was meant for.
            is_ceiling = &t->c == def;
        }
    }
    // Runs only if no line type owns the mover, so a line owner always wins over a sector owner.
    for (int i = 0; !lt && i < sectortypes.GetSize() + gensectortypes.GetSize() && !st; i++)
    {
        const sectortype_c *t = i < sectortypes.GetSize()
                                    ? sectortypes[i]
                                    : gensectortypes[i - sectortypes.GetSize()];
        if (&t->f == def || &t->c == def)
        {
            st = t;
            is_ceiling = &t->c == def;
        }
    }
    // The finished text has a source letter, a plane letter and a number, so the ceiling mover of
    // line type 25 is written as "L:C:25".
    const char *plane = is_ceiling ? "C" : "F";
    if (lt)
        SV_PutString(("L:" + std::string(plane) + ":" + std::to_string(lt->number)).c_str());
    else if (st)
        SV_PutString(("S:" + std::string(plane) + ":" + std::to_string(st->number)).c_str());
    else
    {
        I_Warning("SAVEGAME: could not find moving_plane %p !\n", static_cast<const void *>(def));
        // The same definition that SR_PlaneMoveGetType falls back on, the ceiling mover of line
        // type 1.
        SV_PutString("L:C:1");
    }
}

void SR_PlaneMoveGetType(void *storage, int index, const char *)
{
    const movplanedef_c **field = static_cast<const movplanedef_c **>(storage) + index;
    std::string text;
    if (!SV_GetText(&text))
    {
        *field = nullptr;
        return;
    }
    // The letters and colons have fixed places, so the shortest valid text has five characters, as
    // in "L:F:5". This test must come first, because the lines below index the text directly.
    if (text.size() < 5 || text[1] != ':' || text[3] != ':')
    {
        SV_LoadDamage("SR_PlaneMoveGetType: invalid movestr `%s'\n", text.c_str());
        return;
    }
    if (text[2] != 'F' && text[2] != 'C')
    {
        SV_LoadDamage("SR_PlaneMoveGetType: invalid floortype `%s'\n", text.c_str());
        return;
    }
    const bool ceiling = text[2] == 'C';
    // The number begins at the fifth character, after the second colon. For a donut it is the
    // part's index, not a type number.
    const int num = ParseNumber(text.c_str() + 4);
    const movplanedef_c *def = nullptr;
    if (text[0] == 'S')
    {
        if (const sectortype_c *st = SV_SectorType(num))
            def = ceiling ? &st->c : &st->f;
    }
    else if (text[0] == 'L')
    {
        if (const linetype_c *lt = SV_LineType(num))
            def = ceiling ? &lt->c : &lt->f;
    }
    else if (text[0] == 'D')
    {
        // The donut's parts move floors only.
        if (!ceiling)
            def = P_DonutPart(num);
    }
    else
    {
        SV_LoadDamage("SR_PlaneMoveGetType: invalid srctype `%s'\n", text.c_str());
        return;
    }
    // A mover whose owner is gone runs as the fallback the writer uses.
    if (!def)
    {
        // A badly formed text is damage, but a well-formed one naming a type that no longer exists
        // only gets a warning and the fallback. The same holds for a donut text that asks for a
        // ceiling.
        SV_LoadWarning("LOADGAME: no such mover `%s'\n", text.c_str());
        if (const linetype_c *lt = SV_LineType(1))
            def = &lt->c;
    }
    // Reached with no definition only if line type 1 is missing as well. The field is then left as
    // it was and the file is refused.
    if (!def)
        SV_LoadDamage("SR_PlaneMoveGetType: invalid movestr `%s'\n", text.c_str());
    else
        *field = def;
}

//
// Sliding doors
//

void SR_SliderPutInfo(const void *storage, int index, const char *)
{
    const sliding_door_c *def = static_cast<const sliding_door_c *const *>(storage)[index];
    if (!def)
    {
        SV_PutString(nullptr);
        return;
    }
    // Only line types hold sliding doors, so the text needs no source letter: line type 12 is
    // written as ":12".
    if (const linetype_c *lt = FindLineOwner(def, [](const linetype_c *t) { return &t->s; }))
        SV_PutString((":" + std::to_string(lt->number)).c_str());
    else
    {
        I_Warning("SAVEGAME: could not find sliding door %p !\n", static_cast<const void *>(def));
        SV_PutString(":1");
    }
}

void SR_SliderGetInfo(void *storage, int index, const char *)
{
    const sliding_door_c **field = static_cast<const sliding_door_c **>(storage) + index;
    std::string text;
    if (!SV_GetText(&text))
    {
        *field = nullptr;
        return;
    }
    // The colon must come first, and a number that names no line type is treated like a missing
    // colon.
    const linetype_c *lt =
        !text.empty() && text[0] == ':' ? SV_LineType(ParseNumber(text.c_str() + 1)) : nullptr;
    if (!lt)
        SV_LoadDamage("SR_SliderGetInfo: invalid special `%s'\n", text.c_str());
    else
        *field = &lt->s;
}

//
// The tables
//

slider_move_s dummy_slider;
plane_move_s dummy_plane;
light_s dummy_light;
button_s dummy_button;

// Rows are found by their quoted names, so renaming one makes the loader skip its value in files
// already written. `line_len` has no row, because SliderFinalise works it out from the line.
const savefield_s slider_fields[] = {
    SV_ROW(dummy_slider, info, "info", 1, SFKIND_STRING, 0, nullptr, SR_SliderGetInfo,
           SR_SliderPutInfo),
    SV_ROW(dummy_slider, line, "line", 1, SFKIND_INDEX, 4, "lines", SR_LineGetLine,
           SR_LinePutLine),
    SV_ROW(dummy_slider, opening, "opening", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_slider, target, "target", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_slider, direction, "direction", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_ROW(dummy_slider, waited, "waited", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount, SR_PutInt),
    SV_ROW(dummy_slider, sfxstarted, "sfxstarted", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetBoolean,
           SR_PutBoolean),
    SV_ROW(dummy_slider, final_open, "final_open", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetBoolean,
           SR_PutBoolean),
    SV_END_ROWS,
};

// `crush` has two rows on purpose. A mover with a crush of 10 writes 1 under "crush" and 10 under
// "crush_damage", and the loader reads them in that order, so 10 remains. A file with only the
// first row leaves 1. The "crush_damage" row must therefore stay behind the other.
const savefield_s plane_fields[] = {
    SV_ROW(dummy_plane, type, "type", 1, SFKIND_STRING, 0, nullptr, SR_PlaneMoveGetType,
           SR_PlaneMovePutType),
    SV_ROW(dummy_plane, sector, "sector", 1, SFKIND_INDEX, 4, "sectors", SR_SectorGetSector,
           SR_SectorPutSector),
    SV_ROW(dummy_plane, is_ceiling, "is_ceiling", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetBoolean,
           SR_PutBoolean),
    SV_ROW(dummy_plane, is_elevator, "is_elevator", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetBoolean,
           SR_PutBoolean),
    SV_ROW(dummy_plane, startheight, "startheight", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_plane, destheight, "destheight", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_plane, elevheight, "elevheight", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat,
           SR_PutFloat),
    SV_ROW(dummy_plane, speed, "speed", 1, SFKIND_NUMERIC, 6, nullptr, SR_GetFloat, SR_PutFloat),
    SV_ROW(dummy_plane, crush, "crush", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetIntBoolean,
           SR_PutIntBoolean),
    SV_ROW(dummy_plane, direction, "direction", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_ROW(dummy_plane, olddirection, "olddirection", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_ROW(dummy_plane, tag, "tag", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt, SR_PutInt),
    SV_ROW(dummy_plane, waited, "waited", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount,
           SR_PutInt),
    SV_ROW(dummy_plane, sfxstarted, "sfxstarted", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetBoolean,
           SR_PutBoolean),
    SV_ROW(dummy_plane, newspecial, "newspecial", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_ROW(dummy_plane, new_image, "new_image", 1, SFKIND_STRING, 0, nullptr, SR_LevelGetImage,
           SR_LevelPutImage),
    // Beyond the classic table: the crushing damage itself, which the
    // flag above only tells apart from none.
    SV_ROW(dummy_plane, crush, "crush_damage", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_END_ROWS,
};

// Lights have no check records, so in the check pass the range test inside SR_GetCount is what
// finds a bad count or light level here. `direction` uses plain SR_GetInt and is not tested.
const savefield_s light_fields[] = {
    SV_ROW(dummy_light, type, "type", 1, SFKIND_STRING, 0, nullptr, SR_LightGetType,
           SR_LightPutType),
    SV_ROW(dummy_light, sector, "sector", 1, SFKIND_INDEX, 4, "sectors", SR_SectorGetSector,
           SR_SectorPutSector),
    SV_ROW(dummy_light, count, "count", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount, SR_PutInt),
    SV_ROW(dummy_light, minlight, "minlight", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount,
           SR_PutInt),
    SV_ROW(dummy_light, maxlight, "maxlight", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount,
           SR_PutInt),
    SV_ROW(dummy_light, direction, "direction", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt,
           SR_PutInt),
    SV_ROW(dummy_light, fade_count, "fade_count", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetCount,
           SR_PutInt),
    SV_END_ROWS,
};

// `where` and `btimer` are read without a range test, and ButtonFinalise looks at them once the
// level's lines are in place.
const savefield_s button_fields[] = {
    SV_ROW(dummy_button, line, "line", 1, SFKIND_INDEX, 4, "lines", SR_LineGetLine,
           SR_LinePutLine),
    SV_ROW(dummy_button, where, "where", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt, SR_PutInt),
    SV_ROW(dummy_button, bimage, "bimage", 1, SFKIND_STRING, 0, nullptr, SR_LevelGetImage,
           SR_LevelPutImage),
    SV_ROW(dummy_button, btimer, "btimer", 1, SFKIND_NUMERIC, 4, nullptr, SR_GetInt, SR_PutInt),
    SV_END_ROWS,
};

//
// The arrays
//

int SliderCount() { return static_cast<int>(P_ActiveSliders().size()); }
// Called for indexes below the count SliderCreate made, so an index out of range means the list
// and the file disagree. The null result stops ReadArrayData.
void *SliderElem(int i)
{
    if (i < 0 || i >= SliderCount())
    {
        SV_LoadDamage("LOADGAME: Invalid SliderMove: %d\n", i);
        return nullptr;
    }
    return P_ActiveSliders()[i];
}
void SliderCreate(int count)
{
    // The level's own doors must go first, or the file's elements would be read into them instead
    // of the new records. The new ones are value-initialised, so fields the file lacks have a
    // defined content.
    P_DestroyAllSliders();
    for (int i = 0; i < count; i++)
        P_AddActiveSlider(new slider_move_s{});
}
void SliderFinalise()
{
    for (slider_move_s *smov : P_ActiveSliders())
    {
        // A door slides between the two sides of its line, which only the
        // level itself shows.
        const line_s *ld = smov->line;
        // The check pass tests only the line and the definition. The sectors and sides are looked
        // at here, where the line is the game's own.
        if (!ld || !smov->info || !ld->frontsector || !ld->side[0] || !ld->side[1])
        {
            SV_LoadDamage("LOADGAME: sliding door without its line or definition\n");
            return;
        }
        // The length is not in the file, so it is worked out anew as the distance from the origin
        // to the line's delta.
        smov->line_len = R_PointToDist(0, 0, ld->dx, ld->dy);
    }
}

int PlaneCount() { return static_cast<int>(P_ActivePlanes().size()); }
void *PlaneElem(int i)
{
    if (i < 0 || i >= PlaneCount())
    {
        SV_LoadDamage("LOADGAME: Invalid PlaneMove: %d\n", i);
        return nullptr;
    }
    return P_ActivePlanes()[i];
}
void PlaneCreate(int count)
{
    // Clears the running movers for the same reason as SliderCreate, so that index i in the file
    // is also index i in the list.
    P_DestroyAllPlanes();
    for (int i = 0; i < count; i++)
        P_AddActivePlane(new plane_move_s{});
}
void PlaneFinalise()
{
    // Tested again after the check pass because these are the game's own records, read afresh. The
    // first bad mover ends the loop, as the load has then failed.
    for (plane_move_s *pm : P_ActivePlanes())
        if (!pm->sector || !pm->type)
        {
            SV_LoadDamage("LOADGAME: moving plane without its sector or definition\n");
            return;
        }
}

int LightCount() { return P_LightCount(); }
void *LightElem(int i)
{
    if (i < 0 || i >= P_LightCount())
    {
        SV_LoadDamage("LOADGAME: Invalid Light: %d\n", i);
        return nullptr;
    }
    return P_LightAt(i);
}
void LightCreate(int count)
{
    P_DestroyAllLights();
    // Each light starts on the light definition of sector type 0 and the first sector, so a file
    // without these fields still leaves usable pointers. Both are null if the level or the
    // definitions have none.
    const sectortype_c *def = sectortypes.Lookup(0);
    for (int i = 0; i < count; i++)
    {
        light_s *light = P_NewLight();
        light->type = def ? &def->l : nullptr;
        light->sector = numsectors > 0 ? &sectors[0] : nullptr;
    }
}
void LightFinalise()
{
    // An effect without its sector or definition has nothing to run on:
    // it is left idle.
    for (int i = 0; i < P_LightCount(); i++)
    {
        light_s *light = P_LightAt(i);
        // A null pointer can come from the file itself, as SR_LightGetType stores null for a null
        // string. A count of 0 stops the effect without removing it, so the other lights keep
        // their indexes.
        if ((!light->sector || !light->type) && light->count != 0)
        {
            I_Warning("LOADGAME: light without its sector or definition\n");
            light->count = 0;
        }
        // Must follow the test above. If the first sector were filled in before it, a light that
        // lost its sector would pass and start to change that one.
        if (!light->sector && numsectors > 0)
            light->sector = &sectors[0];
    }
}

int ButtonCount() { return static_cast<int>(P_ActiveButtons().size()); }
void *ButtonElem(int i)
{
    // The buttons lie in the vector by value, so the pointer returned holds only until the vector
    // is next resized.
    std::vector<button_s> &buttons = P_ActiveButtons();
    if (i < 0 || i >= static_cast<int>(buttons.size()))
    {
        I_Warning("LOADGAME: Invalid Button: %d\n", i);
        return buttons.empty() ? nullptr : &buttons[0];
    }
    return &buttons[i];
}
void ButtonCreate(int count)
{
    P_ClearButtons();
    // All buttons are made at once, before the loader asks for the first element, so no pointer
    // from ButtonElem is invalidated during the read.
    P_ActiveButtons().resize(count, button_s{});
}
void ButtonFinalise()
{
    // A pressed switch restores a surface of its line's first side: one
    // that names no such surface is dropped.
    for (button_s &b : P_ActiveButtons())
    {
        // Only buttons with time left are tested, since an idle one restores nothing. A running
        // button with `where` at 0 or 4 is dropped, while 1 to 3 pass.
        if (b.btimer > 0 && (!b.line || !b.line->side[0] || b.where < 1 || b.where > 3))
        {
            I_Warning("LOADGAME: dropping a button without its switch\n");
            // Reset in place instead of erased, which would upset the loop over the vector. Its
            // timer is no longer running afterwards.
            b = button_s{};
        }
    }
}

//
// The check pass's records
//

std::vector<slider_move_s> checked_sliders;
// These vectors take the file's values in place of the active lists, so the check can fail without
// a single door or mover of the game having changed.
std::vector<plane_move_s> checked_planes;

// ReadArrayDescription calls this with the file's count, and SV_CheckEverything calls it again
// with 0 at the end to empty the vector.
void CheckSliderCreate(int n) { SV_CheckCreate(&checked_sliders, n); }
void *CheckSliderElem(int i) { return SV_CheckElem(&checked_sliders, i, "SliderMove"); }
void CheckPlaneCreate(int n) { SV_CheckCreate(&checked_planes, n); }
void *CheckPlaneElem(int i) { return SV_CheckElem(&checked_planes, i, "PlaneMove"); }

// A sliding door opens (1), closes (-1) or waits (0); the play code knows
// no other way.
void CheckSliders()
{
    for (size_t i = 0; i < checked_sliders.size() && !SV_ReadFailed(); i++)
    {
        const slider_move_s &smov = checked_sliders[i];
        const int n = static_cast<int>(i);
        // The tests form one chain, so a door is reported for its first fault only, and the loop
        // condition then ends the search. A direction of 2 is refused here because SR_GetInt
        // accepts any number.
        if (!smov.line || !smov.info)
            SV_LoadDamage("LOADGAME: sliding door %d without its line or definition\n", n);
        else if (smov.direction < -1 || smov.direction > 1)
            SV_LoadDamage("LOADGAME: sliding door %d moves in direction %d\n", n, smov.direction);
        else if (!SV_InWorld(smov.opening) || !SV_InWorld(smov.target))
            SV_LoadDamage("LOADGAME: sliding door %d opens beyond the world\n", n);
    }
}

// A moving plane goes up (1), down (-1), waits (0) or is paused (-2), and
// goes on in its old direction when it is let go; its heights and speed
// are heights.
void CheckPlanes()
{
    for (size_t i = 0; i < checked_planes.size() && !SV_ReadFailed(); i++)
    {
        const plane_move_s &pm = checked_planes[i];
        const int n = static_cast<int>(i);
        // The two directions have different ranges. A paused mover with direction -2 and an old
        // direction of 1 passes, but an old direction of -2 is refused, since the mover would be
        // let go into another pause.
        if (!pm.sector || !pm.type)
            SV_LoadDamage("LOADGAME: moving plane %d without its sector or definition\n", n);
        else if (pm.direction < -2 || pm.direction > 1 || pm.olddirection < -1 ||
                 pm.olddirection > 1)
            SV_LoadDamage("LOADGAME: moving plane %d moves in direction %d (before, %d)\n", n,
                          pm.direction, pm.olddirection);
        else if (!SV_InWorld(pm.startheight) || !SV_InWorld(pm.destheight) ||
                 !SV_InWorld(pm.elevheight) || !SV_InWorld(pm.speed))
            SV_LoadDamage("LOADGAME: moving plane %d moves beyond the world\n", n);
    }
}

// The members are given in the order of use: make the records, hand out each one for reading, then
// test them all after the walk.
const savecheck_s slider_check = {CheckSliderCreate, CheckSliderElem, CheckSliders};
const savecheck_s plane_check = {CheckPlaneCreate, CheckPlaneElem, CheckPlanes};

}  // namespace

// Sliders and planes share the marker "pmov" and are told apart by structure name, which is what
// the loader searches for. The last member is the counterpart, null except during a pass.
savestruct_s sv_struct_slider = {"slider_move_t", "pmov", slider_fields, nullptr};
savestruct_s sv_struct_plane = {"plane_move_t", "pmov", plane_fields, nullptr};
savestruct_s sv_struct_light = {"light_t", "lite", light_fields, nullptr};
savestruct_s sv_struct_button = {"button_t", "butn", button_fields, nullptr};

// The `true` is `allow_hub`, so doors are also restored when a hub level is visited again. The
// final null is `abandon_elems`: a load that stops part-way leaves the new records in the active
// list.
savearray_s sv_array_slider = {"active_sliders", &sv_struct_slider, true,
                               SliderCount,      SliderElem,        SliderCreate,
                               SliderFinalise,   &slider_check,     nullptr};
savearray_s sv_array_plane = {"plane_movers", &sv_struct_plane, true,          PlaneCount,
                              PlaneElem,      PlaneCreate,      PlaneFinalise, &plane_check,
                              nullptr};
// With null in place of a check, the check pass walks the elements without storing them, and
// missing pointers are dealt with in LightFinalise.
savearray_s sv_array_light = {"lights",  &sv_struct_light, true,          LightCount,
                              LightElem, LightCreate,      LightFinalise, nullptr, nullptr};
// Has no check either. A button that makes no sense is dropped by ButtonFinalise and does not
// cause the file to be refused.
savearray_s sv_array_button = {"buttonlist", &sv_struct_button, true,           ButtonCount,
                               ButtonElem,   ButtonCreate,      ButtonFinalise, nullptr, nullptr};
