// Tiling a texture at its picture's own size. A texture is kept at its
// picture's size rounded up to powers of two, and GL repeats it at that
// padded size; a surface whose texture coordinates run past one picture
// is therefore cut into pieces, one per repeat of the picture, each of
// which the caller maps back into the picture by a shift of its texture
// coordinates.
#ifndef KRAG_R_TILING_H
#define KRAG_R_TILING_H

#include <vector>

#include "plib/math_vector.h"

// A polygon corner with its texture coordinates, which must be affine
// functions of the position (as every wall and plane mapping is), so that
// they can be carried along the edges when the polygon is cut.
struct tile_corner_s
{
    plib::vec3_c pos;
    float s, t;
};

// One piece: corners first .. first + count − 1 of the store, and the
// shifts that bring its texture coordinates into one picture.
struct tile_piece_s
{
    int first, count;
    float shift_s, shift_t;
};

// The pieces of one polygon, reused from polygon to polygon.
class tile_pieces_c
{
public:
    // A surface is cut into at most this many pieces; one that needs more
    // (a tiny picture on a huge wall, or a wild scale) is drawn whole.
    static constexpr int MAX_PIECES = 1024;

    // Cuts the convex polygon `corners` into the pieces in which its
    // texture coordinates stay within one picture: a picture spans
    // `period_s` across and `period_t` up the texture (1 where picture and
    // texture have the same size, and the texture's own repeat is right).
    // False when the texture's own repeat is right (both periods 1) or the
    // polygon can not be cut (too many pieces, coordinates that are not
    // finite): it is then drawn whole, as it is.
    bool Cut(const tile_corner_s *corners, int count, float period_s, float period_t);

    std::vector<plib::vec3_c> verts;
    std::vector<tile_piece_s> pieces;

private:
    std::vector<tile_corner_s> rest_s, strip, piece, scratch;
};

#endif
