// The bump-map shader: the optional GLSL 1.20 lighting of model units, per
// pixel from a colour map, a normal map and a specular map, with an
// ambient colour and up to three point lights given in world space and
// turned into eye space by the frame's camera matrix.
#ifndef KRAG_R_BUMP_H
#define KRAG_R_BUMP_H

#include <GL/glew.h>

class bump_map_shader
{
public:
    static constexpr int max_lights = 3;

    bump_map_shader();
    ~bump_map_shader();
    bump_map_shader(const bump_map_shader &) = delete;
    bump_map_shader &operator=(const bump_map_shader &) = delete;

    // Builds the program on the first call after start-up or a mode change.
    bool supported();
    void bind();
    void unbind();

    void lightParam(int i, float x, float y, float z, float r, float g, float b, float radius);
    void lightDisable(int i);
    void lightParamAmbient(float r, float g, float b);
    void setCamMatrix(const float *m);
    // Loads the lights into the current program, positions in eye space.
    void lightApply();
    // Drops the program and default maps while their context still lives:
    // a new video mode replaces the context, and the next supported()
    // builds them again in the new one.
    void deinit();

    GLint tangent_attrib() const { return tangent_loc; }
    GLuint default_normal() const { return def_normal; }
    GLuint default_specular() const { return def_specular; }

    // Test seam: the fragment program's source for the next build (null:
    // the real one), so a broken program's handling can be seen.
    void set_fragment_source(const char *source);

    // Light i's eye-space position as the last lightApply computed it.
    const float *eye_light(int i) const { return light_eye[i]; }

private:
    GLuint compile_shader(GLenum type, const char *source);
    void check_init();

    GLint tangent_loc = -1;
    GLint light_pos_loc = -1, light_color_loc = -1, light_r_loc = -1, ambient_loc = -1;
    GLuint def_normal = 0, def_specular = 0;
    bool initialised = false;
    bool is_supported = false;
    GLuint program = 0, vertex_shader = 0, fragment_shader = 0;
    float light_world[max_lights][4];
    float light_eye[max_lights][4];
    float light_color[max_lights][4];
    float light_radius[max_lights];
    float ambient[4];
    float cam_matrix[16];
    const char *fragment_override = nullptr;
};

extern bump_map_shader bmap_shader;

#endif
