// The invariant checker and the world hash.
#include "tests/support/play_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "qsl/states.h"
#include "qsl/things.h"
#include "src/engine/e_player.h"
#include "src/engine/m_random.h"
#include "src/play/p_blockmap.h"
#include "src/play/p_mobj.h"
#include "src/play/p_setup.h"
#include "src/play/p_level.h"
#include "src/render/r_point.h"

namespace krag_test
{

namespace
{

// Checks the running game world for broken links and reference counts, and boils its state down to
// a list of values or a hash so that two runs can be compared. The checker gathers the live and
// the queued objects into a table, counts the references it finds to each, and compares the totals
// with the stored counts. For comparing, one walk hands every value in a fixed order to a visitor,
// which either writes it out with a name or mixes it into a hash. The last function brings the
// miscellaneous random sequence to a known place.
std::vector<mobj_s *> LiveObjects()
{
    std::vector<mobj_s *> all;
    for (mobj_s *mo = mobjlisthead; mo; mo = mo->next)
        all.push_back(mo);
    return all;
}

// Objects in the removal queue are off the live list but not yet freed, so references from and to
// them still count.
std::vector<mobj_s *> QueuedObjects()
{
    std::vector<mobj_s *> all;
    for (int i = 0; i < P_RemoveQueueSize(); i++)
        all.push_back(P_RemoveQueueAt(i));
    return all;
}

// The references that are included in an object's refcount. The names below go by the same index,
// and the loops over both run to a fixed 6, so a new field needs a change in all of these places.
mobj_s *mobj_s::*const counted_fields[] = {&mobj_s::source,     &mobj_s::target,
                                           &mobj_s::tracer,     &mobj_s::supportobj,
                                           &mobj_s::above_mo,   &mobj_s::below_mo};
const char *const counted_names[] = {"source", "target", "tracer", "supportobj", "above_mo",
                                     "below_mo"};

// For messages only. An object without info is shown as "?", and a long name is cut to the buffer.
std::string Name(const mobj_s *mo)
{
    char buf[96];
    snprintf(buf, sizeof(buf), "%s at (%.1f, %.1f, %.1f)", mo->info ? mo->info->name.c_str() : "?",
             mo->x, mo->y, mo->z);
    return buf;
}

// `next` chooses which list is followed, snext or bnext. The guard ends the walk after a million
// steps, so a list that has been linked into a ring reports "not found" instead of hanging.
bool InChain(mobj_s *head, mobj_s *mo, mobj_s *mobj_s::*next)
{
    for (int guard = 0; head && guard < 1000000; head = head->*next, guard++)
        if (head == mo)
            return true;
    return false;
}

// Compares where the object is linked with where its position says it should be. Objects flagged
// as kept out of a list are not looked for in it.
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
        // A negative index means the position is outside the blockmap, where there is no list to
        // search.
        if (block >= 0 && !InChain(bmap_things[block], const_cast<mobj_s *>(mo), &mobj_s::bnext))
            out << Name(mo) << ": missing from its block's list\n";
    }
    // Looks only at the following neighbour; the check of the object before this one covers the
    // link in front.
    if (mo->snext && mo->snext->sprev != mo)
        out << Name(mo) << ": subsector list links disagree\n";
    if (mo->bnext && mo->bnext->bprev != mo)
        out << Name(mo) << ": block list links disagree\n";
}


// Every live and queued object with the counted references found to each,
// in one open-addressed table: the soak checks after every tic, in the
// sanitizer build too, where node-based containers cost most of the check.
class known_objects_c
{
public:
    known_objects_c(const std::vector<mobj_s *> &live, const std::vector<mobj_s *> &queued)
    {
        // The size stays a power of two, which the mask in Slot needs, and at least twice the
        // number of objects, so a search always meets an empty slot. 100 objects get 256 slots.
        // The table is never resized afterwards.
        size_t size = 64;
        while (size < 2 * (live.size() + queued.size()))
            size *= 2;
        slots.assign(size, slot_s{nullptr, 0});
        for (const std::vector<mobj_s *> *group : {&live, &queued})
            for (const mobj_s *mo : *group)
                Slot(mo)->mo = mo;
    }
    // Compares addresses and never looks into the object, so a pointer to freed memory can be
    // asked about. Null must be ruled out by the caller, because it would match an empty slot.
    bool Knows(const mobj_s *mo) const { return Slot(mo)->mo == mo; }
    // False when `mo` is not known.
    bool Count(const mobj_s *mo)
    {
        slot_s *slot = Slot(mo);
        if (slot->mo != mo)
            return false;
        slot->count++;
        return true;
    }
    int Counted(const mobj_s *mo) const
    {
        const slot_s *slot = Slot(mo);
        return slot->mo == mo ? slot->count : 0;
    }

private:
    struct slot_s
    {
        const mobj_s *mo;
        int count;
    };
    // The slot holding `mo`, or the empty one where it would go.
    slot_s *Slot(const mobj_s *mo) const
    {
        const size_t mask = slots.size() - 1;
        // Drops the low four address bits, which alignment makes alike, then multiplies to spread
        // the rest and takes bits from higher up, where they are mixed better.
        size_t i = (reinterpret_cast<uintptr_t>(mo) >> 4) * 0x9E3779B97F4A7C15ull >> 20 & mask;
        // On a collision tries the next slot, wrapping at the end. This works only because entries
        // are never taken out.
        while (slots[i].mo && slots[i].mo != mo)
            i = (i + 1) & mask;
        return const_cast<slot_s *>(&slots[i]);
    }
    std::vector<slot_s> slots;
};

}  // namespace

// Returns one line per broken rule, or an empty string when all hold. The order matters: the
// references from objects and from the body queue must all be counted before any refcount is
// judged.
std::string CheckWorld()
{
    std::ostringstream out;
    const std::vector<mobj_s *> live = LiveObjects(), queued = QueuedObjects();
    known_objects_c known(live, queued);

    for (const std::vector<mobj_s *> *group : {&live, &queued})
        for (mobj_s *mo : *group)
            for (int f = 0; f < 6; f++)
                if (mobj_s *ref = mo->*counted_fields[f])
                    if (!known.Count(ref))
                        out << Name(mo) << ": " << counted_names[f] << " points at a freed object\n";
    // The corpses of reborn players are held, counted, by the body queue.
    for (int i = 0; i < BODYQUEUE_SIZE && i < bodyqueue_size; i++)
        if (mobj_s *body = bodyqueue[i])
            if (!known.Count(body))
                out << "body queue slot " << i << " points at a freed object\n";

    // Walks in list order, so each object's prev must be the one visited just before, and null for
    // the first.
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
            // If two objects target this one and a body queue slot holds it, the count must be 3.
            // Too high a refcount would keep the object from being freed, too low would free it
            // while still in use.
            const int want = known.Counted(mo);
            if (mo->refcount != want)
                out << Name(mo) << ": refcount " << mo->refcount << ", counted " << want << "\n";
        }

    // These two pointers are only checked for pointing at an existing object; they are not part of
    // the expected refcount.
    for (player_s *p : players)
    {
        if (!p)
            continue;
        if (p->mo && !known.Knows(p->mo))
            out << "player " << p->pnum << ": body is a freed object\n";
        if (p->attacker && !known.Knows(p->attacker))
            out << "player " << p->pnum << ": attacker is a freed object\n";
    }
    return out.str();
}

namespace
{

// Walks what a saved game restores, value by value in a fixed order; the
// names are made only when a visitor asks for them.
class world_visitor_c
{
public:
    virtual ~world_visitor_c() = default;
    // `group` and `index` name the record ("object", 3), `field` the value.
    virtual void Int(const char *group, int index, const char *field, int64_t value) = 0;
    // Floats have their own call because the visitors treat them differently from whole numbers:
    // one prints nine digits, the other makes both zeros equal.
    virtual void Float(const char *group, int index, const char *field, float value) = 0;
    virtual void Text(const char *group, int index, const char *field, const std::string &v) = 0;
};

// The place in the state table, which unlike the address is the same in every run. Null gives 0,
// the same as the first state.
int StateIndex(const state_s *st) { return st ? static_cast<int>(st - states) : 0; }

// The order and number of the calls are what makes two results comparable, so adding or moving a
// value changes every hash. Objects are known by their place in the live list, since addresses
// differ between runs.
void VisitWorld(world_visitor_c &v)
{
    const std::vector<mobj_s *> live = LiveObjects();
    // Filled for all objects before the first is visited, because a reference may point further
    // down the list.
    std::unordered_map<const mobj_s *, int> place;
    place.reserve(live.size());
    for (size_t i = 0; i < live.size(); i++)
        place[live[i]] = static_cast<int>(i);
    // Saved games drop references to removed objects.
    auto ref = [&place](const mobj_s *mo) {
        // Null and objects outside the live list both give -1, so a reference to a queued object
        // looks the same as none.
        const auto it = place.find(mo);
        return it == place.end() ? -1 : it->second;
    };

    v.Int("level", 0, "leveltime", leveltime);
    v.Int("level", 0, "random", P_ReadRandomState());
    v.Int("level", 0, "objects", static_cast<int64_t>(live.size()));
    for (size_t i = 0; i < live.size(); i++)
    {
        const mobj_s *mo = live[i];
        const int n = static_cast<int>(i);
        // The type's name needs info to be set here, unlike in the checker's messages.
        v.Text("object", n, "type", mo->info->name);
        v.Float("object", n, "x", mo->x);
        v.Float("object", n, "y", mo->y);
        v.Float("object", n, "z", mo->z);
        v.Int("object", n, "angle", mo->angle);
        v.Int("object", n, "vertangle", mo->vertangle);
        v.Float("object", n, "mom0", mo->mom[0]);
        v.Float("object", n, "mom1", mo->mom[1]);
        v.Float("object", n, "mom2", mo->mom[2]);
        v.Float("object", n, "radius", mo->radius);
        v.Float("object", n, "height", mo->height);
        v.Float("object", n, "floorz", mo->floorz);
        v.Float("object", n, "ceilingz", mo->ceilingz);
        v.Float("object", n, "speed", mo->speed);
        v.Float("object", n, "health", mo->health);
        v.Int("object", n, "fuse", mo->fuse);
        v.Int("object", n, "state", StateIndex(mo->state));
        v.Int("object", n, "next_state", StateIndex(mo->next_state));
        v.Int("object", n, "tics", mo->tics);
        v.Int("object", n, "tic_skip", mo->tic_skip);
        v.Int("object", n, "flags", mo->flags);
        v.Int("object", n, "extendedflags", mo->extendedflags);
        v.Int("object", n, "hyperflags", mo->hyperflags);
        v.Int("object", n, "movedir", mo->movedir);
        v.Int("object", n, "movecount", mo->movecount);
        v.Int("object", n, "reactiontime", mo->reactiontime);
        v.Int("object", n, "threshold", mo->threshold);
        v.Float("object", n, "visibility", mo->visibility);
        v.Int("object", n, "on_ladder", mo->on_ladder);
        v.Int("object", n, "player", mo->player ? mo->player->pnum : -1);
        for (int f = 0; f < 6; f++)
            v.Int("object", n, counted_names[f], ref(mo->*counted_fields[f]));
    }
    for (int i = 0; i < numsectors; i++)
    {
        v.Float("sector", i, "floor", sectors[i].f_h);
        v.Float("sector", i, "ceiling", sectors[i].c_h);
        v.Int("sector", i, "light", sectors[i].props.lightlevel);
    }
    for (const player_s *p : players)
    {
        // Empty player slots add no values, so a player present in only one world shifts what
        // follows.
        if (!p)
            continue;
        v.Int("player", p->pnum, "body", ref(p->mo));
        v.Int("player", p->pnum, "state", p->playerstate);
        v.Float("player", p->pnum, "health", p->health);
        v.Float("player", p->pnum, "viewz", p->viewz);
        v.Int("player", p->pnum, "ready", p->ready_wp);
    }
}

class state_collector_c : public world_visitor_c
{
public:
    explicit state_collector_c(world_state_s &out) : out(out) {}

    void Int(const char *group, int index, const char *field, int64_t value) override
    {
        Add(group, index, field, std::to_string(value));
    }
    void Float(const char *group, int index, const char *field, float value) override
    {
        char buf[32];
        // Nine significant digits tell any two different floats apart; 0.1f is written as
        // 0.100000001.
        snprintf(buf, sizeof(buf), "%.9g", value);
        Add(group, index, field, buf);
    }
    void Text(const char *group, int index, const char *field, const std::string &v) override
    {
        Add(group, index, field, v);
    }

private:
    // Adds to both lists together, so a name and its value share one index. A name reads like
    // "object 3 x".
    void Add(const char *group, int index, const char *field, const std::string &value)
    {
        out.names.push_back(std::string(group) + " " + std::to_string(index) + " " + field);
        out.values.push_back(value);
    }
    world_state_s &out;
};

class hasher_c : public world_visitor_c
{
public:
    // Names are ignored: the hash depends only on the values and their order.
    void Int(const char *, int, const char *, int64_t value) override { Mix(&value, sizeof(value)); }
    void Float(const char *, int, const char *, float value) override
    {
        // Both zeros restore alike.
        if (value == 0)
            value = 0;
        Mix(&value, sizeof(value));
    }
    void Text(const char *, int, const char *, const std::string &v) override
    {
        Mix(v.data(), v.size());
        // The zero byte marks the end of the text; without it "ab" then "c" would hash like "a"
        // then "bc".
        const char end = 0;
        Mix(&end, 1);
    }

    uint64_t hash = 1469598103934665603ull;

private:
    // Each byte is mixed in before the multiplication, so the same bytes in another order give
    // another result. They are taken as they lie in memory.
    void Mix(const void *data, size_t length)
    {
        const unsigned char *p = static_cast<const unsigned char *>(data);
        for (size_t i = 0; i < length; i++)
            hash = (hash ^ p[i]) * 1099511628211ull;
    }
};

}  // namespace

// Slower than the hash, since it builds a text for each value, but it can show which value
// differs.
world_state_s TakeWorldState()
{
    world_state_s state;
    state_collector_c collector(state);
    VisitWorld(collector);
    return state;
}

uint64_t HashWorld()
{
    hasher_c hasher;
    VisitWorld(hasher);
    return hasher.hash;
}

// Names are compared too, so worlds whose records have shifted are reported at the first place
// they part. The lengths matter only when the shorter list matches the start of the longer; equal
// worlds give an empty string.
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

// Cosmetic effects such as flickering lights draw from the miscellaneous
// sequence, which is never reset. It steps by one through the table, so the
// place it stands at can be told from the bytes it gives; this moves it on
// to just before the table's first byte, the same place for every run.
void AlignMiscellaneousRandom()
{
    std::vector<int> drawn;
    for (;;)
    {
        drawn.push_back(M_Random());
        // Sixteen bytes in a row are needed before the place can be looked up.
        if (drawn.size() < 16)
            continue;
        int matches = 0, last = 0;
        // `end` is tried as the table index of the newest byte, with the window reaching back from
        // it and wrapping: for end 3 the oldest of the sixteen is at (3 - 15 + 256) % 256 = 244.
        for (int end = 0; end < 256; end++)
        {
            bool same = true;
            for (size_t k = 0; k < 16 && same; k++)
                same = rndtable[(end - 15 + int(k) + 256) % 256] == drawn[drawn.size() - 16 + k];
            if (same)
            {
                matches++;
                last = end;
            }
        }
        // If the window fits at several places, another byte is drawn and the newest sixteen are
        // tried. The loop ends only once a window fits at exactly one place.
        if (matches == 1)
        {
            // Draws until the byte at index 255 has been given, so the next draw gives index 0.
            // From 250 that takes five draws, from 255 none.
            for (int i = last; i < 255; i++)
                M_Random();
            return;
        }
    }
}

}  // namespace krag_test
