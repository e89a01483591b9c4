// MD5 animations: the text read into a hierarchy, a base frame and frames
// of animated components; the pose of a frame, the bind pose, blends
// between poses and the joint matrices of a pose.
#include <cmath>
#include <cstring>
#include <memory>

#include "md5_conv/md5_model.h"
#include "md5_conv/md5_parse.h"

namespace
{
// Parses MD5 animation text and turns its frames into joint poses and matrices. md5_load_anim
// checks joint order and component ranges once, and md5_pose_load relies on both without testing
// again. Its poses are in model space, as are those md5_pose_load_identity copies from a mesh's
// joints, so either kind can go through md5_pose_lerp to md5_pose_to_matrix. The pose functions
// write to arrays the caller supplies and keep no state.
int ComponentCount(int flags)
{
    int n = 0;
    // Only the low six bits count, one for each position or rotation value a frame may replace:
    // flags 41 (1 + 8 + 32) gives 3.
    for (int bit = 0; bit < 6; bit++)
        n += (flags >> bit) & 1;
    return n;
}
}  // namespace

MD5animation *md5_load_anim(const char *text)
{
    std::unique_ptr<MD5animation> a(new MD5animation);
    try
    {
        md5_parser_c p(text);
        a->version = p.expect_header(a->commandline, "numFrames");
        a->framecount = p.expect_int();
        if (a->framecount < 0)
            p.md5_parse_error("the animation has %i frames", a->framecount);

        p.expect_token("numJoints", "");
        const int joints = p.expect_joint_count();
        p.expect_token("frameRate", "");
        a->framerate = p.expect_float();
        p.expect_token("numAnimatedComponents", "");
        a->animatedcomponents = p.expect_int();
        if (a->animatedcomponents < 0)
            p.md5_parse_error("the animation has %i animated components", a->animatedcomponents);

        p.expect_token("hierarchy", "");
        p.expect_token("{", "for start of hierarchy block");
        a->hierarchy.resize(joints);
        for (int i = 0; i < joints; i++)
        {
            MD5animjoint &j = a->hierarchy[i];
            p.expect_string(j.name, MD5_NAME_LIMIT);
            j.parent = p.expect_int();
            j.flags = p.expect_int();
            j.firstcomponent = p.expect_int();
            // Poses are built parents first, from components inside each
            // frame.
            if (j.parent < -1 || j.parent >= i)
                p.md5_parse_error("parent of joint #%i (\"%s\") is %i; it must be -1 or an "
                                  "earlier joint", i, j.name, j.parent);
            // The sum is taken in 64 bits because a firstcomponent near INT_MAX would overflow an
            // int. With 6 animated components, first 4 and two flags set just fits (4 + 2 = 6);
            // three flags set fails.
            if (j.firstcomponent < 0 ||
                (int64_t)j.firstcomponent + ComponentCount(j.flags) > a->animatedcomponents)
                p.md5_parse_error("joint #%i (\"%s\") takes components from %i, beyond the "
                                  "%i animated components", i, j.name, j.firstcomponent,
                                  a->animatedcomponents);
        }
        p.expect_token("}", "for end of hierarchy block");

        p.expect_token("bounds", "");
        p.expect_token("{", "for start of bounds block");
        for (int f = 0; f < a->framecount; f++)
        {
            a->bounds.push_back(p.expect_vec3());
            a->bounds.push_back(p.expect_vec3());
        }
        p.expect_token("}", "for end of bounds block");

        p.expect_token("baseframe", "");
        p.expect_token("{", "for start of baseframe block");
        a->baseframe.resize(joints);
        for (MD5jointpose &base : a->baseframe)
        {
            base.pos = p.expect_vec3();
            const plib::vec3_c q = p.expect_vec3();
            // w stays 0 here: a frame may still replace x, y or z, so md5_pose_load works it out
            // after the replacements.
            base.quat = plib::quat_c(q.x, q.y, q.z, 0);
        }
        p.expect_token("}", "for end of baseframe block");

        for (int f = 0; f < a->framecount; f++)
        {
            p.expect_token("frame", "");
            // The frame's own number is read and ignored; frames are stored in text order, which
            // puts frame f's values at f * animatedcomponents.
            p.expect_int();
            p.expect_token("{", "for start of frame block");
            for (int c = 0; c < a->animatedcomponents; c++)
                a->components.push_back(p.expect_float());
            p.expect_token("}", "for end of frame block");
        }
    }
    catch (const md5_parse_error_x &err)
    {
        md5_set_error(err.message);
        return nullptr;
    }
    return a.release();
}

// The frame must lie between 0 and framecount - 1, and out needs room for JointCount() poses.
void md5_pose_load(const MD5animation *a, int frame, MD5jointpose *out)
{
    const float *components = a->components.data() + (size_t)frame * a->animatedcomponents;
    for (int j = 0; j < a->JointCount(); j++)
    {
        const MD5animjoint &h = a->hierarchy[j];
        const float *c = components + h.firstcomponent;
        plib::vec3_c pos = a->baseframe[j].pos;
        float q[3] = { a->baseframe[j].quat.x, a->baseframe[j].quat.y, a->baseframe[j].quat.z };
        // Replacements are packed without gaps in bit order, so c moves only for a set flag. Flags
        // 5 with firstcomponent 10 read pos.x from value 10 and pos.z from value 11, and keep
        // pos.y from the base frame.
        if (h.flags & 1)
            pos.x = *c++;
        if (h.flags & 2)
            pos.y = *c++;
        if (h.flags & 4)
            pos.z = *c++;
        for (int k = 0; k < 3; k++)
            if (h.flags & (8 << k))
                q[k] = *c++;
        plib::quat_c quat(q[0], q[1], q[2], md5_quat_w(q[0], q[1], q[2]));

        if (h.parent >= 0)
        {
            // The parent's index is lower than j, so its entry in out is already in model space;
            // the child's offset is turned by the parent's rotation before the parent's position
            // is added.
            const MD5jointpose &parent = out[h.parent];
            pos = parent.quat.Rotate(pos) + parent.pos;
            quat = parent.quat * quat;
        }
        out[j].pos = pos;
        out[j].quat = quat;
    }
}

void md5_pose_load_identity(const MD5joint_s *joints, int count, MD5jointpose *out)
{
    for (int j = 0; j < count; j++)
    {
        out[j].pos = joints[j].pos;
        out[j].quat = joints[j].quat;
    }
}

void md5_pose_lerp(const MD5jointpose *from, const MD5jointpose *to, int count, float t,
                   MD5jointpose *out)
{
    for (int j = 0; j < count; j++)
    {
        // Both results are computed before either is written, so that out may share storage with
        // an input.
        const plib::vec3_c pos = from[j].pos.Lerp(to[j].pos, t);
        const plib::quat_c quat = from[j].quat.Slerp(to[j].quat, t);
        out[j].pos = pos;
        out[j].quat = quat;
    }
}

// Needs room for count + 1 matrices: the 99 joints a reader accepts at most fill 100.
void md5_pose_to_matrix(const MD5jointpose *pose, int count, plib::mat4_c *out)
{
    out[0] = plib::mat4_c();
    for (int j = 0; j < count; j++)
    {
        out[j + 1] = pose[j].quat.ToMat4();
        out[j + 1].SetOrigin(pose[j].pos);
    }
}
