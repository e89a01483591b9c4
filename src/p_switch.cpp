// Switches and buttons.
#include "src/p_switch.h"

// not built yet: switch textures never flip.
void P_ChangeSwitchTexture(line_s *, bool, int, bool)
{
}

// not built yet: no button is ever pressed.
bool P_ButtonIsPressed(const line_s *)
{
    return false;
}
