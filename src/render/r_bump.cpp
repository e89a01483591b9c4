// The bump-map shader's program, default maps and lights. Nothing touches
// GL before the first supported() call; a program that does not compile
// or link prints its log and leaves the path unsupported.
#include "src/render/r_bump.h"

#include <cstring>
#include <vector>

#include "src/system/i_system.h"

// Builds one GLSL program on demand and keeps its lights, ambient colour and camera matrix in
// ordinary memory until they are sent. A caller first asks supported(), which builds on first use,
// then binds the program, sets lights and matrix, and calls lightApply to turn positions into eye
// space and upload them. The setters alone change nothing on screen. deinit drops the GL objects
// but keeps the stored values, so a rebuilt program starts with the same lights.
bump_map_shader bmap_shader;

namespace
{
// A vertex without a usable tangent (none given, or texture coordinates
// that span no area) gets one square to its normal, so the lighting never
// turns into NaN.
const char *const vertex_source =
    "#version 120\n"
    "attribute vec3 tangent;\n"
    "varying vec3 v_normal;\n"
    "varying vec3 v_tangent;\n"
    "varying vec3 v_bitangent;\n"
    "varying vec4 v_position;\n"
    "void main()\n"
    "{\n"
    "    v_normal = normalize(gl_NormalMatrix * gl_Normal);\n"
    "    vec3 t = gl_NormalMatrix * tangent;\n"
    "    if (!(dot(t, t) > 1e-12))\n"
    "        t = cross(v_normal, abs(v_normal.z) < 0.9 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0));\n"
    "    v_tangent = normalize(t);\n"
    "    v_bitangent = cross(v_normal, v_tangent);\n"
    "    v_position = gl_ModelViewMatrix * gl_Vertex;\n"
    "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "    gl_TexCoord[1] = gl_MultiTexCoord1;\n"
    "    gl_FrontColor = gl_Color;\n"
    "    gl_Position = ftransform();\n"
    "}\n";

// A light of radius 0 adds nothing: its falloff has no size to run over.
const char *const fragment_source =
    "#version 120\n"
    "#define MAX_LIGHTS 3\n"
    "uniform sampler2D tex_color;\n"
    "uniform sampler2D tex_normal;\n"
    "uniform sampler2D tex_specular;\n"
    "uniform vec4 light_pos[MAX_LIGHTS];\n"
    "uniform vec4 light_color[MAX_LIGHTS];\n"
    "uniform float light_r[MAX_LIGHTS];\n"
    "uniform vec4 light_color_ambient;\n"
    "varying vec3 v_normal;\n"
    "varying vec3 v_tangent;\n"
    "varying vec3 v_bitangent;\n"
    "varying vec4 v_position;\n"
    "void main()\n"
    "{\n"
    "    vec2 st = gl_TexCoord[0].st;\n"
    "    vec3 m = normalize(2.0 * texture2D(tex_normal, st).rgb - 1.0);\n"
    "    vec4 K = texture2D(tex_color, st);\n"
    "    vec4 S = texture2D(tex_specular, st);\n"
    "    vec3 n = normalize(mat3(v_tangent, v_bitangent, v_normal) * m);\n"
    "    vec4 result = K * (light_color_ambient + vec4(S.g));\n"
    "    vec3 E = normalize(-v_position.xyz);\n"
    "    for (int i = 0; i < MAX_LIGHTS; i++)\n"
    "    {\n"
    "        if (light_r[i] <= 0.0)\n"
    "            continue;\n"
    "        vec3 L = normalize(light_pos[i].xyz - v_position.xyz);\n"
    "        vec3 R = normalize(-reflect(L, n));\n"
    "        vec4 diffuse = clamp(max(dot(n, L), 0.0) * K, 0.0, 1.0);\n"
    "        vec4 specular = vec4(clamp(pow(max(dot(R, E), 0.0), 0.3) * S.r, 0.0, 1.0));\n"
    "        float power = max(0.0, (light_r[i] - distance(light_pos[i], v_position)) / light_r[i]);\n"
    "        result += (diffuse + specular) * light_color[i] * power;\n"
    "    }\n"
    "    gl_FragColor = vec4(result.rgb, K.a);\n"
    "}\n";

// A shader's or program's log, when it has one.
void PrintLog(GLuint object, bool is_program)
{
    // The reported length counts the closing null, so 1 means an empty log.
    GLint length = 0;
    if (is_program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1)
        return;
    // One zeroed byte more than reported keeps the text terminated even if the driver writes less
    // than it announced.
    std::vector<char> log(length + 1, 0);
    if (is_program)
        glGetProgramInfoLog(object, length, nullptr, log.data());
    else
        glGetShaderInfoLog(object, length, nullptr, log.data());
    I_Printf("%.3000s\n", log.data());
}

// Makes a 2 by 2 texture of a single colour, so any texture coordinate reads the same value. The
// caller owns the name; deinit deletes both default maps.
GLuint DefaultMap(unsigned char r, unsigned char g, unsigned char b)
{
    const unsigned char pixels[16] = { r, g, b, 255, r, g, b, 255, r, g, b, 255, r, g, b, 255 };
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // GL's default minifying filter needs mipmaps, and with only level 0 loaded the texture would
    // be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // Leaves the active unit with no 2D texture bound, whatever was bound before.
    glBindTexture(GL_TEXTURE_2D, 0);
    return tex;
}
}  // namespace

// Makes no GL call, since the global object is constructed before any context exists. Lights start
// black with radius 0, which the fragment shader skips.
bump_map_shader::bump_map_shader()
{
    for (int i = 0; i < max_lights; i++)
    {
        for (int k = 0; k < 3; k++)
            light_world[i][k] = light_eye[i][k] = light_color[i][k] = 0;
        light_world[i][3] = light_eye[i][3] = light_color[i][3] = 1;
        light_radius[i] = 0;
    }
    ambient[0] = ambient[1] = ambient[2] = 0;
    ambient[3] = 1;
    // Elements 0, 5, 10 and 15 are the diagonal, so this is the identity matrix: until
    // setCamMatrix is called, eye space equals world space.
    for (int k = 0; k < 16; k++)
        cam_matrix[k] = (k % 5 == 0) ? 1.0f : 0.0f;
}

bump_map_shader::~bump_map_shader()
{
    // At exit the GL context may already be gone; nothing is deleted then.
    initialised = false;
}

// Keeps the pointer, not a copy, so the text must live until the build. It has no effect on a
// program already built; deinit and then supported() bring it in.
void bump_map_shader::set_fragment_source(const char *source)
{
    fragment_override = source;
}

// Returns 0 on failure, after printing the log and deleting the shader. GL never uses 0 as a
// shader name, so check_init can test the result directly.
GLuint bump_map_shader::compile_shader(GLenum type, const char *source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok)
        return shader;

    I_Printf("Unable to compile shader %d!\n", (int)type);
    PrintLog(shader, false);
    glDeleteShader(shader);
    return 0;
}

// Sets initialised before trying anything, so a failure is remembered too and is not retried on
// each supported() call, only after deinit.
void bump_map_shader::check_init()
{
    initialised = true;
    I_Printf("BUMP INIT\n");

    // GLEW leaves an entry point null when the driver lacks it, so this tests for the functions
    // before the first of them is called.
    is_supported = glCreateProgram && glCreateShader && glShaderSource && glCompileShader &&
                   glAttachShader && glLinkProgram && glUseProgram && glGetUniformLocation &&
                   glUniform1i && glUniform4fv && glUniform1fv && glGetAttribLocation &&
                   glVertexAttrib3f;
    if (!is_supported)
        return;

    program = glCreateProgram();
    vertex_shader = compile_shader(GL_VERTEX_SHADER, vertex_source);
    fragment_shader =
        compile_shader(GL_FRAGMENT_SHADER, fragment_override ? fragment_override : fragment_source);
    // Stays false if either shader failed to compile, so the cleanup below handles compile and
    // link failures alike.
    GLint linked = GL_FALSE;
    if (vertex_shader && fragment_shader)
    {
        glAttachShader(program, vertex_shader);
        glAttachShader(program, fragment_shader);
        glLinkProgram(program);
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked)
        {
            I_Printf("Unable to link the bump-map program!\n");
            PrintLog(program, true);
        }
    }
    if (!linked)
    {
        // A program that failed is never used: the path stays off.
        for (GLuint shader : { vertex_shader, fragment_shader })
            if (shader)
                glDeleteShader(shader);
        glDeleteProgram(program);
        // Zeroed names keep deleted objects from being used or deleted again.
        program = vertex_shader = fragment_shader = 0;
        is_supported = false;
        return;
    }

    // glUniform calls act on the current program, so it must be in use for the sampler settings
    // and for lightApply below.
    glUseProgram(program);
    // The numbers are texture units: the caller must bind the colour map to unit 0, the normal map
    // to unit 1 and the specular map to unit 2.
    glUniform1i(glGetUniformLocation(program, "tex_color"), 0);
    glUniform1i(glGetUniformLocation(program, "tex_normal"), 1);
    glUniform1i(glGetUniformLocation(program, "tex_specular"), 2);
    // Locations belong to one linked program, so they are looked up again after each build. A name
    // the linker dropped gives -1, which glUniform ignores.
    tangent_loc = glGetAttribLocation(program, "tangent");
    light_pos_loc = glGetUniformLocation(program, "light_pos");
    light_color_loc = glGetUniformLocation(program, "light_color");
    light_r_loc = glGetUniformLocation(program, "light_r");
    ambient_loc = glGetUniformLocation(program, "light_color_ambient");
    // Loads the stored lights, so values set before the build, or kept across a mode change, reach
    // the new program.
    lightApply();
    glUseProgram(0);

    def_normal = DefaultMap(0, 0, 255);
    // Black makes both S.r and S.g zero in the fragment shader, so this map adds neither
    // highlights nor the extra term beside the ambient light.
    def_specular = DefaultMap(0, 0, 0);
}

// The first call needs a current GL context; later calls return the remembered answer until
// deinit.
bool bump_map_shader::supported()
{
    if (!initialised)
        check_init();
    return is_supported;
}

// Does not build anything. Go on to this only after supported() has returned true, since otherwise
// there is no program and glUseProgram itself may be null.
void bump_map_shader::bind()
{
    glUseProgram(program);
}

void bump_map_shader::unbind()
{
    glUseProgram(0);
}

// Stores a world-space light; lightApply must follow for it to show. The radius sets a linear
// falloff: at radius 200 a point 50 away gets (200 - 50) / 200 = 0.75 of the light, and from 200
// on it gets none. An index out of range is ignored.
void bump_map_shader::lightParam(int i, float x, float y, float z, float r, float g, float b,
                                 float radius)
{
    if (i < 0 || i >= max_lights)
        return;
    light_world[i][0] = x;
    light_world[i][1] = y;
    light_world[i][2] = z;
    light_world[i][3] = 1;
    light_color[i][0] = r;
    light_color[i][1] = g;
    light_color[i][2] = b;
    light_color[i][3] = 1;
    light_radius[i] = radius;
}

// Blackens the light but keeps its position and radius, so the shader still runs it and adds zero.
// It takes effect at the next lightApply, and lightParam turns the light on again.
void bump_map_shader::lightDisable(int i)
{
    if (i < 0 || i >= max_lights)
        return;
    light_color[i][0] = light_color[i][1] = light_color[i][2] = 0;
}

// The shader multiplies this by the colour map, so it is the light a pixel gets with no point
// light near.
void bump_map_shader::lightParamAmbient(float r, float g, float b)
{
    ambient[0] = r;
    ambient[1] = g;
    ambient[2] = b;
    ambient[3] = 1;
}

// Copies 16 floats in GL's column order. Eye positions are not updated here, so call it before
// lightApply.
void bump_map_shader::setCamMatrix(const float *m)
{
    memcpy(cam_matrix, m, sizeof(cam_matrix));
}

// The program must be current, as the uploads go to whichever one is in use. Positions are worked
// out afresh from light_world each time, so repeated calls do not add up.
void bump_map_shader::lightApply()
{
    for (int i = 0; i < max_lights; i++)
    {
        const float *p = light_world[i];
        // Row r of a column-ordered matrix sits at r, 4 + r, 8 + r and 12 + r, the last being the
        // translation. With no rotation and a translation of (0, 0, -100), a light at (10, 0, 0)
        // ends up at (10, 0, -100).
        for (int r = 0; r < 3; r++)
            light_eye[i][r] = cam_matrix[r] * p[0] + cam_matrix[4 + r] * p[1] +
                              cam_matrix[8 + r] * p[2] + cam_matrix[12 + r];
        // The shader takes the distance over all four components, so w must match the vertex's
        // usual 1 or it would add to the distance.
        light_eye[i][3] = 1;
    }
    glUniform4fv(light_pos_loc, max_lights, &light_eye[0][0]);
    glUniform4fv(light_color_loc, max_lights, &light_color[0][0]);
    glUniform1fv(light_r_loc, max_lights, light_radius);
    glUniform4fv(ambient_loc, 1, ambient);
}

void bump_map_shader::deinit()
{
    if (!initialised)
        return;
    I_Printf("BUMP DEINIT\n");
    // Cleared before the support test, so that a context without support is also forgotten and the
    // next one is tried afresh.
    initialised = false;
    if (!is_supported)
        return;
    glDeleteProgram(program);
    glDeleteShader(vertex_shader);
    glDeleteShader(fragment_shader);
    glDeleteTextures(1, &def_normal);
    glDeleteTextures(1, &def_specular);
    // Together with the cleared flags this returns the object to its unbuilt state; a second
    // deinit then returns at once.
    program = vertex_shader = fragment_shader = 0;
    def_normal = def_specular = 0;
    is_supported = false;
}
