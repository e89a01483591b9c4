// Level-wide specials that run every tic: scrolling walls and flats and the
// deathmatch level timer.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "src/engine/g_game.h"
#include "src/engine/m_argv.h"
#include "src/play/p_spec.h"
#include "src/play/p_switch.h"
#include "src/play/p_level.h"

std::vector<line_s *> active_line_anims;
std::vector<sector_s *> active_sector_anims;

bool levelTimer = false;
int levelTimeCount = 0;

namespace
{

// Tics in a minute of deathmatch.
constexpr int TICS_PER_MINUTE = 2100;
// "-avg": the twenty minutes of an average deathmatch.
constexpr int AVG_TIME = 20 * TICS_PER_MINUTE;

// Offsets stay within one 4096-unit turn of the texture, keeping their
// sign, so that a long scroll keeps its precision.
void Scroll(surface_s *surf)
{
    for (int i = 0; i < 2; i++)
        surf->offset[i] = std::fmod(surf->offset[i] + surf->scroll[i], 4096.0f);
}

}  // namespace

void P_AddSpecialLine(line_s *ld)
{
    if (std::find(active_line_anims.begin(), active_line_anims.end(), ld) == active_line_anims.end())
        active_line_anims.push_back(ld);
}

void P_AddSpecialSector(sector_s *sec)
{
    if (std::find(active_sector_anims.begin(), active_sector_anims.end(), sec) ==
        active_sector_anims.end())
        active_sector_anims.push_back(sec);
}

void P_StartLevelSpecials()
{
    active_line_anims.clear();
    active_sector_anims.clear();
    levelTimer = false;
    if (!deathmatch)
        return;
    if (M_CheckParm("-avg"))
    {
        levelTimer = true;
        levelTimeCount = AVG_TIME;
    }
    if (const char *minutes = M_GetParm("-timer"))
    {
        levelTimer = true;
        const long asked = std::strtol(minutes, nullptr, 10);
        levelTimeCount = (int)std::clamp(asked, 0L, (long)(INT_MAX / TICS_PER_MINUTE)) *
                         TICS_PER_MINUTE;
    }
}

void P_UpdateSpecials()
{
    if (levelTimer)
    {
        levelTimeCount--;
        if (levelTimeCount == 0)
            G_ExitLevel(1);
    }
    for (line_s *ld : active_line_anims)
        for (side_s *side : ld->side)
            if (side)
            {
                Scroll(&side->top);
                Scroll(&side->middle);
                Scroll(&side->bottom);
            }
    for (sector_s *sec : active_sector_anims)
    {
        Scroll(&sec->floor);
        Scroll(&sec->ceil);
    }
    P_UpdateButtons();
}
