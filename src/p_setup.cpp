// Level set-up: loading a map and its GL nodes and spawning its things.
#include "src/p_setup.h"

#include "src/con_var.h"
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
