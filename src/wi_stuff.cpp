// The intermission screen.
#include "src/wi_stuff.h"

// not built yet: drawing it.
void WI_Drawer()
{
}
