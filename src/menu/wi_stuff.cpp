// The intermission screen.
#include "src/menu/wi_stuff.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "qsl/games.h"
#include "qsl/language.h"
#include "qsl/levels.h"
#include "qsl/main.h"
#include "qsl/styles.h"
#include "qsl/things.h"
#include "src/engine/e_loop.h"
#include "src/engine/e_player.h"
#include "src/menu/f_finale.h"
#include "src/engine/g_game.h"
#include "src/hud/hu_draw.h"
#include "src/hud/hu_style.h"
#include "src/system/i_system.h"
#include "src/play/p_mobj.h"
#include "src/sound/s_music.h"
#include "src/sound/s_sound.h"
#include "src/render/w_image.h"

// Runs the screen between two levels, from counting statistics to handing over to the finale. The
// caller fills wi_stats with at least the current level, then WI_Start builds the map data, loads
// graphics and picks single, coop or deathmatch counting. After that WI_Ticker advances the shared
// state in scr once per tic and WI_Drawer paints whatever scr holds. The screen state runs from 0
// (statistics) through 1 (next location, when there is a map) to -1 (short wait), and then the
// finale starts. A press first completes the counting, and a second one moves on.
wi_stats_s wi_stats;
// Points at a mobj in the level's own list, or null when the background is a picture. FindCamera
// sets it and StartFinale clears it.
mobj_s *background_camera_mo = nullptr;

namespace
{
// Tics of the pauses between the counting steps.
constexpr int PAUSE_TICS = 35;
// Tics the next-location view stays without a press, and the wait before
// the finale.
constexpr int NEXT_LOCATION_TICS = 140;
constexpr int FINALE_WAIT_TICS = 10;
// Tics per second.
constexpr int TICRATE = 35;

// The world map of one game definition; kept between intermissions of
// that game, so the marks of its finished levels stay.
struct wi_frame_s
{
    const wi_framedef_c *def;
    // Null from BuildWorld until LoadData looks the picture up, which it does again at every
    // WI_Start.
    const image_c *image;
};

// One background animation. UpdateAnimations moves count and frame; DrawBackground reads frame.
struct wi_anim_s
{
    const wi_animdef_c *def;
    std::vector<wi_frame_s> frames;
    int count;  // tics left in the current frame, -1 stopped
    int frame;  // current frame, -1 none yet
};

// A level's spot on the world map. MoveOn sets done when that level is finished, and
// DrawNextLocation then draws the splat there.
struct wi_mappos_s
{
    const wi_mapposdef_c *def;
    bool done;
};

// Map data belonging to one gamedef. The pointer doubles as the key that tells BuildWorld whether
// the contents can be kept.
struct world_s
{
    const gamedef_c *gamedef = nullptr;
    std::vector<wi_anim_s> anims;
    std::vector<wi_mappos_s> mappos;
};

world_s worldint;
// Progress of the running intermission. In sp_state, ng_state and dm_state, odd steps are pauses
// and even steps count a value up; the last even step (10, or 4 in deathmatch) waits for a press.
wi_screen_s scr;

// Both styles are looked up once and kept for later intermissions. They can stay null, so the
// drawing code tests them before use.
style_c *wi_sp_style = nullptr;
style_c *wi_net_style = nullptr;

// Graphics for the current intermission, refilled by LoadData. The two-element arrays differ in
// meaning: lnames holds the finished and the next level's title, while yah holds two alternatives
// for the same pointer.
struct wi_images_s
{
    const image_c *bg_image;
    const image_c *lnames[2];
    const image_c *yah[2];
    const image_c *splat;
    const image_c *wiminus, *percent, *colon;
    const image_c *finished, *entering;
    const image_c *kills, *secret, *sp_secret, *items, *frags;
    const image_c *time_image, *sucks, *par;
    const image_c *killers, *victims, *total, *star, *bstar;
    const image_c *digits[10];
};
wi_images_s img;

// Chosen once in WI_Start; ticker and drawer must branch on the same value because each mode fills
// different counters in scr.
enum wi_mode_e
{
    MODE_Single,
    MODE_Coop,
    MODE_Deathmatch
};
wi_mode_e mode = MODE_Single;

const gamedef_c *Game()
{
    return wi_stats.cur ? wi_stats.cur->episode : nullptr;
}

void Sound(sfx_s *sfx)
{
    S_StartFX(sfx, SNCAT_INTERFACE, nullptr, 0);
}

// Gives 0 for a missing image, so positions computed from it remain valid.
float ScaledWidth(const image_c *image)
{
    return image ? image->actual_w * image->scale_x : 0;
}

float ScaledHeight(const image_c *image)
{
    return image ? image->actual_h * image->scale_y : 0;
}

const image_c *Graphic(const char *name)
{
    return W_ImageLookup(name, INS_Graphic, 0);
}

// A graphic the game definition names; none when the name is empty.
const image_c *NamedGraphic(const char *name)
{
    return name && name[0] ? Graphic(name) : nullptr;
}

//
// Start
//

void BuildWorld(const gamedef_c *gd)
{
    // A different game definition discards the old map, including its finished marks. With the
    // same one the lists are kept and only the animations are rewound.
    if (worldint.gamedef != gd)
    {
        worldint = world_s();
        for (int i = 0; i < gd->anims.GetSize(); i++)
        {
            const wi_animdef_c *def = gd->anims[i];
            // Null entries are dropped here and in the loops below, which lets the ticking and
            // drawing code use def without a test.
            if (!def)
                continue;
            wi_anim_s anim{def, {}, 0, -1};
            for (int f = 0; f < def->frames.GetSize(); f++)
                if (def->frames[f])
                    anim.frames.push_back({def->frames[f], nullptr});
            worldint.anims.push_back(anim);
        }
        for (int i = 0; i < gd->mappos.GetSize(); i++)
            if (gd->mappos[i])
                worldint.mappos.push_back({gd->mappos[i], false});
    }
    // Count 0 with frame -1 makes the first UpdateAnimations step to (-1 + 1) % size, which is
    // frame 0. The done marks are left alone.
    for (wi_anim_s &anim : worldint.anims)
        anim.count = 0, anim.frame = -1;
    worldint.gamedef = gd;
}

// Falls back to the default style when the name is unknown, and gives null when there is no
// default either.
style_c *StyleOf(const char *name)
{
    styledef_c *def = styledefs.Lookup(name);
    if (!def)
        def = default_style;
    return def ? hu_styles.Lookup(def) : nullptr;
}

void LoadData(const gamedef_c *gd)
{
    if (!wi_sp_style)
        wi_sp_style = StyleOf("STATS");
    if (!wi_net_style)
        wi_net_style = StyleOf("NET STATS");

    // Clears the previous intermission's images, so an entry that is not set below reads as null.
    img = wi_images_s();
    img.bg_image = Graphic(gd->background);
    img.lnames[0] = NamedGraphic(wi_stats.cur->namegraphic);
    img.lnames[1] = wi_stats.next ? NamedGraphic(wi_stats.next->namegraphic) : nullptr;
    img.yah[0] = NamedGraphic(gd->yah[0]);
    img.yah[1] = NamedGraphic(gd->yah[1]);
    img.splat = NamedGraphic(gd->splatpic);

    img.wiminus = Graphic("WIMINUS");
    img.percent = Graphic("WIPCNT");
    img.colon = Graphic("WICOLON");
    img.finished = Graphic("WIF");
    img.entering = Graphic("WIENTER");
    img.kills = Graphic("WIOSTK");
    img.secret = Graphic("WIOSTS");
    img.sp_secret = Graphic("WISCRT2");
    img.items = Graphic("WIOSTI");
    img.frags = Graphic("WIFRGS");
    img.time_image = Graphic("WITIME");
    img.sucks = Graphic("WISUCKS");
    img.par = Graphic("WIPAR");
    img.killers = Graphic("WIKILRS");
    img.victims = Graphic("WIVCTMS");
    img.total = Graphic("WIMSTT");
    img.star = Graphic("STFST01");
    img.bstar = Graphic("STFDEAD0");
    for (int i = 0; i < 10; i++)
    {
        char name[16];
        snprintf(name, sizeof(name), "WINUM%d", i);
        img.digits[i] = Graphic(name);
    }

    // Must run after BuildWorld, which creates the frames that receive their images here.
    for (wi_anim_s &anim : worldint.anims)
        for (wi_frame_s &frame : anim.frames)
        {
            I_Debugf("WI_LoadData: '%s'\n", frame.def->pic);
            frame.image = Graphic(frame.def->pic);
        }
}

// Integer percentage, cut toward zero: 7 of 9 gives 77. The total must not be 0; WI_Start raises
// the three totals to at least 1 for this reason.
int Percent(int value, int total)
{
    return value * 100 / total;
}

// Ranks the present players by score, best first; equal scores keep slot
// order. Empty slots take no place, so the rows never reach a missing
// player and a very low score still ranks.
template <typename Score>
void RankPlayers(Score score)
{
    int order[MAXPLAYERS];
    int scores[MAXPLAYERS];
    int n = 0;
    for (int i = 0; i < MAXPLAYERS; i++)
        if (players[i])
        {
            order[n] = i;
            scores[n] = score(players[i]);
            n++;
        }
    // Bubble sort that moves scores and slots together. The strict comparison is what leaves equal
    // scores in slot order, and also what lets the loop end.
    for (bool swapped = true; swapped;)
    {
        swapped = false;
        for (int i = 0; i + 1 < n; i++)
            if (scores[i] < scores[i + 1])
            {
                std::swap(scores[i], scores[i + 1]);
                std::swap(order[i], order[i + 1]);
                swapped = true;
            }
    }
    // Rows beyond the ranked players get -1, the end mark that Rows looks for. Players ranked past
    // WI_MAX_ROWS are not shown.
    for (int i = 0; i < WI_MAX_ROWS; i++)
        scr.dm_rank[i] = i < n ? order[i] : -1;
}

// Counts the filled rows up to the first -1, so dm_rank must have no gaps. RankPlayers fills it
// that way.
int Rows()
{
    int n = 0;
    while (n < WI_MAX_ROWS && scr.dm_rank[n] >= 0)
        n++;
    return n;
}

// The row must be below Rows(); an unused row holds -1, which is no valid index into players.
player_s *RowPlayer(int row)
{
    return players[scr.dm_rank[row]];
}

void InitSingle()
{
    scr.state = 0;
    scr.sp_state = 1;
    // A value of -1 is not drawn by DrawPercent or DrawTime, so a line's number stays hidden until
    // its counting step begins.
    scr.cnt_kills[0] = scr.cnt_items[0] = scr.cnt_secrets[0] = -1;
    scr.cnt_time = scr.cnt_par = -1;
    scr.cnt_pause = PAUSE_TICS;
}

void InitDeathmatch()
{
    scr.state = 0;
    scr.dm_state = 1;
    scr.cnt_pause = PAUSE_TICS;
    // Total frags weigh double: 5 frags with 10 total score 25, ahead of 9 frags with 7 total,
    // which score 23.
    RankPlayers([](const player_s *p) { return p->frags + 2 * p->totalfrags; });
    for (int i = 0; i < WI_MAX_ROWS; i++)
        scr.dm_frags[i] = scr.dm_totals[i] = 0;
}

void InitCoop()
{
    scr.state = 0;
    scr.ng_state = 1;
    scr.cnt_pause = PAUSE_TICS;
    // Kills weigh most, then secrets, then items, and frags cost 25 points each. Half the kills,
    // all the items and no secrets or frags score 200 + 100 = 300. The divisions rely on the
    // totals raised in WI_Start.
    RankPlayers([](const player_s *p) {
        return p->secretcount * 200 / wi_stats.total_secrets +
               p->itemcount * 100 / wi_stats.total_items +
               p->killcount * 400 / wi_stats.total_kills - (p->frags + p->totalfrags) * 25;
    });
    scr.dofrags = 0;
    for (int i = 0; i < WI_MAX_ROWS; i++)
    {
        scr.cnt_kills[i] = scr.cnt_items[i] = scr.cnt_secrets[i] = 0;
        scr.cnt_frags[i] = scr.cnt_totals[i] = 0;
        // The rank test has to come first, because RowPlayer cannot take an unused row. A nonzero
        // sum turns on the two frag columns and their counting step.
        if (scr.dm_rank[i] >= 0)
            scr.dofrags += RowPlayer(i)->frags + RowPlayer(i)->totalfrags;
    }
}

void FindCamera(const gamedef_c *gd)
{
    // Reset first, so a game definition without a camera, or a level lacking that thing, falls
    // back to the background picture.
    background_camera_mo = nullptr;
    const char *camera = gd->bg_camera;
    if (!camera || !camera[0])
        return;
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
        if (mo->info && QSL_CompareName(mo->info->name.c_str(), camera) == 0)
        {
            background_camera_mo = mo;
            break;
        }
    if (!background_camera_mo)
        return;
    // Reached only when a camera was found. Setting the current and the target visibility together
    // leaves no difference between them to fade across.
    for (player_s *p : players)
        if (p && p->mo)
            p->mo->visibility = p->mo->vis_target = 0;
}

//
// Ticking
//

void UpdateAnimations()
{
    for (wi_anim_s &anim : worldint.anims)
    {
        // A negative count freezes the animation on its present frame; an empty frame list would
        // make the modulo below divide by zero.
        if (anim.count < 0 || anim.frames.empty())
            continue;
        if (anim.count == 0)
        {
            anim.frame = (anim.frame + 1) % (int)anim.frames.size();
            // The count is lowered in the same tic, so a frame with 4 tics is shown for 4 updates.
            // With 0 tics the count drops to -1 and the animation stops on this frame.
            anim.count = anim.frames[anim.frame].def->tics;
        }
        anim.count--;
    }
}

void PercentSound(const gamedef_c *gd)
{
    // Plays on every fourth tic of the screen, not once per counted step.
    if ((scr.bcnt & 3) == 0)
        Sound(gd->percent);
}

// Moves a shown value toward its target by `step`, taking the target when
// it is reached or passed; true while it still has to move.
bool CountToward(int *shown, int target, int step)
{
    *shown += step;
    // Starting at -1 with step 2 and target 50, the value runs 1, 3, up to 49 and then lands on 50
    // at the 26th call. A target below the shown value, such as negative frags, is taken at once.
    // Calling again after arrival is harmless.
    if (*shown >= target)
    {
        *shown = target;
        return false;
    }
    return true;
}

// A pause step: on to the next step once its tics are over.
void Pause(int *step)
{
    if (--scr.cnt_pause == 0)
    {
        // Rearmed here for the next pause step, since the Init functions set it only once.
        scr.cnt_pause = PAUSE_TICS;
        (*step)++;
    }
}

// After the last step: the world map when the game has one and there is
// a next level, otherwise a short wait before the finale.
void MoveOn()
{
    if (!worldint.mappos.empty() && wi_stats.next)
    {
        // The marking happens before the map is first drawn, so the level just finished already
        // carries its splat.
        for (wi_mappos_s &pos : worldint.mappos)
            if (QSL_CompareName(pos.def->name, wi_stats.cur->name) == 0)
                pos.done = true;
        scr.state = 1;
        scr.cnt = NEXT_LOCATION_TICS;
    }
    else
    {
        scr.state = -1;
        scr.cnt = FINALE_WAIT_TICS;
    }
}

// At the last step a press moves on, with the given sound.
void AwaitPress(sfx_s *sound)
{
    // The press is cleared after MoveOn; left set, it would also end the next-location view on the
    // following tic.
    if (!scr.acceleratestage)
        return;
    Sound(sound);
    MoveOn();
    scr.acceleratestage = false;
}

// The rows' frags and total frags one step toward the players' own; true
// while any still moves.
bool CountFrags(int *frags, int *totals)
{
    bool moving = false;
    for (int r = 0; r < Rows(); r++)
    {
        // The |= operator evaluates both calls in every round, so all rows move in the same tic
        // even when one is still counting.
        moving |= CountToward(&frags[r], RowPlayer(r)->frags, 1);
        moving |= CountToward(&totals[r], RowPlayer(r)->totalfrags, 1);
    }
    return moving;
}

// Jumps straight to the values that CountFrags would reach, for a press during the counting.
void SetFrags(int *frags, int *totals)
{
    for (int r = 0; r < Rows(); r++)
    {
        frags[r] = RowPlayer(r)->frags;
        totals[r] = RowPlayer(r)->totalfrags;
    }
}

// Steps 2, 4 and 6 count kills, items and secrets, 8 counts time and par together, and 10 waits.
// Targets are worked out anew each tic from the console player's record, with both times turned
// from tics into seconds.
void UpdateSingle(const gamedef_c *gd)
{
    const player_s *p = consoleplayer1 >= 0 ? players[consoleplayer1] : nullptr;
    SYS_ASSERT(p);
    int kills = Percent(p->killcount, wi_stats.total_kills);
    int items = Percent(p->itemcount, wi_stats.total_items);
    int secrets = Percent(p->secretcount, wi_stats.total_secrets);
    int time = p->level_time / TICRATE;
    int par = wi_stats.partime / TICRATE;

    // A press before the last step fills in all final values and is used up here. Returning at
    // once leaves the move to the next view to a new press.
    if (scr.acceleratestage && scr.sp_state != 10)
    {
        scr.acceleratestage = false;
        scr.cnt_kills[0] = kills;
        scr.cnt_items[0] = items;
        scr.cnt_secrets[0] = secrets;
        scr.cnt_time = time;
        scr.cnt_par = par;
        Sound(gd->done);
        scr.sp_state = 10;
        return;
    }

    switch (scr.sp_state)
    {
    case 2:
    case 4:
    case 6:
    {
        int *shown = scr.sp_state == 2 ? &scr.cnt_kills[0]
                     : scr.sp_state == 4 ? &scr.cnt_items[0]
                                         : &scr.cnt_secrets[0];
        int target = scr.sp_state == 2 ? kills : scr.sp_state == 4 ? items : secrets;
        PercentSound(gd);
        if (!CountToward(shown, target, 2))
        {
            Sound(gd->done);
            scr.sp_state++;
        }
        break;
    }
    case 8:
    {
        PercentSound(gd);
        // Both counters are advanced before either result is tested, so they run side by side. A
        // time of 125 seconds takes 42 tics at step 3, a par of 30 only 11, after which par just
        // holds its value.
        bool time_moves = CountToward(&scr.cnt_time, time, 3);
        bool par_moves = CountToward(&scr.cnt_par, par, 3);
        if (!time_moves && !par_moves)
        {
            Sound(gd->done);
            scr.sp_state = 9;
        }
        break;
    }
    case 10:
        AwaitPress(gd->nextmap);
        break;
    default:
        if (scr.sp_state & 1)
            Pause(&scr.sp_state);
        break;
    }
}

// Same step scheme as the single-player count, but a step ends only when every row has reached its
// target. Step 8 counts frags and is passed over when dofrags is 0.
void UpdateCoop(const gamedef_c *gd)
{
    int rows = Rows();
    auto final_values = [&](int r, int *kills, int *items, int *secrets) {
        const player_s *p = RowPlayer(r);
        *kills = Percent(p->killcount, wi_stats.total_kills);
        *items = Percent(p->itemcount, wi_stats.total_items);
        *secrets = Percent(p->secretcount, wi_stats.total_secrets);
    };

    if (scr.acceleratestage && scr.ng_state != 10)
    {
        scr.acceleratestage = false;
        for (int r = 0; r < rows; r++)
        {
            final_values(r, &scr.cnt_kills[r], &scr.cnt_items[r], &scr.cnt_secrets[r]);
        }
        if (scr.dofrags)
            SetFrags(scr.cnt_frags, scr.cnt_totals);
        Sound(gd->done);
        scr.ng_state = 10;
        return;
    }

    switch (scr.ng_state)
    {
    case 2:
    case 4:
    case 6:
    {
        PercentSound(gd);
        bool moving = false;
        for (int r = 0; r < rows; r++)
        {
            int targets[3];
            final_values(r, &targets[0], &targets[1], &targets[2]);
            int *shown = scr.ng_state == 2 ? &scr.cnt_kills[r]
                         : scr.ng_state == 4 ? &scr.cnt_items[r]
                                             : &scr.cnt_secrets[r];
            // The step number selects the target: 2, 4 and 6 give index 0, 1 and 2 for kills,
            // items and secrets.
            moving |= CountToward(shown, targets[scr.ng_state / 2 - 1], 2);
        }
        if (!moving)
        {
            Sound(gd->done);
            // With frags the step goes from 6 to 7, the pause before frag counting. Without them
            // it goes to 9, the pause before the final wait.
            if (scr.ng_state == 6)
                scr.ng_state += scr.dofrags ? 1 : 3;
            else
                scr.ng_state++;
        }
        break;
    }
    case 8:
    {
        PercentSound(gd);
        if (!CountFrags(scr.cnt_frags, scr.cnt_totals))
        {
            Sound(gd->frag_snd);
            scr.ng_state++;
        }
        break;
    }
    case 10:
        AwaitPress(gd->nextmap);
        break;
    default:
        if (scr.ng_state & 1)
            Pause(&scr.ng_state);
        break;
    }
}

// Shorter run than the other modes: pause, count both frag columns, pause, then wait for a press
// at step 4.
void UpdateDeathmatch(const gamedef_c *gd)
{
    if (scr.acceleratestage && scr.dm_state != 4)
    {
        scr.acceleratestage = false;
        SetFrags(scr.dm_frags, scr.dm_totals);
        Sound(gd->done);
        scr.dm_state = 4;
        return;
    }

    switch (scr.dm_state)
    {
    case 2:
    {
        PercentSound(gd);
        if (!CountFrags(scr.dm_frags, scr.dm_totals))
        {
            Sound(gd->done);
            scr.dm_state++;
        }
        break;
    }
    case 4:
        AwaitPress(gd->accel_snd);
        break;
    default:
        if (scr.dm_state & 1)
            Pause(&scr.dm_state);
        break;
    }
}

void StartFinale()
{
    E_ForceWipe();
    // The mobj belongs to the level being left, so the pointer is dropped before control passes
    // on.
    background_camera_mo = nullptr;
    // After the last level the game ends, back to the title: otherwise a
    // finale without stages would leave this screen up for good.
    F_StartFinale(&currmap->f_end, wi_stats.next ? GA_NEXT_MAP : GA_END_GAME);
}

//
// Drawing
//

// A number right-aligned at x: at least `digits` digits (-1: as many as it
// has), a minus sign left of them; 1994 draws nothing. Returns the left
// side of what was drawn.
float DrawNumber(float x, float y, int value, int digits)
{
    if (value == 1994)
        return x;
    float width = ScaledWidth(img.digits[0]);
    bool negative = value < 0;
    // Widened before negating, because the lowest int has no positive counterpart in an int.
    long long n = negative ? -(long long)value : value;
    if (digits < 0)
    {
        digits = 0;
        for (long long t = n; t; t /= 10)
            digits++;
        // Zero has no digits by the division loop, yet must still show as "0".
        if (digits == 0)
            digits = 1;
    }
    // Draws from the last digit leftward. A fixed count pads with zeros, so 5 with two digits
    // gives "05"; higher digits of a longer number are dropped.
    for (int i = 0; i < digits; i++)
    {
        x -= width;
        HUD_DrawImage(x, y, img.digits[n % 10]);
        n /= 10;
    }
    if (negative)
    {
        x -= ScaledWidth(img.wiminus);
        HUD_DrawImage(x, y, img.wiminus);
    }
    return x;
}

// The sign and the number share x: the sign is placed there and the digits extend to the left of
// it.
void DrawPercent(float x, float y, int value)
{
    if (value < 0)
        return;
    HUD_DrawImage(x, y, img.percent);
    DrawNumber(x, y, value, -1);
}

void DrawTime(float x, float y, int seconds)
{
    if (seconds < 0)
        return;
    // 3599 seconds still show as 59:59; from one hour on a graphic takes the place of the digits.
    if (seconds > 3599)
    {
        HUD_DrawImage(x - ScaledWidth(img.sucks), y, img.sucks);
        return;
    }
    x = DrawNumber(x, y, seconds % 60, 2);
    x -= ScaledWidth(img.colon);
    HUD_DrawImage(x, y, img.colon);
    // Below a minute only the colon and seconds appear, as in ":45"; 125 seconds give "02:05".
    if (seconds >= 60)
        DrawNumber(x, y, seconds / 60, 2);
}

void DrawCentred(float y, const image_c *image)
{
    HUD_DrawImage(160 - ScaledWidth(image) / 2, y, image);
}

// The finished level's title; a level without a name graphic shows its
// description in the statistics style's title text. Returns its height.
float DrawLevelTitle(float y)
{
    if (img.lnames[0])
    {
        DrawCentred(y, img.lnames[0]);
        return ScaledHeight(img.lnames[0]);
    }
    if (!wi_sp_style)
        return 0;
    const char *title = language[wi_stats.cur->description];
    if (!title)
        title = wi_stats.cur->name;
    // Alignment and font are set for this text and put back afterwards, so later drawing is not
    // affected. The height is measured with the title font selected, since the caller places the
    // next line by it.
    HUD_SetAlignment(0, -1);
    HL_WriteText(wi_sp_style, TEXT_STYLE_Title, 160, (int)y, title);
    HUD_SetAlignment();
    HUD_SetFont(wi_sp_style->fonts[TEXT_STYLE_Title]);
    float h = HUD_StringHeight(title);
    HUD_SetFont();
    return h;
}

void DrawLevelFinished()
{
    float h = DrawLevelTitle(6);
    // Leaves a quarter of the title's height as a gap: a title 16 high puts this graphic at 6 + 20
    // = 26.
    DrawCentred(6 + 1.25f * h, img.finished);
}

// Tests the image's rectangle, after its offsets, against the 320 by 200 screen. The right and
// bottom limits are strict: an image 20 wide with no offset at x 300 reaches 320 and is refused.
bool Fits(const image_c *image, float x, float y)
{
    if (!image)
        return false;
    float left = x - image->offset_x * image->scale_x;
    float top = y - image->offset_y * image->scale_y;
    return left >= 0 && left + ScaledWidth(image) < 320 && top >= 0 &&
           top + ScaledHeight(image) < 200;
}

void DrawOnMap(const wi_mappos_s &pos, const image_c *first, const image_c *second)
{
    float x = (float)pos.def->x, y = (float)pos.def->y;
    // Takes the first candidate that fits, so the second pointer graphic serves spots near an
    // edge. A null candidate fails Fits and is passed over.
    for (const image_c *image : {first, second})
        if (Fits(image, x, y))
        {
            HUD_DrawImage(x, y, image);
            return;
        }
    I_Debugf("Could not place patch on level '%s'\n", pos.def->name);
}

void DrawNextLocation()
{
    for (const wi_mappos_s &pos : worldint.mappos)
        if (pos.done)
            DrawOnMap(pos, img.splat, nullptr);

    // The pointer blinks through snl_pointeron, which the ticker switches; the splats above do not
    // depend on it.
    if (wi_stats.next && scr.snl_pointeron)
        for (const wi_mappos_s &pos : worldint.mappos)
            if (QSL_CompareName(pos.def->name, wi_stats.next->name) == 0)
                DrawOnMap(pos, img.yah[0], img.yah[1]);

    if (wi_stats.next && img.lnames[1])
    {
        DrawCentred(6, img.entering);
        DrawCentred(6 + 1.25f * ScaledHeight(img.entering), img.lnames[1]);
    }
}

void DrawBackground()
{
    // A camera view replaces both the picture and its animations.
    if (background_camera_mo)
    {
        HUD_RenderWorld(0, 0, 320, 200, background_camera_mo);
        return;
    }
    HUD_StretchImage(0, 0, 320, 200, img.bg_image);
    for (const wi_anim_s &anim : worldint.anims)
    {
        // Before the first tic, and for an animation without frames, frame is -1 and must not be
        // used as an index.
        if (anim.frame < 0)
            continue;
        // Animations of this type belong to one level and appear only when that level comes next.
        if (anim.def->type == WI_ANIM_Level &&
            (!wi_stats.next || QSL_CompareName(anim.def->level, wi_stats.next->name) != 0))
            continue;
        const wi_frame_s &frame = anim.frames[anim.frame];
        HUD_DrawImage((float)frame.def->x, (float)frame.def->y, frame.image);
    }
}

void DrawSingle()
{
    DrawLevelFinished();
    float lh = 1.5f * ScaledHeight(img.digits[0]);
    HUD_DrawImage(50, 50, img.kills);
    DrawPercent(270, 50, scr.cnt_kills[0]);
    HUD_DrawImage(50, 50 + lh, img.items);
    DrawPercent(270, 50 + lh, scr.cnt_items[0]);
    HUD_DrawImage(50, 50 + 2 * lh, img.sp_secret);
    DrawPercent(270, 50 + 2 * lh, scr.cnt_secrets[0]);

    HUD_DrawImage(16, 168, img.time_image);
    DrawTime(144, 168, scr.cnt_time);
    // A par time of 0 means the level has none, so neither label nor number is drawn, though the
    // counter still runs.
    if (wi_stats.partime)
    {
        HUD_DrawImage(176, 168, img.par);
        DrawTime(304, 168, scr.cnt_par);
    }
}

void WriteNet(int type, int x, int y, const char *text)
{
    if (wi_net_style)
        HL_WriteText(wi_net_style, type, x, y, text);
}

// Sets the console player's own row apart from the others.
int RowStyle(int row)
{
    return scr.dm_rank[row] == consoleplayer1 ? TEXT_STYLE_Alt : TEXT_STYLE_Normal;
}

void DrawDeathmatch()
{
    DrawLevelFinished();
    WriteNet(TEXT_STYLE_Title, 20, 40, "Player");
    WriteNet(TEXT_STYLE_Title, 100, 40, "Frags");
    WriteNet(TEXT_STYLE_Title, 200, 40, "Total");
    char text[32];
    for (int r = 0, y = 52; r < Rows(); r++, y += 12)
    {
        int type = RowStyle(r);
        WriteNet(type, 20, y, RowPlayer(r)->playername);
        snprintf(text, sizeof(text), "%5d", scr.dm_frags[r]);
        WriteNet(type, 100, y, text);
        snprintf(text, sizeof(text), "%11d", scr.dm_totals[r]);
        WriteNet(type, 200, y, text);
    }
}

void DrawCoop()
{
    DrawLevelFinished();
    WriteNet(TEXT_STYLE_Title, 6, 40, "Player");
    WriteNet(TEXT_STYLE_Title, 56, 40, "Kills");
    WriteNet(TEXT_STYLE_Title, 98, 40, "Items");
    WriteNet(TEXT_STYLE_Title, 142, 40, "Secret");
    // Uses the same flag as the counting, so the frag columns appear exactly when step 8 will fill
    // them.
    if (scr.dofrags)
    {
        WriteNet(TEXT_STYLE_Title, 190, 40, "Frags");
        WriteNet(TEXT_STYLE_Title, 232, 40, "Total");
    }
    char text[32];
    for (int r = 0, y = 52; r < Rows(); r++, y += 12)
    {
        int type = RowStyle(r);
        WriteNet(type, 6, y, RowPlayer(r)->playername);
        snprintf(text, sizeof(text), "%3d%%", scr.cnt_kills[r]);
        WriteNet(type, 64, y, text);
        snprintf(text, sizeof(text), "%3d%%", scr.cnt_items[r]);
        WriteNet(type, 106, y, text);
        snprintf(text, sizeof(text), "%3d%%", scr.cnt_secrets[r]);
        WriteNet(type, 158, y, text);
        if (scr.dofrags)
        {
            snprintf(text, sizeof(text), "%5d", scr.cnt_frags[r]);
            WriteNet(type, 190, y, text);
            snprintf(text, sizeof(text), "%11d", scr.cnt_totals[r]);
            WriteNet(type, 232, y, text);
        }
    }
}
}  // namespace

const wi_screen_s &WI_Screen()
{
    return scr;
}

// True when any player newly presses fire or use. The held flags in each player are updated on
// every call, so a button kept down counts once and must be released before it counts again. The
// loop does not stop at the first press, as that would leave other players' flags stale.
bool WI_CheckForAccelerate()
{
    bool pressed = false;
    for (player_s *p : players)
    {
        if (!p)
            continue;
        if (p->cmd.button_bits & BUTTON_FIRE)
        {
            if (!p->attackdown[0])
                pressed = true;
            p->attackdown[0] = true;
        }
        else
            p->attackdown[0] = false;

        if (p->cmd.button_bits & BUTTON_USE)
        {
            if (!p->usedown)
                pressed = true;
            p->usedown = true;
        }
        else
            p->usedown = false;
    }
    return pressed;
}

// Needs wi_stats.cur to be set, as it is read before any check. Order matters: the totals are
// raised before the Init functions divide by them, and BuildWorld runs before LoadData.
void WI_Start()
{
    scr.acceleratestage = false;
    scr.bcnt = 0;
    scr.cnt = 0;
    scr.snl_pointeron = false;
    wi_stats.partime = wi_stats.cur->partime;
    // A level with nothing to count then shows 0 percent, as 0 * 100 / 1 is 0.
    if (wi_stats.total_kills < 1)
        wi_stats.total_kills = 1;
    if (wi_stats.total_items < 1)
        wi_stats.total_items = 1;
    if (wi_stats.total_secrets < 1)
        wi_stats.total_secrets = 1;

    const gamedef_c *def = Game();
    SYS_ASSERT(def);
    BuildWorld(def);
    LoadData(def);

    const gamedef_c *gd = worldint.gamedef;
    SYS_ASSERT(gd);
    // Deathmatch is tested first, so it keeps its own table even with a single player.
    if (deathmatch > 0)
    {
        mode = MODE_Deathmatch;
        InitDeathmatch();
    }
    else if (numplayers < 2)
    {
        mode = MODE_Single;
        InitSingle();
    }
    else
    {
        mode = MODE_Coop;
        InitCoop();
    }

    FindCamera(gd);
}

void WI_Ticker()
{
    SYS_ASSERT(gamestate == GS_INTERMISSION);
    const gamedef_c *gd = worldint.gamedef;
    SYS_ASSERT(gd);

    // Music starts on the first tic rather than in WI_Start; the same counter then times the
    // counting sound.
    if (++scr.bcnt == 1)
        S_ChangeMusic(gd->music, true);

    // The flag stays set until a step uses it up, so a press is not lost between tics.
    if (WI_CheckForAccelerate())
        scr.acceleratestage = true;

    UpdateAnimations();

    switch (scr.state)
    {
    case 1:
        // Ends the view after 140 tics or on a press. The count is lowered first, so it changes in
        // either case.
        if (--scr.cnt == 0 || scr.acceleratestage)
        {
            scr.state = -1;
            scr.acceleratestage = false;
            scr.cnt = FINALE_WAIT_TICS;
        }
        else
            scr.snl_pointeron = (scr.cnt & 31) < 20;
        break;
    case -1:
        // The count passes 0 once and then goes negative, so further tics in this state do not
        // start the finale again.
        if (--scr.cnt == 0)
            StartFinale();
        break;
    case 0:
        if (mode == MODE_Deathmatch)
            UpdateDeathmatch(gd);
        else if (mode == MODE_Coop)
            UpdateCoop(gd);
        else
            UpdateSingle(gd);
        break;
    default:
        break;
    }
}

void WI_Drawer()
{
    SYS_ASSERT(gamestate == GS_INTERMISSION);
    HUD_Reset();
    DrawBackground();

    switch (scr.state)
    {
    case -1:
        // Keeps the pointer steady during the last wait instead of leaving it in whichever blink
        // phase it had.
        scr.snl_pointeron = true;
        DrawNextLocation();
        break;
    case 1:
        DrawNextLocation();
        break;
    case 0:
        if (mode == MODE_Deathmatch)
            DrawDeathmatch();
        else if (mode == MODE_Coop)
            DrawCoop();
        else
            DrawSingle();
        break;
    default:
        break;
    }
}

// Forgets the map and its finished marks, so the next WI_Start rebuilds them even for the same
// game. WI_Ticker asserts on the gamedef cleared here and must not run again before that.
void WI_Clear()
{
    worldint = world_s();
}
