// MD5 models: skeletal meshes and their named animations.
#include "src/r_md5.h"

// not built yet: the renderer's MD5 animation loader; until then no animation lump exists.
int R_LoadMD5AnimationName(const char *)
{
    return -1;
}
