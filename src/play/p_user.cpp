// Player records of the play simulation: creating and freeing them, the
// tic-command builder of local players, and the per-tic player think:
// view, turning and looking, movement on foot, in the air, on ladders,
// swimming and flying, jumping, crouching, zoom, the weapon and use
// buttons, powers and the think of a dead player.
#include "src/play/p_player.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qsl/colmaps.h"
#include "qsl/language.h"
#include "qsl/sounds.h"
#include "qsl/things.h"
#include "src/engine/e_input.h"
#include "src/engine/g_game.h"
#include "src/system/i_system.h"
#include "src/engine/m_random.h"
#include "src/engine/n_network.h"
#include "src/play/p_bot.h"
#include "src/play/p_change.h"
#include "src/play/p_geometry.h"
#include "src/play/p_map.h"
#include "src/play/p_mobj.h"
#include "src/play/p_setup.h"
#include "src/play/p_spec.h"
#include "src/play/p_use.h"
#include "src/play/p_weapon.h"
#include "src/play/p_level.h"
#include "src/engine/con_var.h"
#include "src/render/r_main.h"
#include "src/render/r_point.h"
#include "src/sound/s_sound.h"

// Shared by all players. They are null until P_CreatePlayer looks them up, and again after
// P_DestroyAllPlayers.
sfx_s *sfx_jpidle, *sfx_jpmove, *sfx_jprise, *sfx_jpdown, *sfx_jpflow;

static void LookupJetpackSounds()
{
    sfx_jpidle = sfxdefs.GetEffect("JPIDLE");
    sfx_jpmove = sfxdefs.GetEffect("JPMOVE");
    sfx_jprise = sfxdefs.GetEffect("JPRISE");
    sfx_jpdown = sfxdefs.GetEffect("JPDOWN");
    sfx_jpflow = sfxdefs.GetEffect("JPFLOW");
}

// The slot must be free, as an occupied one is a fatal error. The new player starts as PS_DEAD and
// gets no body here.
void P_CreatePlayer(int pnum, bool is_bot)
{
    SYS_ASSERT(0 <= pnum && pnum < MAXPLAYERS);
    if (players[pnum])
        I_Error("P_CreatePlayer: %d already there", pnum);

    player_s *p = new player_s{};
    p->pnum = pnum;
    p->playerstate = PS_DEAD;
    players[pnum] = p;
    numplayers++;
    if (is_bot)
        numbots++;

    char ref[32];
    // Names count from 1, so player 0 looks up Player1Name and falls back to the plain text
    // Player1.
    snprintf(ref, sizeof(ref), "Player%dName", pnum + 1);
    if (language.IsValidRef(ref))
        snprintf(p->playername, sizeof(p->playername), "%s", language[ref]);
    else
        snprintf(p->playername, sizeof(p->playername), "Player%d", pnum + 1);

    if (is_bot)
        P_BotCreate(p, false);

    // Each entry stays -1 until P_PlayerThink writes the check value of its tic.
    for (int16_t &c : p->consistency)
        c = -1;

    // The idle sound stands for all five: while it is null the whole set is looked up.
    if (!sfx_jpidle)
        LookupJetpackSounds();
}

void P_DestroyAllPlayers()
{
    // The loop variable is a reference, so clearing it empties the slot in the table itself.
    for (player_s *&p : players)
    {
        if (p)
            P_BotDestroy(p);
        delete p;
        p = nullptr;
    }
    numplayers = 0;
    numbots = 0;
    consoleplayer1 = -1;
    consoleplayer2 = -1;
    displayplayer = -1;

    // Cleared so that the next P_CreatePlayer looks the sounds up afresh.
    sfx_jpidle = sfx_jpmove = sfx_jprise = sfx_jpdown = sfx_jpflow = nullptr;
}

void P_ConsolePlayerBuilder(const player_s *p, void *, ticcmd_t *cmd)
{
    cmd->player_num = static_cast<int16_t>(p->pnum);
    E_BuildTiccmd(cmd);
}

// A jump's upward momentum per unit of the type's jump height.
static constexpr float JUMP_FACTOR = 0.71428573f;

// Just under 75 degrees either way, as signed angles.
static constexpr int32_t LOOK_LIMIT_UP = 894784832;
static constexpr int32_t LOOK_LIMIT_DOWN = -894784833;

// The death think turns toward the attacker by a fifth at a time, within
// these steps, and snaps once closer than half a degree.
static constexpr int32_t DEATH_TURN_MIN = 5965233;
// Five degrees a tic, as 5/360 of 2^32 is 59652323.
static constexpr int32_t DEATH_TURN_STEP = 59652323;
// Pitch follows at half that speed, 2.5 degrees a tic.
static constexpr int32_t DEATH_PITCH_STEP = 29826161;

static int PlayerSfxCategory(const player_s *p)
{
    return (p->playerflags & PFLAG_CONSOLE) ? SNCAT_OWNPLAYER : SNCAT_OTHERPLAYER;
}

static void PlayBodySound(player_s *p, sfx_s *sound)
{
    if (sound)
        S_StartFX(sound, PlayerSfxCategory(p), p->mo, 0);
}

static bool OnGround(const mobj_s *mo)
{
    return mo->z <= mo->floorz;
}

// Adds the jump to whatever vertical momentum the body has instead of replacing it: a jump height
// of 14 adds 10.
void P_PlayerJump(player_s *p, float, int wait)
{
    mobj_s *mo = p->mo;
    mo->mom[2] += mo->info->jumpheight * JUMP_FACTOR;
    // A longer wait that is already running is kept.
    if (p->jumpwait < wait)
        p->jumpwait = wait;
    if (int jump = P_MobjFindLabel(mo, "JUMP"))
        P_SetMobjStateDeferred(mo, jump, 0);
    PlayBodySound(p, mo->info->jump_sound);
}

// Scales the command's own deltas while zoomed, so code that reads the command later in the tic
// sees the reduced values.
static void TurnAndLook(player_s *p)
{
    mobj_s *mo = p->mo;
    ticcmd_t *cmd = &p->cmd;

    // Division drops the fraction, so a delta of -3 to 3 turns nothing while zoomed.
    if (p->zoom_fov > 0)
        cmd->turn_delta = static_cast<int16_t>(cmd->turn_delta / 4);
    // The delta is the upper half of a 32-bit angle: 16384 is a quarter turn. Positive values
    // lower the angle, and the unsigned arithmetic wraps round the full circle.
    mo->angle -= static_cast<angle_t>(cmd->turn_delta) << 16;

    if (level_flags.mlook)
    {
        if (p->zoom_fov > 0)
            cmd->look_delta = static_cast<int16_t>(cmd->look_delta / 4);
        // Added as a wide value so that a look past 180 degrees clamps to
        // the limit of its own side instead of wrapping to the other.
        int64_t v = static_cast<int32_t>(mo->vertangle) +
                    static_cast<int64_t>(cmd->look_delta) * 65536;
        if (v > LOOK_LIMIT_UP)
            v = LOOK_LIMIT_UP;
        if (v < LOOK_LIMIT_DOWN)
            v = LOOK_LIMIT_DOWN;
        mo->vertangle = static_cast<angle_t>(static_cast<int32_t>(v));
    }
    else
    {
        mo->vertangle = 0;
    }

    // Tested last, so centring wins over a look made in the same tic.
    if (cmd->xbutton_bits & XBUTTON_CENTER)
        mo->vertangle = 0;
}

static void JetpackSounds(player_s *p, bool onground)
{
    const ticcmd_t &cmd = p->cmd;
    sfx_s *sound;
    // With more than 175 tics left the sound follows the command, and vertical thrust takes
    // precedence over level flight. Below that the jpflow sound plays in tics 0, 1, 4 and 5 of
    // each 16.
    if (p->powers[PW_Jetpack] > 175)
    {
        if (cmd.up_speed > 0)
            sound = sfx_jprise;
        else if (cmd.up_speed < 0)
            sound = sfx_jpdown;
        else if (cmd.forward_speed || cmd.side_speed)
            sound = onground ? sfx_jpidle : sfx_jpmove;
        else
            sound = sfx_jpidle;
    }
    else if ((leveltime & 10) == 0)
    {
        sound = sfx_jpflow;
    }
    else
    {
        return;
    }
    PlayBodySound(p, sound);
}

// Moves the body's height by 2 a tic, down while crouch is held on the ground and back up in any
// other case where there is room.
static void Crouch(player_s *p, bool onground)
{
    mobj_s *mo = p->mo;
    const mobjtype_c *info = mo->info;
    const ticcmd_t &cmd = p->cmd;

    // Up speeds from -4 to 4 neither crouch nor jump, since MovePlayer asks for more than 4 to
    // jump.
    if (level_flags.crouching && info->crouchheight > 0 && cmd.up_speed < -4 && onground &&
        p->jumpwait <= 0 && !p->wet_feet)
    {
        if (mo->height > info->crouchheight)
        {
            mo->height = std::max(info->crouchheight, mo->height - 2.0f);
            P_ChangeThingSize(mo);
            p->deltaviewheight = -1.0f;
        }
        // Returns even when fully down, or the part below would raise the body again while crouch
        // is held.
        return;
    }

    if (mo->height < info->height)
    {
        // A crouched player under a low ceiling stays down.
        if ((mo->flags & MF_NOCLIP) || mo->z + mo->height + 2.0f <= mo->ceilingz)
        {
            mo->height = std::min(info->height, mo->height + 2.0f);
            P_ChangeThingSize(mo);
            p->deltaviewheight = 1.0f;
        }
    }
}

static void ToggleZoom(player_s *p)
{
    // Any zoom that is on is turned off first, whichever weapon set it.
    if (p->zoom_fov != 0)
    {
        p->zoom_fov = 0;
        return;
    }
    // The weapon's own zoom counts only while no change to another weapon is pending; otherwise
    // the general zoom applies, unless the level limits zooming.
    if (p->ready_wp >= 0 && p->pending_wp < 0 && p->weapons[p->ready_wp].info->zoom_fov > 0)
        p->zoom_fov = P_ZoomDegrees(p->weapons[p->ready_wp].info->zoom_fov);
    else
        p->zoom_fov = level_flags.limit_zoom ? 0 : r_zoomfov.d;
}

// Turns the command into momentum only; the position is not touched here.
static void MovePlayer(player_s *p)
{
    mobj_s *mo = p->mo;
    const mobjtype_c *info = mo->info;
    ticcmd_t *cmd = &p->cmd;

    const bool onground = OnGround(mo);
    const bool onladder = mo->on_ladder >= 0;
    // CalcHeight sets this flag after the move, so it tells the height of the tic before.
    const bool crouching = (mo->extendedflags & EF_CROUCHING) != 0;
    const bool flying = p->powers[PW_Jetpack] > 0 && !p->swimming;

    // Comes before the thrust is worked out, so that the body moves along its new angle.
    TurnAndLook(p);

    // A speed of 32 gives a factor of 1 on the ground, 0.0625 in the air and 0.5 when crouched.
    float horiz = mo->speed * 0.03125f;
    float vert = mo->speed * 0.015625f;
    // Little control in the air, none of the climbing kind off ladders.
    if (!onground && !onladder && !p->swimming && !flying)
        horiz *= 0.0625f;
    if (!onladder && !p->swimming && !flying)
        vert *= 0.0625f;
    if (crouching)
        horiz *= 0.5f;

    const float fwd = cmd->forward_speed;
    const float side = cmd->side_speed;
    const float up = cmd->up_speed;
    const float ca = M_Cos(mo->angle);
    const float sa = M_Sin(mo->angle);

    if (p->swimming || flying)
    {
        // Forward follows the view pitch, and up stays square to it.
        const float tv = M_Tan(mo->vertangle);
        // Cosine and sine come from the tangent: at 45 degrees it is 1 and both are 0.7071. The
        // pitch limits keep the tangent finite.
        const float cv = 1.0f / std::sqrt(1.0f + tv * tv);
        const float sv = tv * cv;
        const float along = fwd * cv - up * sv;
        mo->mom[0] += horiz * (along * ca + side * sa);
        mo->mom[1] += horiz * (along * sa - side * ca);
        mo->mom[2] += vert * (up * cv + fwd * sv);
    }
    else
    {
        // At angle 0, forward adds to x and a positive side speed takes from y, which is to the
        // right.
        mo->mom[0] += horiz * (fwd * ca + side * sa);
        mo->mom[1] += horiz * (fwd * sa - side * ca);
        // On plain floor the up speed adds no momentum; it only asks for a jump or a crouch.
        if (!onground || onladder)
            mo->mom[2] += vert * up;
    }

    if (flying)
        JetpackSounds(p, onground);

    // Walking starts from the idle state alone, so it does not cut off an attack or a jump.
    if (mo->state == &states[info->idle_state] && p->jumpwait <= 0 && !flying &&
        (onground || p->swimming) && (cmd->forward_speed || cmd->side_speed) &&
        info->chase_state)
        P_SetMobjStateDeferred(mo, info->chase_state, 0);

    if (level_flags.jumping && info->jumpheight > 0 && cmd->up_speed > 4 && p->jumpwait <= 0 &&
        !crouching && onground && !onladder && !p->swimming && !flying)
        P_PlayerJump(p, 0, info->jump_delay);

    Crouch(p, onground);

    if (cmd->xbutton_bits & XBUTTON_ZOOM)
        ToggleZoom(p);
}

// Works out the view height above the feet. A living player's view moves by deltaviewheight each
// tic, which is itself pulled upward until the standing height is reached.
static void CalcHeight(player_s *p)
{
    mobj_s *mo = p->mo;
    const mobjtype_c *info = mo->info;

    p->prev_viewz = p->viewz;

    // The limit is midway: with heights of 28 and 56 the body counts as crouched below 42.
    if (mo->height < (info->crouchheight + info->height) * 0.5f)
        mo->extendedflags |= EF_CROUCHING;
    else
        mo->extendedflags &= ~EF_CROUCHING;

    // The type's view height is a fraction of the body height, so the eyes sink along with a
    // crouch.
    p->std_viewheight = info->viewheight * mo->height;

    // An eighth of the squared level speed: speed 8 gives 8, and the cap of 16 is met just above
    // 11.
    p->bob = std::min(16.0f, (mo->mom[0] * mo->mom[0] + mo->mom[1] * mo->mom[1]) * 0.125f);

    float bob_z = 0;
    if (p->playerstate == PS_ALIVE)
    {
        if (OnGround(mo))
        {
            // A 20-tic cycle: 18 degrees a tic.
            const angle_t phase = static_cast<angle_t>(leveltime) * (ANG90 / 5);
            bob_z = info->bobbing * 0.5f * p->bob * M_Sin(phase);
        }

        p->viewheight += p->deltaviewheight;
        if (p->viewheight > p->std_viewheight)
        {
            p->viewheight = p->std_viewheight;
            p->deltaviewheight = 0;
        }
        else if (p->viewheight < p->std_viewheight * 0.5f)
        {
            // The view never drops below half the standing height; here a downward movement is
            // turned into an upward one.
            p->viewheight = p->std_viewheight * 0.5f;
            if (p->deltaviewheight <= 0)
                p->deltaviewheight = 0.25162f;
            else
                p->deltaviewheight += 0.24162f;
        }
        else if (p->deltaviewheight != 0)
        {
            // After a crouch step of -1, five such additions make the movement positive again,
            // about 0.21.
            p->deltaviewheight += 0.24162f;
        }
    }

    // Plays in each tic whose fall speed lies in this band.
    if (mo->mom[2] >= -40.0f && mo->mom[2] <= -35.0f && info->falling_sound)
    {
        const bool local = consoleplayer1 >= 0 && players[consoleplayer1] == p;
        S_StartFX(info->falling_sound, local ? SNCAT_OWNPLAYER : SNCAT_OTHERPLAYER, mo, 0);
    }

    // After a jump the bob fades in again: none above 5 tics of wait, a sixth at 5 and five sixths
    // at 1.
    if (p->jumpwait > 0)
        bob_z = p->jumpwait > 5 ? 0 : bob_z * (6 - p->jumpwait) / 6.0f;

    p->viewz = p->viewheight + bob_z;
}

// Counts the powers down by one tic, then derives the fuzzy look and the colour effect from what
// is left.
static void UpdatePowerups(player_s *p)
{
    const float limit = p->playerstate == PS_DEAD ? 1.0f : FLT_MAX;

    for (int pw = 0; pw < NUMPOWERS; pw++)
    {
        float &v = p->powers[pw];
        // A negative power was kept on running out. It is not counted down, and the tests below
        // take it as inactive.
        if (v < 0)
            continue;
        // A dead player's powers are cut to their last tic first.
        if (v > limit)
            v = limit;
        else if (v > 1)
            v -= 1;
        else if (v > 0)
            v = (p->keep_powers & (1 << pw)) ? -1.0f : 0.0f;
    }

    // Steady from 128 up, then blinking with 8 tics on and 8 off: 108 leaves 12 and shows, 100
    // leaves 4 and does not.
    const float invis = p->powers[PW_PartInvis];
    if (invis >= 128 || std::fmod(invis, 16.0f) >= 8)
        p->mo->flags |= MF_FUZZY;
    else
        p->mo->flags &= ~MF_FUZZY;

    p->effect_colourmap = nullptr;
    p->effect_left = 0;
    struct effect_s
    {
        int power;
        const char *colmap;
    };
    static const effect_s effects[] = {
        {PW_Invulnerable, "ALLWHITE"}, {PW_Infrared, nullptr}, {PW_NightVision, "ALLGREEN"}};
    // The table's order is the precedence, as only the first active power sets the effect.
    for (const effect_s &e : effects)
    {
        if (p->powers[e.power] <= 0)
            continue;
        if (e.colmap)
            p->effect_colourmap = colourmaps.Lookup(e.colmap);
        // A power may last longer than an int counts.
        p->effect_left = static_cast<int>(std::min(175.0f, p->powers[e.power]));
        break;
    }
}

// Wanted minus current as a signed angle.
static int32_t AngleDiff(angle_t want, angle_t have)
{
    // Wrapping picks the shorter way: wanting 10 degrees from 350 gives +20, not -340.
    return static_cast<int32_t>(want - have);
}

static int32_t Clamp(int32_t v, int32_t limit)
{
    return std::max(-limit, std::min(limit, v));
}

// Takes the place of moving and weapon choice for a dead player, though the weapon sprites still
// run so that the weapon can go down.
static void DeathThink(player_s *p)
{
    mobj_s *mo = p->mo;

    p->powers[PW_Jetpack] = 0;
    P_MovePsprites(p);

    if (p->viewheight > p->std_viewheight)
        p->viewheight -= 1.0f;
    else if (p->viewheight < p->std_viewheight)
        p->viewheight = p->std_viewheight;
    p->deltaviewheight = 0;
    p->kick_offset = 0;
    // Must follow the change of view height, which it turns into viewz; it also refreshes the
    // standing height for the next tic.
    CalcHeight(p);

    mobj_s *att = p->attacker;
    if (att && att != mo)
    {
        const angle_t want = R_PointToAngle(mo->x, mo->y, att->x, att->y);
        float slope = P_ApproxSlope(att->x - mo->x, att->y - mo->y,
                                    att->z + att->height / 2 - mo->z - p->viewheight);
        // Keeps the pitch within about 59.5 degrees either way.
        slope = std::max(-1.7f, std::min(1.7f, slope));
        const angle_t want_pitch = M_ATan(slope);

        const int32_t dh = AngleDiff(want, mo->angle);
        const int32_t dv = AngleDiff(want_pitch, mo->vertangle);
        // Widened first, because the absolute value of the lowest 32-bit number does not fit in 32
        // bits.
        if (std::abs(static_cast<int64_t>(dh)) >= DEATH_TURN_MIN ||
            std::abs(static_cast<int64_t>(dv)) >= DEATH_TURN_MIN)
        {
            // A fifth of 10 degrees turns 2, while a fifth of 90 would be 18 and is held to 5.
            mo->angle += static_cast<angle_t>(Clamp(dh / 5, DEATH_TURN_STEP));
            mo->vertangle += static_cast<angle_t>(Clamp(dv / 5, DEATH_PITCH_STEP));
            if (leveltime % 3 == 0)
                p->damagecount--;
        }
        else
        {
            mo->angle = want;
            mo->vertangle = want_pitch;
            if (p->damagecount > 0)
                p->damagecount--;
        }
    }
    else if (p->damagecount > 0)
    {
        p->damagecount--;
    }

    if (p->bonuscount)
        p->bonuscount--;
    UpdatePowerups(p);
    p->zoom_fov = 0;

    if (deathmatch > 2 && mo->movecount > mo->info->respawntime)
        return;

    if (p->cmd.button_bits & BUTTON_USE)
        p->playerstate = PS_REBORN;
}

void P_PlayerThink(player_s *p)
{
    SYS_ASSERT(p->mo);
    mobj_s *mo = p->mo;

    // Dropped before DeathThink could read the place of a removed body.
    if (p->attacker && p->attacker->isRemoved())
        p->attacker = nullptr;
    if (p->damagecount <= 0)
        p->damage_pain = 0;

    // Mixes position and random state into 16 bits, kept in a ring with one entry per tic.
    p->consistency[gametic % BACKUPTICS] =
        static_cast<int16_t>(static_cast<int>(mo->z + mo->x - mo->y) ^ P_ReadRandomState());

    // The cheat alone decides the flag, which is set anew each tic.
    if (p->cheats & CF_NOCLIP)
        mo->flags |= MF_NOCLIP;
    else
        mo->flags &= ~MF_NOCLIP;

    ticcmd_t *cmd = &p->cmd;
    // DoWeaponShoot sets the flag on a hit with feedback; it forces one tic of forward motion
    // without turning.
    if (mo->flags & MF_JUSTATTACKED)
    {
        cmd->turn_delta = 0;
        cmd->forward_speed = 64;
        cmd->side_speed = 0;
        mo->flags &= ~MF_JUSTATTACKED;
    }

    if (p->playerstate == PS_DEAD)
    {
        DeathThink(p);
        return;
    }

    // While this runs the player can neither turn nor move, but the weapon and use buttons still
    // work.
    if (mo->reactiontime > 0)
        mo->reactiontime--;
    else
        MovePlayer(p);

    CalcHeight(p);

    if ((mo->props && mo->props->special) || mo->subsector->sector->exfloor_used > 0 ||
        p->underwater)
        P_PlayerInSpecialSector(p, mo->subsector->sector);

    if (cmd->button_bits & BUTTON_WEAPON)
    {
        const int key = (cmd->button_bits & BUTTON_WEAPON_MASK) >> BUTTON_WEAPON_SHIFT;
        if (key == WEAPON_NUM_NEXT)
            P_NextPrevWeapon(p, +1);
        else if (key == WEAPON_NUM_PREV)
            P_NextPrevWeapon(p, -1);
        else
            P_DesireWeaponChange(p, key);
    }

    if (cmd->button_bits & BUTTON_USE)
    {
        // One use per press: the button must be let go before it uses again.
        if (!p->usedown)
        {
            P_UseLines(p);
            p->usedown = true;
        }
    }
    else
    {
        p->usedown = false;
    }

    p->actiondown[0] = (cmd->xbutton_bits & XBUTTON_ACTION1) != 0;
    p->actiondown[1] = (cmd->xbutton_bits & XBUTTON_ACTION2) != 0;

    // Counted down after the move, so a jump delay of 10 allows the next jump 10 tics after the
    // last.
    if (p->jumpwait > 0)
        p->jumpwait--;
    if (p->splash_wait > 0)
        p->splash_wait--;

    // Follows the weapon keys, so the weapon's states see a change asked for in this tic.
    P_MovePsprites(p);
    UpdatePowerups(p);

    if (p->damagecount > 0)
        p->damagecount--;
    if (p->bonuscount > 0)
        p->bonuscount--;
    if (p->grin_count > 0)
        p->grin_count--;

    // The weapon states above set attackdown, so the count includes the tic of the shot.
    if (p->attackdown[0] || p->attackdown[1])
        p->attackdown_count++;
    else
        p->attackdown_count = 0;

    // A kick fades fast: 1 becomes 0.625, then 0.39.
    p->kick_offset *= 0.625f;
}
