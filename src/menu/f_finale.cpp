// The finale screens.
#include "src/menu/f_finale.h"

#include <GL/glew.h>

#include <climits>
#include <cmath>
#include <string>

#include "qsl/attacks.h"
#include "qsl/games.h"
#include "qsl/language.h"
#include "qsl/levels.h"
#include "qsl/sounds.h"
#include "qsl/states.h"
#include "qsl/things.h"
#include "src/menu/am_map.h"
#include "src/engine/e_input.h"
#include "src/engine/e_loop.h"
#include "src/engine/e_player.h"
#include "src/hud/hu_draw.h"
#include "src/system/i_system.h"
#include "src/engine/m_random.h"
#include "src/play/p_action.h"
#include "src/render/r_md2.h"
#include "src/render/r_md5.h"
#include "src/render/r_model.h"
#include "src/render/r_weapon.h"
#include "src/sound/s_music.h"
#include "src/sound/s_sound.h"
#include "src/render/v_colour.h"
#include "src/render/w_image.h"

namespace
{
// Tics into a stage before a key press counts.
constexpr int KEY_DELAY_TICS = 35;
// The text types from this tic of its stage, one line per 11 units.
constexpr int TEXT_START_TIC = 10;
constexpr int TEXT_LINE_HEIGHT = 11;
// A line that reaches this many characters is broken even without a newline in the text.
constexpr int TEXT_LINE_LIMIT = 197;
// The end scroller: the scroll begins at tic 230 and is over at 870; the
// closing letters come from 1130, and a skip jumps to 1100.
constexpr int BUNNY_SCROLL_START = 230;
constexpr int BUNNY_SKIP_TO = 1100;
constexpr int BUNNY_LETTERS_START = 1130;
constexpr int BUNNY_LETTERS_STEP_START = 1180;
// The cast call's rhythm: an attack every 24 state changes, one lasting at
// most 24 more, and a death shown for at most 30 state changes.
constexpr int CAST_ATTACK_FRAMES = 24;
constexpr int CAST_ATTACK_END_FRAMES = 48;
// CastTicker tests for more than this, so a looping death ends once 30 state changes have gone by.
constexpr int CAST_DEATH_FRAMES = 29;
constexpr int CAST_FOREVER_TICS = 15;
constexpr unsigned CAST_TITLE_COLOUR = 0xFFFF18;

// Borrowed from the caller of F_StartFinale, not copied: the definition must stay alive while its
// stages run.
const map_finaledef_c *finale = nullptr;
int finalestage = f_done;
// Tics since the stage began, or since the current picture came up. Skipping text or the scroller
// moves it forward.
int finalecount = 0;
gameaction_e newgameaction = GA_NONE;
std::string finaletext;
const image_c *finale_textback = nullptr;
unsigned finale_textcol = HUD_NO_COLOUR;
int picnum = 0;
// Set by F_Responder and used up by the stage's ticker, so a key press takes effect on the next
// tic, not inside the event handler.
bool skip_finale = false;

mobjtype_c *castorder = nullptr;
const char *casttitle = "";
int caststate = 0;
int casttics = 0;
// State changes since the member appeared, began to die or ended its last attack. It runs on
// through an attack, so 24 starts one and 48 cuts it off.
int castframes = 0;
bool castdeath = false;
bool castonmelee = false;
bool castattacking = false;
// The last END picture step that had its shot sound.
int laststage = 0;

sfx_s *sfx_pistol = nullptr;

void Sound(sfx_s *sfx)
{
    S_StartFX(sfx, SNCAT_INTERFACE, nullptr, 0);
}

bool HasText(const map_finaledef_c *f)
{
    const char *text = f->text;
    return text && text[0];
}

// The number after a member's; past the largest the call starts again.
int NextCastNumber(int castnum)
{
    // Adding one to INT_MAX would be undefined, so the wrap is written out.
    return castnum < INT_MAX ? castnum + 1 : INT_MIN;
}

// The cast member of that number by the usual rule (the next number up,
// else the first again); members without a chase state cannot be shown and
// are passed over. Null when the cast has no member to show.
mobjtype_c *CastMember(int castnum)
{
    mobjtype_c *m = mobjtypes.LookupCastMember(castnum);
    for (int tries = 0; m && !m->chase_state; tries++)
    {
        // Without this bound, a cast whose members all lack a chase state would be walked round
        // forever.
        if (tries >= mobjtypes.GetSize())
            return nullptr;
        m = mobjtypes.LookupCastMember(NextCastNumber(m->castorder));
    }
    return m;
}

bool HasStage(const map_finaledef_c *f, int stage)
{
    switch (stage)
    {
    case f_text: return HasText(f);
    case f_pic: return f->pics.GetSize() > 0;
    case f_bunny: return f->dobunny;
    // A cast without members counts as no cast.
    case f_cast: return f->docast && CastMember(2) != nullptr;
    default: return false;
    }
}

// The search includes `from` itself and relies on f_done being numbered above the real stages.
// F_StartFinale begins at f_text, MoveOn one past the current stage.
int FindStage(const map_finaledef_c *f, int from)
{
    for (int stage = from; stage < f_done; stage++)
        if (HasStage(f, stage))
            return stage;
    return f_done;
}

// A state that lasts forever has negative tics; it gets 15 here so that the countdown in
// CastTicker still ends and the call can go on.
int StateTics(int state)
{
    int tics = states[state].tics;
    return tics < 0 ? CAST_FOREVER_TICS : tics;
}

// Entering a state makes no sound and runs no action. CastTicker looks at the action when the
// state's tics have run out.
void CastSetState(int state)
{
    caststate = state;
    casttics = StateTics(state);
}

// Puts a member on show, walking, with all attack and death progress cleared. The member must have
// a chase state, which CastMember ensures for any it returns.
void CastNewMember(mobjtype_c *member)
{
    castorder = member;
    SYS_ASSERT(castorder && castorder->chase_state);
    const char *title = castorder->cast_title;
    // A missing title or a failed translation falls back to the member's own name. Only the
    // pointer is kept, so the string must outlive its display.
    const char *translated = title && title[0] ? language[title] : nullptr;
    casttitle = translated ? translated : castorder->name.c_str();
    castdeath = false;
    castframes = 0;
    castonmelee = false;
    castattacking = false;
    CastSetState(castorder->chase_state);
}

// Without a current map or episode the music already playing is left alone.
void StartSpecialMusic()
{
    if (currmap && currmap->episode)
        S_ChangeMusic(currmap->episode->special_music, true);
}

// Prepares whichever stage finalestage names, so that must be set first. The count restarts here,
// and with it the delay before keys are accepted.
void StartStage()
{
    finalecount = 0;
    switch (finalestage)
    {
    case f_text:
    {
        const char *text = language[finale->text];
        // Assigning a null pointer to a std::string is undefined, hence the empty text.
        finaletext = text ? text : "";
        S_ChangeMusic(finale->music, true);
        break;
    }
    case f_pic:
        picnum = 0;
        break;
    case f_cast:
        // HasStage found a member from this same number before the stage was chosen, so the result
        // is not null.
        CastNewMember(CastMember(2));
        laststage = 0;
        StartSpecialMusic();
        break;
    case f_bunny:
        laststage = 0;
        StartSpecialMusic();
        break;
    default:
        break;
    }
    // A button held from the game is no press on this screen.
    for (player_s *p : players)
        if (p)
            p->cmd.button_bits = p->cmd.xbutton_bits = 0;
}

// Goes to the next stage that has something to show, or leaves the finale. Only the text and
// picture tickers call it; the scroller and the cast call stay up until something outside them
// changes the game state.
void MoveOn()
{
    int next = FindStage(finale, finalestage + 1);
    if (next != f_done)
    {
        if (gamestate != GS_INTERMISSION)
            E_ForceWipe();
        finalestage = next;
        StartStage();
        return;
    }
    // With no action to follow the finale would leave nothing on the screen
    // and no way on: the game ends as End Game ends it.
    E_ForceWipe();
    gameaction = newgameaction != GA_NONE ? newgameaction : GA_END_GAME;
    gamestate = GS_NONE;
    finalestage = f_done;
}

//
// The text
//

// Whether the text types at all: a speed of 0, below or not a number shows
// the whole text at once.
bool TextTypes()
{
    // The comparison is already false for a NaN, and isfinite rules out infinity. TextShown
    // depends on this before it divides by the speed.
    return finale->text_speed > 0 && std::isfinite(finale->text_speed);
}

// The tic at which every character shows.
long long TextCompleteTic()
{
    if (!TextTypes())
        return TEXT_START_TIC;
    // The speed is in tics per character: 100 characters at speed 3 are complete at tic 10 + 300 =
    // 310. The cap below keeps the result within an int for TextTicker.
    double tic = TEXT_START_TIC + std::ceil(finaletext.size() * (double)finale->text_speed);
    return tic < 1e9 ? (long long)tic : (long long)1e9;
}

// A key during typing only completes the text; a further key, or text_wait more tics, moves on.
// With completion at 310 and a wait of 150, the stage ends by itself at tic 460. Text complete
// before keys are accepted is left by the first key.
void TextTicker()
{
    long long complete = TextCompleteTic();
    if (finalecount < complete)
    {
        if (skip_finale)
        {
            finalecount = (int)complete;
            skip_finale = false;
        }
        return;
    }
    if (skip_finale || finalecount >= complete + finale->text_wait)
    {
        skip_finale = false;
        MoveOn();
    }
}

// Partial characters round down: at speed 3, tic 16 shows (16 - 10) / 3 = 2. The size is compared
// before the cast so that a large quotient cannot overflow the int.
int TextShown()
{
    if (finalecount <= TEXT_START_TIC)
        return 0;
    if (!TextTypes())
        return (int)finaletext.size();
    double shown = (finalecount - TEXT_START_TIC) / (double)finale->text_speed;
    return shown >= (double)finaletext.size() ? (int)finaletext.size() : (int)shown;
}

// Lays the text out anew on every draw from the characters shown so far. Lines break at newlines
// and at the length limit, not by their width on screen.
void DrawText()
{
    if (finale_textback)
        HUD_TileImage(0, 0, 320, 200, finale_textback);

    HUD_SetFont();
    HUD_SetScale();
    HUD_SetTextColor(finale_textcol);

    int shown = TextShown();
    std::string line;
    float y = 10;
    for (int i = 0; i < shown; i++)
    {
        char c = finaletext[i];
        // The character that meets a full line starts the next one, while a newline is dropped
        // after its break.
        if (c == '\n' || line.size() >= (size_t)TEXT_LINE_LIMIT)
        {
            HUD_DrawText(10, y, line.c_str());
            y += TEXT_LINE_HEIGHT;
            line.clear();
            if (c == '\n')
                continue;
        }
        line += c;
    }
    HUD_DrawText(10, y, line.c_str());
    HUD_Reset();
}

//
// The pictures
//

void PicTicker()
{
    // With a picwait of 150 the picture changes on tic 151. Resetting the count also restarts the
    // key delay, so one key press cannot run through several pictures.
    if (skip_finale || finalecount > finale->picwait)
    {
        finalecount = 0;
        skip_finale = false;
        picnum++;
    }
    if (picnum >= finale->pics.GetSize())
        MoveOn();
}

void DrawPic()
{
    if (picnum < finale->pics.GetSize())
        HUD_StretchImage(0, 0, 320, 200, W_ImageLookup(finale->pics[picnum], INS_Graphic, 0));
}

//
// The end scroller
//

void BunnyTicker()
{
    // From tic 1100 on there is nothing left to skip; jumping back to 1100 would replay the
    // letters.
    if (finalecount > BUNNY_SKIP_TO - 1)
        return;
    if (skip_finale)
    {
        finalecount = BUNNY_SKIP_TO;
        skip_finale = false;
    }
}

void DrawBunny()
{
    // One unit every two tics, held to 0 to 320, so 640 tics in all. At tic 430 s is 100: PFUB2
    // lies at -220 and PFUB1 at 100, edge to edge, both sliding right.
    int s = (finalecount - BUNNY_SCROLL_START) / 2;
    s = s < 0 ? 0 : s > 320 ? 320 : s;
    HUD_StretchImage((float)(s - 320), 0, 320, 200, W_ImageLookup("PFUB2", INS_Graphic, 0));
    HUD_StretchImage((float)s, 0, 320, 200, W_ImageLookup("PFUB1", INS_Graphic, 0));

    if (finalecount < BUNNY_LETTERS_START)
        return;
    int stage = 0;
    if (finalecount < BUNNY_LETTERS_STEP_START)
        laststage = 0;
    else
    {
        // A step every 5 tics: END0 until 1184, END1 at 1185, END6 from 1210 on.
        stage = (finalecount - BUNNY_LETTERS_STEP_START) / 5;
        if (stage > 6)
            stage = 6;
        // The sound is started from drawing code, which may run several times within one step;
        // laststage keeps it to one shot per step.
        if (stage > laststage)
        {
            Sound(sfx_pistol);
            laststage = stage;
        }
    }
    char name[16];
    snprintf(name, sizeof(name), "END%i", stage);
    HUD_DrawImage(108, 68, W_ImageLookup(name, INS_Graphic, 0));
}

//
// The cast call
//

// The sound an attack makes as it is launched; none where a link is
// missing.
sfx_s *RangeSound(const atkdef_c *range)
{
    if (!range)
        return nullptr;
    switch (range->attackstyle)
    {
    case ATK_SPAWNER:
        // The spawned thing's own ranged attack supplies the sound, looked up one level deep only.
        if (range->spawned_thing && range->spawned_thing->rangeattack)
            return range->spawned_thing->rangeattack->initsound;
        return nullptr;
    case ATK_SHOT: return range->sound;
    case ATK_TRACKER:
    case ATK_SKULLFLY: return range->initsound;
    // Other styles are heard through the thing they launch, by its sighting sound.
    default: return range->implicit_thing ? range->implicit_thing->sighting_sound : nullptr;
    }
}

// The state's action is never run here; its function pointer is only compared to choose a sound.
// The activesound test stands before the walking one, so when its random draw succeeds it replaces
// the walk sound for that state.
void CastStateSound(const state_s &st)
{
    const atkdef_c *close = castorder->closecombat;
    const atkdef_c *range = castorder->rangeattack;
    auto action = st.action;
    if (action == P_ActMakeCloseAttemptSound)
        Sound(close ? close->initsound : nullptr);
    else if (action == P_ActMeleeAttack)
        Sound(close ? close->sound : nullptr);
    else if (action == P_ActMakeRangeAttemptSound)
        Sound(range ? range->initsound : nullptr);
    else if (action == P_ActRangeAttack)
        Sound(RangeSound(range));
    else if (action == P_ActComboAttack)
        Sound(castonmelee && close ? close->sound : RangeSound(range));
    else if (castorder->activesound && !castdeath && M_Random() < 2)
        Sound(castorder->activesound);
    else if (action == P_ActWalkSoundChase)
        Sound(castorder->walksound);
}

// A key kills the member; one without death states shrugs it off.
void CastKill()
{
    int death = castorder->death_state;
    // A draw of 0 to 31 picks the overkill death when there is one. It also serves below as the
    // only death of a member without an ordinary one.
    if (castorder->overkill_state && M_Random() <= 31)
        death = castorder->overkill_state;
    if (!death)
        death = castorder->overkill_state;
    if (!death)
        return;
    castdeath = true;
    CastSetState(death);
    // Counting from zero gives the death its full allowance, and clearing castattacking keeps
    // CastTicker from putting the dying member back into its chase state.
    castframes = 0;
    castattacking = false;
    Sound(castorder->deathsound);
}

// Melee and missile attacks take turns, melee first for a new member. If the kind whose turn it is
// has no state, the flag is flipped back and the other is used. A member with neither walks on,
// and is not tried again once castframes has passed 24.
void CastStartAttack()
{
    castonmelee = !castonmelee;
    int attack = castonmelee ? castorder->melee_state : castorder->missile_state;
    if (!attack)
    {
        castonmelee = !castonmelee;
        attack = castonmelee ? castorder->melee_state : castorder->missile_state;
    }
    if (!attack)
        return;
    castattacking = true;
    CastSetState(attack);
    Sound(castorder->combat_sound);
}

// Runs one tic of the call: a key kills a living member and is swallowed by a dying one. Once the
// state's tics are used up, the member is replaced or goes on to its next state, then an attack
// may start or end.
void CastTicker()
{
    if (skip_finale)
    {
        skip_finale = false;
        if (!castdeath)
        {
            CastKill();
            return;
        }
    }

    // A state of 4 tics is left on the fourth tic; one of 0 tics still takes one.
    if (--casttics > 0)
        return;

    const state_s &st = states[caststate];
    // The member is done when its state lasts forever, leads nowhere, or its death has gone on too
    // long. That last test is needed for death states that loop.
    if (st.tics == -1 || st.next_state == 0 || (castdeath && castframes > CAST_DEATH_FRAMES))
    {
        CastNewMember(CastMember(NextCastNumber(castorder->castorder)));
        Sound(castorder->sighting_sound);
        return;
    }

    // This must come before the state changes, as the sound belongs to the state being left.
    CastStateSound(st);

    int next = st.next_state;
    if (st.action == P_ActJump && st.jump_state && M_Random() < 64)
        next = st.jump_state;
    if (next)
        CastSetState(next);

    castframes++;
    // A death counts through 24 as well, so castdeath has to be checked or the dying member would
    // attack.
    if (castframes == CAST_ATTACK_FRAMES && !castdeath)
        CastStartAttack();

    // An attack ends when its states lead back to the chase state, or is cut off at 48 if they do
    // not. Zeroing castframes puts the next attack 24 changes later.
    if (castattacking &&
        (castframes == CAST_ATTACK_END_FRAMES || caststate == castorder->chase_state))
    {
        castattacking = false;
        castframes = 0;
        CastSetState(castorder->chase_state);
    }
}

// A member in a model state, drawn flat with its own depth so that its
// near faces hide its far ones; the 2D layer around it draws without. A
// skeletal model stands in its state's pose and its meshes' own skins, as
// in the world.
void DrawCastModel(const state_s &st, float x, float y, float sx, float sy)
{
    modeldef_c *def = W_GetModel(st.sprite);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    if (def->md2)
    {
        const int skin_num = castorder->model_skin;
        const image_c *skin =
            (skin_num >= 0 && skin_num < MODEL_SKINS) ? def->skins[skin_num].skin : nullptr;
        // A skin number out of range and an empty skin slot both end up with the dummy skin.
        if (!skin)
            skin = W_ImageForDummySkin();
        MD2_RenderModel_2D(def->md2.get(), skin, st.frame, x, y, sx, sy, castorder);
    }
    else
        MD5_RenderModel_2D(def, st.md5_anim, st.frame, x, y, sy);
    glDisable(GL_DEPTH_TEST);
}

void DrawCast()
{
    HUD_StretchImage(0, 0, 320, 200, W_ImageLookup("BOSSBACK", INS_Graphic, 0));
    HUD_SetAlignment(0, -1);
    HUD_SetTextColor(CAST_TITLE_COLOUR);
    HUD_DrawText(160, 180, casttitle);
    HUD_Reset();

    const state_s &st = states[caststate];
    float x, y, sx, sy;
    HUD_GetCastPosition(&x, &y, &sx, &sy);

    if (st.flags & STATEF_MODEL)
    {
        DrawCastModel(st, x, y, sx, sy);
        return;
    }

    bool flip = false;
    const image_c *image = R2_GetOtherSprite(st.sprite, st.frame, &flip);
    if (!image)
        return;

    float k = castorder->scale;
    float yscale = sy * k;
    float xscale = sx * castorder->aspect * k;
    float w = image->actual_w * image->scale_x;
    float h = image->actual_h * image->scale_y;
    float ox = image->offset_x * image->scale_x;
    float oy = image->offset_y * image->scale_y;

    // Flipping mirrors the sprite's offset about x too. With w 40, ox 5, xscale 1 and x 160, the
    // left edge is 135 unflipped and 145 flipped, so the spans 135 to 175 and 145 to 185 mirror
    // each other around 160.
    float left = flip ? x - (w / 2 - ox) * xscale : x - (w / 2 + ox) * xscale;
    float bottom = y + oy * yscale;
    // The picture may fill only part of its texture: 40 of 64 texels gives 0.625. A total of zero
    // would divide by zero, so it counts as fully used.
    float tx = image->total_w ? (float)image->actual_w / image->total_w : 1;
    float ty = image->total_h ? (float)image->actual_h / image->total_h : 1;
    HUD_RawImage(left, bottom, left + w * xscale, bottom + h * yscale, image, flip ? tx : 0, 0,
                 flip ? 0 : tx, ty, 1.0f, HUD_NO_COLOUR, castorder->palette_remap);
}
}  // namespace

// Returns a copy of the progress, so later tics do not alter it; castorder still points at the
// shared member definition.
finale_screen_s F_Screen()
{
    finale_screen_s s;
    s.stage = finalestage;
    s.count = finalecount;
    s.picnum = picnum;
    s.castorder = castorder;
    s.caststate = caststate;
    s.casttics = casttics;
    s.castframes = castframes;
    s.castdeath = castdeath;
    s.castonmelee = castonmelee;
    s.castattacking = castattacking;
    return s;
}

void F_StartFinale(const map_finaledef_c *F, gameaction_e newaction)
{
    SYS_ASSERT(F);
    newgameaction = newaction;
    automapactive = false;

    int stage = FindStage(F, f_text);
    // With nothing to show, the game state stays as it is and the action is requested at once.
    // GA_NONE leaves any pending gameaction untouched.
    if (stage == f_done)
    {
        if (newaction != GA_NONE)
            gameaction = newaction;
        return;
    }

    if (!sfx_pistol)
        sfx_pistol = sfxdefs.GetEffect("PISTOL");

    finale = F;
    finalestage = stage;
    skip_finale = false;
    finale_textback = nullptr;
    // The flat wins when both are named. With neither, the pointer stays null and DrawText paints
    // no background.
    if (F->text_flat[0])
        finale_textback = W_ImageLookup(F->text_flat, INS_Flat, 0);
    else if (F->text_back[0])
        finale_textback = W_ImageLookup(F->text_back, INS_Graphic, 0);
    finale_textcol = F->text_colmap ? (unsigned)V_GetFontColor(F->text_colmap) : HUD_NO_COLOUR;
    gamestate = GS_FINALE;
    StartStage();
}

void F_Ticker()
{
    SYS_ASSERT(gamestate == GS_FINALE);
    // The count rises before the stage's ticker runs, so a stage's first tic sees 1.
    finalecount++;
    switch (finalestage)
    {
    case f_text: TextTicker(); break;
    case f_pic: PicTicker(); break;
    case f_bunny: BunnyTicker(); break;
    case f_cast: CastTicker(); break;
    default: I_Error("F_Ticker: bad finalestage #%d\n", finalestage);
    }
}

bool F_Responder(event_t *ev)
{
    SYS_ASSERT(gamestate == GS_FINALE);
    // Keys count from tic 36 of the stage or picture; earlier ones are reported as unused.
    if (ev->type != ev_keydown || finalecount <= KEY_DELAY_TICS)
        return false;
    skip_finale = true;
    return true;
}

void F_Drawer()
{
    SYS_ASSERT(gamestate == GS_FINALE);
    HUD_Reset();
    switch (finalestage)
    {
    case f_text: DrawText(); break;
    case f_pic: DrawPic(); break;
    case f_bunny: DrawBunny(); break;
    case f_cast: DrawCast(); break;
    default: I_Error("F_Drawer: bad finalestage #%d\n", finalestage);
    }
}
