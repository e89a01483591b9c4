// Times the hot spatial queries of the play simulation on every level of a
// Freedoom IWAD: line of sight between fixed random pairs of things, path
// traversal along fixed random traces, and relinking things as they move.
// Prints calls per second and heap allocations per call after warm-up.
//
//   level_space [--iwad FILE] [--rounds N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "qsl/states.h"
#include "qsl/things.h"
#include "src/play/p_blockmap.h"
#include "src/play/p_sight.h"
#include "src/play/p_traverse.h"
#include "tests/support/play_world.h"

// Every heap allocation of the process, so that the queries can be shown
// to allocate nothing once their reused buffers have grown.
static long allocations = 0;

void *operator new(size_t size)
{
    allocations++;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }

namespace
{

struct figure_s
{
    const char *what;
    long calls = 0;
    double seconds = 0;
    long allocs = 0;
};

template <typename F>
void Time(figure_s &fig, long calls, F &&body)
{
    const long before = allocations;
    const auto start = std::chrono::steady_clock::now();
    body();
    fig.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fig.calls += calls;
    fig.allocs += allocations - before;
}

// A point near the middle of a random subsector.
void RandomSpot(std::mt19937 &rng, float *x, float *y)
{
    const subsector_s *sub = &subsectors[rng() % unsigned(numsubsectors)];
    double cx = 0, cy = 0;
    int n = 0;
    for (const seg_s *seg = sub->segs; seg; seg = seg->sub_next, n++)
    {
        cx += seg->v1->x;
        cy += seg->v1->y;
    }
    *x = float(cx / n);
    *y = float(cy / n);
}

bool CountIntercept(intercept_s *, void *data)
{
    ++*static_cast<long *>(data);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string iwad = krag_test::FREEDOOM2_WAD;
    int rounds = 20;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (!std::strcmp(argv[i], "--iwad"))
            iwad = argv[i + 1];
        else if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::atoi(argv[i + 1]);
    }

    if (!krag_test::LoadWorld(iwad, krag_test::SharedCacheDir()))
        return 1;

    mobjtype_c type;
    type.Default();
    type.viewheight = 0.75f;
    type.sight_slope = 16.0f;
    state_s state{};
    state.tics = -1;

    figure_s sight{"P_CheckSight"}, traverse{"P_PathTraverse"}, relink{"Unset+SetThingPosition"};
    long hits = 0;
    for (const std::string &map : krag_test::MapNames())
    {
        krag_test::StartLevel(map);
        std::mt19937 rng(777);

        std::vector<std::unique_ptr<mobj_s>> things;
        for (int i = 0; i < 64; i++)
        {
            auto mo = std::make_unique<mobj_s>();
            mo->info = &type;
            mo->radius = 20;
            mo->height = 56;
            mo->visibility = 1;
            mo->state = &state;
            RandomSpot(rng, &mo->x, &mo->y);
            P_SetThingPosition(mo.get());
            mo->z = mo->subsector->sector->f_h;
            things.push_back(std::move(mo));
        }
        std::vector<std::pair<int, int>> pairs(1024);
        for (auto &p : pairs)
            p = {int(rng() % 64), int(rng() % 64)};
        std::vector<float> traces(1024 * 4), moves(1024 * 2);
        for (size_t i = 0; i < 1024; i++)
        {
            RandomSpot(rng, &traces[i * 4], &traces[i * 4 + 1]);
            RandomSpot(rng, &traces[i * 4 + 2], &traces[i * 4 + 3]);
            RandomSpot(rng, &moves[i * 2], &moves[i * 2 + 1]);
        }

        // One untimed round lets the reused buffers and touch nodes grow.
        for (int round = 0; round <= rounds; round++)
        {
            figure_s scratch[3] = {{""}, {""}, {""}};
            figure_s &s = round ? sight : scratch[0];
            figure_s &t = round ? traverse : scratch[1];
            figure_s &r = round ? relink : scratch[2];
            Time(s, long(pairs.size()), [&] {
                for (const auto &p : pairs)
                    hits += P_CheckSight(things[size_t(p.first)].get(), things[size_t(p.second)].get());
            });
            Time(t, 1024, [&] {
                for (size_t i = 0; i < 1024; i++)
                    P_PathTraverse(traces[i * 4], traces[i * 4 + 1], traces[i * 4 + 2], traces[i * 4 + 3],
                                   PT_ADDLINES | PT_ADDTHINGS, CountIntercept, &hits);
            });
            Time(r, 1024, [&] {
                for (size_t i = 0; i < 1024; i++)
                {
                    mobj_s *mo = things[i % things.size()].get();
                    P_ChangeThingPosition(mo, moves[i * 2], moves[i * 2 + 1], mo->z);
                }
            });
        }
        for (auto &mo : things)
            P_UnsetThingFinally(mo.get());
    }

    for (const figure_s *f : {&sight, &traverse, &relink})
        std::printf("%-24s %12.0f calls/s  %.4f allocations/call  (%ld calls)\n", f->what,
                    double(f->calls) / f->seconds, double(f->allocs) / double(f->calls), f->calls);
    std::printf("(%ld hits)\n", hits);
    return 0;
}
