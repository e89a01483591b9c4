// The HUD message line and the chat line.
#include "src/hu_stuff.h"

// not built yet: the message line; messages reach only the console for now.
void HU_StartMessage(const char *)
{
}
