// OpenGL set-up: starting GLEW, the driver checks and workarounds, the
// driver's limits, the default GL state and the 2D and 3D matrices.
#ifndef KRAG_R_GLSETUP_H
#define KRAG_R_GLSETUP_H

#include <GL/glew.h>

// The driver's limits, read by RGL_Init.
extern int glmax_tex_size;
extern int glmax_lights;
extern int glmax_clip_planes;
extern int glmax_tex_units;

void RGL_Init();
void RGL_CheckExtensions();
void RGL_SoftInit();

void RGL_SetupMatrices2D();
void RGL_SetupMatrices3D();

// A 32-bit angle (a full turn is 2^32) in degrees, computed from its high
// and low 16 bits so that float keeps the precision of both halves.
float RGL_AngleToDegrees(unsigned int angle);

// What the driver checks read of the driver. Tests hand in made-up
// strings; null fields count as absent, like absent GL strings.
struct gl_driver_strings_t
{
    const char *version;
    const char *renderer;
    const char *vendor;
    const char *extensions;
};
// With a non-null `fake`, RGL_CheckExtensions reads it instead of GL.
void RGL_SetFakeDriver(const gl_driver_strings_t *fake);

#endif
