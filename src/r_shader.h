// Light shaders: the lights that colour surfaces, things and models (the
// colourmap, dynamic lights and sector glows).
#ifndef KRAG_R_SHADER_H
#define KRAG_R_SHADER_H

class abstract_shader_c;
struct mobj_s;

// The shader of a light-emitting thing and of a thing glowing on its
// sector, made on first use by the light iterators.
abstract_shader_c *MakeDLightShader(mobj_s *mo);
abstract_shader_c *MakePlaneGlow(mobj_s *mo);
// Frees a thing's light shader when the thing itself is freed.
void R_DestroyShader(abstract_shader_c *shader);

#endif
