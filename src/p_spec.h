// Line and sector specials, moving planes, sliding doors, lights, ambient
// sounds and forces of the running level.
#ifndef KRAG_P_SPEC_H
#define KRAG_P_SPEC_H

// Once a tic, after the ambient sounds: scrolling, sector damage, level
// specials and buttons.
void P_UpdateSpecials();

#endif
