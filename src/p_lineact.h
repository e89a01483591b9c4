// Line activation: what happens when a thing crosses, shoots or uses a line
// that has a line type.
#ifndef KRAG_P_LINEACT_H
#define KRAG_P_LINEACT_H

struct line_s;
struct mobj_s;

// `side` is the side of the line the thing came from.
bool P_CrossSpecialLine(line_s *line, int side, mobj_s *thing);
void P_ShootSpecialLine(line_s *line, int side, mobj_s *thing);

#endif
