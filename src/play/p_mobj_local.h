// What the map-object modules share among themselves.
#ifndef KRAG_P_MOBJ_LOCAL_H
#define KRAG_P_MOBJ_LOCAL_H

struct mobj_s;

// The object the running thinker pass visits next; removing it moves the
// cursor past it, so that a removal during another object's turn never
// leaves the pass holding a freed link.
extern mobj_s *think_cursor;

#endif
