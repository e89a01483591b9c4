// Players in a level: the start lists that the level loader fills, the
// choice of a start for each player, and the body queue of kept corpses.
#include "src/g_game.h"

#include "qsl/things.h"
#include "src/i_system.h"

std::vector<spawnpoint_t> coop_starts;
std::vector<spawnpoint_t> dm_starts;
std::vector<spawnpoint_t> hub_starts;
std::vector<spawnpoint_t> voodoo_dolls;

mobj_s *bodyqueue[BODYQUEUE_SIZE];
int bodyqueue_size = 0;

void G_ClearPlayerStarts()
{
    coop_starts.clear();
    dm_starts.clear();
    hub_starts.clear();
    voodoo_dolls.clear();
}

void G_AddCoopStart(const spawnpoint_t &point)
{
    coop_starts.push_back(point);
}

void G_AddDeathmatchStart(const spawnpoint_t &point)
{
    dm_starts.push_back(point);
}

void G_AddHubStart(const spawnpoint_t &point)
{
    hub_starts.push_back(point);
}

void G_AddVoodooDoll(const spawnpoint_t &point)
{
    voodoo_dolls.push_back(point);
}

spawnpoint_t *G_FindCoopPlayer(int playernum)
{
    for (spawnpoint_t &point : coop_starts)
    {
        SYS_ASSERT(point.info);
        if (point.info->playernum == playernum)
            return &point;
    }
    return nullptr;
}

void G_ClearBodyQueue()
{
    for (mobj_s *&body : bodyqueue)
        body = nullptr;
    bodyqueue_size = 0;
}
