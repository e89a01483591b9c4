// Moving floors and ceilings, donuts and sliding doors: the records of the
// active movers, which sectors and lines point at while they move.
#ifndef KRAG_P_PLANE_H
#define KRAG_P_PLANE_H

#include <vector>

class movplanedef_c;
class sliding_door_c;
class image_c;
struct sfx_s;
struct sector_s;
struct line_s;

// One moving floor or ceiling; an elevator moves both.
struct plane_move_s
{
    const movplanedef_c *type;
    sector_s *sector;
    bool is_ceiling;
    bool is_elevator;
    float startheight;
    float destheight;
    // Ceiling minus floor at the start: an elevator holds this distance.
    float elevheight;
    // Units per tic.
    float speed;
    // 0: the plane stops or reverses instead of crushing.
    int crush;
    // +1 up, -1 down, 0 waiting, -2 in stasis.
    int direction;
    int olddirection;
    int tag;
    int waited;
    bool sfxstarted;
    // Sector type given on arrival, -1 none.
    int newspecial;
    const image_c *new_image;
};

// One opening or closing sliding door.
struct slider_move_s
{
    const sliding_door_c *info;
    line_s *line;
    // How far the door is open, 0 .. target.
    float opening;
    // Fully open: the line's length times its DISTANCE.
    float target;
    float line_len;
    // +1 opening, 0 open and waiting, -1 closing.
    int direction;
    int waited;
    bool sfxstarted;
    // The door stays open for good once fully open.
    bool final_open;
};

struct mobj_s;
class linetype_c;

// Starts (or resumes, or stops) the movement on the sector; `model` is the
// sector whose heights and images a trigger reference means, or null.
// True when something started, resumed or stopped.
bool EV_DoPlane(sector_s *sec, const movplanedef_c *def, sector_s *model);
// Creates one mover by the part on the sector, or none when it has no way
// to go; a part that only changes its surface's texture (and type) makes
// the change at once and sets *changed_only. `model` may be null.
plane_move_s *P_SetupSectorAction(sector_s *sec, const movplanedef_c *def, sector_s *model,
                                  bool *changed_only = nullptr);
// A donut: the pillar sector sinks to the floor around its ring, and the
// ring rises to it with its texture. The sounds in the order out, out-stop,
// in, in-stop. False when it cannot start.
bool EV_DoDonut(sector_s *pillar, sfx_s *out, sfx_s *out_stop, sfx_s *in, sfx_s *in_stop);
// The donut's floor parts by number (save games): 0 the ring's, 1 the
// pillar's; null for any other number.
const movplanedef_c *P_DonutPart(int number);
// A door used directly: its sector is the line's back sector; a moving
// door of the same kind reverses. `thing` may be null.
bool EV_ManualPlane(line_s *line, mobj_s *thing, const movplanedef_c *def);
// Appends a rebuilt record (save games).
void P_AddActivePlane(plane_move_s *pm);

// Opens the sliding door line with the type's sliding-door part; a player
// using a door that waits open closes it now. `act_line` (the line that
// was activated) and `thing` may be null. True when it acted.
bool EV_DoSlider(line_s *door, line_s *act_line, mobj_s *thing, const linetype_c *type);
void P_AddActiveSlider(slider_move_s *smov);

// The active movers, in the order they run.
const std::vector<plane_move_s *> &P_ActivePlanes();
const std::vector<slider_move_s *> &P_ActiveSliders();

// Once a tic each, planes first.
void P_RunActivePlanes();
void P_RunActiveSliders();
// The sector's floor is moving down (or held in stasis).
bool P_SectorIsLowering(sector_s *sec);

#endif
