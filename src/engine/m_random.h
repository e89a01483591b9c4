// The engine's two deterministic random sequences over one 256-byte table:
// the play sequence (part of the game state, saved with games) and the
// miscellaneous one for everything cosmetic (never saved).
#ifndef KRAG_M_RANDOM_H
#define KRAG_M_RANDOM_H

extern const unsigned char rndtable[256];

// Play sequence.
int P_Random();
// -255..255: the first of two draws minus the second.
int P_RandomNegPos();
// chance <= 0 and chance >= 1 decide without drawing.
bool P_RandomTest(float chance);
// The 16-bit state a save game stores: step byte * 256 + index.
int P_ReadRandomState();
void P_WriteRandomState(int state);

// Miscellaneous sequence.
int M_Random();
bool M_RandomTest(float chance);

#endif
