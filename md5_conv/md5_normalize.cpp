// Converting a parsed MD5 mesh model into the unified form: each vertex's
// weights reduced to a canonical set (small weights folded into the rest,
// sorted by joint and bias), identical sets shared, each set's bind-pose
// position, and its normal and tangent from the triangles stored in the
// space of every joint of the set.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "md5_conv/md5_model.h"
#include "md5_conv/md5_parse.h"

namespace
{
// Rewrites a parsed model so that vertices with the same weights share one set, and gives every
// weight a normal and tangent in its joint's space. The passes of md5_normalize_model must keep
// their order: reduce and share the sets, sum bind positions, add up triangle normals from those
// positions, turn them into joint space, then copy the result into a new MD5umodel. vertex_set
// ties the passes together by mapping each mesh vertex to its set. The input model is left
// unchanged.
struct weight_set_s
{
    std::vector<MD5weight> weights;
    plib::vec3_c bindpose, normal, tangent;
};

// Gives a set one order, so that vertices listing the same weights differently reach the same key.
bool CompareWeight(const MD5weight &a, const MD5weight &b)
{
    if (a.joint != b.joint)
        return a.joint < b.joint;
    return a.bias < b.bias;
}

// The bytes of a set's weights (joint, bias and position), as sets are
// compared.
std::string SetKey(const std::vector<MD5weight> &weights)
{
    // Bytes are compared exactly, so biases that differ in the last bit make separate sets. Fields
    // are added one at a time, which leaves out any padding as well as the normal and tangent, not
    // known yet.
    std::string key;
    for (const MD5weight &w : weights)
    {
        key.append((const char *)&w.joint, sizeof(w.joint));
        key.append((const char *)&w.bias, sizeof(w.bias));
        key.append((const char *)&w.pos, sizeof(w.pos));
    }
    return key;
}

plib::vec3_c Unit(const plib::vec3_c &v)
{
    const float len = v.Length();
    // A zero vector, as from triangles without area, comes back unchanged instead of being divided
    // by 0.
    return len > 0 ? v * (1.0f / len) : v;
}

struct failure_x
{
    const char *message;
};
}  // namespace

MD5umodel *md5_normalize_model(const MD5model *m)
{
    std::vector<weight_set_s> sets;
    // One map serves all meshes, since they share the model's joints.
    std::map<std::string, int> set_of_key;
    // Per mesh, per vertex: its set.
    std::vector<std::vector<int>> vertex_set(m->meshes.size());

    try
    {
        printf("Creating unique weights...\n");
        for (size_t mi = 0; mi < m->meshes.size(); mi++)
        {
            const MD5mesh &mesh = m->meshes[mi];
            vertex_set[mi].resize(mesh.verts.size());
            for (size_t vi = 0; vi < mesh.verts.size(); vi++)
            {
                const MD5vertex &v = mesh.verts[vi];
                if (v.weightcount <= 0)
                    throw failure_x{ "have zero weights" };
                std::vector<MD5weight> kept;
                float dropped = 0;
                for (int k = 0; k < v.weightcount; k++)
                {
                    MD5weight w = mesh.weights[v.firstweight + k];
                    w.normal = w.tangent = plib::vec3_c();
                    if (w.bias >= MD5_MINIMUM_WEIGHT)
                        kept.push_back(w);
                    else
                        dropped += w.bias;
                }
                if (kept.empty())
                    throw failure_x{ "have zero weights result" };
                // The dropped bias is spread evenly, so the sum stays the same: 0.6, 0.37 and 0.03
                // become 0.615 and 0.385. kept is not empty here, so the division is defined.
                const float share = dropped / (float)kept.size();
                for (MD5weight &w : kept)
                    w.bias += share;
                std::sort(kept.begin(), kept.end(), CompareWeight);

                const std::string key = SetKey(kept);
                auto found = set_of_key.find(key);
                if (found == set_of_key.end())
                {
                    // The new set's index is sets.size() before the push, so this line must come
                    // first.
                    found = set_of_key.emplace(key, (int)sets.size()).first;
                    sets.push_back({ kept, {}, {}, {} });
                }
                vertex_set[mi][vi] = found->second;
            }
        }
    }
    catch (const failure_x &f)
    {
        md5_set_error(f.message);
        return nullptr;
    }
    size_t total = 0;
    for (const weight_set_s &set : sets)
        total += set.weights.size();
    printf("Weight group count: %i\n", (int)sets.size());
    printf("Total weight count: %i\n", (int)total);

    printf("Creating bind pose...\n");
    // bindmat already leads from joint space to model space, so no parents are walked.
    for (weight_set_s &set : sets)
        for (const MD5weight &w : set.weights)
            set.bindpose += (m->joints[w.joint].bindmat * w.pos) * w.bias;

    printf("Creating normals...\n");
    for (size_t mi = 0; mi < m->meshes.size(); mi++)
        for (const MD5triangle &tri : m->meshes[mi].tris)
        {
            const int a = vertex_set[mi][tri.vidx[0]];
            const int b = vertex_set[mi][tri.vidx[1]];
            const int c = vertex_set[mi][tri.vidx[2]];
            const plib::vec3_c &A = sets[a].bindpose, &B = sets[b].bindpose, &C = sets[c].bindpose;
            // The cross product keeps its full length, twice the triangle's area, so large
            // triangles count for more in the sum. A (1,0,0), B (0,0,0) and C (0,1,0) give
            // (0,0,1).
            const plib::vec3_c n = (A - B).Cross(C - B);
            const plib::vec3_c e = A - B;
            // Sums go to the set, not the vertex, so vertices that share a set get one smooth
            // normal, even across meshes.
            for (int s : { a, b, c })
            {
                sets[s].normal += n;
                sets[s].tangent += e;
            }
        }
    for (weight_set_s &set : sets)
    {
        set.normal = Unit(set.normal);
        set.tangent = Unit(set.tangent);
        for (MD5weight &w : set.weights)
        {
            // The same model-space direction is stored once per joint with that joint's bind
            // rotation undone, so that posing the joint can turn it along with the weight.
            const plib::quat_c inverse = m->joints[w.joint].quat.Invert();
            w.normal = inverse.Rotate(set.normal);
            w.tangent = inverse.Rotate(set.tangent);
        }
    }

    std::unique_ptr<MD5umodel> u(new MD5umodel);
    u->version = m->version;
    memcpy(u->commandline, m->commandline, sizeof(u->commandline));
    u->joints = m->joints;
    u->weightsetcount = (int)sets.size();
    std::vector<int> first_of_set(sets.size());
    u->weights.reserve(total);
    for (size_t s = 0; s < sets.size(); s++)
    {
        // Sets of 2, 3 and 1 weights start at 0, 2 and 5.
        first_of_set[s] = (int)u->weights.size();
        u->weights.insert(u->weights.end(), sets[s].weights.begin(), sets[s].weights.end());
    }
    for (size_t mi = 0; mi < m->meshes.size(); mi++)
    {
        const MD5mesh &mesh = m->meshes[mi];
        u->meshes.emplace_back();
        MD5mesh &um = u->meshes.back();
        memcpy(um.shader, mesh.shader, sizeof(um.shader));
        um.tris = mesh.tris;
        um.verts.resize(mesh.verts.size());
        for (size_t vi = 0; vi < mesh.verts.size(); vi++)
        {
            // firstweight now indexes the model's shared weights, no longer the mesh's own; the
            // vertices keep their order, so the copied triangles still fit.
            const int s = vertex_set[mi][vi];
            um.verts[vi] = { mesh.verts[vi].s, mesh.verts[vi].t, first_of_set[s],
                             (int)sets[s].weights.size() };
        }
    }
    printf("Model normalized\n");
    return u.release();
}
