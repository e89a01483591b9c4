// Light shaders: dynamic lights and sector glows.
#include "src/r_shader.h"

// not built yet: dynamic-light shaders; no light is made.
abstract_shader_c *MakeDLightShader(mobj_s *) { return nullptr; }

// not built yet: plane-glow shaders; no glow is made.
abstract_shader_c *MakePlaneGlow(mobj_s *) { return nullptr; }

// not built yet: shaders; none is ever made, so none is freed.
void R_DestroyShader(abstract_shader_c *) {}
