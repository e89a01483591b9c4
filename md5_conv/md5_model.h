// MD5 skeletal models: the mesh text read into joints, meshes, vertices,
// triangles and weights; the conversion into the unified form drawing
// uses (canonical weight sets shared by the vertices, with joint-space
// normals and tangents); animations; and the poses built from them.
// Readers return none on bad text, with the reason in md5_error_message().
#ifndef MD5_CONV_MD5_MODEL_H
#define MD5_CONV_MD5_MODEL_H

#include <cstdint>
#include <vector>

#include "plib/math_matrix.h"
#include "plib/math_quat.h"
#include "plib/math_vector.h"

constexpr int MD5_NAME_LIMIT = 79;  // 78 characters and the end
constexpr int MD5_MAX_JOINTS = 100;
constexpr int MD5_MAX_VERTS = 30000;

struct MD5joint_s
{
    int parent;  // -1 for a root
    plib::vec3_c pos;
    plib::quat_c quat;
    char name[MD5_NAME_LIMIT];
    // The orientation's rotation with the position as origin.
    plib::mat4_c bindmat;
};

struct MD5weight
{
    int joint;
    float bias;
    plib::vec3_c pos;      // in the joint's space
    plib::vec3_c normal;   // joint space
    plib::vec3_c tangent;  // joint space
};

struct MD5vertex
{
    float s, t;  // t already flipped to 1 - t
    int firstweight;
    int weightcount;
};

struct MD5triangle
{
    uint16_t vidx[3];
};

struct MD5mesh
{
    char shader[MD5_NAME_LIMIT];  // a final ".png" removed
    std::vector<MD5vertex> verts;
    std::vector<MD5triangle> tris;
    std::vector<MD5weight> weights;  // a parsed mesh's own; empty once unified
};

struct MD5model
{
    int version;
    char commandline[MD5_NAME_LIMIT];
    std::vector<MD5joint_s> joints;
    std::vector<MD5mesh> meshes;
};

// The unified form: every vertex names one weight set in the shared array.
struct MD5umodel : MD5model
{
    int weightsetcount;
    std::vector<MD5weight> weights;
};

struct MD5jointpose
{
    plib::vec3_c pos;
    plib::quat_c quat;
};

struct MD5animjoint
{
    int parent;
    int flags;
    int firstcomponent;
    char name[MD5_NAME_LIMIT];
};

struct MD5animation
{
    float framerate;
    int framecount;
    std::vector<plib::vec3_c> bounds;  // minimum, maximum per frame
    std::vector<MD5animjoint> hierarchy;
    std::vector<MD5jointpose> baseframe;
    int animatedcomponents;
    std::vector<float> components;  // framecount x animatedcomponents
    int version;
    char commandline[MD5_NAME_LIMIT];

    int JointCount() const { return (int)hierarchy.size(); }
};

// The text must end in a zero byte. None on bad text.
MD5model *md5_load(const char *text);
MD5umodel *md5_normalize_model(const MD5model *m);
void md5_free(MD5model *m);
MD5animation *md5_load_anim(const char *text);

// Why the last reader returned none.
const char *md5_error_message();

// The minimum bias a weight keeps; what smaller weights held goes to the
// others.
constexpr float MD5_MINIMUM_WEIGHT = 0.05f;

// w of a unit quaternion from its x, y and z: 0 when they are too long.
float md5_quat_w(float x, float y, float z);

void md5_pose_load(const MD5animation *a, int frame, MD5jointpose *out);
void md5_pose_load_identity(const MD5joint_s *joints, int count, MD5jointpose *out);
// `out` may be `to`.
void md5_pose_lerp(const MD5jointpose *from, const MD5jointpose *to, int count, float t,
                   MD5jointpose *out);
// out[0] is the identity, out[j + 1] joint j's matrix.
void md5_pose_to_matrix(const MD5jointpose *pose, int count, plib::mat4_c *out);

#endif
