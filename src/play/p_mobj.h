// Map objects: every thing in a level (monsters, players' bodies, missiles,
// items, decorations, puffs, blood), the global object list and the calls
// that create and free them.
#ifndef KRAG_P_MOBJ_H
#define KRAG_P_MOBJ_H

#include <cstdint>

#include "src/engine/g_game.h"
#include "src/engine/m_math.h"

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

// Allocated zeroed (P_MobjAllocate): every field not set at creation starts
// at 0 or null. Aligned to a cache line, so that the fields every tic reads
// or writes for every object (the interpolation history, the thinker, the
// grid walks of the movement tests) fill the first four lines; the fifth
// holds what a move that stays on its square reads and writes (its gap and
// its links), and the others follow.
struct alignas(64) mobj_s : public position_c
{
    float radius;
    const mobjtype_c *info;
    // Null means removed.
    const state_s *state;
    // The global object list and the blockmap cell list.
    mobj_s *next, *bnext;
    angle_t angle;
    angle_t vertangle;
    int flags;
    // -1 is forever.
    int tics;

    float mom[3];
    // The floor of the gap the object is in.
    float floorz;
    region_properties_s *props;
    player_s *player;
    float height;
    int extendedflags;
    // Tics until the object explodes, -1 or below none; after removal the
    // removal countdown.
    int fuse;
    int tic_skip;
    mobj_s *prev, *bprev;

    // Counted references.
    mobj_s *source;
    mobj_s *target;
    mobj_s *tracer;
    mobj_s *supportobj;
    // Counted.
    mobj_s *above_mo, *below_mo;
    // Counted references others hold to this object.
    int refcount;
    // 0 invisible, 1 solid.
    float visibility, vis_target;

    // The interpolation history and what it is taken from besides the
    // position and the angles, in one line of their own, so that the
    // history pass over every object reads two lines of each.
    alignas(64) int16_t lerp_num;
    int16_t lerp_pos;
    float last_pos[3];
    angle_t last_angle, last_vertangle;
    int model_skin;
    // -1 for none.
    int model_last_frame;
    int last_model_skin, last_model_last_frame;
    int16_t model_last_anim;
    int16_t last_model_anim;
    dlight_state_s dlight;

    subsector_s *subsector;

    // The ceiling of that gap, and the lowest floor under the object.
    float ceilingz, dropoffz;
    // -1 for none.
    int on_ladder;

    // The square the links were last worked out for: `subsector` holds its
    // centre. When working the touch list out there changed nothing
    // (`touch_settled`), a relink at that square would find the same sectors
    // in the same order, so it keeps the list as it stands.
    float touch_x, touch_y, touch_radius;
    bool touch_settled;
    // Whether the grid cells that square spans hold lines, worked out when a
    // move first tests the square: TOUCH_LINES_UNKNOWN, _NONE or _SOME.
    int8_t touch_lines;

    // The subsector list.
    mobj_s *snext, *sprev;

    float speed;
    float health;

    const state_s *next_state;

    int hyperflags;

    int tag;

    // 0..7, 8 for none.
    int movedir;
    int movecount;
    int reactiontime;
    int threshold;

    int look_index;

    spawnpoint_t spawnpoint;
    float origheight;

    const atkdef_c *currentattack;
    int spreadcount;

    int side;

    float ride_dx, ride_dy;

    rad_script_s *path_trigger;

    int shot_count;

    // Not counted; compared by address only. Older first.
    mobj_s *tunnel_hits[2];

    float lerp_from[3];

    // The sectors the object's square touches.
    touch_node_s *touch_sectors;

    // Numbered at creation, and again in list order when a game is loaded:
    // what orders objects the same way run after run (never their address).
    uint32_t serial;

    // The light-map cell list.
    mobj_s *dlnext, *dlprev;

    bool isRemoved() const { return state == nullptr; }

    // Setters of the counted references: the old referent loses one, the
    // new one gains one. Assigning the same object again is harmless.
    void SetTarget(mobj_s *ref);
    void SetSource(mobj_s *ref);
    void SetTracer(mobj_s *ref);
    void SetSupportObj(mobj_s *ref);
    void SetAboveMo(mobj_s *ref);
    void SetBelowMo(mobj_s *ref);
    // The first shooter of a chain of missiles becomes the source, so that
    // a missile fired by a missile credits whoever fired the first.
    void SetRealSource(mobj_s *ref);
    // Drops the counted references that point at removed objects.
    void ClearStaleRefs();

    // Where the object is drawn this tic: its position, or along its
    // movement interpolation while one runs.
    void GetDrawnPosition(float out[3]) const;
    // Between the end of the previous tic and this one by the frame's
    // fraction; angles turn the short way and come back in angle units.
    void GetInterpolatedPosition(float out[3]) const;
    float GetInterpolatedAngle() const;
    float GetInterpolatedVertAngle() const;
    // What the next tic interpolates from.
    void UpdateLastTicRender();
};

// What `touch_lines` knows of the lines around the touch square.
enum
{
    TOUCH_LINES_UNKNOWN = 0,
    TOUCH_LINES_NONE = 1,
    TOUCH_LINES_SOME = 2
};

// Bits of `flags` without a definition keyword, set by the play code.
enum
{
    MF_JUSTHIT = 0x40,
    MF_JUSTATTACKED = 0x80,
    MF_INFLOAT = 0x200000
};

// Bits of `extendedflags` without a definition keyword.
enum
{
    EF_BOUNCE_DISARMED = 0x400000,
    EF_GIBBED = 0x10000000
};

// The address a freed object's list links hold.
extern mobj_s *const MOBJ_FREED;

// The global object list, newest first.
extern mobj_s *mobjlisthead;

// The sound category of the object's sounds: own player 1, other players
// 3, monsters 4, other things 5.
int P_MobjGetSfxCategory(const mobj_s *mo);
// Faces the object along angle and slope and gives it that speed.
void P_SetMobjDirAndSpeed(mobj_s *mo, angle_t angle, float slope, float speed);
// Every object drops its references to removed objects; so do the
// players' attacker fields. Run before a game is saved.
void P_ClearAllStaleRefs();
// Numbers the live objects from the oldest, so a loaded game orders them
// as they were created; later objects continue from there.
void P_NumberMobjsInListOrder();
// First step of each tic: what objects, sectors and extra floors are drawn
// from until the next tic.
void P_UpdateInterpolationHistory();

//
// Lifecycle
//

// A picked-up item waiting to respawn at its spawn point.
struct iteminque_s
{
    spawnpoint_t spawnpoint;
    int time;
    iteminque_s *next, *prev;
};
extern iteminque_s *itemquehead;

// Tics a removed object waits before it may be freed.
constexpr int REMOVE_COUNTDOWN = 105;

// Zeroed memory for one object on its cache-line alignment; freed with
// Z_Free. Running out of memory is fatal.
mobj_s *P_MobjAllocate();
// A new object of that type at that spot, linked into the world and the
// object list; its start state is entered at its first thinker pass.
mobj_s *P_MobjCreateObject(float x, float y, float z, const mobjtype_c *type);
// Gives the object its type's flags, spawn health, size and translucency,
// as a new object of the type starts with them (a raised corpse too).
void P_MobjTakeTypeDefaults(mobj_s *mo);
// Takes the object out of the world; it is freed once its countdown has
// run out and nobody counts a reference to it.
void P_RemoveMobj(mobj_s *mo);
// Stops a missile and lets it die.
void P_MobjExplodeMissile(mobj_s *mo);
// Takes a missile away without an explosion (it flew into the sky).
void P_MobjRemoveMissile(mobj_s *mo);
// One tic of the item-respawn queue.
void P_MobjItemRespawn();
// Frees the whole item-respawn queue.
void P_RemoveItemsInQue();
// Drops the whole world of objects at once: the live ones, those waiting
// in the removal queue, and the players' pointers to them (body, attacker).
void P_RemoveAllMobjs();
// One sweep of the removal queue, at the end of every thinker pass.
void P_SweepRemoveQueue();
// The objects waiting to be freed, oldest first.
int P_RemoveQueueSize();
mobj_s *P_RemoveQueueAt(int index);

void P_SpawnPuff(float x, float y, float z, const mobjtype_c *puff, angle_t angle);
void P_SpawnBlood(float x, float y, float z, float damage, angle_t angle,
                  const mobjtype_c *blood);

//
// States
//

// Enters a state now; false when the object was or became removed.
bool P_SetMobjState(mobj_s *mo, int state);
// The same, a state of another definition's range going to the object's
// own state of that label.
bool P_SetMobjState2(mobj_s *mo, int state);
// Schedules a state for the object's next thinker pass.
bool P_SetMobjStateDeferred(mobj_s *mo, int state, int tic_skip);
// The object's own state of that label, 0 when there is none.
int P_MobjFindLabel(const mobj_s *mo, const char *label);
// The state the object goes to for `state`: its own state of the same
// label when `state` belongs to another definition.
int P_MobjRedirectState(const mobj_s *mo, int state);

//
// Thinker
//

// One tic of every object, then the removal-queue sweep.
void P_RunMobjThinkers();
// The properties of all regions the object's height spans (for players).
void P_CalcFullProperties(const mobj_s *mo, region_properties_s *out);

#endif
