// The generic save and load engine: every saved structure and array is
// described in the file ("Stru", "Arry"), then the arrays' elements follow
// ("Data"). A loader matches what it finds by name, reads what it knows,
// skips what it does not by the stored kind and size, and leaves what the
// file lacks untouched. A check pass reads the file the same way first,
// into records apart from the game, so a damaged file is refused before the
// game changes. Also the generic numeric field routines.
#include "src/save/sv_main.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "qsl/states.h"
#include "src/system/i_system.h"
#include "src/engine/m_math.h"
#include "src/play/p_mobj.h"
#include "src/save/sv_local.h"

// Saving writes the descriptions and elements in one go, while loading walks the file chunk by
// chunk and pairs each description found with the game's own through `counterpart` pointers. Those
// pointers, the two lists of loaded descriptions and the flags here are shared by the whole pass,
// so only one pass can run at a time. SV_BeginLoad must clear them before SV_CheckEverything or
// SV_LoadEverything, and SV_FinishLoad or SV_AbandonLoad ends a real load. The check and the load
// share one reader, and `sv_checking` decides where the values go. The first damage found stops
// either walk.
bool sv_loading_hub = false;
void *sv_current_elem = nullptr;
bool sv_checking = false;

namespace
{

// In file order.
savestruct_s *const known_structs[] = {
    &sv_struct_slider,   &sv_struct_plane,    &sv_struct_tip,         &sv_struct_trigger,
    &sv_struct_light,    &sv_struct_button,   &sv_struct_sector,      &sv_struct_exfloor,
    &sv_struct_regprops, &sv_struct_line,     &sv_struct_side,        &sv_struct_surface,
    &sv_struct_psprite,  &sv_struct_playerammo, &sv_struct_playerweapon, &sv_struct_player,
    &sv_struct_itemq,    &sv_struct_spawnpoint, &sv_struct_mobj,
};

// Shorter than the table above, because structures that exist only inside others (regprops,
// surface, psprite, playerammo, playerweapon, spawnpoint) have no array. The order counts on
// loading too: SV_FinishLoad finalises in the reverse of it, so with a file written here the mobjs
// come first and the sliders last.
savearray_s *const known_arrays[] = {
    &sv_array_slider, &sv_array_plane, &sv_array_tip,    &sv_array_trigger, &sv_array_light,
    &sv_array_button, &sv_array_sector, &sv_array_exfloor, &sv_array_line,    &sv_array_side,
    &sv_array_player, &sv_array_itemq,  &sv_array_mobj,
};

// The field being read, which damage found in its value names.
const char *reading_field = "";

// Held through unique_ptr so that the raw pointers kept in `counterpart` and `elem_struct` stay
// good while the vectors grow.
std::vector<std::unique_ptr<loaded_struct_s>> loaded_structs;
std::vector<std::unique_ptr<loaded_array_s>> loaded_arrays;

// Each field table must end in a SFKIND_INVALID row, which is the only stop this loop and the
// others over `fields` have.
int FieldCount(const savestruct_s *s)
{
    int n = 0;
    while (s->fields[n].kind != SFKIND_INVALID)
        n++;
    return n;
}

// Writer and reader both ask this whether a type name follows the field name in a "Stru" row.
// Changing the answer for a kind changes the file layout, and files already written would be read
// out of step.
bool HasTypeName(int kind) { return kind == SFKIND_INDEX || kind == SFKIND_STRUCT; }

// A null string comes back as an empty one here. Field readers that must tell the two apart use
// SV_GetText instead.
std::string TakeString()
{
    char *text = SV_GetString();
    std::string s = text ? text : "";
    SV_FreeString(text);
    return s;
}

//
// Writing
//

void PutStructDescription(const savestruct_s *s)
{
    SV_PushWriteChunk("Stru");
    SV_PutInt(static_cast<uint32_t>(FieldCount(s)));
    SV_PutString(s->struct_name);
    SV_PutString(s->marker);
    for (const savefield_s *f = s->fields; f->kind != SFKIND_INVALID; f++)
    {
        // The row is packed into a byte of kind, a byte of size and two bytes of count, so a size
        // above 255 or a count above 65535 would be cut short without notice.
        SV_PutByte(static_cast<uint8_t>(f->kind));
        SV_PutByte(static_cast<uint8_t>(f->size));
        SV_PutShort(static_cast<uint16_t>(f->count));
        SV_PutString(f->field_name);
        if (HasTypeName(f->kind))
            SV_PutString(f->type_name);
    }
    SV_PopWriteChunk();
}

void PutArrayDescription(const savearray_s *a)
{
    SV_PushWriteChunk("Arry");
    // The element count is stored here and not in the "Data" chunk, so ReadArrayData relies on
    // this number to know how many elements follow.
    SV_PutInt(static_cast<uint32_t>(a->count_elems()));
    SV_PutString(a->array_name);
    SV_PutString(a->elem_struct->struct_name);
    SV_PopWriteChunk();
}

void PutArrayData(const savearray_s *a)
{
    SV_PushWriteChunk("Data");
    // Must be the same count that PutArrayDescription wrote, so nothing may add or remove elements
    // between the two passes of SV_SaveEverything.
    const int count = a->count_elems();
    SV_PutString(a->array_name);
    for (int i = 0; i < count; i++)
    {
        void *elem = a->get_elem(i);
        SYS_ASSERT(elem);
        // Names the element whose fields are being written, and goes back to null after the last
        // one so that no stale pointer outlives the loop.
        sv_current_elem = elem;
        SV_SaveStruct(elem, a->elem_struct);
    }
    sv_current_elem = nullptr;
    SV_PopWriteChunk();
}

//
// Reading
//

// Skips one element of a field by its stored kind and size.
bool SkipElement(const loaded_field_s &f)
{
    // Goes by what the file says of the field, not by the game's table, as the field may be
    // unknown here. Numbers and indexes take `size` bytes, strings carry their own length, and
    // embedded records are chunks that can be passed over whole.
    switch (f.kind)
    {
    case SFKIND_NUMERIC:
    case SFKIND_INDEX:
        for (int i = 0; i < f.size; i++)
            SV_GetByte();
        return true;
    case SFKIND_STRING:
        SV_FreeString(SV_GetString());
        return true;
    case SFKIND_STRUCT:
    {
        char marker[5];
        SV_GetMarker(marker);
        return SV_SkipReadChunk(marker);
    }
    default:
        SV_LoadDamage("SV_LoadStruct: BAD TYPE IN FIELD.\n");
        return false;
    }
}

// One element of a known field, consumed as its reader consumes it; floats
// and counts are read, so that one out of range is found.
void WalkKnownElement(const savefield_s &k)
{
    // Used when there is no record to fill. It must consume just as many bytes as the row's
    // `field_get` would, or every later field of the element is read from the wrong place.
    switch (k.kind)
    {
    case SFKIND_NUMERIC:
        // Floats take 6 bytes each, alone or in pairs and triples.
        if (k.size % 6 == 0)
        {
            // A row of size 6 reads one float, 12 reads a pair as SR_GetVec2 does, and 18 reads a
            // triple as SR_GetVec3 does.
            for (int n = 0; n < k.size / 6; n++)
                SV_GetFloat();
            return;
        }
        if (k.field_get == SR_GetCount)
        {
            // The value goes to a local and is dropped. The call is made for its range test, which
            // marks the file damaged.
            int count;
            SR_GetCount(&count, 0, nullptr);
            return;
        }
        [[fallthrough]];
    case SFKIND_INDEX:
        for (int n = 0; n < k.size; n++)
            SV_GetByte();
        return;
    case SFKIND_STRING:
        SV_FreeString(SV_GetString());
        return;
    default:
    {
        // Embedded records are read through the description of their
        // structure, whose name is the row's type name. (The players'
        // weapon sprites name theirs otherwise; the players keep records
        // of their own and are never walked but in a hub load, which skips
        // them whole.)
        const savestruct_s *embedded = SV_MainLookupStruct(k.type_name);
        // When the file never described the embedded structure the counterpart is null, and
        // SV_LoadStruct then passes over the chunk.
        SV_LoadStruct(nullptr, embedded ? embedded->counterpart : nullptr);
        return;
    }
    }
}

bool ReadStructDescription()
{
    SV_PushReadChunk("Stru");
    const uint32_t count = SV_GetInt();
    auto s = std::make_unique<loaded_struct_s>();
    s->struct_name = TakeString();
    s->marker = TakeString();
    if (SV_ReadFailed())
        return SV_PopReadChunk() && false;
    // Chunk markers are four characters, and SV_LoadStruct compares this text with the marker in
    // front of each element, so another length could never match.
    if (s->marker.size() != 4)
    {
        SV_LoadDamage("LOADGAME: Corrupt savegame (STRU bad marker)\n");
        return SV_PopReadChunk() && false;
    }
    // Every row takes at least five bytes.
    if (count > static_cast<uint32_t>(SV_RemainingChunkSize()) / 5)
    {
        SV_LoadDamage("LOADGAME: Corrupt savegame (STRU [%s] has %u fields)\n",
                      s->struct_name.c_str(), count);
        return SV_PopReadChunk() && false;
    }

    savestruct_s *known = SV_MainLookupStruct(s->struct_name.c_str());
    // A second description of one structure would replace the counterpart that arrays already read
    // may depend on, so it counts as damage. Names the game does not know are not tested for
    // repeats.
    if (known && known->counterpart)
    {
        SV_LoadDamage("LOADGAME: Corrupt savegame (STRU `%s' twice)\n", s->struct_name.c_str());
        return SV_PopReadChunk() && false;
    }
    for (uint32_t i = 0; i < count && !SV_ReadFailed(); i++)
    {
        loaded_field_s f;
        f.kind = SV_GetByte();
        f.size = SV_GetByte();
        f.count = SV_GetShort();
        f.name = TakeString();
        if (HasTypeName(f.kind))
            f.type_name = TakeString();
        if (f.kind < SFKIND_NUMERIC || f.kind > SFKIND_STRUCT)
            SV_LoadDamage("SV_LoadStruct: BAD TYPE IN FIELD.\n");
        // Rows are matched by name alone, so the game's table may be reordered or extended without
        // losing older values. A row with no match keeps a null `known_field`, and its data is
        // skipped by SkipElement.
        if (known)
            for (const savefield_s *k = known->fields; k->kind != SFKIND_INVALID; k++)
                if (f.name == k->field_name)
                    f.known_field = k;
        s->fields.push_back(std::move(f));
    }
    // The link is made only after all rows were read without damage, so a half-read description
    // never becomes a counterpart.
    if (known && !SV_ReadFailed())
    {
        known->counterpart = s.get();
        s->counterpart = known;
    }
    loaded_structs.push_back(std::move(s));
    SV_PopReadChunk();
    return !SV_ReadFailed();
}

bool ReadArrayDescription()
{
    SV_PushReadChunk("Arry");
    const uint32_t count = SV_GetInt();
    auto a = std::make_unique<loaded_array_s>();
    a->array_name = TakeString();
    const std::string elem_name = TakeString();
    SV_PopReadChunk();
    if (SV_ReadFailed())
        return false;

    // Each element takes at least its marker and length in the file.
    if (count > SV_VerifiedDataSize() / 8)
    {
        SV_LoadDamage("LOADGAME: Corrupt savegame (ARRY `%s' of %u elements)\n",
                      a->array_name.c_str(), count);
        return false;
    }
    a->loaded_size = static_cast<int>(count);
    // The structure must already have been described, which is why the writer puts every "Stru"
    // ahead of the first "Arry".
    a->elem_struct = SV_LookupLoadedStruct(elem_name.c_str());
    if (!a->elem_struct)
    {
        SV_LoadDamage("LOADGAME: Coding Error ! (no STRU `%s' for ARRY)\n", elem_name.c_str());
        return false;
    }
    savearray_s *known = SV_MainLookupArray(a->array_name.c_str());
    if (known && known->counterpart)
    {
        SV_LoadDamage("LOADGAME: Corrupt savegame (ARRY `%s' twice)\n", a->array_name.c_str());
        return false;
    }
    // The fields of another structure would be written at its offsets into
    // records of this one.
    const savestruct_s *elem_known = a->elem_struct->counterpart;
    if (known && elem_known && elem_known != known->elem_struct)
    {
        SV_LoadDamage("LOADGAME: Corrupt savegame (ARRY `%s' of `%s')\n", a->array_name.c_str(),
                      elem_name.c_str());
        return false;
    }
    if (known)
    {
        known->counterpart = a.get();
        a->counterpart = known;
        // A hub load leaves arrays without `allow_hub` as they are in the game, so no records are
        // made for them and ReadArrayData skips their elements.
        if (!sv_loading_hub || known->allow_hub)
        {
            // In the check pass only the check's own records are made. An array without a `check`
            // gets none, and its elements are walked with a null record.
            if (!sv_checking)
                known->create_elems(a->loaded_size);
            else if (known->check)
                known->check->create_elems(a->loaded_size);
        }
    }
    loaded_arrays.push_back(std::move(a));
    return !SV_ReadFailed();
}

bool ReadArrayData()
{
    SV_PushReadChunk("Data");
    const std::string name = TakeString();
    loaded_array_s *a = SV_LookupLoadedArray(name.c_str());
    if (!a)
    {
        if (!SV_ReadFailed())
            SV_LoadDamage("LOADGAME: Coding Error ! (no ARRY `%s' for DATA)\n", name.c_str());
        SV_PopReadChunk();
        return false;
    }
    savearray_s *known = a->counterpart;
    // Elements are skipped when the game has no such array or when a hub load must not touch it.
    // The chunks are still stepped over one by one.
    const bool skip = !known || (sv_loading_hub && !known->allow_hub);
    for (int i = 0; i < a->loaded_size; i++)
    {
        // A chunk that runs out before the promised number of elements ends the whole load, rather
        // than leaving the remaining records half made.
        if (SV_ReadFailed() || SV_RemainingChunkSize() == 0)
        {
            SV_PopReadChunk();
            return false;
        }
        // Even elements that will not be kept are read field by field in the check pass, so that a
        // float or count out of range is found before the game changes.
        if (sv_checking && (skip || !known->check))
        {
            if (!SV_LoadStruct(nullptr, a->elem_struct))
            {
                SV_PopReadChunk();
                return false;
            }
            continue;
        }
        if (skip)
        {
            char marker[5];
            SV_GetMarker(marker);
            SV_SkipReadChunk(marker);
            continue;
        }
        void *elem = sv_checking ? known->check->get_elem(i) : known->get_elem(i);
        if (!elem)
        {
            SV_LoadDamage("SV_LoadDATA: FIXME: skip elems\n");
            SV_PopReadChunk();
            return false;
        }
        // Set around a single element and cleared before the result is tested, so the failing path
        // leaves no pointer behind either.
        sv_current_elem = elem;
        const bool ok = SV_LoadStruct(elem, a->elem_struct);
        sv_current_elem = nullptr;
        if (!ok)
        {
            SV_PopReadChunk();
            return false;
        }
    }
    SV_PopReadChunk();
    return !SV_ReadFailed();
}

}  // namespace

void SV_LoadDamage(const char *fmt, ...)
{
    // Only the first damage is reported. What follows it is mostly a result of it, and callers
    // test SV_ReadFailed rather than count messages.
    if (SV_ReadFailed())
        return;
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    SV_ReadDamage(buf);
}

void SV_LoadWarning(const char *fmt, ...)
{
    // The real load reads the same values again after the check, so warning in both passes would
    // print each message twice.
    if (sv_checking)
        return;
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    I_Warning("%s", buf);
}

void SV_MainInit()
{
    SV_ChunkInit();
}

// Returns null for an unknown name, which the readers take as a structure to skip and not as
// damage.
savestruct_s *SV_MainLookupStruct(const char *name)
{
    for (savestruct_s *s : known_structs)
        if (strcmp(s->struct_name, name) == 0)
            return s;
    return nullptr;
}

savearray_s *SV_MainLookupArray(const char *name)
{
    for (savearray_s *a : known_arrays)
        if (strcmp(a->array_name, name) == 0)
            return a;
    return nullptr;
}

loaded_struct_s *SV_LookupLoadedStruct(const char *name)
{
    for (auto &s : loaded_structs)
        if (s->struct_name == name)
            return s.get();
    return nullptr;
}

loaded_array_s *SV_LookupLoadedArray(const char *name)
{
    for (auto &a : loaded_arrays)
        if (a->array_name == name)
            return a.get();
    return nullptr;
}

void SV_BeginSave()
{
    I_Debugf("SV_BeginSave...\n");
    // Done before anything is counted or written, so that the element counts and the data describe
    // the same state.
    P_ClearAllStaleRefs();
}

void SV_SaveEverything()
{
    // Three full passes, not one pass per array: the reader looks up the structure when it meets
    // an array, and the array when it meets data, so each must be in the file before its user.
    for (const savestruct_s *s : known_structs)
        PutStructDescription(s);
    for (const savearray_s *a : known_arrays)
        PutArrayDescription(a);
    for (const savearray_s *a : known_arrays)
        PutArrayData(a);
}

void SV_FinishSave()
{
    I_Debugf("SV_FinishSave...\n");
}

void SV_SaveStruct(const void *record, const savestruct_s *info)
{
    SV_PushWriteChunk(info->marker);
    const char *base = static_cast<const char *>(record);
    for (const savefield_s *f = info->fields; f->kind != SFKIND_INVALID; f++)
    {
        if (!f->field_put)
            continue;
        // `base + offset` is the start of the member, and the index picks the element within it.
        // The put routine does the stepping, since only it knows the element's type.
        for (int i = 0; i < f->count; i++)
            f->field_put(base + f->offset, i, HasTypeName(f->kind) ? f->type_name : nullptr);
    }
    SV_PopWriteChunk();
}

void SV_BeginLoad(bool is_hub)
{
    sv_loading_hub = is_hub;
    I_Debugf("SV_BeginLoad...\n");
    loaded_structs.clear();
    loaded_arrays.clear();
    // Without this, descriptions left linked by an earlier pass would make ReadStructDescription
    // and ReadArrayDescription report every name as occurring twice.
    for (savestruct_s *s : known_structs)
        s->counterpart = nullptr;
    for (savearray_s *a : known_arrays)
        a->counterpart = nullptr;
}

bool SV_LoadEverything()
{
    // Only the "ENDE" marker ends the walk with success, so a file cut off before it is refused.
    for (;;)
    {
        if (SV_ReadFailed())
            return false;
        char marker[5];
        SV_GetMarker(marker);
        if (SV_ReadFailed())
            return false;
        bool ok;
        if (strcmp(marker, "ENDE") == 0)
            return true;
        else if (strcmp(marker, "Stru") == 0)
            ok = ReadStructDescription();
        else if (strcmp(marker, "Arry") == 0)
            ok = ReadArrayDescription();
        else if (strcmp(marker, "Data") == 0)
            ok = ReadArrayData();
        else
        {
            // An unknown chunk is stepped over by its length with a warning, so a file with extra
            // top-level chunks can still be loaded.
            I_Warning("LOADGAME: Unexpected top-level chunk [%s]\n", marker);
            ok = SV_SkipReadChunk(marker);
        }
        if (!ok)
            return false;
    }
}

bool SV_CheckEverything()
{
    // Cleared however the pass ends.
    struct checking_s
    {
        checking_s() { sv_checking = true; }
        ~checking_s() { sv_checking = false; }
    } checking;

    bool ok = SV_LoadEverything();
    // An array the file lacks is checked too: a game without players, say,
    // is no game.
    for (savearray_s *a : known_arrays)
    {
        // Cross-checks run only if the whole walk succeeded, as they look at complete records.
        // Once one array fails, `ok` keeps the others from being checked.
        if (ok && a->check && (!sv_loading_hub || a->allow_hub))
        {
            a->check->check_elems();
            ok = !SV_ReadFailed();
        }
    }
    // Creating zero elements empties the check's records, whatever the result was.
    for (savearray_s *a : known_arrays)
        if (a->check)
            a->check->create_elems(0);
    loaded_structs.clear();
    loaded_arrays.clear();
    for (savestruct_s *s : known_structs)
        s->counterpart = nullptr;
    for (savearray_s *a : known_arrays)
        a->counterpart = nullptr;
    return ok;
}

bool SV_LoadStruct(void *record, const loaded_struct_s *info)
{
    char marker[5];
    SV_GetMarker(marker);
    // The file did not describe the embedded structure: its chunk is
    // passed over whole, so the fields after it stay in step.
    if (!info)
        return SV_SkipReadChunk(marker);
    if (info->marker != marker)
        return false;

    SV_PushReadChunk(marker);
    char *base = static_cast<char *>(record);
    // Follows the order and counts of the file, not of the game's table, because the data was laid
    // out by the file's own description.
    for (const loaded_field_s &f : info->fields)
    {
        const savefield_s *k = f.known_field;
        reading_field = f.name.c_str();
        for (int i = 0; i < f.count && !SV_ReadFailed(); i++)
        {
            // If the file holds 8 elements of a field and the game knows 6, elements 0 to 5 are
            // read and 6 and 7 are skipped. If the file holds fewer, the rest of the member keeps
            // the value that create_elems gave it.
            if (k && i < k->count && k->field_get && base)
                k->field_get(base + k->offset, i, HasTypeName(k->kind) ? k->type_name : nullptr);
            else if (k && i < k->count && k->field_get)
                WalkKnownElement(*k);
            else if (!SkipElement(f))
                break;
        }
        if (SV_ReadFailed())
            break;
    }
    SV_PopReadChunk();
    return !SV_ReadFailed();
}

void SV_FinishLoad()
{
    I_Debugf("SV_FinishLoad...\n");
    loaded_structs.clear();
    // Finalised in the reverse of their description order.
    for (auto it = loaded_arrays.rbegin(); it != loaded_arrays.rend(); ++it)
    {
        savearray_s *known = (*it)->counterpart;
        if (known && (!sv_loading_hub || known->allow_hub))
            known->finalise_elems();
    }
    loaded_arrays.clear();
    for (savestruct_s *s : known_structs)
        s->counterpart = nullptr;
    for (savearray_s *a : known_arrays)
        a->counterpart = nullptr;
}

void SV_AbandonLoad()
{
    I_Debugf("SV_AbandonLoad...\n");
    loaded_structs.clear();
    for (auto &a : loaded_arrays)
    {
        savearray_s *known = a->counterpart;
        // `abandon_elems` may be null, and then the records made for that array simply stay.
        // Arrays a hub load skipped were never remade, so they must not be abandoned.
        if (known && known->abandon_elems && (!sv_loading_hub || known->allow_hub))
            known->abandon_elems();
    }
    loaded_arrays.clear();
    for (savestruct_s *s : known_structs)
        s->counterpart = nullptr;
    for (savearray_s *a : known_arrays)
        a->counterpart = nullptr;
}

// Returns false for a null string and leaves `out` alone, while an empty string gives true. Text
// longer than `limit` is cut.
bool SV_GetText(std::string *out, size_t limit)
{
    char *text = SV_GetString();
    if (!text)
        return false;
    *out = std::string(text).substr(0, limit);
    SV_FreeString(text);
    return true;
}

std::string SV_StateLabelText(const std::vector<state_range_t> &groups, int state)
{
    // Walks back to the nearest labelled state without leaving the groups. If state 105 has no
    // label and 102 is labelled, the result is that label with ":4", counting the labelled state
    // as 1. With no label on the way, "*" stands in its place.
    int cur = state;
    while (cur > 1 && !states[cur].label && QSL_StateGroupHasState(groups, cur - 1))
        cur--;
    const char *label = states[cur].label ? states[cur].label : "*";
    return std::string(label) + ":" + std::to_string(state - cur + 1);
}

bool SV_SplitStateText(const std::string &text, std::string *owner, std::string *label,
                       std::string *offset, const char *no_first, const char *no_second)
{
    // Splits "owner:label:offset" at the first two colons, so later colons stay in the offset. The
    // outputs are written only once both colons were found.
    const size_t c1 = text.find(':');
    if (c1 == std::string::npos)
    {
        SV_LoadDamage(no_first, text.c_str());
        return false;
    }
    const size_t c2 = text.find(':', c1 + 1);
    if (c2 == std::string::npos)
    {
        SV_LoadDamage(no_second, text.c_str() + c1 + 1);
        return false;
    }
    *owner = text.substr(0, c1);
    *label = text.substr(c1 + 1, c2 - c1 - 1);
    *offset = text.substr(c2 + 1);
    return true;
}

int SV_StateOfLabel(const std::vector<state_range_t> &groups, const std::string &label,
                    const std::string &offset)
{
    // Undoes SV_StateLabelText: a label at state 102 with offset 4 gives 102 + 4 - 1 = 105. An
    // unknown label, or an offset that leads outside the groups, gives 0.
    const long off = strtol(offset.c_str(), nullptr, 0);
    const int base = QSL_StateFindLabel(groups, label.c_str(), true);
    const long s = base + off - 1;
    if (base <= 0 || s <= 0 || s >= num_states ||
        !QSL_StateGroupHasState(groups, static_cast<int>(s)))
        return 0;
    return static_cast<int>(s);
}

//
// Generic numeric fields
//

void SR_GetByte(void *storage, int index, const char *)
{
    // As with every routine here, the row's `size` must equal the bytes read, since the skipping
    // and checking walks trust it. This one needs size 1.
    static_cast<uint8_t *>(storage)[index] = SV_GetByte();
}
void SR_PutByte(const void *storage, int index, const char *)
{
    SV_PutByte(static_cast<const uint8_t *>(storage)[index]);
}
void SR_GetShort(void *storage, int index, const char *)
{
    static_cast<uint16_t *>(storage)[index] = SV_GetShort();
}
void SR_PutShort(const void *storage, int index, const char *)
{
    SV_PutShort(static_cast<const uint16_t *>(storage)[index]);
}
void SR_GetInt(void *storage, int index, const char *)
{
    static_cast<int *>(storage)[index] = static_cast<int>(SV_GetInt());
}
void SR_PutInt(const void *storage, int index, const char *)
{
    SV_PutInt(static_cast<uint32_t>(static_cast<const int *>(storage)[index]));
}
void SR_GetAngle(void *storage, int index, const char *)
{
    static_cast<angle_t *>(storage)[index] = SV_GetAngle();
}
void SR_PutAngle(const void *storage, int index, const char *)
{
    SV_PutAngle(static_cast<const angle_t *>(storage)[index]);
}
void SR_GetFloat(void *storage, int index, const char *)
{
    static_cast<float *>(storage)[index] = SV_GetFloat();
}
void SR_PutFloat(const void *storage, int index, const char *)
{
    SV_PutFloat(static_cast<const float *>(storage)[index]);
}
void SR_GetBoolean(void *storage, int index, const char *)
{
    // Stored as a four-byte integer, so the row's size is 4 although the member is a bool. Any
    // non-zero value reads as true.
    static_cast<bool *>(storage)[index] = SV_GetInt() != 0;
}
void SR_PutBoolean(const void *storage, int index, const char *)
{
    SV_PutInt(static_cast<const bool *>(storage)[index] ? 1 : 0);
}
void SR_GetVec2(void *storage, int index, const char *)
{
    // The index counts pairs, so index 3 is floats 6 and 7 of the member.
    float *v = static_cast<float *>(storage) + 2 * index;
    v[0] = SV_GetFloat();
    v[1] = SV_GetFloat();
}
void SR_PutVec2(const void *storage, int index, const char *)
{
    const float *v = static_cast<const float *>(storage) + 2 * index;
    SV_PutFloat(v[0]);
    SV_PutFloat(v[1]);
}
void SR_GetVec3(void *storage, int index, const char *)
{
    // The index counts triples, so index 2 is floats 6, 7 and 8 of the member.
    float *v = static_cast<float *>(storage) + 3 * index;
    v[0] = SV_GetFloat();
    v[1] = SV_GetFloat();
    v[2] = SV_GetFloat();
}
void SR_PutVec3(const void *storage, int index, const char *)
{
    const float *v = static_cast<const float *>(storage) + 3 * index;
    SV_PutFloat(v[0]);
    SV_PutFloat(v[1]);
    SV_PutFloat(v[2]);
}

float SV_AngleToSlope(angle_t angle)
{
    constexpr angle_t STEEPEST = static_cast<angle_t>(89.5 / 360.0 * 4294967296.0);
    // The tangent has no finite value at a right angle, and beyond it the slope would repeat that
    // of another angle. From 90 to 270 degrees the angle is replaced by 89.5 degrees on its own
    // side: 120 becomes 89.5, and 200 becomes 270.5, which gives a steep downward slope.
    if (angle >= ANG90 && angle <= ANG270)
        angle = angle < ANG180 ? STEEPEST : 0u - STEEPEST;
    return M_Tan(angle);
}

void SR_GetAngleFromSlope(void *storage, int index, const char *)
{
    // A slope cannot tell an angle from its opposite, so only angles that SV_AngleToSlope left
    // alone come back as they were, up to rounding.
    static_cast<angle_t *>(storage)[index] = M_ATan(SV_GetFloat());
}
void SR_PutAngleToSlope(const void *storage, int index, const char *)
{
    SV_PutFloat(SV_AngleToSlope(static_cast<const angle_t *>(storage)[index]));
}
void SR_GetFloatFromInt(void *storage, int index, const char *)
{
    static_cast<float *>(storage)[index] = static_cast<float>(SV_GetInt());
}

void SR_GetCount(void *storage, int index, const char *)
{
    // The limit is 536870912 either way, so that even three such values add up without overflowing
    // an int. `reading_field` puts the name of the offending field in the message.
    constexpr int MAX_COUNT = 1 << 29;
    const int v = static_cast<int>(SV_GetInt());
    if (v < -MAX_COUNT || v > MAX_COUNT)
        SV_LoadDamage("LOADGAME: Corrupt savegame (%s of %d is out of range)\n", reading_field, v);
    static_cast<int *>(storage)[index] = v;
}
