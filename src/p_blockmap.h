// The blockmap of lines and things and the things' sector touch lists.
#ifndef KRAG_P_BLOCKMAP_H
#define KRAG_P_BLOCKMAP_H

struct sector_s;

// Builds the line blockmap over the map's extent.
void P_GenerateBlockMap(int min_x, int min_y, int max_x, int max_y);
// Makes the empty thing and light-map cells.
void P_CreateThingBlockMap();
void P_DestroyBlockMap();
// Returns the sector's touch nodes to the free list.
void P_FreeSectorTouchNodes(sector_s *sec);

#endif
