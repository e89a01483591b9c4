// Map objects: every thing in a level (monsters, players' bodies, missiles,
// items, decorations, puffs, blood), the global object list and the calls
// that create and free them.
#ifndef KRAG_P_MOBJ_H
#define KRAG_P_MOBJ_H

#include <cstdint>

#include "src/g_game.h"
#include "src/m_math.h"

class mobjtype_c;
class atkdef_c;
class abstract_shader_c;
struct state_s;
struct player_s;
struct rad_script_s;
struct subsector_s;
struct region_properties_s;
struct touch_node_s;

// A point in map units; also a sound origin.
class position_c
{
public:
    float x, y, z;
};

// A dynamic light: its current radius, the radius it moves toward, its
// colour as 0xRRGGBB and its shader (owned).
struct dlight_state_s
{
    float qty;
    float target;
    int color;
    abstract_shader_c *shader;
};

// Allocated zeroed: every field not set at creation starts at 0 or null.
struct mobj_s : public position_c
{
    const mobjtype_c *info;

    angle_t angle;
    angle_t vertangle;

    float radius, height;
    float mom[3];

    subsector_s *subsector;
    region_properties_s *props;

    // The gap the object is in, and the lowest floor under it.
    float floorz, ceilingz, dropoffz;

    float speed;
    // Tics until the object explodes, -1 or below none; after removal the
    // removal countdown.
    int fuse;
    float health;

    // -1 is forever.
    int tics;
    int tic_skip;
    // Null means removed.
    const state_s *state;
    const state_s *next_state;

    int flags;
    int extendedflags;
    int hyperflags;

    int model_skin;
    // -1 for none.
    int model_last_frame;
    int16_t model_last_anim;

    int tag;

    // 0..7, 8 for none.
    int movedir;
    int movecount;
    int reactiontime;
    int threshold;

    player_s *player;
    int look_index;

    spawnpoint_t spawnpoint;
    float origheight;

    // 0 invisible, 1 solid.
    float visibility, vis_target;

    const atkdef_c *currentattack;
    int spreadcount;

    // Counted references others hold to this object.
    int refcount;
    // Counted references.
    mobj_s *source;
    mobj_s *target;
    mobj_s *tracer;
    mobj_s *supportobj;

    int side;

    // Counted.
    mobj_s *above_mo, *below_mo;
    float ride_dx, ride_dy;

    rad_script_s *path_trigger;
    // -1 for none.
    int on_ladder;

    dlight_state_s dlight;

    int shot_count;

    // Not counted; compared by address only. Older first.
    mobj_s *tunnel_hits[2];

    int16_t lerp_num, lerp_pos;
    float lerp_from[3];

    float last_pos[3];
    angle_t last_angle, last_vertangle;
    int last_model_skin, last_model_last_frame;
    int16_t last_model_anim;

    touch_node_s *touch_sectors;

    // The global object list, the blockmap cell, the subsector and the
    // light-map cell lists.
    mobj_s *next, *prev;
    mobj_s *bnext, *bprev;
    mobj_s *snext, *sprev;
    mobj_s *dlnext, *dlprev;

    bool isRemoved() const { return state == nullptr; }

    // Setters of the counted references: the old referent loses one, the
    // new one gains one.
    void SetTarget(mobj_s *ref);
    void SetSource(mobj_s *ref);
    void SetSupportObj(mobj_s *ref);
};

// The global object list, newest first.
extern mobj_s *mobjlisthead;

// A picked-up item waiting to respawn at its spawn point.
struct iteminque_s
{
    spawnpoint_t spawnpoint;
    int time;
    iteminque_s *next, *prev;
};
extern iteminque_s *itemquehead;
// Frees the whole item respawn queue.
void P_RemoveItemsInQue();

// A new object of that type at that spot, linked into the object list.
mobj_s *P_MobjCreateObject(float x, float y, float z, const mobjtype_c *type);
// Takes the object out of the level; it is freed later.
void P_RemoveMobj(mobj_s *mo);
// Removes and frees every map object at once.
void P_RemoveAllMobjs();

#endif
