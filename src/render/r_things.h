// Things in the scene. The walk hands each object of a visited subsector to
// RGL_WalkThing, which decides whether it can be seen, picks its sprite
// and rotation, places the sprite in the world and queues a draw record on
// the slice that holds the sprite's middle. In the translucent pass each
// slice's things are sorted far to near and drawn as camera-facing quads
// lit by the colourmap shader, the dynamic lights and glows in reach, with
// further passes for light beyond full; a fuzzy thing is one dark,
// shimmering pass. Things in a model state are queued as model records and
// drawn by the model renderers.
#ifndef KRAG_R_THINGS_H
#define KRAG_R_THINGS_H

#include <GL/glew.h>

#include "plib/math_vector.h"
#include "src/render/r_shader.h"

class drawsub_c;
class image_c;
struct drawfloor_s;
struct drawthing_s;
struct mobj_s;

void RGL_WalkThing(drawsub_c *dsub, mobj_s *mo);
// Draws the things queued on the slice, far to near.
void RGL_DrawSortThings(drawfloor_s *dfloor);
void RGL_DrawThing(drawfloor_s *dfloor, drawthing_s *dthing);

// The hover bob (up to 4 units, a cycle every 64 tics) of an object, its
// phase fixed by the object's serial.
float R_HoverOffset(const mobj_s *mo);

// The sprite image of the object's state as seen from the view point
// (x, y being the object's mirrored position), with its flip; the dummy
// sprite when the frame or rotation is missing; none when the state shows
// no sprite.
const image_c *R2_GetThingSprite2(mobj_s *mo, float x, float y, bool *flip);

// The lighting record of one sprite drawing; corners bottom left, top
// left, top right, bottom right.
struct thing_coord_data_t
{
    mobj_s *mo;
    plib::vec3_c vert[4];
    plib::vec2_c texc[4];
    plib::vec3_c normal;
    multi_color_c col[4];
};

void DLIT_Thing(mobj_s *mo, void *data);

// One sprite quad drawn in passes, shared by things and weapon sprites:
// pass 0 modulates by the corners' light, each further modulating pass
// adds what is left above full light, the last adds the shaders' additive
// light; passes with nothing to add are skipped. A fuzzy quad is a single
// black pass through the fuzz texture.
struct sprite_passes_s
{
    plib::vec3_c vert[4];
    plib::vec2_c texc[4];
    plib::vec3_c normal;
    multi_color_c col[4];
    GLuint tex;
    int blending;
    float alpha;
    int passes;
    bool fuzzy;
    GLuint fuzz_tex;
    plib::vec2_c fuzz_texc[4];
};
// Opens its units in the running batch.
void RGL_DrawSpritePasses(sprite_passes_s *q);

// A sprite quad of an image seen at opacity T, ready for its passes:
// blending by T and the image's opacity, unlit, one pass.
void RGL_StartSpriteQuad(sprite_passes_s *q, const image_c *image, float T, bool fuzzy);

#endif
