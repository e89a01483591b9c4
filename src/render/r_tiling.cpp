// Tiling a texture at its picture's own size: cutting a convex polygon
// into one piece per repeat of the picture (see r_tiling.h).
#include "src/render/r_tiling.h"

#include <cmath>

namespace
{
// A cut closer than this to the polygon's own edge (in repeats) is not
// made: the sliver it would leave is far narrower than a texel, and
// leaving it out keeps a surface within one repeat whole.
constexpr double EDGE_SLACK = 1.0 / 4096;

float &Coord(tile_corner_s &c, bool along_t)
{
    return along_t ? c.t : c.s;
}

// The point of the edge a–b where the coordinate is `value`. Neighbouring
// pieces meet the same edge from opposite sides, walking it in opposite
// directions; interpolating always from its lower end gives both the very
// same point, so no crack can open between them.
tile_corner_s Crossing(tile_corner_s a, tile_corner_s b, bool along_t, float value)
{
    if (Coord(b, along_t) < Coord(a, along_t))
        std::swap(a, b);
    const float r = (value - Coord(a, along_t)) / (Coord(b, along_t) - Coord(a, along_t));
    tile_corner_s x = {a.pos + (b.pos - a.pos) * r, a.s + (b.s - a.s) * r, a.t + (b.t - a.t) * r};
    Coord(x, along_t) = value;
    return x;
}

// Splits the convex polygon `poly` where the coordinate equals `value`:
// the part below goes to `below`, the rest stays in `poly`. Both parts get
// the same corners on the cut.
void Split(std::vector<tile_corner_s> *poly, std::vector<tile_corner_s> *below,
           std::vector<tile_corner_s> *above, bool along_t, float value)
{
    below->clear();
    above->clear();
    const size_t n = poly->size();
    for (size_t i = 0; i < n; i++)
    {
        tile_corner_s &a = (*poly)[i];
        tile_corner_s &b = (*poly)[(i + 1) % n];
        const float da = Coord(a, along_t) - value, db = Coord(b, along_t) - value;
        if (da <= 0)
            below->push_back(a);
        if (da >= 0)
            above->push_back(a);
        if ((da < 0 && db > 0) || (da > 0 && db < 0))
        {
            const tile_corner_s x = Crossing(a, b, along_t, value);
            below->push_back(x);
            above->push_back(x);
        }
    }
    poly->swap(*above);
}

// Beyond this many repeats from the origin a float coordinate holds no
// fraction of a repeat: the cuts could not be told apart, and the repeats
// would not even count up one by one.
constexpr double FARTHEST_REPEAT = 16777216.0;

// The repeats first .. last that the coordinates lo .. hi touch, `period`
// apart; false when they are not finite or lie too far out to cut.
bool RepeatsTouched(double lo, double hi, double period, double *first, double *last)
{
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return false;
    if (std::fabs(lo / period) > FARTHEST_REPEAT || std::fabs(hi / period) > FARTHEST_REPEAT)
        return false;
    *first = std::floor(lo / period + EDGE_SLACK);
    *last = std::floor(hi / period - EDGE_SLACK);
    if (*last < *first)
        *last = *first;
    return true;
}
}  // namespace

bool tile_pieces_c::Cut(const tile_corner_s *corners, int count, float period_s, float period_t)
{
    verts.clear();
    coords.clear();
    pieces.clear();
    const bool cut_s = period_s < 1, cut_t = period_t < 1;
    if ((!cut_s && !cut_t) || count < 3)
        return false;

    double s_lo = corners[0].s, s_hi = s_lo, t_lo = corners[0].t, t_hi = t_lo;
    for (int i = 1; i < count; i++)
    {
        s_lo = std::fmin(s_lo, corners[i].s);
        s_hi = std::fmax(s_hi, corners[i].s);
        t_lo = std::fmin(t_lo, corners[i].t);
        t_hi = std::fmax(t_hi, corners[i].t);
    }

    // In a direction that is not cut the whole polygon is one repeat, kept
    // where it is.
    double s_first = 0, s_last = 0, t_first = 0, t_last = 0;
    if (cut_s && !RepeatsTouched(s_lo, s_hi, period_s, &s_first, &s_last))
        return false;
    if (cut_t && !RepeatsTouched(t_lo, t_hi, period_t, &t_first, &t_last))
        return false;
    if ((s_last - s_first + 1) * (t_last - t_first + 1) > MAX_PIECES)
        return false;

    // Strips across s, from the lowest repeat up, each cut into pieces up t;
    // every cut lies strictly inside the polygon's range.
    rest_s.assign(corners, corners + count);
    for (double ks = s_first; ks <= s_last; ks++)
    {
        if (ks < s_last)
            Split(&rest_s, &strip, &scratch, false, float((ks + 1) * period_s));
        else
            strip.swap(rest_s);
        for (double kt = t_first; kt <= t_last && strip.size() >= 3; kt++)
        {
            if (kt < t_last)
                Split(&strip, &piece, &scratch, true, float((kt + 1) * period_t));
            else
                piece.swap(strip);
            if (piece.size() < 3)
                continue;
            pieces.push_back({int(verts.size()), int(piece.size()),
                              cut_s ? float(-ks * period_s) : 0.0f,
                              cut_t ? float(-kt * period_t) : 0.0f});
            for (const tile_corner_s &c : piece)
            {
                verts.push_back(c.pos);
                coords.push_back(plib::vec2_c(c.s, c.t));
            }
        }
    }
    return true;
}
