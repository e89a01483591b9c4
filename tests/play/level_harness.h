// Loading levels in the tests: mounting an IWAD with the resource WAD and
// test PWADs (GL nodes built into a temporary cache), reading the shipped
// definitions, and loading a level by its lump name.
#ifndef KRAG_TESTS_PLAY_LEVEL_HARNESS_H
#define KRAG_TESTS_PLAY_LEVEL_HARNESS_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qsl/levels.h"
#include "qsl/main.h"
#include "src/engine/g_game.h"
#include "src/system/i_system.h"
#include "src/play/p_mobj.h"
#include "src/play/p_setup.h"
#include "src/play/p_level.h"
#include "src/engine/w_wad.h"
#include "src/render/v_colour.h"
#include "src/render/w_image.h"
#include "tests/support/mount.h"
#include "tests/render/image/image_harness.h"
#include "tests/support/gwa_validator.h"
#include "tests/support/map_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wad_reader.h"
#include "tests/support/wad_writer.h"
#include "tests/nodix/nodix_harness.h"

namespace play_test
{
const std::string game_dir = KRAG_GAME_DIR;

// Mounts the IWAD, the resource WAD and the PWADs in that order, reads the
// palette, flats and textures and every definition kind; the GWA files go
// to `cache`.
inline void MountGame(const std::string &iwad, const std::vector<std::string> &pwads,
                      const std::string &cache)
{
    std::vector<std::pair<std::string, int>> files = {{iwad, FILEKIND_IWAD},
                                                      {game_dir + "/KRAG2.wad", FILEKIND_KRAG}};
    for (const std::string &pwad : pwads)
        files.push_back({pwad, FILEKIND_PWAD});
    // The objects of an earlier mount's level point at definitions that the
    // new reading frees.
    P_RemoveAllMobjs();
    P_RemoveItemsInQue();
    krag_test::Printed([&] {
        krag_test::Mount(files, cache);
        image_test::ForgetImages();
        QSL_Init(204);
        QSL_SetWhere(game_dir + "/vorn_qsl");
        W_InitImages();
        V_InitPalette();
        W_InitFlats();
        W_InitTextures();
        W_ReadQSL();
        QSL_CleanUp();
    });
}

// Definitions the test maps use beside the shipped ones: plain thing types
// for the spawning rules, a hub sector, a swimmable sector type, and line
// types of their own (a thin and a liquid extra floor, sliders, a ladder).
const char *const test_things =
    "<THINGS>\n"
    "[TEST_PLAIN:9001]\nRADIUS=16;\nHEIGHT=16;\nSTATES(IDLE)=NULL:A:-1:NORMAL:NOTHING;\n"
    "[TEST_NODM:9002]\nRADIUS=16;\nHEIGHT=16;\nSTATES(IDLE)=NULL:A:-1:NORMAL:NOTHING;\n"
    "SPECIAL=NODEATHMATCH;\n"
    "[TEST_EXTRA:9003]\nRADIUS=16;\nHEIGHT=16;\nEXTRA=TRUE;\n"
    "STATES(IDLE)=NULL:A:-1:NORMAL:NOTHING;\n"
    "[TEST_MONSTER:9004]\nRADIUS=16;\nHEIGHT=16;\nSPECIAL=MONSTER;\n"
    "STATES(IDLE)=NULL:A:-1:NORMAL:NOTHING;\n"
    "[TEST_HANGING:9005]\nRADIUS=16;\nHEIGHT=24;\nSPECIAL=SPAWNCEILING;\n"
    "STATES(IDLE)=NULL:A:-1:NORMAL:NOTHING;\n"
    "[TEST_TICKING:9006]\nRADIUS=16;\nHEIGHT=16;\n"
    "STATES(IDLE)=NULL:A:10:NORMAL:NOTHING;\n";
const char *const test_sectors =
    "<SECTORS>\n[77]\nHUB=TRUE;\n[4460]\nGRAVITY=4;\n[4461]\nSPECIAL=SWIM;\nGRAVITY=1;\n";
const char *const test_lines =
    "<LINES>\n[1012]\nTYPE=WALK;\n[400]\nTYPE=WALK;\nEXTRAFLOOR_TYPE=THIN;\n"
    "[401]\nTYPE=MANUAL;\nSLIDER.TYPE=LEFT;\n[402]\nTYPE=PUSH;\nSLIDER.TYPE=LEFT;\n"
    "[403]\nLADDER.HEIGHT=128;\n[404]\nTYPE=WALK;\nEXTRAFLOOR_TYPE=THICK,LIQUID;\n";

// A PWAD of the maps (each after its marker) and the test definitions.
inline std::string WriteTestWad(const krag_test::temp_dir_c &dir, const std::string &file,
                                const std::vector<std::pair<std::string, krag_test::map_builder_c>> &maps,
                                bool ulvar = false)
{
    krag_test::wad_writer_c wad;
    for (const auto &map : maps)
        map.second.AddTo(wad, map.first, ulvar);
    wad.Add("QSLTHING", test_things).Add("QSLSECT", test_sectors).Add("QSLLINE", test_lines);
    std::string path = dir.File(file);
    EXPECT_TRUE(wad.WriteTo(path));
    return path;
}

// A room of size x size cells of one sector, its south-west corner at
// (0, 0).
inline krag_test::map_builder_c Room(int size)
{
    return krag_test::map_builder_c(std::vector<std::string>(size, std::string(size, 'a')));
}

typedef std::vector<krag_test::wad_lump_s> lump_list_t;

// The marker and map lumps of one level of a real WAD.
inline lump_list_t RealLevel(const std::string &wad, const std::string &name)
{
    lump_list_t all = krag_test::ReadWadLumps(wad), level;
    for (size_t i = 0; i < all.size(); i++)
    {
        if (all[i].name != name)
            continue;
        level.push_back(all[i]);
        for (size_t j = i + 1; j < all.size() && j <= i + 11; j++)
        {
            static const std::set<std::string> map_lumps = {
                "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",     "SSECTORS",
                "NODES",  "SECTORS",  "REJECT",   "BLOCKMAP", "BEHAVIOR"};
            if (!map_lumps.count(all[j].name))
                break;
            level.push_back(all[j]);
        }
        break;
    }
    return level;
}

inline bool WriteLumps(const std::string &path, const lump_list_t &lumps)
{
    krag_test::wad_writer_c wad;
    for (const auto &lump : lumps)
        wad.Add(lump.name, lump.data);
    return wad.WriteTo(path);
}

// The GL marker and GL lumps our builder makes for the WAD, in the given
// version.
inline lump_list_t BuildGLLumps(const krag_test::temp_dir_c &dir, const std::string &wad,
                                int version)
{
    std::string gwa = dir.File("built" + std::to_string(version) + ".gwa");
    nodix_test::result_s res = nodix_test::Build(wad, gwa, [version](buildinfo_t &info) {
        info.gwa_mode = 1;
        info.spec_version = version;
    });
    EXPECT_EQ(res.build, 0) << res.message << res.log;
    return krag_test::ReadWadLumps(gwa);
}

// base.wad with the lumps and, beside it, base.gwa with the GL lumps, no
// older than the WAD so that mounting takes it as the WAD's GL nodes.
inline std::string WriteWadWithGwa(const krag_test::temp_dir_c &dir, const std::string &base,
                                   const lump_list_t &lumps, const lump_list_t &gl_lumps)
{
    std::string wad = dir.File(base + ".wad");
    std::string gwa = dir.File(base + ".gwa");
    EXPECT_TRUE(WriteLumps(wad, lumps));
    EXPECT_TRUE(WriteLumps(gwa, gl_lumps));
    krag_test::SetFileTime(wad, 1000000000);
    krag_test::SetFileTime(gwa, 1000000000);
    return wad;
}

// Tests on levels over freedoom2: one player, the medium skill, no
// deathmatch and the default flags; a directory for test WADs and a cache.
class freedoom2_test_c : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!krag_test::HaveFile(krag_test::FREEDOOM2))
            GTEST_SKIP() << "freedoom2.wad is not installed";
        numplayers = 1;
        gameskill = 2;
        deathmatch = 0;
        level_flags = {};
    }
    void TearDown() override
    {
        numplayers = 0;
        level_flags = {};
    }

    krag_test::temp_dir_c dir;
    krag_test::temp_dir_c cache;
};

// A level definition of its own for maps the definitions do not name.
inline mapdef_c *TestMapDef(const char *lump)
{
    static std::vector<std::unique_ptr<mapdef_c>> made;
    made.push_back(std::make_unique<mapdef_c>());
    std::snprintf(made.back()->lump, sizeof(made.back()->lump), "%s", lump);
    return made.back().get();
}

// Loads the level; what it printed to the log.
inline std::string LoadLevel(const char *lump)
{
    currmap = mapdefs.Lookup(lump);
    if (!currmap)
        currmap = TestMapDef(lump);
    return krag_test::Printed([] { P_SetupLevel(); });
}

// What the engine writes to its debug file while the object lives.
class debug_capture_c
{
public:
    debug_capture_c() : saved(debugfile), capture(tmpfile())
    {
        debugfile = capture;
    }
    ~debug_capture_c()
    {
        debugfile = saved;
        if (capture)
            fclose(capture);
    }
    debug_capture_c(const debug_capture_c &) = delete;
    debug_capture_c &operator=(const debug_capture_c &) = delete;

    std::string Text() const
    {
        std::string text;
        if (!capture)
            return text;
        fflush(capture);
        rewind(capture);
        char buf[4096];
        size_t got;
        while ((got = fread(buf, 1, sizeof(buf), capture)) > 0)
            text.append(buf, got);
        return text;
    }

private:
    FILE *saved;
    FILE *capture;
};

// The map lumps of the mounted level as the validator reads them.
inline krag_test::level_lumps_t MountedMapLumps(const char *lump)
{
    krag_test::level_lumps_t lev;
    int marker = W_GetNumForName2(lump);
    for (int i = marker + 1; i < marker + 11 && i < numlumps; i++)
    {
        const char *data = static_cast<const char *>(W_CacheLumpNum2(i));
        lev[W_GetLumpName(i)] = std::string(data, (size_t)W_LumpLength(i));
        W_DoneWithLump(data);
    }
    return lev;
}
}

#endif
