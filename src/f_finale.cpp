// The finale screens.
#include "src/f_finale.h"

// not built yet: drawing it.
void F_Drawer()
{
}
