// Moving floors and ceilings, donuts and sliding doors.
#include "src/play/p_plane.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "qsl/lines.h"
#include "qsl/planes.h"
#include "qsl/sectors.h"
#include "qsl/sounds.h"
#include "src/system/i_system.h"
#include "src/engine/m_random.h"
#include "src/play/p_change.h"
#include "src/play/p_gaps.h"
#include "src/play/p_thingline.h"
#include "src/play/p_mobj.h"
#include "src/play/p_setup.h"
#include "src/play/p_spec.h"
#include "src/play/p_traverse.h"
#include "src/play/p_level.h"
#include "src/render/r_sky.h"
#include "src/sound/s_sound.h"
#include "src/render/w_image.h"

namespace
{

// The records are owned by the list: the level's end frees them, and the
// program's end frees those a last level left.
struct plane_list_s : std::vector<plane_move_s *>
{
    ~plane_list_s()
    {
        for (plane_move_s *pm : *this)
            delete pm;
    }
};
// A mover is known both here and in its sector's slots, so ending one means clearing the slots as
// well as the entry.
plane_list_s active_planes;

// RES_PastDest means the goal is reached, also when there was nothing left to move. RES_Crushed
// reports something in the way, RES_Impossible a move the geometry refused before anything was
// changed.
enum move_result_e
{
    RES_Ok = 0,
    RES_Crushed = 1,
    RES_PastDest = 2,
    RES_Impossible = 3
};

void PlaySound(sfx_s *sound, sector_s *sec)
{
    if (sound)
        S_StartFX(sound, SNCAT_LEVEL, &sec->sfx_origin, 0);
}

// A moving sound plays once per leg; a looping one is started again every
// sixth tic so that it keeps going.
void PlayMovingSound(sfx_s *sound, sector_s *sec, bool *started)
{
    // The caller resets the flag behind started when a new leg begins. Setting it to true
    // beforehand suppresses the first sound, though a looping one still sets in on its sixth tic.
    if (!sound)
        return;
    if (!*started)
    {
        PlaySound(sound, sec);
        *started = true;
        return;
    }
    // The count is tested first, since a sound without entries has no sounds[0] to look up.
    if (sound->num > 0 && sfxdefs[sound->sounds[0]]->looping && leveltime % 6 == 0)
        PlaySound(sound, sec);
}

// Returns a reference to the sector's own field, so one piece of code serves floors and ceilings.
float &SurfaceHeight(sector_s *sec, bool is_ceiling)
{
    return is_ceiling ? sec->c_h : sec->f_h;
}

// The reference lets ApplyArrival assign the new image through this call.
const image_c *&SurfaceImage(sector_s *sec, bool is_ceiling)
{
    return is_ceiling ? sec->ceil.image : sec->floor.image;
}

// The masked bits choose the kind of reference and REF_CEILING chooses the surface, so one number
// holds both. The definition's offset is added by the caller.
float HeightReference(int ref, sector_s *sec, sector_s *model)
{
    switch (ref & REF_MASK)
    {
    case REF_ABSOLUTE:
        return 0;
    case REF_CURRENT:
        return (ref & REF_CEILING) ? sec->c_h : sec->f_h;
    case REF_SURROUNDING:
        return P_FindSurroundingHeight(ref, sec);
    case REF_LOWESTLOTEXTURE:
        return P_FindRaiseToTexture(sec);
    case REF_TRIGGER:
        // Without a model the reference height is 0, and the caller's offset alone decides.
        if (!model)
            return 0;
        return (ref & REF_CEILING) ? model->c_h : model->f_h;
    default:
        I_Error("GetSecHeightReference: undefined reference %d\n", ref);
    }
}

// Searches outward from the sector for a neighbour whose surface lies at
// `height` with a different image: the model of a "-" texture change.
sector_s *FindTextureModel(sector_s *sec, bool is_ceiling, float height)
{
    // Direct neighbours are all tried before the search goes deeper. Each level compares with the
    // image of the sector it starts from, not with that of the mover's sector.
    const image_c *own = SurfaceImage(sec, is_ceiling);
    for (int i = sec->linecount - 1; i >= 0; i--)
    {
        line_s *ld = sec->lines[i];
        if (!(ld->flags & MLF_TwoSided) || !ld->backsector)
            continue;
        sector_s *other = ld->frontsector == sec ? ld->backsector : ld->frontsector;
        if (SurfaceImage(other, is_ceiling) != own && SurfaceHeight(other, is_ceiling) == height)
            return other;
    }
    // The second pass goes depth first. A sector marked with the current validcount was already
    // visited, which ends the recursion where sectors form a ring; the caller must raise the count
    // and mark the starting sector.
    for (int i = sec->linecount - 1; i >= 0; i--)
    {
        line_s *ld = sec->lines[i];
        if (!ld->backsector)
            continue;
        sector_s *other = ld->frontsector == sec ? ld->backsector : ld->frontsector;
        if (other->validcount == validcount)
            continue;
        other->validcount = validcount;
        if (sector_s *found = FindTextureModel(other, is_ceiling, height))
            return found;
    }
    return nullptr;
}

// A newspecial of -1 leaves the sector type alone, while 0 is passed on as a change to no type.
// The image starts out as the surface's own, so a mover without a texture change writes back what
// was there.
void ApplyArrival(plane_move_s *pm)
{
    if (pm->newspecial != -1)
        P_SectorChangeSpecial(pm->sector, pm->newspecial);
    SurfaceImage(pm->sector, pm->is_ceiling) = pm->new_image;
    // The surface may have just turned into sky, which the computed sky heights depend on.
    if (pm->new_image == skyflatimage)
        R_ComputeSkyHeights();
}

// The image (and sector type) the mover gives its surface by its
// TEXTURE: a flat name, "-" (a neighbour at the destination height) or "+"
// (from the model). True when a neighbour or model was found, whose change
// a closing plane makes at once.
bool FindTextureChange(plane_move_s *pm, sector_s *model)
{
    const movplanedef_c *def = pm->type;
    sector_s *sec = pm->sector;
    sector_s *found = nullptr;
    bool modelled = false;
    if (std::strcmp(def->tex, "-") == 0)
    {
        // Starts a fresh search: the marks of earlier ones no longer match the new count.
        validcount++;
        sec->validcount = validcount;
        found = FindTextureModel(sec, def->is_ceiling, pm->destheight);
        modelled = true;
    }
    else if (std::strcmp(def->tex, "+") == 0)
    {
        // A model with the same image would change nothing, so its neighbours are searched
        // instead, for one at the destination height.
        if (model && SurfaceImage(model, def->is_ceiling) == SurfaceImage(sec, def->is_ceiling))
        {
            validcount++;
            model->validcount = validcount;
            found = FindTextureModel(model, def->is_ceiling, pm->destheight);
        }
        else
            found = model;
        modelled = true;
    }
    else if (def->tex[0])
        pm->new_image = W_ImageLookup(def->tex, INS_Flat, 0);

    // A change to a named flat ends here with false: the image is stored, but it waits for the
    // arrival even on a closing plane.
    if (!modelled || !found)
        return false;
    pm->new_image = SurfaceImage(found, def->is_ceiling);
    pm->newspecial = found->props.special ? found->props.special->number : 0;
    return true;
}

// A negative speed means the whole way in one tic: from 0 to 64 it becomes 64. Both heights must
// be set before the call.
void SetDirection(plane_move_s *pm)
{
    const movplanedef_c *def = pm->type;
    if (pm->destheight > pm->startheight)
    {
        pm->direction = +1;
        pm->speed = def->speed_up < 0 ? pm->destheight - pm->startheight : def->speed_up;
    }
    else
    {
        pm->direction = -1;
        pm->speed = def->speed_down < 0 ? pm->startheight - pm->destheight : def->speed_down;
    }
}

plane_move_s *&MoverSlot(sector_s *sec, bool is_ceiling)
{
    return is_ceiling ? sec->ceil_move : sec->floor_move;
}

// Moves one surface by at most one tic's speed towards dest. The last step is cut to fit: at 60
// with a speed of 8 and a goal of 64 it moves 4 and reports arrival.
int MovePlainPlane(plane_move_s *pm, float dest, int crush)
{
    sector_s *sec = pm->sector;
    const float now = SurfaceHeight(sec, pm->is_ceiling);
    float step = dest > now ? pm->speed : -pm->speed;
    bool reached = false;
    if ((step > 0 && now + step >= dest) || (step < 0 && now + step <= dest))
    {
        step = dest - now;
        reached = true;
    }
    // Already at the goal, or the speed's sign points away from it; both count as arrived, so the
    // mover cannot run on for ever.
    if (step == 0 || (dest > now ? step < 0 : step > 0))
        return RES_PastDest;
    // Asked before anything is changed, so a refused move leaves the sector as it was.
    if (!P_CheckSolidSectorMove(sec, pm->is_ceiling, step))
        return RES_Impossible;
    if (P_SolidSectorMove(sec, pm->is_ceiling, step, crush, false))
    {
        // A plane that does no crush damage gives way: the same distance is moved back at once. A
        // crushing one keeps its new height.
        if (crush == 0)
            P_SolidSectorMove(sec, pm->is_ceiling, -step, crush, false);
        return reached ? RES_PastDest : RES_Crushed;
    }
    return reached ? RES_PastDest : RES_Ok;
}

// The ceiling of a rising elevator (or a lowering one's, after its floor)
// follows the floor at the held distance, never crushing.
void FollowWithCeiling(plane_move_s *pm, float target)
{
    sector_s *sec = pm->sector;
    // Works out the remaining distance from the present height, so a ceiling that was held back in
    // one tic catches up in a later one.
    float dh = std::clamp(target - sec->c_h, -32768.0f, 32768.0f);
    if (dh == 0 || !P_CheckSolidSectorMove(sec, true, dh))
        return;
    // If something is in the way, the move is taken back and the floor carries on by itself.
    if (P_SolidSectorMove(sec, true, dh, 0, false))
        P_SolidSectorMove(sec, true, -dh, 0, false);
}

int AttemptMoveSector(plane_move_s *pm, float dest, int crush)
{
    if (!pm->is_elevator)
        return MovePlainPlane(pm, dest, crush);

    sector_s *sec = pm->sector;
    // On the way up the ceiling goes first, so riders have headroom before the floor lifts them.
    // With a floor at 0, a ceiling at 128 and a speed of 4, the ceiling goes to 132 and then the
    // floor to 4.
    if (dest > sec->f_h)
    {
        FollowWithCeiling(pm, std::min(dest, sec->f_h + pm->speed) + pm->elevheight);
        return MovePlainPlane(pm, dest, crush);
    }
    // On the way down the floor goes first, and the ceiling follows the height it really reached,
    // so a floor that was stopped also holds the ceiling.
    const int res = MovePlainPlane(pm, dest, crush);
    FollowWithCeiling(pm, sec->f_h + pm->elevheight);
    return res;
}

// Waits out the pause, then heads for the other end.
void StartWait(plane_move_s *pm, bool after_up)
{
    // Direction 0 is the waiting state in MovePlane, which picks direction and speed afresh when
    // the count runs out.
    pm->direction = 0;
    pm->waited = pm->type->prewait;
    pm->speed = after_up ? pm->type->speed_down : pm->type->speed_up;
}

// Runs one tic; false when the mover has ended.
bool MovePlane(plane_move_s *pm)
{
    // The direction is the mover's state: +1 up, -1 down, 0 waiting and -2 stopped until
    // EV_DoPlane resumes it. A false result asks P_RunActivePlanes to end the mover.
    const movplanedef_c *def = pm->type;
    sector_s *sec = pm->sector;
    switch (pm->direction)
    {
    case -2:
        // Cleared so that the moving sound starts again when the plane is resumed.
        pm->sfxstarted = false;
        return true;

    case 0:
        if (--pm->waited <= 0)
        {
            pm->waited = 0;
            const float now = SurfaceHeight(sec, pm->is_ceiling);
            // At its destination the plane heads back to the start, and from any other height to
            // the destination. This serves a delayed start as well as the pause at either end.
            const float target = now == pm->destheight ? pm->startheight : pm->destheight;
            if (now > target)
            {
                pm->direction = -1;
                pm->speed = def->speed_down < 0 ? now - target : def->speed_down;
            }
            else
            {
                pm->direction = +1;
                pm->speed = def->speed_up < 0 ? target - now : def->speed_up;
            }
            PlaySound(def->sfxstart, sec);
            pm->sfxstarted = false;
        }
        return true;

    case 1:
    case -1:
    {
        const bool up = pm->direction == 1;
        // The goal follows from the direction alone: up means the higher of the two heights,
        // whichever of them is the start.
        const float dest = up ? std::max(pm->startheight, pm->destheight)
                              : std::min(pm->startheight, pm->destheight);
        // Damage is dealt when the space closes, by a rising floor or a falling ceiling. An
        // opening plane moves with 0 and so backs off from whatever blocks it.
        const int crush = (up != pm->is_ceiling) ? pm->crush : 0;
        const int res = AttemptMoveSector(pm, dest, crush);
        PlayMovingSound(up ? def->sfxup : def->sfxdown, sec, &pm->sfxstarted);

        if (res == RES_PastDest)
        {
            PlaySound(def->sfxstop, sec);
            if (!up)
                pm->speed = def->speed_up;
            ApplyArrival(pm);
            switch (def->type)
            {
            // A toggle stays in the list, stopped, with the opposite direction stored, so the next
            // activation sends it back.
            case MOV_TOGGLE:
                pm->olddirection = -pm->direction;
                pm->direction = -2;
                return true;
            // These never end by themselves: each arrival leads to a pause and then to the way
            // back.
            case MOV_CONTINUOUS:
            case MOV_PLAT:
                StartWait(pm, up);
                return true;
            // Arriving back at the start ends the mover; arriving at the other end begins the
            // pause, as with a door that opens, waits and closes.
            case MOV_MOVEWAITRETURN:
                if (SurfaceHeight(sec, pm->is_ceiling) == pm->startheight)
                    return false;
                StartWait(pm, up);
                return true;
            default:
                return false;
            }
        }
        if (res == RES_Crushed || res == RES_Impossible)
        {
            if (pm->crush)
            {
                // Taken from the definition each time, so that repeated blocked tics do not slow
                // the plane further. A speed of 1 becomes 0.125 while it crushes; one of 1.5 or
                // more stays as it is.
                pm->speed = up ? def->speed_up : def->speed_down;
                if (pm->speed < 1.5f)
                    pm->speed /= 8;
            }
            else if (def->type == MOV_MOVEWAITRETURN)
            {
                // A harmless door or lift turns round when blocked. Other kinds that do not crush
                // keep their direction and try again next tic.
                pm->direction = -pm->direction;
                pm->speed = pm->direction == 1 ? def->speed_up : def->speed_down;
                pm->sfxstarted = false;
                pm->waited = 0;
            }
        }
        return true;
    }

    default:
        I_Error("MovePlane: Unknown direction %d", pm->direction);
    }
}

// Frees the record and its slots. The caller must already have taken it out of active_planes, or
// the list would keep a dead pointer.
void EndPlane(plane_move_s *pm)
{
    sector_s *sec = pm->sector;
    if (pm->is_elevator)
        sec->floor_move = sec->ceil_move = nullptr;
    else if (pm->type->is_ceiling)
        sec->ceil_move = nullptr;
    else
        sec->floor_move = nullptr;
    delete pm;
}

bool HasMoverOfKind(sector_s *sec, const movplanedef_c *def)
{
    return MoverSlot(sec, def->is_ceiling) != nullptr;
}

// Each tagged sector without a mover begins its own staircase, which grows from neighbour to
// neighbour until no sector qualifies. True if at least one was started.
bool BuildStairs(sector_s *first, const movplanedef_c *def)
{
    bool started = false;
    for (sector_s *sec = first; sec; sec = sec->tag_next)
    {
        if (HasMoverOfKind(sec, def))
            continue;
        const float step = def->dest;
        // Read before the setup, which may change the first floor's image at once, while later
        // steps must match the original one.
        const image_c *image = sec->floor.image;
        plane_move_s *pm = P_SetupSectorAction(sec, def, sec);
        if (!pm)
            continue;
        started = true;
        // Each step ends one step height above the last: with a step of 8 and a first goal of 8,
        // the next ones are 16 and 24.
        float height = pm->destheight + step;
        sector_s *cur = sec;
        for (;;)
        {
            sector_s *next = nullptr;
            for (int i = 0; i < cur->linecount; i++)
            {
                line_s *ld = cur->lines[i];
                // The line must face the current step, so stairs climb from a line's front to its
                // back, and the map maker's line directions choose the path.
                if (!(ld->flags & MLF_TwoSided) || ld->frontsector != cur || !ld->backsector)
                    continue;
                sector_s *back = ld->backsector;
                // A sector that already moves is passed over, which also stops the stairs from
                // running back over their own steps.
                if (back == cur || HasMoverOfKind(back, def))
                    continue;
                if (!def->ignore_texture && back->floor.image != image)
                    continue;
                next = back;
                break;
            }
            if (!next)
                break;
            plane_move_s *step_pm = P_SetupSectorAction(next, def, next);
            if (!step_pm)
                break;
            step_pm->destheight = height;
            // The setup chose direction and speed for the definition's own goal; the goal was just
            // replaced, so both are worked out again.
            SetDirection(step_pm);
            cur = next;
            height += step;
        }
    }
    return started;
}

}  // namespace

// Creates a mover and enters it in the sector and the list. The slot is overwritten without a
// test, so the caller must have checked that it is free. Null means that nothing moves;
// changed_only then tells whether the texture part was still carried out.
plane_move_s *P_SetupSectorAction(sector_s *sec, const movplanedef_c *def, sector_s *model,
                                  bool *changed_only)
{
    if (changed_only)
        *changed_only = false;
    plane_move_s *pm = new plane_move_s{};
    pm->is_ceiling = def->is_ceiling;
    MoverSlot(sec, def->is_ceiling) = pm;
    pm->crush = def->crush_damage;
    pm->sfxstarted = false;
    pm->type = def;
    pm->sector = sec;

    const float start_now = SurfaceHeight(sec, def->is_ceiling);
    pm->destheight = HeightReference(def->destref, sec, model) + def->dest;
    // Movers that go back and forth take both ends from their definition; the others start from
    // where the surface is now.
    if (def->type == MOV_CONTINUOUS || def->type == MOV_PLAT || def->type == MOV_TOGGLE)
        pm->startheight = HeightReference(def->otherref, sec, model) + def->other;
    else
        pm->startheight = start_now;

    // The definitions keep WAIT_TIME (a delayed start) in postwait and
    // PAUSE_TIME (the wait at an end) in prewait.
    if (def->postwait)
    {
        // The mover begins in the waiting state, and MovePlane sends it off when the count runs
        // out.
        pm->direction = 0;
        pm->waited = def->postwait;
        pm->speed = def->speed_up;
    }
    else if (def->type == MOV_CONTINUOUS)
    {
        // Starting in a random direction keeps several such planes from moving in step.
        if (P_Random() & 1)
        {
            pm->direction = +1;
            pm->speed = def->speed_up;
        }
        else
        {
            pm->direction = -1;
            pm->speed = def->speed_down;
        }
    }
    else if (pm->destheight == pm->startheight)
    {
        // A part that only changes the texture (and type) does so now.
        MoverSlot(sec, def->is_ceiling) = nullptr;
        if (def->tex[0])
        {
            // Defaults that leave the surface unchanged, set first because FindTextureChange
            // writes just what it finds.
            pm->new_image = SurfaceImage(sec, def->is_ceiling);
            pm->newspecial = -1;
            FindTextureChange(pm, model);
            ApplyArrival(pm);
            if (changed_only)
                *changed_only = true;
        }
        // The record never reached active_planes, so it is freed here, after its slot was cleared
        // above.
        delete pm;
        return nullptr;
    }
    else
        SetDirection(pm);

    pm->tag = sec->tag;
    pm->new_image = SurfaceImage(sec, def->is_ceiling);
    pm->newspecial = -1;
    pm->is_elevator = def->type == MOV_ELEVATOR;
    pm->elevheight = sec->c_h - sec->f_h;
    // An elevator moves both surfaces, so it takes both slots and keeps other movers out of the
    // sector.
    if (pm->is_elevator)
        sec->floor_move = sec->ceil_move = pm;
    PlaySound(def->sfxstart, sec);

    if (FindTextureChange(pm, model))
    {
        // A floor going up or a ceiling coming down takes its new look at once; the opposite
        // directions change on arrival.
        const bool closing = def->is_ceiling ? pm->direction == -1 : pm->direction == +1;
        if (closing)
            ApplyArrival(pm);
    }

    active_planes.push_back(pm);
    return pm;
}

bool EV_DoPlane(sector_s *sec, const movplanedef_c *def, sector_s *model)
{
    switch (def->type)
    {
    case MOV_BUILDSTAIRS:
        // Begins with the first sector of the tag, because BuildStairs walks the tag_next chain
        // from there and would miss sectors that come earlier.
        return BuildStairs(P_FindSectorFromTag(sec->tag) ? P_FindSectorFromTag(sec->tag) : sec,
                           def);

    case MOV_STOP:
    {
        bool any = false;
        // Movers are matched by tag, not by sector. Those already stopped are skipped, or their
        // stored direction would be overwritten with -2.
        for (plane_move_s *pm : active_planes)
            if (pm->tag == sec->tag && pm->direction != -2)
            {
                pm->olddirection = pm->direction;
                pm->direction = -2;
                any = true;
            }
        return any;
    }

    case MOV_CONTINUOUS:
    case MOV_PLAT:
    case MOV_TOGGLE:
    {
        // A stopped plane of this tag is resumed rather than joined by a new one; a new mover is
        // made when none was waiting.
        bool any = false;
        for (plane_move_s *pm : active_planes)
            if (pm->tag == sec->tag && pm->direction == -2)
            {
                pm->direction = pm->olddirection;
                any = true;
            }
        if (any)
            return true;
        break;
    }

    default:
        break;
    }

    if (def->is_ceiling ? sec->ceil_move != nullptr : sec->floor_move != nullptr)
        return false;
    // The test above covered one slot, but an elevator needs the ceiling's too.
    if (def->type == MOV_ELEVATOR && sec->ceil_move)
        return false;
    bool changed_only = false;
    // A change of texture alone counts as success, although no mover exists afterwards.
    return P_SetupSectorAction(sec, def, model, &changed_only) != nullptr || changed_only;
}

// Works the sector behind a line, as when a door is used: a first use starts the plane, and a use
// while it runs may turn it round.
bool EV_ManualPlane(line_s *line, mobj_s *thing, const movplanedef_c *def)
{
    sector_s *sec = line->backsector;
    if (!sec)
        return false;
    plane_move_s *pm = MoverSlot(sec, def->is_ceiling);
    if (!pm || !thing)
        return EV_DoPlane(sec, def, sec);

    if (pm->type->type != MOV_MOVEWAITRETURN)
        return false;
    // A closing door opens again for anyone.
    if (pm->direction == -1)
    {
        pm->direction = +1;
        pm->speed = pm->type->speed_up;
    }
    else if (thing->player)
    {
        // A player can close a door that is opening or waiting; the branch below keeps other
        // objects from doing so.
        pm->direction = -1;
        pm->speed = pm->type->speed_down;
    }
    else
    {
        if (pm->direction == +1)
            return false;
        // For a door waiting open this renews the pause: the next tic finds it at its goal already
        // and starts the wait again.
        pm->direction = +1;
        pm->speed = pm->type->speed_up;
    }
    PlaySound(pm->type->sfxstart, sec);
    // For anything but a player the moving sound is marked as already played, so its first start
    // is skipped.
    pm->sfxstarted = !thing->player;
    return true;
}

void P_RunActivePlanes()
{
    // Ended movers are gathered first, since erasing from the vector inside the loop would
    // invalidate its iterator.
    std::vector<plane_move_s *> ended;
    for (plane_move_s *pm : active_planes)
        if (!MovePlane(pm))
            ended.push_back(pm);
    if (ended.empty())
        return;
    for (plane_move_s *pm : ended)
    {
        active_planes.erase(std::find(active_planes.begin(), active_planes.end(), pm));
        EndPlane(pm);
    }
}

// The list takes over ownership and will delete the record. The sector's slots are not set here,
// so that is left to the caller.
void P_AddActivePlane(plane_move_s *pm)
{
    active_planes.push_back(pm);
}

const std::vector<plane_move_s *> &P_ActivePlanes() { return active_planes; }

void P_DestroyAllPlanes()
{
    for (plane_move_s *pm : active_planes)
    {
        // A save's load that stopped part-way leaves planes without their
        // sector.
        if (pm->sector)
        {
            pm->sector->floor_move = nullptr;
            pm->sector->ceil_move = nullptr;
        }
        delete pm;
    }
    // The vector must be emptied here, or the list's destructor would delete the same records a
    // second time.
    active_planes.clear();
}

namespace
{

// Owned by the list, as the planes are.
struct slider_list_s : std::vector<slider_move_s *>
{
    ~slider_list_s()
    {
        for (slider_move_s *smov : *this)
            delete smov;
    }
};
slider_list_s active_sliders;

// Line flag: things may not pass.
constexpr int MLF_Blocking = 0x1;

void PlaySliderSound(sfx_s *sound, const line_s *line)
{
    if (sound && line->frontsector)
        S_StartFX(sound, SNCAT_LEVEL, &line->frontsector->sfx_origin, 0);
}

// Runs one tic; false when the slider has ended.
bool MoveSlider(slider_move_s *smov)
{
    // A slider opens with +1, waits with 0 and closes with -1. False asks P_RunActiveSliders to
    // free the record.
    const sliding_door_c *info = smov->info;
    line_s *ld = smov->line;
    switch (smov->direction)
    {
    case 0:
        if (--smov->waited > 0)
            return true;
        if (P_ThingsOnLine(ld))
        {
            // Something stands in the doorway, so the door stays open and looks again after 11
            // tics.
            smov->waited = 11;
            return true;
        }
        PlaySliderSound(info->sfx_start, ld);
        smov->sfxstarted = false;
        smov->direction = -1;
        return true;

    case 1:
        if (ld->frontsector)
            PlayMovingSound(info->sfx_open, ld->frontsector, &smov->sfxstarted);
        smov->opening += info->speed;
        // The line's gaps depend on how far the door is open, so they are brought up to date after
        // each change.
        P_ComputeGaps(ld);
        if (smov->opening < smov->target)
            return true;
        PlaySliderSound(info->sfx_stop, ld);
        smov->opening = smov->target;
        smov->direction = 0;
        smov->waited = info->wait;
        if (!smov->final_open)
            return true;
        // A door that opens once and for all stops being a door: its special and its middle images
        // go, which leaves a plain opening that cannot be used again.
        ld->special = nullptr;
        ld->slide_door = nullptr;
        if (ld->side[0])
            ld->side[0]->middle.image = nullptr;
        if (ld->side[1])
            ld->side[1]->middle.image = nullptr;
        return false;

    case -1:
        if (ld->frontsector)
            PlayMovingSound(info->sfx_close, ld->frontsector, &smov->sfxstarted);
        smov->opening -= info->speed;
        P_ComputeGaps(ld);
        if (smov->opening > 0)
            return true;
        PlaySliderSound(info->sfx_stop, ld);
        return false;

    default:
        I_Error("MoveSlider: Unknown direction %d", smov->direction);
    }
}

}  // namespace

bool EV_DoSlider(line_s *door, line_s *act_line, mobj_s *thing, const linetype_c *type)
{
    SYS_ASSERT(door);
    if (!door->frontsector || !door->side[0] || !door->side[1])
        return false;
    // The door is already running. A player can cut the wait short: a count of 0 lets the next tic
    // close it, unless something is in the doorway. Other uses do nothing.
    if (slider_move_s *smov = door->slider_move)
    {
        if (thing && thing->player && smov->direction == 0)
        {
            smov->waited = 0;
            return true;
        }
        return false;
    }
    slider_move_s *smov = new slider_move_s{};
    // Points into the line type and is not a copy, so the type must outlive the slider.
    smov->info = &type->s;
    smov->line = door;
    smov->opening = 0;
    smov->line_len = door->length;
    // The distance is a fraction of the line's length: 128 with 0.75 opens 96 units.
    smov->target = door->length * type->s.distance;
    smov->direction = +1;
    smov->sfxstarted = !thing || !thing->player;
    // Without an activating line (a script, an action) nothing says the
    // door is used only once: it closes again.
    smov->final_open = act_line && act_line->count == 1;
    // With this flag set the line would stop things even while the door stands open.
    door->flags &= ~MLF_Blocking;
    door->slider_move = smov;
    door->slide_door = type;
    active_sliders.push_back(smov);
    PlaySliderSound(type->s.sfx_start, door);
    return true;
}

void P_RunActiveSliders()
{
    std::vector<slider_move_s *> ended;
    for (slider_move_s *smov : active_sliders)
        if (!MoveSlider(smov))
            ended.push_back(smov);
    for (slider_move_s *smov : ended)
    {
        active_sliders.erase(std::find(active_sliders.begin(), active_sliders.end(), smov));
        // Cleared before the record is freed, so the line holds no dead pointer and the door can
        // be used again.
        smov->line->slider_move = nullptr;
        delete smov;
    }
}

// Adds a ready-made slider and takes ownership of it; the pointer from the line back to it is not
// set here.
void P_AddActiveSlider(slider_move_s *smov)
{
    active_sliders.push_back(smov);
}

const std::vector<slider_move_s *> &P_ActiveSliders() { return active_sliders; }

void P_DestroyAllSliders()
{
    for (slider_move_s *smov : active_sliders)
    {
        // As for the planes: a stopped load leaves doors without a line.
        if (smov->line)
            smov->line->slider_move = nullptr;
        delete smov;
    }
    active_sliders.clear();
}

// An elevator also fills the floor slot, so one on its way down counts as a lowering floor.
bool P_SectorIsLowering(sector_s *sec)
{
    return sec->floor_move && sec->floor_move->direction < 0;
}
