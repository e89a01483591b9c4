// The automap: its view state (centre, zoom, follow, grid, reveal level,
// marks), its keys and ticker, and its drawing of the level's segs, things
// and marks into a HUD rectangle through the HUD line primitive.
#include "src/menu/am_map.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "qsl/language.h"
#include "qsl/things.h"
#include "src/engine/con_main.h"
#include "src/engine/con_var.h"
#include "src/engine/e_input.h"
#include "src/engine/e_keys.h"
#include "src/engine/g_game.h"
#include "src/hud/hu_draw.h"
#include "src/hud/hu_stuff.h"
#include "src/hud/hu_style.h"
#include "src/system/i_system.h"
#include "src/menu/m_cheat.h"
#include "src/play/p_player.h"
#include "src/play/p_level.h"

// Wall lines thick and antialiased; grid spacing in map units.
cvar_c am_smoothing;
cvar_c am_gridsize;

bool rotatemap = false;
int key_map = 0x9;
int key_am_up = 0xAD, key_am_down = 0xAF, key_am_left = 0xAC, key_am_right = 0xAE;
int key_am_zoomin = 0x3D, key_am_zoomout = 0x2D;
int key_am_follow = 0x66, key_am_grid = 0x67, key_am_mark = 0x6D, key_am_clear = 0x63;

bool automapactive = false;

unsigned am_colors[AM_NUM_COLORS] = {
    0x282870,  // grid
    0x707070,  // all-map view, revealed flat lines
    0xFF0000,  // walls
    0xC08050,  // floor steps up to 24 units
    0xC08050,  // higher floor steps, different extra floors
    0xDCDC00,  // ceiling changes
    0x00C8C8,  // revealed secret lines
    0xFFFFFF,  // players
    0x00FF00,  // living monsters
    0xDC0000,  // dead monsters
    0x0000FF,  // pick-ups
    0xFFBC00,  // missiles
    0x783C1E,  // other things
};

// Each player's arrow in a network game, by player number mod 8.
static const unsigned player_colors[8] = {0x05FF05, 0x505050, 0xA06432, 0xFFFFFF,
                                          0xFFB005, 0xAAAAAA, 0xFF0505, 0xFFB9E1};

namespace
{
struct mpoint_t
{
    float x, y;
};

struct mline_t
{
    mpoint_t a, b;
};

// Shapes in units of the object's radius, x forward and y to the left.
const mline_t thin_triangle_guy[] = {
    {{-0.5f, -0.7f}, {1.0f, 0.0f}},
    {{1.0f, 0.0f}, {-0.5f, 0.7f}},
    {{-0.5f, 0.7f}, {-0.5f, -0.7f}},
};

const mline_t player_arrow[] = {
    {{-0.875f, 0.0f}, {1.0f, 0.0f}},       // stem
    {{1.0f, 0.0f}, {0.5f, 0.25f}},         // head
    {{1.0f, 0.0f}, {0.5f, -0.25f}},
    {{-0.875f, 0.0f}, {-1.125f, 0.25f}},   // tail
    {{-0.875f, 0.0f}, {-1.125f, -0.25f}},
    {{-0.625f, 0.0f}, {-0.875f, 0.25f}},
    {{-0.625f, 0.0f}, {-0.875f, -0.25f}},
};

// The arrow with narrower feathers and a monogram along the stem.
const mline_t cheat_player_arrow[] = {
    {{-0.875f, 0.0f}, {1.0f, 0.0f}},
    {{1.0f, 0.0f}, {0.5f, 0.167f}},
    {{1.0f, 0.0f}, {0.5f, -0.167f}},
    {{-0.875f, 0.0f}, {-1.125f, 0.167f}},
    {{-0.875f, 0.0f}, {-1.125f, -0.167f}},
    {{-0.625f, 0.0f}, {-0.875f, 0.167f}},
    {{-0.625f, 0.0f}, {-0.875f, -0.167f}},
    {{-0.5f, 0.0f}, {-0.5f, -0.167f}},
    {{-0.5f, -0.167f}, {-0.333f, -0.167f}},
    {{-0.333f, -0.167f}, {-0.333f, 0.25f}},
    {{-0.167f, 0.0f}, {-0.167f, -0.167f}},
    {{-0.167f, -0.167f}, {0.0f, -0.167f}},
    {{0.0f, -0.167f}, {0.0f, 0.25f}},
    {{0.167f, 0.25f}, {0.167f, -0.143f}},
    {{0.167f, -0.143f}, {0.198f, -0.174f}},
    {{0.198f, -0.174f}, {0.267f, -0.143f}},
};

constexpr float MIN_SCALE = 1.0f;
constexpr float MAX_SCALE = 200.0f;
constexpr float INITIAL_SCALE = 4.0f;
constexpr float ZOOM_IN = 1.03f;
constexpr float ZOOM_OUT = 0.9708738f;  // 1 / ZOOM_IN
constexpr float WHEEL_IN = 1.32f;
constexpr float WHEEL_OUT = 0.7575758f;  // 1 / WHEEL_IN
// HUD units a pan key moves the view per tic.
constexpr float PAN_STEP = 6.1f;
// Floor steps higher than this are drawn as cliffs.
constexpr float MAX_STEP = 24.0f;

constexpr int NUM_MARKS = 9;
constexpr float MARK_UNUSED = -777.0f;
constexpr int MAX_GRID_LINES = 1023;
constexpr float GRID_REACH = 40000.0f;

// Line flags the map reads.
constexpr int LINE_SECRET = 0x20;
constexpr int LINE_NOT_ON_MAP = 0x80;

bool stopped = true;
bool followplayer = true;
int grid = 0;
bool show_allmap = false;
bool show_walls = false;
bool show_things = false;
int cheating = 0;

float m_cx = 0, m_cy = 0;
float m_scale = INITIAL_SCALE;
// Per-tic factor while a zoom key is held; -1 none.
float zooming = -1;
float panning_x = 0, panning_y = 0;

float map_min_x, map_min_y, map_max_x, map_max_y;
float map_size;

mpoint_t markpoints[NUM_MARKS];
int markpointnum = 0;

bool cheat_word_set = false;

// The drawing in progress: its rectangle, focus and HUD units per map
// unit at zoom 1. The last value of f_scale also gives the pan speed.
float f_x, f_y, f_w, f_h;
mobj_s *f_focus = nullptr;
float f_scale = 1.0f;

// Turning every point about the focus object while the map rotates.
bool rotating = false;
float rot_cx, rot_cy, rot_sin, rot_cos;
angle_t rot_angle;

float Clamp(float v, float lo, float hi)
{
    // Written out so that the inverted box of a level without vertices
    // gives a defined answer.
    if (v > hi)
        v = hi;
    if (v < lo)
        v = lo;
    return v;
}

void ClearMarks()
{
    for (mpoint_t &m : markpoints)
        m = {MARK_UNUSED, 0};
    markpointnum = 0;
}

float Scale()
{
    return f_scale * m_scale;
}

mpoint_t Turned(float x, float y)
{
    if (!rotating)
        return {x, y};
    float dx = x - rot_cx, dy = y - rot_cy;
    return {rot_cx + dx * rot_cos - dy * rot_sin, rot_cy + dx * rot_sin + dy * rot_cos};
}

float MapToX(float mx)
{
    return f_x + f_w * 0.5f + std::trunc((mx - m_cx) * Scale());
}

float MapToY(float my)
{
    return f_y + f_h * 0.5f - std::trunc((my - m_cy) * Scale());
}

//----------------------------------------------------------------------------
// Grid

void DrawGrid()
{
    float g = (float)std::max(4, am_gridsize.d);
    unsigned colour = am_colors[AMCOL_Grid];
    int drawn = 0;

    // Vertical lines from the one nearest the centre outward.
    float base = std::trunc(m_cx / g) * g;
    for (int k = 0; drawn < MAX_GRID_LINES; k++)
    {
        float right = MapToX(base + k * g), left = MapToX(base - k * g);
        if (right > f_x + f_w && left < f_x)
            break;
        HUD_SolidLine(right, MapToY(-GRID_REACH), right, MapToY(GRID_REACH), colour, false, false);
        drawn++;
        if (k > 0 && drawn < MAX_GRID_LINES)
        {
            HUD_SolidLine(left, MapToY(-GRID_REACH), left, MapToY(GRID_REACH), colour, false, false);
            drawn++;
        }
    }

    drawn = 0;
    base = std::trunc(m_cy / g) * g;
    for (int k = 0; drawn < MAX_GRID_LINES; k++)
    {
        // Map y grows upward, HUD y downward.
        float above = MapToY(base + k * g), below = MapToY(base - k * g);
        if (above < f_y && below > f_y + f_h)
            break;
        HUD_SolidLine(MapToX(-GRID_REACH), above, MapToX(GRID_REACH), above, colour, false, false);
        drawn++;
        if (k > 0 && drawn < MAX_GRID_LINES)
        {
            HUD_SolidLine(MapToX(-GRID_REACH), below, MapToX(GRID_REACH), below, colour, false,
                          false);
            drawn++;
        }
    }
}

//----------------------------------------------------------------------------
// Segs

// The two sectors' used extra floors differ, counted from the bottom.
bool ExtraFloorsDiffer(const sector_s *front, const sector_s *back)
{
    if (front->exfloor_used != back->exfloor_used)
        return true;
    if (front->exfloor_used == 0 || front == back)
        return false;

    const extrafloor_s *a = front->bottom_ef, *b = back->bottom_ef;
    for (; a && b; a = a->higher, b = b->higher)
        if (a->top_h != b->top_h || a->bottom_h != b->bottom_h)
            return true;
    return a || b;
}

// The colour of a line drawn as normal; false when it is not drawn.
bool NormalLineColour(const seg_s *seg, unsigned *colour)
{
    const sector_s *front = seg->frontsector, *back = seg->backsector;
    int which;
    if (!front || !back)
        which = AMCOL_Wall;
    else if (seg->linedef->flags & LINE_SECRET)
        which = show_walls ? AMCOL_Secret : AMCOL_Wall;
    else if (front->f_h != back->f_h)
        which = std::fabs(front->f_h - back->f_h) > MAX_STEP ? AMCOL_FloorCliff : AMCOL_FloorStep;
    else if (front->c_h != back->c_h)
        which = AMCOL_Ceiling;
    else if (ExtraFloorsDiffer(front, back))
        which = AMCOL_FloorCliff;
    else if (show_walls)
        which = AMCOL_AllMap;
    else
        return false;
    *colour = am_colors[which];
    return true;
}

bool AllMapSeen()
{
    if (!f_focus || !f_focus->player)
        return false;
    return show_allmap || f_focus->player->powers[PW_AllMap] != 0;
}

void DrawSeg(const seg_s *seg)
{
    // Each line is drawn once, from its front side.
    if (seg->miniseg || seg->side != 0)
        return;
    const line_s *line = seg->linedef;
    SYS_ASSERT(line);

    unsigned colour;
    if (line->flags & MLF_Mapped)
    {
        if ((line->flags & LINE_NOT_ON_MAP) && !show_walls)
            return;
        if (!NormalLineColour(seg, &colour))
            return;
    }
    else if (show_walls)
    {
        if (!NormalLineColour(seg, &colour))
            return;
    }
    else if (AllMapSeen() && !(line->flags & LINE_NOT_ON_MAP))
        colour = am_colors[AMCOL_AllMap];
    else
        return;

    mpoint_t a = Turned(seg->v1->x, seg->v1->y), b = Turned(seg->v2->x, seg->v2->y);

    // Points relative to the map's origin, the centre taken off as one
    // shift, so that neighbouring lines meet however the view pans. The
    // line primitive adds its vertical shift upward.
    float s = Scale();
    float ox = f_x + f_w * 0.5f, oy = f_y + f_h * 0.5f;
    float dx = std::trunc(-m_cx * s), dy = std::trunc(-m_cy * s);
    bool smooth = am_smoothing.d != 0;
    HUD_SolidLine(ox + std::trunc(a.x * s), oy - std::trunc(a.y * s), ox + std::trunc(b.x * s),
                  oy - std::trunc(b.y * s), colour, smooth, smooth, dx, dy);
}

//----------------------------------------------------------------------------
// Things

void DrawShape(const mline_t *shape, int count, const mobj_s *mo, unsigned colour)
{
    float r = std::max(2.0f, std::trunc(mo->radius * m_scale * f_scale));
    angle_t angle = mo->angle;
    if (rotating)
        angle += rot_angle;
    float c = M_Cos(angle), s = M_Sin(angle);

    mpoint_t centre = Turned(mo->x, mo->y);
    float cx = MapToX(centre.x), cy = MapToY(centre.y);

    for (int i = 0; i < count; i++)
    {
        const mline_t &l = shape[i];
        float ax = l.a.x * r, ay = l.a.y * r, bx = l.b.x * r, by = l.b.y * r;
        // Map y grows upward, HUD y downward.
        HUD_SolidLine(cx + ax * c - ay * s, cy - (ax * s + ay * c), cx + bx * c - by * s,
                      cy - (bx * s + by * c), colour, false, true);
    }
}

template <int N>
void DrawShape(const mline_t (&shape)[N], const mobj_s *mo, unsigned colour)
{
    DrawShape(shape, N, mo, colour);
}

void DrawThing(const mobj_s *mo)
{
    if (mo->player && mo->player->mo == mo)
    {
        if (netgame)
            DrawShape(player_arrow, mo, player_colors[mo->player->pnum % 8]);
        else if (cheating)
            DrawShape(cheat_player_arrow, mo, am_colors[AMCOL_Player]);
        else
            DrawShape(player_arrow, mo, am_colors[AMCOL_Player]);
        return;
    }
    if (!show_things)
        return;

    int which;
    if (mo->flags & MF_SPECIAL)
        which = AMCOL_Item;
    else if (mo->flags & MF_MISSILE)
        which = AMCOL_Missile;
    else if (mo->extendedflags & EF_MONSTER)
        which = mo->health > 0 ? AMCOL_Monster : AMCOL_DeadMonster;
    else
        which = AMCOL_Thing;
    DrawShape(thin_triangle_guy, mo, am_colors[which]);
}

//----------------------------------------------------------------------------
// The BSP walk

// A child's box {top, bottom, left, right} overlaps the scissor box.
bool BoxVisible(const float *box)
{
    if (rotatemap)
        return true;
    return HUD_ScissorTest(MapToX(box[2]), MapToY(box[0]), MapToX(box[3]), MapToY(box[1]));
}

void DrawSubsector(const subsector_s *sub)
{
    for (const seg_s *seg = sub->segs; seg; seg = seg->sub_next)
        DrawSeg(seg);
    for (const mobj_s *mo = sub->thinglist; mo; mo = mo->snext)
        DrawThing(mo);
}

// Walked with a stack of its own: a level's tree may be deep.
void WalkBsp()
{
    static std::vector<unsigned> pending;
    pending.clear();
    pending.push_back((unsigned)root_node);
    while (!pending.empty())
    {
        unsigned child = pending.back();
        pending.pop_back();
        if (child & NF_SUBSECTOR)
        {
            unsigned index = child & ~NF_SUBSECTOR;
            if (index < (unsigned)numsubsectors)
                DrawSubsector(&subsectors[index]);
            continue;
        }
        const node_s *node = &nodes[child];
        // The second child goes below the first so that the first is
        // drawn first.
        if (BoxVisible(node->bbox[1]))
            pending.push_back((unsigned)node->children[1]);
        if (BoxVisible(node->bbox[0]))
            pending.push_back((unsigned)node->children[0]);
    }
}

void DrawMarks()
{
    HUD_SetFont(automap_style->fonts[TEXT_STYLE_Normal]);
    HUD_SetAlignment(0, 0);
    for (int i = 0; i < NUM_MARKS; i++)
    {
        if (markpoints[i].x == MARK_UNUSED)
            continue;
        mpoint_t p = Turned(markpoints[i].x, markpoints[i].y);
        const char text[2] = {(char)('1' + i), 0};
        HUD_DrawText(MapToX(p.x), MapToY(p.y), text);
    }
    HUD_SetFont();
    HUD_SetAlignment(-1, -1);
}
}  // namespace

void AM_InitLevel()
{
    if (!cheat_word_set)
    {
        cheat_amap.sequence = language["worp"];
        cheat_amap.position = nullptr;
        cheat_word_set = true;
    }

    ClearMarks();

    map_min_x = map_min_y = 9e9f;
    map_max_x = map_max_y = -9e9f;
    for (int i = 0; i < numvertexes; i++)
    {
        map_min_x = std::min(map_min_x, vertexes[i].x);
        map_max_x = std::max(map_max_x, vertexes[i].x);
        map_min_y = std::min(map_min_y, vertexes[i].y);
        map_max_y = std::max(map_max_y, vertexes[i].y);
    }
    map_size = std::max(map_max_x - map_min_x, map_max_y - map_min_y);
    if (numvertexes > 0)
    {
        m_cx = (map_min_x + map_max_x) * 0.5f;
        m_cy = (map_min_y + map_max_y) * 0.5f;
    }
    else
        m_cx = m_cy = 0;

    m_scale = INITIAL_SCALE;
}

void AM_Stop()
{
    automapactive = false;
    stopped = true;
    zooming = -1;
    panning_x = panning_y = 0;
}

bool AM_Responder(event_t *ev)
{
    const int key = ev->value;

    if (ev->type == ev_keydown && E_MatchesKey(key_map, key))
    {
        if (automapactive)
        {
            automapactive = false;
            zooming = -1;
            panning_x = panning_y = 0;
        }
        else
        {
            automapactive = true;
            if (stopped)
            {
                AM_InitLevel();
                stopped = false;
                zooming = -1;
                panning_x = panning_y = 0;
            }
        }
        return true;
    }

    if (!automapactive)
        return false;

    if (ev->type == ev_keyup)
    {
        if (E_MatchesKey(key_am_left, key) || E_MatchesKey(key_am_right, key))
            panning_x = 0;
        if (E_MatchesKey(key_am_up, key) || E_MatchesKey(key_am_down, key))
            panning_y = 0;
        if (E_MatchesKey(key_am_zoomin, key) || E_MatchesKey(key_am_zoomout, key))
            zooming = -1;
        return false;
    }

    if (ev->type != ev_keydown)
        return false;

    if (!followplayer)
    {
        const float d = PAN_STEP / Scale();
        bool pan = true;
        if (E_MatchesKey(key_am_left, key))
            panning_x = -d;
        else if (E_MatchesKey(key_am_right, key))
            panning_x = d;
        else if (E_MatchesKey(key_am_up, key))
            panning_y = d;
        else if (E_MatchesKey(key_am_down, key))
            panning_y = -d;
        else
            pan = false;
        if (pan)
            return true;
    }

    if (E_MatchesKey(key_am_zoomin, key) || E_MatchesKey(key_am_zoomout, key))
    {
        zooming = E_MatchesKey(key_am_zoomin, key) ? ZOOM_IN : ZOOM_OUT;
        return true;
    }

    if (E_MatchesKey(key_am_follow, key))
    {
        followplayer = !followplayer;
        CON_PlayerMessageLDF(consoleplayer1, followplayer ? "AutoMapFollowOn" : "AutoMapFollowOff");
        return true;
    }
    if (E_MatchesKey(key_am_grid, key))
    {
        grid = !grid;
        CON_PlayerMessageLDF(consoleplayer1, grid ? "AutoMapGridOn" : "AutoMapGridOff");
        return true;
    }
    if (E_MatchesKey(key_am_mark, key))
    {
        CON_PlayerMessage(consoleplayer1, "%s %d", language["AutoMapMarkedSpot"], markpointnum);
        markpoints[markpointnum] = {m_cx, m_cy};
        markpointnum = (markpointnum + 1) % NUM_MARKS;
        return true;
    }
    if (E_MatchesKey(key_am_clear, key))
    {
        CON_PlayerMessageLDF(consoleplayer1, "AutoMapMarksClear");
        ClearMarks();
        return true;
    }
    if (key == KEYD_WHEEL_DN || key == KEYD_WHEEL_UP)
    {
        m_scale = Clamp(m_scale * (key == KEYD_WHEEL_DN ? WHEEL_OUT : WHEEL_IN), MIN_SCALE,
                        MAX_SCALE);
        return true;
    }

    if (deathmatch <= 0 && M_CheckCheat(&cheat_amap, (char)key))
    {
        cheating = (cheating + 1) % 3;
        show_walls = cheating > 0;
        show_things = cheating == 2;
    }
    // The key still reaches the cheat matcher and the input responder.
    return false;
}

void AM_Ticker()
{
    if (!automapactive)
        return;
    if (!followplayer)
    {
        m_cx = Clamp(m_cx + panning_x, map_min_x, map_max_x);
        m_cy = Clamp(m_cy + panning_y, map_min_y, map_max_y);
    }
    if (zooming > 0)
        m_scale = Clamp(m_scale * zooming, MIN_SCALE, MAX_SCALE);
}

void AM_Drawer(float x, float y, float w, float h, mobj_s *focus)
{
    f_x = x, f_y = y, f_w = w, f_h = h;
    f_focus = focus;
    f_scale = std::max(w, h) / map_size * 0.5f;
    if (followplayer && focus)
    {
        m_cx = focus->x;
        m_cy = focus->y;
    }

    SYS_ASSERT(automap_style);

    rotating = rotatemap && focus;
    if (rotating)
    {
        rot_angle = ANG90 - focus->angle;
        rot_cx = focus->x;
        rot_cy = focus->y;
        rot_sin = M_Sin(rot_angle);
        rot_cos = M_Cos(rot_angle);
    }

    // Only a scissor box of the caller's clips the grid.
    if (grid && !rotatemap)
        DrawGrid();

    HUD_PushScissor(x, y, x + w, y + h, true);
    WalkBsp();
    HUD_PopScissor();

    DrawMarks();
    rotating = false;
}

void AM_SetColor(int which, unsigned rgb)
{
    SYS_ASSERT(0 <= which && which < AM_NUM_COLORS);
    am_colors[which] = rgb;
}

void AM_GetState(int *state, float *zoom)
{
    *state = (grid ? AMST_Grid : 0) | (show_walls ? AMST_Walls : 0) |
             (show_things ? AMST_Things : 0) | (followplayer ? AMST_Follow : 0) |
             (rotatemap ? AMST_Rotate : 0);
    *zoom = m_scale;
}

void AM_SetState(int state, float zoom)
{
    grid = (state & AMST_Grid) ? 1 : 0;
    show_allmap = (state & AMST_AllMap) != 0;
    show_walls = (state & AMST_Walls) != 0;
    show_things = (state & AMST_Things) != 0;
    followplayer = (state & AMST_Follow) != 0;
    rotatemap = (state & AMST_Rotate) != 0;
    m_scale = zoom;
}
