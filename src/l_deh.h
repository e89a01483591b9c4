// The engine's glue to the DeHackEd converter: turns a patch file or lump
// into a WAD of definition lumps.
#ifndef KRAG_L_DEH_H
#define KRAG_L_DEH_H

// Both write the converted WAD at `outname`; false after logging why.
bool DH_ConvertFile(const char *deh_path, const char *outname);
bool DH_ConvertLump(const unsigned char *data, int length, const char *lumpname,
                    const char *outname);

#endif
