// MD5 models: skeletal meshes and their named animations.
#ifndef KRAG_R_MD5_H
#define KRAG_R_MD5_H

// The number of the MD5 animation stored in the lump of that name, loaded
// on first use; -1 when there is no such lump.
int R_LoadMD5AnimationName(const char *lumpname);

#endif
