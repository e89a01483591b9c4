// The engine's glue to the DeHackEd/BEX converter: converts a patch file or
// a DEHACKED lump into a PWAD of definition lumps.
#ifndef KRAG_DH_DEH_H
#define KRAG_DH_DEH_H

// Both return false (after printing why) when the conversion failed. Each
// conversion starts from the state the earlier ones left.
bool DH_ConvertFile(const char *deh_path, const char *outname);
bool DH_ConvertLump(const unsigned char *data, int length, const char *lumpname,
                    const char *outname);

// A new set of files: the next conversion starts from the base game again.
void DH_ForgetPatches();

#endif
