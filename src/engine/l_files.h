// File helpers of the library glue: comparing the modification times of two
// files, which decides whether a cached companion file is still current.
#ifndef KRAG_L_FILES_H
#define KRAG_L_FILES_H

// Negative when `name1` was modified before `name2`, 0 when at the same
// time, positive when later (times have one-second resolution). A time
// that cannot be read is fatal.
int L_CompareFileTimes(const char *name1, const char *name2);

#endif
