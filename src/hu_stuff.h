// The HUD message line and the chat line.
#ifndef KRAG_HU_STUFF_H
#define KRAG_HU_STUFF_H

// Shows `text` on the message line, unless the current message may not be
// overwritten.
void HU_StartMessage(const char *text);

#endif
