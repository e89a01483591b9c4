// Line activation: the checks of who may trigger a line type and the
// effects the type names, in their fixed order.
#include "src/play/p_lineact.h"

#include <utility>

#include "qsl/lines.h"
#include "qsl/things.h"
#include "src/engine/con_main.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/play/p_lights.h"
#include "src/play/p_mobj.h"
#include "src/play/p_plane.h"
#include "src/play/p_setup.h"
#include "src/play/p_spec.h"
#include "src/play/p_switch.h"
#include "src/play/p_telept.h"
#include "src/rad/rad_main.h"
#include "src/play/p_level.h"
#include "src/sound/s_music.h"
#include "src/sound/s_sound.h"

namespace
{

// Bits of a line type's SPECIAL.
enum
{
    LINSP_MustReach = 0x1,
    LINSP_SwitchSeparate = 0x2,
    LINSP_BackSector = 0x4
};

// Line flags the activation reads.
enum
{
    // Shuts out monsters and other things that are not players; MayActivate does not heed it for a
    // player.
    MLF_Secret = 0x20
};

// A player driven by the bot code.
constexpr int PLAYER_FLAG_BOT = 0x4;

// `keys` mixes key bits with mode bits, so it is masked before the comparison. Without
// KF_STRICTLY_ALL one of the wanted keys is enough.
bool KeysHeld(const player_s *player, int keys)
{
    int held = player->cards;
    // Each key also counts as the one four bits away: held 0x21 gives 0x02 from the high half and
    // 0x10 from the low half, so 0x33. The 0xFF mask stops the left shift from setting bits above
    // the low byte.
    if (keys & KF_BOOM_SKCK)
        held |= ((held & 0xF0) >> 4) | ((held << 4) & 0xFF);
    const int wanted = keys & KF_MASK;
    if (keys & KF_STRICTLY_ALL)
        return (held & wanted) == wanted;
    return (held & wanted) != 0;
}

// A refused player gets the message and the sound from here, so the test has effects and should
// run once per attempt. A keyed type refuses a null thing, or one without a player, in silence.
bool PassesKeys(mobj_s *thing, const linetype_c *type)
{
    if (!type->keys)
        return true;
    if (!thing || !thing->player)
        return false;
    if (KeysHeld(thing->player, type->keys))
        return true;
    if (type->failedmessage.GetString() && type->failedmessage.GetString()[0])
        CON_PlayerMessageLDF(thing->player->pnum, type->failedmessage.GetString());
    if (type->failed_sfx)
        S_StartFX(type->failed_sfx, SNCAT_LEVEL, thing, 0);
    return false;
}

// Who may activate; `secret_test` is off for remote activations.
bool MayActivate(mobj_s *thing, const linetype_c *type, const line_s *line)
{
    const bool secret = line && (line->flags & MLF_Secret);
    if (thing && thing->player)
    {
        if (!(type->obj & trig_player))
            return false;
        if ((thing->player->playerflags & PLAYER_FLAG_BOT) && (type->obj & trig_nobot))
            return false;
        return PassesKeys(thing, type);
    }
    if (thing && (thing->extendedflags & EF_MONSTER))
    {
        if (!(type->obj & trig_monster))
            return false;
        return !secret && !type->keys;
    }
    if (!(type->obj & trig_other))
        return false;
    if (secret)
        return false;
    // No thing at all skips the keys; a thing that gets this far has no player, so PassesKeys
    // refuses it on a keyed type.
    return !thing || PassesKeys(thing, type);
}

// The tagged sectors: the first in index order, then its tag chain.
template <typename F>
bool ForTaggedSectors(int tag, F func)
{
    // `|=` does not short-circuit, so func still runs on the rest of the chain after one sector
    // has returned true.
    bool any = false;
    for (sector_s *sec = P_FindSectorFromTag(tag); sec; sec = sec->tag_next)
        any |= func(sec);
    return any;
}

// A tag moves the tagged sectors, except for a line_manual type, which works from the line itself
// even when there is a tag. With neither a usable tag nor a line nothing moves.
bool DoPlanePart(const movplanedef_c *def, const linetype_c *type, int tag, line_s *line,
                 mobj_s *thing)
{
    if (def->type == MOV_NONE)
        return false;
    if (tag != 0 && type->type != line_manual)
    {
        sector_s *model = line ? line->frontsector : nullptr;
        return ForTaggedSectors(tag, [&](sector_s *sec) { return EV_DoPlane(sec, def, model); });
    }
    if (line)
        return EV_ManualPlane(line, thing, def);
    return false;
}

// A sound of an activation without a line: at the thing in its category,
// or with no thing at the first tagged sector in the level's category.
void PlayRemoteSound(sfx_s *sound, mobj_s *thing, int tag)
{
    if (thing)
    {
        S_StartFX(sound, P_MobjGetSfxCategory(thing), thing, 0);
        return;
    }
    if (sector_s *sec = P_FindSectorFromTag(tag))
        S_StartFX(sound, SNCAT_LEVEL, &sec->sfx_origin, 0);
}

bool PhysicsSet(float value) { return value != FLO_UNUSED; }

// The colourmap and physics the type gives the tagged sectors; true when
// the type gives any and a tagged sector exists.
bool SetRegionPhysics(const linetype_c *type, int tag)
{
    bool done = false;
    for (sector_s *sec = P_FindSectorFromTag(tag); sec; sec = sec->tag_next)
    {
        region_properties_s &p = sec->props;
        if (type->use_colourmap)
        {
            p.colourmap = type->use_colourmap;
            done = true;
        }
        // Pairs each value of the type with the sector field it goes to; a value left at
        // FLO_UNUSED keeps what the sector has.
        const std::pair<float, float *> fields[] = {{type->gravity, &p.gravity},
                                                    {type->friction, &p.friction},
                                                    {type->viscosity, &p.viscosity},
                                                    {type->drag, &p.drag}};
        for (const auto &f : fields)
            if (PhysicsSet(f.first))
            {
                *f.second = f.first;
                done = true;
            }
    }
    return done;
}

// `line` must not be null: the effects are measured by it, and with tag 0 it is also what they
// change. RunEffects checks it before calling.
bool LineAndSectorEffects(line_s *line, const linetype_c *type, int tag)
{
    bool done = false;
    if (type->line_effect)
    {
        if (tag == 0)
            P_LineEffect(line, line, type);
        else
            for (int i = 0; i < numlines; i++)
                if (lines[i].tag == tag)
                    P_LineEffect(&lines[i], line, type);
        done = true;
    }
    if (type->sector_effect)
    {
        if (tag == 0)
        {
            sector_s *sec = (type->special_flags & LINSP_BackSector) ? line->backsector
                                                                     : line->frontsector;
            if (sec)
                P_SectorEffect(sec, line, type);
        }
        else
            ForTaggedSectors(tag, [&](sector_s *sec) {
                P_SectorEffect(sec, line, type);
                return true;
            });
        // Counts as done even when no sector was found, so the line still spends a use.
        done = true;
    }
    return done;
}

// What the effects did: something acted, the activation sound played,
// or the activation ended early (nothing more may happen).
struct effects_result_s
{
    bool done = false;
    bool played = false;
    bool finished = false;
};

// One type may name several effects, and one that does nothing does not hold up those after it. A
// null `line` leaves out the wall and sector effects. `done` decides later whether the line spends
// a use and its switch turns.
effects_result_s RunEffects(line_s *line, const linetype_c *type, int tag, mobj_s *thing)
{
    effects_result_s r;

    // A set level is one call for the whole tag, since EV_LightTurnOn takes the tag itself; the
    // other light types start one effect per sector.
    if (type->l.type == LITE_SET)
    {
        EV_LightTurnOn(tag, type->l.level);
        r.done = true;
    }
    else if (type->l.type != LITE_NONE)
        r.done |= ForTaggedSectors(tag, [&](sector_s *sec) { return EV_Lights(sec, &type->l); });

    if (type->t.teleport)
        r.done |= EV_Teleport(line, tag, thing, &type->t);

    switch (type->e_exit)
    {
    case EXIT_NORMAL:
        G_ExitLevel(5);
        r.done = true;
        break;
    case EXIT_SECRET:
        G_SecretExitLevel(5);
        r.done = true;
        break;
    case EXIT_HUB:
        // The line's own tag comes first here; the `tag` argument serves only when there is no
        // line.
        G_ExitToHub(type->hub_exit, line ? line->tag : tag);
        r.done = true;
        break;
    default:
        break;
    }

    if (type->d.dodonut)
        r.done |= ForTaggedSectors(tag, [&](sector_s *sec) {
            return EV_DoDonut(sec, type->d.d_sfxout, type->d.d_sfxoutstop, type->d.d_sfxin,
                              type->d.d_sfxinstop);
        });

    r.done |= DoPlanePart(&type->f, type, tag, line, thing);
    r.done |= DoPlanePart(&type->c, type, tag, line, thing);

    if (type->s.type != SLIDE_None)
    {
        // A slider on the activated line ends the activation: no physics, script trigger, music or
        // activation sound follows. `finished` also makes P_ActivateSpecialLine skip its own
        // count, so the use is spent here. A count of -1 stays unlimited, and one that reaches 0
        // is refused by LineAccepts although the type stays on the line.
        if (line && (tag == 0 || type->type == line_manual))
        {
            EV_DoSlider(line, line, thing, type);
            if (line->count > 0)
                line->count--;
            r.finished = true;
            return r;
        }
        for (int i = 0; tag != 0 && i < numlines; i++)
            if (lines[i].tag == tag && &lines[i] != line)
                r.done |= EV_DoSlider(&lines[i], line, thing, type);
    }

    if (tag > 0)
        r.done |= SetRegionPhysics(type, tag);

    if (line)
        r.done |= LineAndSectorEffects(line, type, tag);

    if (tag > 0 && type->trigger_effect != 0)
    {
        RAD_EnableByTag(thing, tag, type->trigger_effect < 0);
        r.done = true;
    }

    if (tag > 0 && type->ambient_sfx)
    {
        ForTaggedSectors(tag, [&](sector_s *sec) {
            P_AddAmbientSFX(sec, type->ambient_sfx);
            return true;
        });
        r.done = true;
    }

    if (type->music)
    {
        S_ChangeMusic(type->music, true);
        r.done = true;
    }

    if (type->activate_sfx)
    {
        if (line)
        {
            if (line->frontsector)
                S_StartFX(type->activate_sfx, SNCAT_LEVEL, &line->frontsector->sfx_origin, 0);
            r.played = true;
        }
        else
        {
            PlayRemoteSound(type->activate_sfx, thing, tag);
            r.finished = true;
        }
    }
    return r;
}

// Runs before the activator and key checks, so a player out of reach hears the noway sound and
// gets no key message.
bool CanReachOrRefuse(line_s *line, mobj_s *thing, const linetype_c *type, bool can_reach)
{
    if (!line || !thing || !thing->player || can_reach || !(type->special_flags & LINSP_MustReach))
        return true;
    if (thing->info && thing->info->noway_sound)
        S_StartFX(thing->info->noway_sound, P_MobjGetSfxCategory(thing), thing, 0);
    return false;
}

// WHEN_APPEAR, the trigger kind, the count and the side.
bool LineAccepts(line_s *line, int side, int trigger, bool also_manual)
{
    // The callers have made sure that special is set. A count of 0 is used up, while -1 passes as
    // unlimited. `also_manual` lets a use trigger line_manual types too.
    const linetype_c *type = line->special;
    if (type->type != trigger && !(also_manual && type->type == line_manual))
        return false;
    if (line->count == 0)
        return false;
    return !(side == 1 && type->singlesided);
}

// A type that may not appear in this game goes from the line.
bool AppearsOrRemove(line_s *line)
{
    if (G_CheckWhenAppear(line->special->appear))
        return true;
    line->special = nullptr;
    return false;
}

}  // namespace

bool P_ActivateSpecialLine(line_s *line, const linetype_c *type, int tag, mobj_s *thing,
                           bool can_reach, bool no_care_who)
{
    if (!CanReachOrRefuse(line, thing, type, can_reach))
        return false;
    if (!no_care_who && !MayActivate(thing, type, line))
        return false;
    // A switch that is still pressed takes no new activation. This comes after MayActivate, so a
    // player without the key gets the message even then.
    if (line && P_ButtonIsPressed(line))
        return false;

    const effects_result_s r = RunEffects(line, type, tag, thing);
    // When nothing acted, for example because no tagged sector took the effect, the line keeps its
    // count and its switch texture, yet the caller still gets true.
    if (r.finished || !line || !r.done)
        return true;

    if (line->count != -1)
    {
        // A count of 1 falls to 0 and takes the type off the line, which also skips newtrignum
        // below.
        line->count--;
        if (line->count == 0)
            line->special = nullptr;
    }
    bool reusable = false;
    if (line->special)
    {
        // 0 keeps the type and leaves the switch reusable, a positive number swaps in that type,
        // and a negative one removes the type.
        if (type->newtrignum == 0)
            reusable = true;
        else if (type->newtrignum > 0)
            line->special = P_LookupLineType(type->newtrignum);
        else
            line->special = nullptr;
    }
    // `type` is still the type that ran; line->special may be null or another type by now.
    P_ChangeSwitchTexture(line, reusable, type->special_flags, r.played);
    return true;
}

bool P_CrossSpecialLine(line_s *line, int side, mobj_s *thing)
{
    if (!line->special)
        return false;
    if (!AppearsOrRemove(line))
        return true;
    if (!LineAccepts(line, side, line_walkable, false))
        return false;
    return P_ActivateSpecialLine(line, line->special, line->tag, thing, true, false);
}

void P_ShootSpecialLine(line_s *line, int side, mobj_s *thing)
{
    if (!line->special || !AppearsOrRemove(line))
        return;
    if (!LineAccepts(line, side, line_shootable, false))
        return;
    P_ActivateSpecialLine(line, line->special, line->tag, thing, true, false);
}

bool P_UseSpecialLine(mobj_s *thing, line_s *line, int side, float open_bottom, float open_top)
{
    if (!line->special || !AppearsOrRemove(line))
        return false;
    if (!LineAccepts(line, side, line_pushable, true))
        return false;
    // The opening must reach above the thing's feet and start no more than 32 above its head: at z
    // 0 with height 56 a bottom of 88 is in reach, 89 is not. Only types with LINSP_MustReach heed
    // the result.
    const bool can_reach = open_top > thing->z && thing->z + thing->height + 32 >= open_bottom;
    return P_ActivateSpecialLine(line, line->special, line->tag, thing, can_reach, false);
}

// With no line there is no count to spend, no switch to turn and no reach to test, so a script can
// repeat the type without limit.
void P_RemoteActivation(mobj_s *thing, int typenum, int tag, int side, int method)
{
    if (typenum <= 0)
        return;
    const linetype_c *type = P_LookupLineType(typenum);
    if (!type || !G_CheckWhenAppear(type->appear))
        return;
    if (method != TRIGGER_ANY)
    {
        // A method of line_pushable accepts line_manual types as well, as P_UseSpecialLine does.
        if (type->type != method && !(method == line_pushable && type->type == line_manual))
            return;
        if (side == 1 && type->singlesided)
            return;
    }
    // A null thing skips the test, even for a type that lacks trig_other. The null line turns the
    // secret check off.
    if (thing && !MayActivate(thing, type, nullptr))
        return;
    RunEffects(nullptr, type, tag, thing);
}
