// The blockmap grid of a level (also the frame of the root superblock),
// the BLOCKMAP lump and the simple REJECT lump.
#ifndef NODIX_BLOCKMAP_H
#define NODIX_BLOCKMAP_H

void InitBlockmap();
void GetBlockmapBounds(int *x, int *y, int *w, int *h);
int CheckLinedefInsideBox(int xmin, int ymin, int xmax, int ymax, int x1, int y1, int x2,
                          int y2);
void PutBlockmap();
void PutReject();

#endif
