// Loading the ONYX scripts into the engine's virtual machine.
#include "src/vm_load.h"

#include "src/e_player.h"
#include "src/i_video.h"
#include "src/p_mobj.h"
#include "src/r_bsp.h"

// not built yet: compiling an ONYXHUDS lump.
void VM_LoadLumpOfOnyx(int lump)
{
    (void)lump;
}

// not built yet: the ONYX virtual machine.
void VM_InitOnyx()
{
}

void VM_LoadScripts()
{
}

// not built yet: the HUD scripts; the display player's view fills the
// screen (in split-screen each player's view fills its half).
void VM_RunHud(int which)
{
    int player_num = displayplayer;
    if (which == 1)
        player_num = consoleplayer1;
    else if (which == 2)
        player_num = consoleplayer2;
    // A body not yet placed in the level has no view.
    if (player_num < 0 || !players[player_num] || !players[player_num]->mo ||
        !players[player_num]->mo->subsector)
        return;

    int y = 0, h = SCREENHEIGHT;
    if (which != 0)
    {
        h = SCREENHEIGHT / 2;
        y = which == 1 ? h : 0;
    }
    R_Render(0, y, SCREENWIDTH, h, players[player_num]->mo);
}

// not built yet: the HUD scripts' level start.
void VM_BeginLevel()
{
}
