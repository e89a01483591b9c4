// Things on a line: whether a blocking thing stands across a line, so that
// a closing sliding door does not shut on it.
#ifndef KRAG_P_THINGLINE_H
#define KRAG_P_THINGLINE_H

struct line_s;

// True when the square of a thing that blocks (not a pick-up, not a
// non-solid corpse) crosses the line.
bool P_ThingsOnLine(line_s *ld);

#endif
