// Level set-up: loading a map and its GL nodes and spawning its things.
#include "src/p_setup.h"

#include "src/con_var.h"
#include "qsl/levels.h"
#include "qsl/things.h"
#include "src/g_game.h"
#include "src/p_mobj.h"
#include "src/w_wad.h"
#include "src/r_defs.h"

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

bool level_active = false;

plib::crc32_c mapsector_CRC;
plib::crc32_c mapline_CRC;
plib::crc32_c mapthing_CRC;
int mapthing_NUM = 0;

// not built yet: the level set-up; only its console variables, the level time, its
// settings, the level arrays and the placeholders below are here.
cvar_c m_goobers;

int leveltime = 0;
bool var_obituaries = true;

// not built yet: the play simulation's start-up steps.
void P_Init()
{
}

void P_MapInit()
{
}

void P_InitSwitchList()
{
}

// not built yet: loading a level; the old level's objects are freed, no geometry is read and no thing spawned, only the player, deathmatch and voodoo-doll starts of the map's THINGS lump are collected (at height 0, no hub starts).
void P_SetupLevel()
{
    P_RemoveAllMobjs();
    G_ClearPlayerStarts();
    G_ClearBodyQueue();

    int marker = W_CheckNumForName2(currmap->lump);
    if (marker < 0 || !W_VerifyLumpName(marker + 1, "THINGS"))
        return;
    int count = W_LumpLength(marker + 1) / 10;
    if (count <= 0)
        return;

    const uint8_t *data = static_cast<const uint8_t *>(W_CacheLumpNum2(marker + 1));
    for (int i = 0; i < count; i++)
    {
        const uint8_t *t = data + i * 10;
        auto word = [t](int at) { return static_cast<int16_t>(t[at] | t[at + 1] << 8); };
        const mobjtype_c *info = mobjtypes.Lookup(static_cast<uint16_t>(word(6)));
        if (!info || info->playernum == 0)
            continue;

        spawnpoint_t point = {};
        point.x = word(0);
        point.y = word(2);
        point.angle = static_cast<angle_t>((word(4) % 360 + 360) % 360) * (ANG45 / 45);
        point.info = info;

        if (info->playernum < 0)
            G_AddDeathmatchStart(point);
        else if (spawnpoint_t *old = G_FindCoopPlayer(info->playernum))
        {
            G_AddVoodooDoll(*old);
            *old = point;
        }
        else
            G_AddCoopStart(point);
    }
    W_DoneWithLump(data);
}
