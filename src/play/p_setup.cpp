// Level set-up: turns the current map's lumps and its GL nodes into the
// level records, builds the spatial indexes, spawns the things and starts
// the level; also the level's shut-down, the play simulation's start-up
// step and the line and sector type lookups.
#include "src/play/p_setup.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qsl/boom.h"
#include "qsl/colmaps.h"
#include "qsl/images.h"
#include "qsl/language.h"
#include "qsl/levels.h"
#include "qsl/lines.h"
#include "qsl/sectors.h"
#include "src/menu/am_map.h"
#include "src/engine/con_var.h"
#include "src/engine/e_main.h"
#include "src/engine/g_game.h"
#include "src/system/i_system.h"
#include "src/engine/m_math.h"
#include "src/play/p_action.h"
#include "src/play/p_blockmap.h"
#include "src/play/p_gaps.h"
#include "src/play/p_mobj.h"
#include "src/play/p_setup_local.h"
#include "src/play/p_spec.h"
#include "src/play/p_level.h"
#include "src/render/r_point.h"
#include "src/render/r_sky.h"
#include "src/sound/s_music.h"
#include "src/sound/s_sound.h"
#include "src/render/w_image.h"
#include "src/engine/w_wad.h"

// These arrays are the level as the rest of the play code sees it, each with its count beside it.
// P_SetupLevel fills them in a fixed order, because later steps store pointers into earlier
// arrays: lines point at vertexes, sides at sectors, gap and extra-floor slots are handed out from
// shared blocks. An array therefore must not be reallocated while a level is up. P_ShutdownLevel
// frees them all together and returns most counts to zero.
vertex_s *vertexes = nullptr;
int numvertexes = 0;
vertex_s *gl_vertexes = nullptr;
int num_gl_vertexes = 0;
sector_s *sectors = nullptr;
int numsectors = 0;
line_s *lines = nullptr;
int numlines = 0;
side_s *sides = nullptr;
int numsides = 0;
seg_s *segs = nullptr;
int numsegs = 0;
subsector_s *subsectors = nullptr;
int numsubsectors = 0;
node_s *nodes = nullptr;
int numnodes = 0;
int root_node = 0;
extrafloor_s *extrafloors = nullptr;
int numextrafloors = 0;
vgap_t *vertgaps = nullptr;
int numvertgaps = 0;
vertex_seclist_s *v_seclists = nullptr;
float dummy_bbox[4];
line_s **linebuffer = nullptr;

// True from the last step of P_SetupLevel until P_ShutdownLevel begins; P_SetupLevel reads it to
// know whether an earlier level still has to be taken down.
bool level_active = false;

// Checksums over the raw map lumps. P_SetupLevel restarts them at 1 for each map and the readers
// add to them, so they do not depend on repairs made to the loaded records.
plib::crc32_c mapsector_CRC;
plib::crc32_c mapline_CRC;
plib::crc32_c mapthing_CRC;
int mapthing_NUM = 0;

// Console variable: flattens every open sector to 0..128 (a test aid).
cvar_c m_goobers;

int leveltime = 0;
bool var_obituaries = true;

// Borrowed from currmap->lump, not copied. The readers name the level by it in their messages, so
// it has to be set before any of them runs.
const char *setup_level_name = "";
// Chosen by the presence of a BEHAVIOR lump. It decides the linedef record size and layout, so it
// must be set before LoadLineDefs.
bool ulvar_level = false;
bool v5_nodes = false;

// Two side numbers per line (right, left; -1 none), from the line reader
// to the gap set-up.
static std::vector<int> temp_line_sides;

// The first sector of each tag, the head of its tag chain.
static std::unordered_map<int, sector_s *> first_sector_of_tag;

// Serves both as the "no sidedef" number in a linedef and as the largest count that fits the
// 16-bit max_gaps fields.
constexpr int MAX_U16 = 0xFFFF;

// Fetches a map lump after checking that it bears the expected name; a mismatch ends the set-up.
// The data is on loan: each caller hands the pointer back through DoneWithMapLump once it has
// copied what it needs.
const uint8_t *CacheMapLump(int lump, const char *name, int *length)
{
    if (!W_VerifyLumpName(lump, name))
        I_Error("Bad WAD: level %s missing %s.\n", setup_level_name, name);
    *length = W_LumpLength(lump);
    return static_cast<const uint8_t *>(W_CacheLumpNum2(lump));
}

void DoneWithMapLump(const uint8_t *data)
{
    W_DoneWithLump(data);
}

linetype_c *P_LookupLineType(int num)
{
    // Zero and negative numbers mean "no type" and give null without a warning, unlike an unknown
    // positive number.
    if (num <= 0)
        return nullptr;
    linetype_c *def = linetypes.Lookup(num);
    if (def)
        return def;
    // The defined types are tried first, so a definition overrides a generalised Boom type of the
    // same number.
    if (QSL_IsBoomLineType(num))
        return QSL_BoomGetGenLine(num);
    I_Warning("P_LookupLineType(): Unknown linedef type %d\n", num);
    // An unknown number is warned about and then takes whatever entry 0 of the table holds, so the
    // result may differ from null although the type is unknown.
    return linetypes.Lookup(0);
}

sectortype_c *P_LookupSectorType(int num)
{
    if (num <= 0)
        return nullptr;
    sectortype_c *def = sectortypes.Lookup(num);
    if (def)
        return def;
    // In this mode a low number that has no definition of its own is tried again 4400 higher: type
    // 9 becomes 4409. Only when that fails too do the Boom types get their turn.
    if (level_flags.kcompat && num <= 99)
    {
        def = sectortypes.Lookup(num + 4400);
        if (def)
            return def;
    }
    if (QSL_IsBoomSectorType(num))
        return QSL_BoomGetGenSector(num);
    I_Warning("P_LookupSectorType(): Unknown sector type %d\n", num);
    return sectortypes.Lookup(0);
}

void P_Init()
{
    E_ProgressMessage(language["PlayState"]);
    // Start-up expects that no player has been created yet.
    SYS_ASSERT(numplayers == 0);
    G_ClearPlayerStarts();
}

// An 8-character name field as a terminated string.
static void CopyName8(char *dest, const uint8_t *src)
{
    // The field has no terminator when the name uses all 8 characters, hence the added zero;
    // `dest` must have room for 9 bytes.
    std::memcpy(dest, src, 8);
    dest[8] = 0;
}

static void LoadVertexes(int lump)
{
    int length;
    const uint8_t *data = CacheMapLump(lump, "VERTEXES", &length);
    // A vertex takes 4 bytes, x then y as signed 16-bit numbers. Integer division drops an
    // incomplete last record: 402 bytes give 100 vertexes.
    numvertexes = length / 4;
    if (numvertexes == 0)
        I_Error("Bad WAD: level %s contains 0 vertexes.\n", setup_level_name);

    vertexes = new vertex_s[numvertexes];
    for (int i = 0; i < numvertexes; i++)
    {
        vertexes[i].x = (float)LumpS16(data + i * 4);
        vertexes[i].y = (float)LumpS16(data + i * 4 + 2);
    }
    DoneWithMapLump(data);
}

// Gives a surface an identity texture matrix, no offset, no scroll and full opacity. The image is
// left alone, so the caller still has to set it.
static void DefaultSurface(surface_s *surf)
{
    surf->translucency = 1.0f;
    surf->x_mat[0] = 1;
    surf->x_mat[1] = 0;
    surf->y_mat[0] = 0;
    surf->y_mat[1] = 1;
    surf->offset[0] = surf->offset[1] = 0;
    surf->scroll[0] = surf->scroll[1] = 0;
    surf->override_p = nullptr;
}

static void LoadSectors(int lump)
{
    int length;
    const uint8_t *data = CacheMapLump(lump, "SECTORS", &length);
    // A sector record is 26 bytes: floor and ceiling heights at 0 and 2, their image names at 4
    // and 12, light at 20, type at 22 and tag at 24.
    numsectors = length / 26;
    if (numsectors == 0)
        I_Error("Bad WAD: level %s contains 0 sectors.\n", setup_level_name);

    // The parentheses zero the records. Later steps count upward from those zeros (exfloor_max,
    // linecount) and take a null tag_next as the end of a tag chain.
    sectors = new sector_s[numsectors]();
    mapsector_CRC.AddBlock(data, length);

    // The map outlives a level, so it would otherwise still hold pointers to the sectors of the
    // previous one.
    first_sector_of_tag.clear();
    std::unordered_map<int, sector_s *> last_sector_of_tag;

    for (int i = 0; i < numsectors; i++)
    {
        const uint8_t *ms = data + i * 26;
        sector_s *ss = &sectors[i];

        int floor_h = LumpS16(ms);
        int ceil_h = LumpS16(ms + 2);
        ss->f_h = (float)floor_h;
        ss->c_h = (float)ceil_h;
        if (m_goobers.d)
        {
            // A sector whose floor and ceiling meet stays shut at 0..0; any other becomes 0..128.
            // For example, heights 64 and 192 turn into 0 and 128.
            ss->f_h = 0;
            ss->c_h = floor_h == ceil_h ? 0 : 128;
        }
        // Copied after the flattening above, so that the old heights agree with the ones in use.
        ss->old_f_h = ss->f_h;
        ss->old_c_h = ss->c_h;

        DefaultSurface(&ss->floor);
        // Copies the defaults while neither surface has an image; both images are looked up
        // separately below.
        ss->ceil = ss->floor;

        char name[9];
        CopyName8(name, ms + 4);
        ss->floor.image = W_ImageLookup(name, INS_Flat);
        if (!ss->floor.image)
        {
            I_Warning("Bad Level: sector #%d has missing floor texture.\n", i);
            ss->floor.image = W_ImageLookup("FLAT1", INS_Flat);
        }
        CopyName8(name, ms + 12);
        ss->ceil.image = W_ImageLookup(name, INS_Flat);
        if (!ss->ceil.image)
        {
            I_Warning("Bad Level: sector #%d has missing ceiling texture.\n", i);
            // Relies on the floor's image being settled already, including its own fallback.
            ss->ceil.image = ss->floor.image;
        }

        ss->tag = LumpS16(ms + 24);
        // Negative tags join tag 0. Tag 0 is chained like any other here, so code that means
        // "untagged" has to test for it, as LoadLineDefs does before reserving extra floors.
        if (ss->tag < 0)
            ss->tag = 0;

        ss->props.lightlevel = LumpU16(ms + 20);
        int type = LumpS16(ms + 22);
        // A negative type counts as 0, and type 0 leaves `special` null.
        ss->props.type = type < 0 ? 0 : type;
        ss->props.special = ss->props.type >= 1 ? P_LookupSectorType(ss->props.type) : nullptr;

        ss->exfloor_max = 0;
        ss->props.colourmap = nullptr;
        ss->props.gravity = 8.0f;
        ss->props.friction = 0.9063f;
        ss->props.viscosity = 0;
        ss->props.drag = 0.99f;
        // Points into the same record, so a sector copied or moved elsewhere would still refer to
        // the original's properties.
        ss->p = &ss->props;
        ss->sound_player = -1;

        // The nearest earlier sector of the same tag.
        auto last = last_sector_of_tag.find(ss->tag);
        // Links the sectors of a tag in ascending order. With sectors 2, 5 and 9 sharing a tag,
        // the chain runs 2, 5, 9, and first_sector_of_tag keeps 2 as its head.
        if (last != last_sector_of_tag.end())
        {
            last->second->tag_next = ss;
            ss->tag_prev = last->second;
            last->second = ss;
        }
        else
        {
            last_sector_of_tag[ss->tag] = ss;
            first_sector_of_tag[ss->tag] = ss;
        }
    }
    DoneWithMapLump(data);
}

static void SetLineSlope(line_s *ld)
{
    // Testing dx first keeps the division below from dividing by zero; a line of no length counts
    // as vertical. With dx 64 and dy -32 the quotient is -0.5, which gives ST_NEGATIVE.
    if (ld->dx == 0)
        ld->slopetype = ST_VERTICAL;
    else if (ld->dy == 0)
        ld->slopetype = ST_HORIZONTAL;
    else if (ld->dy / ld->dx > 0)
        ld->slopetype = ST_POSITIVE;
    else
        ld->slopetype = ST_NEGATIVE;
}

// A sidedef number of a line: none for 0xFFFF and for numbers out of
// range with bit 15 set; other bad numbers are caught by the side reader.
static int LineSideNumber(int raw, int num_sidedefs)
{
    // Bit 15 alone is not enough to reject a number, since a map may hold more than 32768
    // sidedefs. With 40000 of them, 39000 is a real side and 50000 reads as none. With 100 of
    // them, 200 passes through here and LoadSideDefs lowers it to 99.
    if (raw == MAX_U16 || (raw >= num_sidedefs && (raw & 0x8000)))
        return -1;
    return raw;
}

// Every sector of the tag gains an extra-floor slot.
static void ReserveExtraFloors(int tag)
{
    auto first = first_sector_of_tag.find(tag);
    // A tag that no sector carries reserves nothing.
    if (first == first_sector_of_tag.end())
        return;
    for (sector_s *sec = first->second; sec; sec = sec->tag_next)
    {
        // The sector's sight gaps number one more, which must fit as well.
        if (sec->exfloor_max >= MAX_U16 - 1)
            I_Error("Bad WAD: level %s sector #%d has too many extra floors.\n", setup_level_name,
                    (int)(sec - sectors));
        // Each call adds one slot per tagged sector. Two extra-floor lines with tag 7 and three
        // sectors of that tag leave each sector with 2 slots and add 6 to numextrafloors.
        sec->exfloor_max++;
        numextrafloors++;
    }
}

// Builds the lines but leaves their sides and sectors unset: the side numbers wait in
// temp_line_sides until LoadSideDefs. Along the way it counts the sides and reserves extra-floor
// slots, so the vertexes, sectors and tag chains must exist before it runs.
static void LoadLineDefs(int lump, int sides_lump)
{
    int length;
    const uint8_t *data = CacheMapLump(lump, "LINEDEFS", &length);
    // Ulvar lines take 16 bytes and keep their side numbers at 12 and 14; the others take 14 bytes
    // with the sides at 10 and 12.
    int record = ulvar_level ? 16 : 14;
    numlines = length / record;
    if (numlines == 0)
        I_Error("Bad WAD: level %s contains 0 linedefs.\n", setup_level_name);

    // Out-of-range side numbers with bit 15 set read as no side, which
    // needs the sidedef count before the sides are read.
    int num_sidedefs = W_LumpLength(sides_lump) / 30;

    lines = new line_s[numlines]();
    temp_line_sides.assign((size_t)numlines * 2, -1);
    mapline_CRC.AddBlock(data, length);

    for (int i = 0; i < numlines; i++)
    {
        const uint8_t *ml = data + (size_t)i * record;
        line_s *ld = &lines[i];

        int side_at;
        if (ulvar_level)
        {
            ld->flags = LumpU16(ml + 4) & 0xFF;
            ld->tag = 0;
            int arg1 = ml[7];
            // The type comes from the byte at 7, moved up by 1000: a value of 5 looks up type
            // 1005. Zero means no type. This lookup bypasses P_LookupLineType, so an unknown
            // number brings neither its warning nor its fallback.
            ld->special = arg1 ? linetypes.Lookup(1000 + arg1) : nullptr;
            side_at = 12;
        }
        else
        {
            ld->flags = LumpU16(ml + 4);
            ld->tag = LumpS16(ml + 8);
            if (ld->tag < 0)
                ld->tag = 0;
            int special = LumpS16(ml + 6);
            ld->special = special >= 1 ? P_LookupLineType(special) : nullptr;
            side_at = 10;
        }

        int v1_idx = LumpU16(ml);
        int v2_idx = LumpU16(ml + 2);
        // Checked before the addresses are formed, as the numbers come straight from the lump and
        // may exceed the vertex array.
        if (v1_idx >= numvertexes || v2_idx >= numvertexes)
            I_Error("Bad WAD: level %s linedef #%d has invalid vertex.\n", setup_level_name, i);
        ld->v1 = &vertexes[v1_idx];
        ld->v2 = &vertexes[v2_idx];
        ld->dx = ld->v2->x - ld->v1->x;
        ld->dy = ld->v2->y - ld->v1->y;
        ld->length = R_PointToDist(0, 0, ld->dx, ld->dy);
        SetLineSlope(ld);

        // The box has to be emptied first, because M_AddToBox only widens what is there.
        M_ClearBox(ld->bbox);
        M_AddToBox(ld->bbox, ld->v1->x, ld->v1->y);
        M_AddToBox(ld->bbox, ld->v2->x, ld->v2->y);

        int right = LineSideNumber(LumpU16(ml + side_at), num_sidedefs);
        int left = LineSideNumber(LumpU16(ml + side_at + 2), num_sidedefs);
        if (right < 0)
        {
            I_Warning("Bad WAD: level %s linedef #%d is missing RIGHT side\n", setup_level_name, i);
            // Every line must have a front side, since later steps use frontsector without a test;
            // sidedef 0 stands in.
            right = 0;
        }
        if ((ld->flags & MLF_TwoSided) && left < 0)
        {
            I_Warning("Bad WAD: level %s has linedef #%d marked TWOSIDED, but it has only one "
                      "side.\n",
                      setup_level_name, i);
            // Keeps the flag from promising a back sector that the line will not have. The reverse
            // is left as it is: a line with a left side but no flag still gets its back sector.
            ld->flags &= ~MLF_TwoSided;
        }
        temp_line_sides[i * 2] = right;
        temp_line_sides[i * 2 + 1] = left;
        // Counts uses of sidedefs, not the records in the lump: 100 lines of which 60 have a left
        // side need 160 sides. It must agree with the walk in LoadSideDefs.
        numsides += left >= 0 ? 2 : 1;

        // Slots are only reserved here, because the total must be known before
        // SetupExtraFloorBlocks can allocate them in one block.
        if (!ulvar_level && ld->tag && ld->special && ld->special->ef.type)
            ReserveExtraFloors(ld->tag);
    }
    DoneWithMapLump(data);
}

// A wall texture, falling back to a dummy; a colourmap of that name colours
// the side's sector.
static const image_c *WallImageOrColourmap(const char *name, sector_s *sec)
{
    const image_c *image = W_ImageLookup(name, INS_Texture);
    const colourmap_c *colmap = colourmaps.Lookup(name);
    // The colourmap goes into the sector's properties, so when several sides of one sector name
    // colourmaps, the last one read stays.
    if (colmap)
        sec->props.colourmap = colmap;
    return image;
}

// Fills one side from a 30-byte record: x and y offsets at 0 and 2, the upper, lower and middle
// names at 4, 12 and 20, and the sector number at 28. A bad sector number falls back to sector 0.
static void TransferMapSideDef(const uint8_t *msd, side_s *sd, bool two_sided)
{
    DefaultSurface(&sd->top);
    sd->top.offset[0] = (float)LumpS16(msd);
    sd->top.offset[1] = (float)LumpS16(msd + 2);
    // The three parts start with the same offsets; only the middle one may be altered below.
    sd->middle = sd->top;
    sd->bottom = sd->top;

    int sec_num = LumpU16(msd + 28);
    if (sec_num >= numsectors)
    {
        I_Warning("Level %s has sidedef with bad sector ref (%d)\n", setup_level_name, sec_num);
        sec_num = 0;
    }
    sd->sector = &sectors[sec_num];

    char upper[9], lower[9], middle[9];
    CopyName8(upper, msd + 4);
    CopyName8(lower, msd + 12);
    CopyName8(middle, msd + 20);

    // The first lookup may come back null, and only then is the name tried as a colourmap. The
    // sector must be set by this point because WallImageOrColourmap writes to it.
    sd->top.image = W_ImageLookup(upper, INS_Texture, ILF_Null);
    if (!sd->top.image && m_goobers.d)
        sd->top.image = W_ImageLookup(lower, INS_Texture);
    if (!sd->top.image)
        sd->top.image = WallImageOrColourmap(upper, sd->sector);

    sd->bottom.image = W_ImageLookup(lower, INS_Texture, ILF_Null);
    if (!sd->bottom.image)
        sd->bottom.image = WallImageOrColourmap(lower, sd->sector);

    sd->middle.image = W_ImageLookup(middle, INS_Texture);
    if (sd->middle.image && two_sided)
    {
        // On a two-sided line the middle texture's vertical offset moves to a field of its own.
        // With a row offset of 16, midmask_offset becomes 16 and middle.offset[1] becomes 0, while
        // the top and bottom parts keep 16.
        sd->midmask_offset = sd->middle.offset[1];
        sd->middle.offset[1] = 0;
    }
}

static void LoadSideDefs(int lump)
{
    int length;
    const uint8_t *data = CacheMapLump(lump, "SIDEDEFS", &length);
    int n = length / 30;
    if (n == 0)
        I_Error("Bad WAD: level %s contains 0 sidedefs.\n", setup_level_name);

    // Each line gets side records of its own, even where several lines share one sidedef in the
    // lump, so a change to one line's side does not show on another's.
    sides = new side_s[numsides]();
    side_s *sd = sides;
    for (int i = 0; i < numlines; i++)
    {
        line_s *ld = &lines[i];
        int right = temp_line_sides[i * 2];
        int left = temp_line_sides[i * 2 + 1];
        // An out-of-range number is lowered to the last sidedef, which exists because n is at
        // least 1. The lowered number is never negative, so the number of sides still matches what
        // LoadLineDefs counted.
        if (right >= n)
        {
            I_Warning("Bad WAD: level %s linedef #%d has bad RIGHT side.\n", setup_level_name, i);
            right = n - 1;
        }
        if (left >= n)
        {
            I_Warning("Bad WAD: level %s linedef #%d has bad LEFT side.\n", setup_level_name, i);
            left = n - 1;
        }

        ld->side[0] = sd;
        // The presence of a left side, not the two-sided flag, decides how the middle texture's
        // offset is treated.
        TransferMapSideDef(data + (size_t)right * 30, sd, left >= 0);
        ld->frontsector = sd->sector;
        sd++;

        if (left >= 0)
        {
            ld->side[1] = sd;
            TransferMapSideDef(data + (size_t)left * 30, sd, true);
            ld->backsector = sd->sector;
            sd++;
        }
    }
    // Holds only while this loop and LoadLineDefs use the same test, left >= 0, for a second side.
    SYS_ASSERT(sd == sides + numsides);
    DoneWithMapLump(data);
}

// Cuts one block into consecutive runs, one per sector. With exfloor_max values of 2, 0 and 3, the
// first sector starts at slot 0, the second gets null and the third starts at slot 2.
static void SetupExtraFloorBlocks()
{
    extrafloors = numextrafloors > 0 ? new extrafloor_s[numextrafloors]() : nullptr;
    extrafloor_s *next = extrafloors;
    for (int i = 0; i < numsectors; i++)
    {
        sectors[i].exfloor_first = sectors[i].exfloor_max ? next : nullptr;
        next += sectors[i].exfloor_max;
    }
}

static void SetupSlidingDoors()
{
    // Lines are grouped by tag once, so that a sliding-door line need not search the whole map for
    // its partners.
    std::unordered_map<int, std::vector<line_s *>> lines_of_tag;
    for (int i = 0; i < numlines; i++)
        if (lines[i].tag)
            lines_of_tag[lines[i].tag].push_back(&lines[i]);

    for (int i = 0; i < numlines; i++)
    {
        line_s *ld = &lines[i];
        const linetype_c *special = ld->special;
        if (!special || special->s.type == SLIDE_None)
            continue;
        // An untagged or manual line is the door itself. Otherwise the type goes to the other
        // lines of its tag and not to the line that carries it. Where several lines name the same
        // door, the one latest in the map decides.
        if (ld->tag == 0 || special->type == line_manual)
        {
            ld->slide_door = special;
            continue;
        }
        for (line_s *other : lines_of_tag[ld->tag])
            if (other != ld)
                other->slide_door = special;
    }
}

static void SetupVertGaps()
{
    int64_t total = 0;
    for (int i = 0; i < numlines; i++)
    {
        line_s *ld = &lines[i];
        // Each extra floor can split an opening once more, so a two-sided line between sectors
        // with 1 and 2 extra floors needs 1 + 2 + 1 = 4 gaps. A one-sided line has no opening to
        // begin with and may need none at all.
        int max_gaps = ld->backsector ? ld->frontsector->exfloor_max + ld->backsector->exfloor_max + 1
                                      : ld->frontsector->exfloor_max;
        // A sector's own count fits 16 bits, but the sum of two sectors may not, so it is tested
        // before the cast.
        if (max_gaps > MAX_U16)
            I_Error("Bad WAD: level %s linedef #%d has too many vertical gaps.\n", setup_level_name,
                    i);
        ld->max_gaps = (uint16_t)max_gaps;
        total += max_gaps;
    }
    for (int i = 0; i < numsectors; i++)
    {
        // Cannot overflow: ReserveExtraFloors stops at 65534, which makes this 65535 at most.
        sectors[i].max_gaps = (uint16_t)(sectors[i].exfloor_max + 1);
        total += sectors[i].max_gaps;
    }
    // The total is kept in 64 bits so that this test sees the true sum before it is narrowed to
    // int.
    if (total > INT_MAX / (int64_t)sizeof(vgap_t))
        I_Error("Bad WAD: level %s has too many vertical gaps.\n", setup_level_name);
    numvertgaps = (int)total;

    vertgaps = new vgap_t[numvertgaps]();
    // The block holds the gaps of all lines first and the sight gaps of the sectors after them;
    // both loops must use the same counts as the sums above.
    vgap_t *next = vertgaps;
    for (int i = 0; i < numlines; i++)
    {
        if (lines[i].max_gaps)
        {
            lines[i].gaps = next;
            next += lines[i].max_gaps;
        }
    }
    for (int i = 0; i < numsectors; i++)
    {
        sectors[i].sight_gaps = next;
        next += sectors[i].max_gaps;
    }
    // The side numbers have served their purpose; shrinking gives their memory back instead of
    // keeping it for the rest of the level.
    temp_line_sides.clear();
    temp_line_sides.shrink_to_fit();
}

// Completes the segs' neighbours and sectors, then gives each sector its list of lines and a sound
// origin. It counts first and fills afterwards, so that all the lists can share linebuffer. The
// segs need their front_sub, which is why it runs after the GL nodes are read.
static void GroupLines()
{
    for (int i = 0; i < numsegs; i++)
    {
        seg_s *seg = &segs[i];
        // A seg without a partner keeps its back_sub as it was, and then the back sector cannot be
        // derived from it either.
        if (seg->partner)
            seg->back_sub = seg->partner->front_sub;
        if (!seg->frontsector)
            seg->frontsector = seg->front_sub->sector;
        if (!seg->backsector && seg->back_sub)
            seg->backsector = seg->back_sub->sector;
    }

    int total = 0;
    for (int i = 0; i < numlines; i++)
    {
        line_s *ld = &lines[i];
        ld->frontsector->linecount++;
        total++;
        // A line with the same sector on both sides is listed once. The filling pass below applies
        // the same test, or the counts would not match.
        if (ld->backsector && ld->backsector != ld->frontsector)
        {
            ld->backsector->linecount++;
            total++;
        }
    }

    linebuffer = new line_s *[total > 0 ? total : 1];
    line_s **next = linebuffer;
    for (int i = 0; i < numsectors; i++)
    {
        sectors[i].lines = next;
        next += sectors[i].linecount;
    }

    // One pass in line order fills every sector's list in line order.
    std::vector<int> filled(numsectors, 0);
    for (int i = 0; i < numlines; i++)
    {
        line_s *ld = &lines[i];
        sector_s *front = ld->frontsector;
        sector_s *back = ld->backsector;
        int f = (int)(front - sectors);
        // The guard keeps a wrong count from writing into the next sector's list; filled still
        // grows, so the check further down reports the mismatch.
        if (filled[f] < front->linecount)
            front->lines[filled[f]] = ld;
        filled[f]++;
        if (back && back != front)
        {
            int b = (int)(back - sectors);
            if (filled[b] < back->linecount)
                back->lines[filled[b]] = ld;
            filled[b]++;
        }
    }

    for (int i = 0; i < numsectors; i++)
    {
        sector_s *sec = &sectors[i];
        if (filled[i] != sec->linecount)
            I_Error("GroupLines: miscounted");

        float bbox[4];
        M_ClearBox(bbox);
        for (int j = 0; j < sec->linecount; j++)
        {
            M_AddToBox(bbox, sec->lines[j]->v1->x, sec->lines[j]->v1->y);
            M_AddToBox(bbox, sec->lines[j]->v2->x, sec->lines[j]->v2->y);
        }
        // With no lines the box is still in its cleared state, whose middle would mean nothing, so
        // the origin goes to 0, 0.
        if (sec->linecount == 0)
            bbox[BOXLEFT] = bbox[BOXRIGHT] = bbox[BOXTOP] = bbox[BOXBOTTOM] = 0;
        // The middle of the box around the sector's lines, which for an L-shaped sector can lie
        // outside it. Lines from x 0 to 256 give 128.
        sec->sfx_origin.x = (bbox[BOXRIGHT] + bbox[BOXLEFT]) / 2;
        sec->sfx_origin.y = (bbox[BOXTOP] + bbox[BOXBOTTOM]) / 2;
        sec->sfx_origin.z = (sec->f_h + sec->c_h) / 2;
    }
}

// A subsector bounded only by lines with the same sector on both sides
// shows the sector beyond its neighbours (deep water): it takes the sector
// of a neighbour that is not of that kind, spreading inward pass by pass.
// A seg without a partner (GL nodes that leave partners out) leads to no
// neighbour and is passed over.
static void DetectDeepWaterTrick()
{
    // Bit 1 marks a subsector with a line that has the same sector on both sides, bit 2 one with
    // any other line. Only an exact 1 is a candidate; 3 is a mixture, and 0, bounded by minisegs
    // alone, neither takes nor gives a sector.
    std::vector<uint8_t> self_subs(numsubsectors, 0);

    for (int i = 0; i < numsegs; i++)
    {
        const seg_s *seg = &segs[i];
        if (seg->miniseg)
            continue;
        SYS_ASSERT(seg->front_sub);
        int sub = (int)(seg->front_sub - subsectors);
        if (seg->linedef->backsector && seg->linedef->frontsector == seg->linedef->backsector)
            self_subs[sub] |= 1;
        else
            self_subs[sub] |= 2;
    }

    // Stops at the first pass that changes nothing; the limit of 100 bounds how far inward a very
    // deep nest can be followed.
    for (int pass = 0; pass < 100; pass++)
    {
        bool changed = false;
        for (int j = 0; j < numsubsectors; j++)
        {
            subsector_s *sub = &subsectors[j];
            if (self_subs[j] != 1)
                continue;
            for (const seg_s *seg = sub->segs; seg; seg = seg->sub_next)
            {
                if (!seg->back_sub)
                    continue;
                int k = (int)(seg->back_sub - subsectors);
                if (self_subs[k] & 2)
                {
                    // Taking over the neighbour's own reference makes a chain end at the real
                    // sector. If A is ordinary, B borders A and C borders only B, then B refers to
                    // A's sector and C gets the same one rather than B's.
                    sub->deep_ref = seg->back_sub->deep_ref ? seg->back_sub->deep_ref
                                                            : seg->back_sub->sector;
                    // Setting bit 2 ends this subsector's candidacy and lets its neighbours take
                    // from it, some of them within the same pass if they have higher numbers.
                    self_subs[j] = 3;
                    changed = true;
                    break;
                }
            }
        }
        if (!changed)
            break;
    }
}

// Adds a sector number once. When the list already holds VERTEX_SECLIST_MAX entries, further
// sectors are dropped without a message, so callers add the more important ones first.
static void AddSectorToVertexList(vertex_seclist_s *list, const sector_s *sec)
{
    if (!sec)
        return;
    uint16_t num = (uint16_t)(sec - sectors);
    for (int i = 0; i < list->num; i++)
        if (list->sec[i] == num)
            return;
    if (list->num < VERTEX_SECLIST_MAX)
        list->sec[list->num++] = num;
}

// The control sectors of a sector's solid extra floors, then its liquids.
static void AddControlSectors(vertex_seclist_s *list, const sector_s *sec)
{
    if (!sec)
        return;
    for (const extrafloor_s *ef = sec->bottom_ef; ef; ef = ef->higher)
        AddSectorToVertexList(list, ef->ef_line->frontsector);
    for (const extrafloor_s *ef = sec->bottom_liq; ef; ef = ef->higher)
        AddSectorToVertexList(list, ef->ef_line->frontsector);
}

// Gives each vertex where at least three line ends meet a list of the sectors around it, and
// points the segs' ends at those lists. It reads the sectors' extra-floor chains as they stand at
// the time of the call.
static void CreateVertexSeclists()
{
    std::vector<int> line_count(numvertexes, 0);
    for (int i = 0; i < numlines; i++)
    {
        int v1 = (int)(lines[i].v1 - vertexes);
        int v2 = (int)(lines[i].v2 - vertexes);
        SYS_ASSERT(0 <= v1 && v1 < numvertexes);
        SYS_ASSERT(0 <= v2 && v2 < numvertexes);
        line_count[v1]++;
        line_count[v2]++;
    }

    // From here line_count holds each vertex's list number, -1 for none.
    int num_lists = 0;
    // Reuses the counts as list numbers: counts of 2, 3, 5 and 1 become -1, 0, 1 and -1.
    for (int i = 0; i < numvertexes; i++)
        line_count[i] = line_count[i] >= 3 ? num_lists++ : -1;
    // v_seclists then stays null and the segs' nb_sec entries are not touched.
    if (num_lists == 0)
        return;

    v_seclists = new vertex_seclist_s[num_lists]();
    I_Debugf("Created %d seclists from %d vertices (%1.1f%%)\n", num_lists, numvertexes,
             num_lists * 100.0f / numvertexes);

    auto list_of = [&](const vertex_s *v) -> vertex_seclist_s * {
        int n = line_count[v - vertexes];
        return n >= 0 ? &v_seclists[n] : nullptr;
    };

    for (int i = 0; i < numlines; i++)
    {
        for (const vertex_s *v : {lines[i].v1, lines[i].v2})
        {
            vertex_seclist_s *list = list_of(v);
            if (!list)
                continue;
            AddSectorToVertexList(list, lines[i].frontsector);
            AddSectorToVertexList(list, lines[i].backsector);
        }
    }
    // A second pass rather than part of the first, so that the sectors touching a vertex take
    // their places before control sectors can fill the list.
    for (int i = 0; i < numlines; i++)
    {
        for (const vertex_s *v : {lines[i].v1, lines[i].v2})
        {
            vertex_seclist_s *list = list_of(v);
            if (!list)
                continue;
            AddControlSectors(list, lines[i].frontsector);
            AddControlSectors(list, lines[i].backsector);
        }
    }

    for (int i = 0; i < numsegs; i++)
    {
        seg_s *seg = &segs[i];
        for (int end = 0; end < 2; end++)
        {
            const vertex_s *v = end ? seg->v2 : seg->v1;
            // A seg may end at a vertex outside the map's own array; list_of would index
            // line_count wrongly for it, so such an end gets no list.
            if (v >= vertexes && v < vertexes + numvertexes)
                seg->nb_sec[end] = list_of(v);
        }
    }
}

// The names a level's lumps carry. The lumps that follow a level's marker
// in its file and bear one of them are the level's, up to the first lump of
// any other name: the nodes builder takes a level's lumps the same way, so
// the map read is the map its GL nodes were built for.
static const char *const level_lump_names[] = {
    "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",     "SSECTORS",
    "NODES",  "SECTORS",  "REJECT",   "BLOCKMAP", "BEHAVIOR", "SCRIPTS",
};

static bool IsLevelLumpName(const char *name)
{
    // Compares at most 8 characters, the length of a lump name, since a full-length name need not
    // be followed by a terminator within its field.
    for (const char *level_name : level_lump_names)
        if (strncmp(name, level_name, 8) == 0)
            return true;
    return false;
}

// The level's lump of that name (the first, when an editor left two), or
// -1 when the level has none.
static int FindLevelLump(int marker, const char *name)
{
    int file = W_GetFileForLump(marker);
    // The search ends with the marker's file or at the first foreign name. With MAP01, THINGS,
    // LINEDEFS, MAP02, SECTORS, asking for MAP01's SECTORS gives -1 instead of the lump that
    // belongs to MAP02.
    for (int lump = marker + 1; lump < numlumps && W_GetFileForLump(lump) == file; lump++)
    {
        const char *lump_name = W_GetLumpName(lump);
        if (!IsLevelLumpName(lump_name))
            break;
        if (strncmp(lump_name, name, 8) == 0)
            return lump;
    }
    return -1;
}

// The map lumps every level needs, found by name wherever the level holds
// them.
struct map_lumps_s
{
    int things, linedefs, sidedefs, vertexes, sectors;
};

static map_lumps_s FindMapLumps(int marker)
{
    map_lumps_s found;
    // Pairs each member with its lump name, so one loop can fill the whole record and report
    // whichever lump is absent.
    const std::pair<int *, const char *> wanted[] = {
        {&found.things, "THINGS"},     {&found.linedefs, "LINEDEFS"},
        {&found.sidedefs, "SIDEDEFS"}, {&found.vertexes, "VERTEXES"},
        {&found.sectors, "SECTORS"},
    };
    for (const auto &lump : wanted)
    {
        *lump.first = FindLevelLump(marker, lump.second);
        if (*lump.first < 0)
            I_Error("Bad WAD: level %s missing %s.\n", setup_level_name, lump.second);
    }
    return found;
}

// Whether a GL marker lump belongs to the map: "GL_" plus a short name, or
// a "GL_LEVEL" marker whose LEVEL= line names a longer one.
static int FindGLMarker(const char *name, int map_lump)
{
    // Lump names hold 8 characters and "GL_" takes three, so only names of up to 5 fit: E1M1
    // becomes GL_E1M1.
    if (strlen(name) <= 5)
    {
        std::string gl_name = std::string("GL_") + name;
        return W_CheckNumForName2(gl_name.c_str());
    }
    // Goes from the last lump back, so the marker latest in the lump order wins, and stops short
    // of the map's own lump.
    for (int lump = numlumps - 1; lump > map_lump; lump--)
        if (W_IsGLMarkerOf(lump, name))
            return lump;
    return -1;
}

template <typename T>
static void FreeLevelArray(T **array, int *count = nullptr)
{
    // Deleting null does nothing, so arrays that a level may lack, such as the extra floors or
    // vertex lists, need no test. Clearing pointer and count together keeps later loops from
    // walking freed memory.
    delete[] *array;
    *array = nullptr;
    if (count)
        *count = 0;
}

// Takes the level down in order of dependence: objects first, then sounds and active movers, which
// refer to sectors and lines, and the arrays last.
void P_ShutdownLevel()
{
    level_active = false;
    P_RemoveItemsInQue();
    // The objects go first: each takes its touch nodes back to the free list
    // before the sectors' lists are freed.
    P_RemoveAllMobjs();

    for (int i = 0; i < numsectors; i++)
    {
        P_FreeSectorTouchNodes(&sectors[i]);
        // The sound origin lives inside the sector record, so its sound has to stop before the
        // sectors are freed.
        S_StopFX(&sectors[i].sfx_origin);
    }
    S_StopLevelFX();

    P_DestroyAllForces();
    P_DestroyAllLights();
    P_DestroyAllPlanes();
    P_DestroyAllSliders();
    P_FreeShootSpots();
    P_DestroyAllAmbientSFX();
    QSL_BoomClearGenTypes();

    FreeLevelArray(&segs, &numsegs);
    FreeLevelArray(&nodes, &numnodes);
    FreeLevelArray(&vertexes, &numvertexes);
    FreeLevelArray(&sides, &numsides);
    FreeLevelArray(&lines, &numlines);
    FreeLevelArray(&sectors, &numsectors);
    FreeLevelArray(&subsectors, &numsubsectors);
    FreeLevelArray(&gl_vertexes, &num_gl_vertexes);
    FreeLevelArray(&extrafloors, &numextrafloors);
    FreeLevelArray(&vertgaps, &numvertgaps);
    FreeLevelArray(&linebuffer);
    FreeLevelArray(&v_seclists);
    P_DestroyBlockMap();
}

// A level in the Ulvar format has a BEHAVIOR lump among its lumps.
static bool IsUlvarLevel(int lumpnum)
{
    return FindLevelLump(lumpnum, "BEHAVIOR") >= 0;
}

// Gives a level's record counts and checksums without loading it. It returns false when the level
// or one of the three lumps is absent; rows handled before the absent one have then already been
// written to `out`.
bool P_ReadLevelSums(const char *lump_name, level_sums_s *out)
{
    const int lumpnum = W_CheckNumForName2(lump_name);
    if (lumpnum < 0)
        return false;
    const bool ulvar = IsUlvarLevel(lumpnum);
    // The lumps and record sizes that LoadSectors, LoadLineDefs and
    // LoadThings count by.
    const struct
    {
        const char *name;
        int record;
        int *count;
        unsigned int *crc;
    } rows[] = {
        {"SECTORS", 26, &out->sectors, &out->sector_crc},
        {"LINEDEFS", ulvar ? 16 : 14, &out->lines, &out->line_crc},
        {"THINGS", ulvar ? 20 : 10, &out->things, &out->thing_crc},
    };
    for (const auto &row : rows)
    {
        const int lump = FindLevelLump(lumpnum, row.name);
        if (lump < 0)
            return false;
        // The count drops an incomplete last record while the checksum covers the full lump: 265
        // bytes of SECTORS count as 10 sectors, yet all 265 bytes are summed.
        const int length = W_LumpLength(lump);
        const auto *data = static_cast<const uint8_t *>(W_CacheLumpNum2(lump));
        plib::crc32_c crc;
        crc.AddBlock(data, length);
        W_DoneWithLump(data);
        *row.count = length / row.record;
        *row.crc = crc.crc;
    }
    return true;
}

void P_SetupLevel()
{
    // Entering a level while another is up is allowed; the old one is taken down first, before its
    // arrays are replaced.
    if (level_active)
        P_ShutdownLevel();
    mobjlisthead = nullptr;
    itemquehead = nullptr;

    setup_level_name = currmap->lump;
    int lumpnum = W_GetNumForName2(setup_level_name);
    // A marker that lacks a map lump is refused as such: mounting took it
    // for no level and built no GL nodes for it, so GL nodes of its name
    // are another file's.
    const map_lumps_s map = FindMapLumps(lumpnum);
    int gl_lumpnum = FindGLMarker(setup_level_name, lumpnum);
    // The marker must come after the map's own lump; GL nodes found earlier in the lump order are
    // refused.
    if (gl_lumpnum < 0 || gl_lumpnum < lumpnum)
        I_Error("Internal error: missing GL-Nodes.\n");

    // The readers only add to these sums, so without a restart they would carry the previous map
    // along.
    mapsector_CRC.crc = 1;
    mapline_CRC.crc = 1;
    mapthing_CRC.crc = 1;
    v5_nodes = false;
    ulvar_level = IsUlvarLevel(lumpnum);
    if (ulvar_level)
        I_Debugf("Detected Ulvar level.\n");
    // These totals grow while LoadLineDefs runs or are set from sums later, and the side and
    // extra-floor arrays are sized by them, so they must start at zero.
    numsides = 0;
    numextrafloors = 0;
    numvertgaps = 0;

    // The order matters. Lines need vertexes and the tag chains of the sectors, sides need the
    // side numbers left by the lines, and the gap set-up needs the front and back sectors that
    // LoadSideDefs fills in.
    LoadVertexes(map.vertexes);
    LoadSectors(map.sectors);
    LoadLineDefs(map.linedefs, map.sidedefs);
    LoadSideDefs(map.sidedefs);
    SetupExtraFloorBlocks();
    SetupSlidingDoors();
    SetupVertGaps();

    // The GL lumps are taken by their fixed distance from the marker, unlike the map lumps, which
    // are found by name.
    LoadGLVertexes(gl_lumpnum + 1);
    LoadGLSegs(gl_lumpnum + 2);
    LoadGLSubsectors(gl_lumpnum + 3);
    LoadGLNodes(gl_lumpnum + 4);

    // The lower bound for a maximum is -FLT_MAX, as FLT_MIN is a tiny positive number and would be
    // wrong for a map that lies wholly at negative coordinates.
    float min_x = FLT_MAX, min_y = FLT_MAX, max_x = -FLT_MAX, max_y = -FLT_MAX;
    for (int i = 0; i < numvertexes; i++)
    {
        min_x = std::min(min_x, vertexes[i].x);
        min_y = std::min(min_y, vertexes[i].y);
        max_x = std::max(max_x, vertexes[i].x);
        max_y = std::max(max_y, vertexes[i].y);
    }
    // The vertexes came from 16-bit whole numbers, so the casts lose nothing.
    P_GenerateBlockMap((int)min_x, (int)min_y, (int)max_x, (int)max_y);
    P_CreateThingBlockMap();

    GroupLines();
    // Needs the back_sub links that GroupLines has just made; without them no subsector would find
    // a neighbour.
    DetectDeepWaterTrick();

    R_ComputeSkyHeights();
    for (int i = 0; i < numsectors; i++)
        P_RecomputeGapsAroundSector(&sectors[i]);

    G_ClearBodyQueue();
    P_SpawnSpecials1();
    // Starts of the previous map must be gone before LoadThings reads this map's things.
    G_ClearPlayerStarts();

    LoadThings(map.things);
    CreateVertexSeclists();

    P_SpawnSpecials2(currmap->autotag);
    AM_InitLevel();
    RGL_UpdateSkyBoxTextures();
    if (precache)
        W_PrecacheLevel();
    S_ChangeChannelNum();
    S_ChangeMusic(currmap->music, true);

    // Set last, once every step above has finished.
    level_active = true;
}
