// MD5 texts: the first byte chooses a mesh (read, then converted into
// shared weight sets) or an animation (read, then every frame posed).
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "md5_conv/md5_model.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    krag_fuzz::InstallLibraryReporting();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string text((const char *)data + 1, size - 1);
    if (data[0] & 1)
    {
        std::unique_ptr<MD5animation> anim(md5_load_anim(text.c_str()));
        if (anim)
        {
            std::vector<MD5jointpose> pose(anim->JointCount());
            std::vector<plib::mat4_c> mats(anim->JointCount() + 1);
            for (int f = 0; f < anim->framecount; f++)
            {
                md5_pose_load(anim.get(), f, pose.data());
                md5_pose_to_matrix(pose.data(), anim->JointCount(), mats.data());
            }
        }
        return 0;
    }
    std::unique_ptr<MD5model> model(md5_load(text.c_str()));
    if (model)
        std::unique_ptr<MD5umodel> unified(md5_normalize_model(model.get()));
    return 0;
}
