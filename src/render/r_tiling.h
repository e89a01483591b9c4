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
#include "src/render/r_shader.h"
#include "src/render/w_image.h"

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

    // The pieces' corners, and their texture coordinates (before the
    // pieces' shifts).
    std::vector<plib::vec3_c> verts;
    std::vector<plib::vec2_c> coords;
    std::vector<tile_piece_s> pieces;

private:
    std::vector<tile_corner_s> rest_s, strip, piece, scratch;
};

// The world's surfaces (walls, floors and ceilings) keep, beside the
// corners and the coordinate function their passes draw with, the pieces
// they are cut into (none: drawn whole) and the shifts of the piece being
// drawn, which their coordinate function adds: fields `vert`, `num_vert`,
// `pass`, `pieces`, `shift_s` and `shift_t`.

// Cuts the surface `data` at the repeats of its image's picture, with the
// texture coordinates that `coords` gives its corners; `repeat_up` false
// leaves it whole up the texture (a surface clamped there). Its pieces go
// to `pieces`, which must outlive its drawing.
template <typename Data>
void R_CutAtRepeats(Data *data, shader_coord_func_t coords, const image_c *image, bool repeat_up,
                    tile_pieces_c *pieces)
{
    data->pieces = nullptr;
    data->shift_s = data->shift_t = 0;
    const float period_s = float(image->actual_w) / float(image->total_w);
    const float period_t = repeat_up ? float(image->actual_h) / float(image->total_h) : 1.0f;
    if (period_s >= 1 && period_t >= 1)
        return;
    static std::vector<tile_corner_s> corners;
    corners.resize(data->num_vert);
    for (int i = 0; i < data->num_vert; i++)
    {
        float rgb[3];
        plib::vec2_c texc;
        plib::vec3_c normal, lit;
        coords(data, i, &corners[i].pos, rgb, &texc, &normal, &lit);
        corners[i].s = texc.x;
        corners[i].t = texc.y;
    }
    if (pieces->Cut(corners.data(), data->num_vert, period_s, period_t))
        data->pieces = pieces;
}

// Draws one pass of the surface `data`: `draw` is called once for it
// whole, or once per piece with the data set to the piece (its corners
// and shifts), every piece in the same pass; the data is left as it was.
template <typename Data, typename Draw> void R_DrawPieces(Data *data, Draw draw)
{
    if (!data->pieces)
    {
        draw();
        return;
    }
    const plib::vec3_c *vert = data->vert;
    const int num_vert = data->num_vert, pass = data->pass;
    for (const tile_piece_s &piece : data->pieces->pieces)
    {
        data->pass = pass;
        data->vert = &data->pieces->verts[piece.first];
        data->num_vert = piece.count;
        data->shift_s = piece.shift_s;
        data->shift_t = piece.shift_t;
        draw();
    }
    data->vert = vert;
    data->num_vert = num_vert;
    data->shift_s = data->shift_t = 0;
}

#endif
