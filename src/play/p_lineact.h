// Line activation: what happens when a thing crosses, shoots or uses a line
// that has a line type, or when a script performs a type on a tag.
#ifndef KRAG_P_LINEACT_H
#define KRAG_P_LINEACT_H

class linetype_c;
struct line_s;
struct mobj_s;

// A remote activation's method that accepts every trigger kind.
constexpr int TRIGGER_ANY = 5;

// `side` is the side of the line the thing came from.
bool P_CrossSpecialLine(line_s *line, int side, mobj_s *thing);
void P_ShootSpecialLine(line_s *line, int side, mobj_s *thing);
// A use reached the line through the opening open_bottom..open_top.
bool P_UseSpecialLine(mobj_s *thing, line_s *line, int side, float open_bottom, float open_top);
// A line type performed by number on a tag without a line; `thing` may be
// null; `method` is a trigger kind or TRIGGER_ANY.
void P_RemoteActivation(mobj_s *thing, int typenum, int tag, int side, int method);
// The common body: the checks of reach and activator, then the effects.
// `line` may be null. True once the checks pass.
bool P_ActivateSpecialLine(line_s *line, const linetype_c *type, int tag, mobj_s *thing,
                           bool can_reach, bool no_care_who);

struct sector_s;
// The type's wall effects on `target`, measured by `source` (the activated
// line): translucency, scrolling, blocking, scale, skew and lighting.
void P_LineEffect(line_s *target, line_s *source, const linetype_c *type);
// The type's sector effects on `sec`, measured by `line`: lighting,
// scrolling, pushing, friction, forces, resets, alignment and scale.
void P_SectorEffect(sector_s *sec, line_s *line, const linetype_c *type);
// Adds (dx, dy) per tic to the scroll of the target's surfaces that the
// parts (line-part bits) choose, and makes the line scroll.
void P_AddLineScroll(line_s *target, int parts, float dx, float dy);

#endif
