// Teleporters: a thing that activated a teleport line type goes to a
// destination thing in a tagged sector or to another line with the tag.
#ifndef KRAG_P_TELEPT_H
#define KRAG_P_TELEPT_H

class teleportdef_c;
struct line_s;
struct mobj_s;

// Bits of a teleport's special set.
enum teleport_special_e
{
    TELSP_Relative = 0x1,
    TELSP_SameHeight = 0x2,
    TELSP_SameSpeed = 0x4,
    TELSP_SameOffset = 0x8,
    TELSP_SameDir = 0x10,
    TELSP_Rotate = 0x20,
    TELSP_Line = 0x100,
    TELSP_Flipped = 0x200,
    TELSP_Silent = 0x400
};

// Moves `thing` by the teleport part; `line` is the source line, null for
// a script. True when the thing was moved.
bool EV_Teleport(line_s *line, int tag, mobj_s *thing, const teleportdef_c *def);

#endif
