// The invariant checker and the world hash.
#include "tests/support/play_check.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "qsl/states.h"
#include "qsl/things.h"
#include "src/e_player.h"
#include "src/m_random.h"
#include "src/p_blockmap.h"
#include "src/p_mobj.h"
#include "src/p_setup.h"
#include "src/r_defs.h"
#include "src/r_point.h"

namespace krag_test
{

namespace
{

std::vector<mobj_s *> LiveObjects()
{
    std::vector<mobj_s *> all;
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
        all.push_back(mo);
    return all;
}

std::vector<mobj_s *> QueuedObjects()
{
    std::vector<mobj_s *> all;
    for (int i = 0; i < P_RemoveQueueSize(); i++)
        all.push_back(P_RemoveQueueAt(i));
    return all;
}

mobj_s *mobj_s::*const counted_fields[] = {&mobj_s::source,     &mobj_s::target,
                                           &mobj_s::tracer,     &mobj_s::supportobj,
                                           &mobj_s::above_mo,   &mobj_s::below_mo};
const char *const counted_names[] = {"source", "target", "tracer", "supportobj", "above_mo",
                                     "below_mo"};

std::string Name(const mobj_s *mo)
{
    char buf[96];
    snprintf(buf, sizeof(buf), "%s at (%.1f, %.1f, %.1f)", mo->info ? mo->info->name.c_str() : "?",
             mo->x, mo->y, mo->z);
    return buf;
}

bool InChain(mobj_s *head, mobj_s *mo, mobj_s *mobj_s::*next)
{
    for (int guard = 0; head && guard < 1000000; head = head->*next, guard++)
        if (head == mo)
            return true;
    return false;
}

void CheckLinks(const mobj_s *mo, std::ostringstream &out)
{
    subsector_s *sub = R_PointInSubsector(mo->x, mo->y);
    if (mo->subsector != sub)
        out << Name(mo) << ": subsector does not hold its centre\n";
    if (!(mo->flags & MF_NOSECTOR) && !InChain(mo->subsector->thinglist, const_cast<mobj_s *>(mo),
                                                &mobj_s::snext))
        out << Name(mo) << ": missing from its subsector's list\n";
    if (!(mo->flags & MF_NOBLOCKMAP))
    {
        const int block = P_BlockIndex(mo->x, mo->y);
        if (block >= 0 && !InChain(bmap_things[block], const_cast<mobj_s *>(mo), &mobj_s::bnext))
            out << Name(mo) << ": missing from its block's list\n";
    }
    if (mo->snext && mo->snext->sprev != mo)
        out << Name(mo) << ": subsector list links disagree\n";
    if (mo->bnext && mo->bnext->bprev != mo)
        out << Name(mo) << ": block list links disagree\n";
}

}  // namespace

std::string CheckWorld()
{
    std::ostringstream out;
    const std::vector<mobj_s *> live = LiveObjects(), queued = QueuedObjects();

    std::unordered_set<const mobj_s *> known(live.begin(), live.end());
    known.insert(queued.begin(), queued.end());

    std::unordered_map<const mobj_s *, int> counted;
    for (const std::vector<mobj_s *> *group : {&live, &queued})
        for (mobj_s *mo : *group)
            for (int f = 0; f < 6; f++)
                if (mobj_s *ref = mo->*counted_fields[f])
                {
                    if (!known.count(ref))
                        out << Name(mo) << ": " << counted_names[f] << " points at a freed object\n";
                    else
                        counted[ref]++;
                }

    const mobj_s *prev = nullptr;
    for (mobj_s *mo : live)
    {
        if (mo->prev != prev)
            out << Name(mo) << ": list links disagree\n";
        prev = mo;
        if (mo->isRemoved())
            out << Name(mo) << ": removed but still listed\n";
        CheckLinks(mo, out);
    }
    for (const std::vector<mobj_s *> *group : {&live, &queued})
        for (mobj_s *mo : *group)
        {
            const auto it = counted.find(mo);
            const int want = it == counted.end() ? 0 : it->second;
            if (mo->refcount != want)
                out << Name(mo) << ": refcount " << mo->refcount << ", counted " << want << "\n";
        }

    for (player_s *p : players)
    {
        if (!p)
            continue;
        if (p->mo && !known.count(p->mo))
            out << "player " << p->pnum << ": body is a freed object\n";
        if (p->attacker && !known.count(p->attacker))
            out << "player " << p->pnum << ": attacker is a freed object\n";
    }
    return out.str();
}

namespace
{

class state_writer_c
{
public:
    explicit state_writer_c(world_state_s &out) : out(out) {}

    void Add(const std::string &name, const std::string &value)
    {
        out.names.push_back(name);
        out.values.push_back(value);
    }
    void Add(const std::string &name, int value) { Add(name, std::to_string(value)); }
    void Add(const std::string &name, float value)
    {
        char buf[32];
        snprintf(buf, sizeof(buf), "%.9g", value);
        Add(name, std::string(buf));
    }

private:
    world_state_s &out;
};

int StateIndex(const state_s *st) { return st ? static_cast<int>(st - states) : 0; }

}  // namespace

world_state_s TakeWorldState()
{
    world_state_s state;
    state_writer_c w(state);

    const std::vector<mobj_s *> live = LiveObjects();
    std::unordered_map<const mobj_s *, int> place;
    for (size_t i = 0; i < live.size(); i++)
        place[live[i]] = static_cast<int>(i);
    // Saved games drop references to removed objects.
    auto ref = [&place](const mobj_s *mo) {
        const auto it = place.find(mo);
        return it == place.end() ? -1 : it->second;
    };

    w.Add("leveltime", leveltime);
    w.Add("random", P_ReadRandomState());
    w.Add("objects", static_cast<int>(live.size()));
    for (size_t i = 0; i < live.size(); i++)
    {
        const mobj_s *mo = live[i];
        const std::string at = "object " + std::to_string(i) + " ";
        w.Add(at + "type", mo->info->name);
        w.Add(at + "x", mo->x);
        w.Add(at + "y", mo->y);
        w.Add(at + "z", mo->z);
        w.Add(at + "angle", static_cast<int>(mo->angle));
        w.Add(at + "vertangle", static_cast<int>(mo->vertangle));
        for (int k = 0; k < 3; k++)
            w.Add(at + "mom" + std::to_string(k), mo->mom[k]);
        w.Add(at + "radius", mo->radius);
        w.Add(at + "height", mo->height);
        w.Add(at + "floorz", mo->floorz);
        w.Add(at + "ceilingz", mo->ceilingz);
        w.Add(at + "speed", mo->speed);
        w.Add(at + "health", mo->health);
        w.Add(at + "fuse", mo->fuse);
        w.Add(at + "state", StateIndex(mo->state));
        w.Add(at + "next_state", StateIndex(mo->next_state));
        w.Add(at + "tics", mo->tics);
        w.Add(at + "tic_skip", mo->tic_skip);
        w.Add(at + "flags", mo->flags);
        w.Add(at + "extendedflags", mo->extendedflags);
        w.Add(at + "hyperflags", mo->hyperflags);
        w.Add(at + "movedir", mo->movedir);
        w.Add(at + "movecount", mo->movecount);
        w.Add(at + "reactiontime", mo->reactiontime);
        w.Add(at + "threshold", mo->threshold);
        w.Add(at + "visibility", mo->visibility);
        w.Add(at + "on_ladder", mo->on_ladder);
        w.Add(at + "player", mo->player ? mo->player->pnum : -1);
        for (int f = 0; f < 6; f++)
            w.Add(at + counted_names[f], ref(mo->*counted_fields[f]));
    }
    for (int i = 0; i < numsectors; i++)
    {
        const std::string at = "sector " + std::to_string(i) + " ";
        w.Add(at + "floor", sectors[i].f_h);
        w.Add(at + "ceiling", sectors[i].c_h);
        w.Add(at + "light", sectors[i].props.lightlevel);
    }
    for (const player_s *p : players)
    {
        if (!p)
            continue;
        const std::string at = "player " + std::to_string(p->pnum) + " ";
        w.Add(at + "body", ref(p->mo));
        w.Add(at + "state", p->playerstate);
        w.Add(at + "health", p->health);
        w.Add(at + "viewz", p->viewz);
        w.Add(at + "ready", p->ready_wp);
    }
    return state;
}

uint64_t HashWorldState(const world_state_s &state)
{
    uint64_t h = 1469598103934665603ull;
    for (const std::string &v : state.values)
    {
        for (unsigned char c : v)
            h = (h ^ c) * 1099511628211ull;
        h = (h ^ 0xFF) * 1099511628211ull;
    }
    return h;
}

std::string FirstDifference(const world_state_s &a, const world_state_s &b)
{
    const size_t n = std::min(a.values.size(), b.values.size());
    for (size_t i = 0; i < n; i++)
        if (a.names[i] != b.names[i] || a.values[i] != b.values[i])
            return a.names[i] + " = " + a.values[i] + " / " + b.names[i] + " = " + b.values[i];
    if (a.values.size() != b.values.size())
        return "one world has " + std::to_string(a.values.size()) + " values, the other " +
               std::to_string(b.values.size());
    return "";
}

}  // namespace krag_test
