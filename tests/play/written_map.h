// Maps the specials tests write: a PWAD of the maps with line and thing
// types of their own, mounted over freedoom2 and loaded.
#ifndef KRAG_TESTS_PLAY_WRITTEN_MAP_H
#define KRAG_TESTS_PLAY_WRITTEN_MAP_H

#include <string>
#include <utility>
#include <vector>

#include "src/play/p_force.h"
#include "src/play/p_mobj.h"
#include "src/play/p_plane.h"
#include "src/play/p_setup.h"
#include "src/play/p_spec.h"
#include "src/play/p_switch.h"
#include "src/render/w_image.h"
#include "tests/play/level_harness.h"

namespace play_test
{

// Line and thing types of these maps.
inline const char *const written_lines =
    "<LINES>\n"
    "[410]\nTYPE=WALK;\nEXTRAFLOOR_TYPE=THICK;\n"
    "[411]\nTYPE=WALK;\nEXTRAFLOOR_TYPE=THIN;\n"
    "[412]\nTYPE=WALK;\nEXTRAFLOOR_TYPE=LIQUID;\n"
    "[413]\nTYPE=WALK;\nEXTRAFLOOR_TYPE=THICK;\nTRANSLUCENCY=40%;\n"
    "[414]\nTYPE=WALK;\nEXTRAFLOOR_TYPE=THICK,FLOODER;\n"
    "[415]\nTYPE=WALK;\nEXTRAFLOOR_TYPE=THIN,NOSHADE;\n"
    "[416]\nTYPE=WALK;\nEXTRAFLOOR_TYPE=THICK,SEE_THROUGH;\n"
    "[417]\nTYPE=WALK;\nEXTRAFLOOR_TYPE=LIQUID,WATER;\n"
    "[420]\nTYPE=WALK;\nPORTAL_TYPE=STANDARD;\n"
    "[421]\nTYPE=WALK;\nPORTAL_TYPE=CAMERA;\n"
    "[430]\nTYPE=WALK;\nSLOPE_TYPE=FAKE_FLOOR;\n"
    "[431]\nTYPE=WALK;\nSLOPE_TYPE=FAKE_CEILING;\n"
    "[440]\nTYPE=WALK;\nCOUNT=-1;\nCEILING.TYPE=CONTINUOUS;\nCEILING.SPEED_UP=1;\n"
    "CEILING.SPEED_DOWN=1;\nCEILING.DEST_REF=FLOOR;\nCEILING.DEST_OFFSET=8;\n"
    "CEILING.OTHER_REF=CEILING;\nCEILING.CRUSH_DAMAGE=10;\n"
    "[442]\nTYPE=WALK;\nCOUNT=-1;\nFLOOR.TYPE=PLAT;\nFLOOR.SPEED_UP=4;\nFLOOR.SPEED_DOWN=4;\n"
    "FLOOR.DEST_REF=FLOOR;\nFLOOR.DEST_OFFSET=-64;\nFLOOR.OTHER_REF=FLOOR;\n"
    "FLOOR.PAUSE_TIME=10T;\n"
    "[443]\nTYPE=WALK;\nCOUNT=-1;\nFLOOR.TYPE=STOP;\n"
    "[444]\nTYPE=WALK;\nCOUNT=-1;\nFLOOR.TYPE=TOGGLE;\nFLOOR.SPEED_UP=4;\nFLOOR.SPEED_DOWN=4;\n"
    "FLOOR.DEST_REF=FLOOR;\nFLOOR.DEST_OFFSET=-64;\nFLOOR.OTHER_REF=FLOOR;\n"
    "[445]\nTYPE=WALK;\nCOUNT=-1;\nFLOOR.TYPE=ELEVATOR;\nFLOOR.SPEED_UP=2;\nFLOOR.SPEED_DOWN=2;\n"
    "FLOOR.DEST_REF=FLOOR;\nFLOOR.DEST_OFFSET=64;\n"
    "[450]\nTYPE=WALK;\nCOUNT=-1;\nTELEPORT=TRUE;\nTELEPORT_SPECIAL=LINE;\nTELEPORT_DELAY=18T;\n"
    "[451]\nTYPE=WALK;\nCOUNT=-1;\nTELEPORT=TRUE;\nTELEPORT_SPECIAL=LINE,FLIPPED;\n"
    "[452]\nTYPE=WALK;\nCOUNT=-1;\nTELEPORT=TRUE;\nTELEPORT_SPECIAL=LINE,SAME_OFFSET;\n"
    "[460]\nTYPE=PUSH;\nCOUNT=-1;\nLIGHT_TYPE=SET;\nLIGHT_LEVEL=200;\n"
    "[461]\nTYPE=PUSH;\nCOUNT=-1;\nLIGHT_TYPE=SET;\nLIGHT_LEVEL=200;\nSPECIAL=SWITCH_SEPARATE;\n"
    "[462]\nTYPE=WALK;\nAUTO=TRUE;\nLIGHT_TYPE=SET;\nLIGHT_LEVEL=222;\n"
    "[463]\nTYPE=WALK;\nACTIVATORS=PLAYER,MONSTER,OTHER;\nLIGHT_TYPE=SET;\nLIGHT_LEVEL=222;\n"
    "ACTIVATE_SOUND=\"SWTCHN\";\n"
    "[464]\nTYPE=PUSH;\nLIGHT_TYPE=SET;\nLIGHT_LEVEL=111;\n";
// Thing types 9101 to 9105, each with an IDLE state of length -1, so that it stays in that state
// until something else moves it on. Only TEST_GIBBER has more: a GIB state that holds in the same
// way and a RESPAWN state of 5 tics.
inline const char *const written_things =
    "<THINGS>\n"
    "[TEST_PUSHABLE:9101]\nRADIUS=16;\nHEIGHT=16;\nSPECIAL=PUSHABLE;\n"
    "STATES(IDLE)=NULL:A:-1:NORMAL:NOTHING;\n"
    "[TEST_PUSHER:9102]\nRADIUS=8;\nHEIGHT=8;\nSPEED=12;\nSPECIAL=POINT_FORCE,NOBLOCKMAP;\n"
    "STATES(IDLE)=NULL:A:-1:NORMAL:NOTHING;\n"
    "[TEST_GIBBER:9103]\nRADIUS=16;\nHEIGHT=56;\nSPAWNHEALTH=1000;\nSPECIAL=SOLID,SHOOTABLE;\n"
    "STATES(IDLE)=NULL:A:-1:NORMAL:NOTHING;\nSTATES(GIB)=NULL:B:-1:NORMAL:NOTHING;\n"
    "STATES(RESPAWN)=NULL:C:5:NORMAL:NOTHING;\n"
    "[TEST_DROP:9104]\nRADIUS=8;\nHEIGHT=16;\nSPECIAL=DROPPED;\n"
    "STATES(IDLE)=NULL:A:-1:NORMAL:NOTHING;\n"
    "[TEST_MISSILE:9105]\nRADIUS=4;\nHEIGHT=4;\nSPEED=10;\nSPECIAL=MISSILE,NOGRAVITY;\n"
    "STATES(IDLE)=NULL:A:-1:NORMAL:NOTHING;\n";

// A test calls Load to write, mount and enter a map in one go, or Mount alone when it enters the
// level by itself. The static helpers read the globals of the current level, so they need one
// loaded first.
class WrittenMap : public freedoom2_test_c
{
protected:
    void TearDown() override
    {
        // Forces go first, then objects, and the base fixture's own teardown comes last. The
        // override has to call the base version itself, since gtest calls TearDown once, through
        // the virtual function.
        P_DestroyAllForces();
        P_RemoveAllMobjs();
        freedoom2_test_c::TearDown();
    }

    // Writes the maps with the definitions, mounts them and loads `first`.
    void Load(const std::vector<std::pair<std::string, krag_test::map_builder_c>> &maps,
              const char *first)
    {
        Mount(maps);
        // The returned text is kept in a member so that a test can still search it after Load has
        // come back.
        log = LoadLevel(first);
        // An ASSERT macro returns from the function that holds it, which must be void for that
        // reason; the calling test goes on unless it looks at HasFatalFailure().
        ASSERT_TRUE(level_active);
    }

    // Only writes and mounts them, reading the definitions.
    void Mount(const std::vector<std::pair<std::string, krag_test::map_builder_c>> &maps)
    {
        krag_test::wad_writer_c wad;
        for (const auto &map : maps)
            map.second.AddTo(wad, map.first);
        // The definitions travel in the same file as the maps, so the numbers from 410 and 9101 up
        // mean something as soon as it is mounted. Both lumps go in on every call, whichever types
        // the maps use.
        wad.Add("QSLLINE", written_lines).Add("QSLTHING", written_things);
        // A new name for each call, written0.wad and then written1.wad, keeps a second Mount in
        // one test from writing over the file that the first one mounted.
        const std::string path = dir.File("written" + std::to_string(serial++) + ".wad");
        ASSERT_TRUE(wad.WriteTo(path));
        MountGame(krag_test::FREEDOOM2, {path}, cache.Path());
        // Has to follow the mount, so that the switch list is made for the game data now in place.
        P_InitSwitchList();
    }

    // The index is not checked: n must lie between 0 and numsectors - 1.
    static sector_s *Sec(int n) { return &sectors[n]; }

    // The index of the line from (x1, y1) to (x2, y2), -1 for none.
    static int LineAt(float x1, float y1, float x2, float y2)
    {
        // The direction counts: a line from (0, 0) to (64, 0) is not found when asked for from
        // (64, 0) to (0, 0). Coordinates are compared exactly, so pass the same values the map was
        // built with; of several equal lines the lowest index wins.
        for (int i = 0; i < numlines; i++)
            if (lines[i].v1->x == x1 && lines[i].v1->y == y1 && lines[i].v2->x == x2 &&
                lines[i].v2->y == y2)
                return i;
        return -1;
    }

    static const image_c *Flat(const char *name) { return W_ImageLookup(name, INS_Flat, 0); }

    // Runs the planes until none moves, at most `limit` tics.
    static int RunPlanes(int limit)
    {
        // Counts the calls of P_RunActivePlanes: 0 when nothing moves at the start, and `limit`
        // either when planes still move or when the last one came to rest in the last tic allowed.
        int tics = 0;
        for (; tics < limit; tics++)
        {
            // Looked up afresh before each tic over all sectors. A plane at rest has a null mover,
            // and floor and ceiling are asked separately since either may move alone.
            bool any = false;
            for (int i = 0; i < numsectors; i++)
                any |= sectors[i].floor_move || sectors[i].ceil_move;
            if (!any)
                break;
            P_RunActivePlanes();
            // No whole play tic runs here, so the level time is moved on by hand to keep step with
            // the planes.
            leveltime++;
        }
        return tics;
    }

    std::string log;
    // Starts at 0 in each test, because gtest builds a new fixture object for every one.
    int serial = 0;
};

}  // namespace play_test

#endif
