// Light as it shows on screen: written rooms with white walls looked at
// straight on, so the middle pixel of a view is the wall's colour after
// lighting. The wall's grey follows the sector's light and the distance
// through the fade texture, the walls along the map's axes get the fake
// contrast under the VORN lighting model only, and a dynamic light
// brightens the wall in front of it within its radius but not a wall it
// stands behind, its second light only above the lowest detail; a gun
// flash's extra light and a glowing sector's changing light show too. With
// KRAG_RENDER_DUMP naming a directory, the views are written there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "qsl/games.h"
#include "qsl/levels.h"
#include "qsl/things.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/play/p_lights.h"
#include "src/play/p_mobj.h"
#include "src/render/r_colormap.h"
#include "src/play/p_level.h"
#include "src/render/r_main.h"
#include "tests/render/written_view.h"

namespace
{
using namespace written_test;

constexpr angle_t EAST = 0, NORTH = 0x40000000;

// Thing types: a lamp of one light, and one whose second light is green.
constexpr int LAMP = 9201, TWO_LIGHT_LAMP = 9202;
constexpr float LAMP_RADIUS = 64, LAMP_HEIGHT = 40;

// MAP01: a square room of 320 units, light 128 until a test sets it.
krag_test::map_builder_c Hall()
{
    krag_test::map_builder_c map(std::vector<std::string>(5, "aaaaa"));
    map.SetSector(0, 0, 160);
    map.SetSectorLook(0, "FLOOR4_8", "CEIL3_5", 128);
    WhiteWalls(map);
    map.Thing(64, 160, 1);
    return map;
}

// MAP02: the same room whose east wall is the upper wall of a closed
// sector beyond it (x 320..448), so that a lamp can stand behind the wall
// inside the map.
krag_test::map_builder_c WallWithRoomBehind()
{
    krag_test::map_builder_c map(std::vector<std::string>(5, "aaaaabb"));
    map.SetSector(0, 0, 160);
    map.SetSectorLook(0, "FLOOR4_8", "CEIL3_5", 128);
    map.SetSector(1, 0, 0);
    map.SetSectorLook(1, "FLOOR4_8", "CEIL3_5", 128);
    WhiteWalls(map);
    map.Thing(64, 160, 1);
    return map;
}

// MAP03: the hall at light 192 glowing (sector type 8) down to its dark
// corner cell's 64 and back.
krag_test::map_builder_c GlowingHall()
{
    krag_test::map_builder_c map({"aaaab", "aaaaa", "aaaaa", "aaaaa", "aaaaa"});
    map.SetSector(0, 0, 160, 8);
    map.SetSectorLook(0, "FLOOR4_8", "CEIL3_5", 192);
    map.SetSector(1, 0, 160);
    map.SetSectorLook(1, "FLOOR4_8", "CEIL3_5", 64);
    WhiteWalls(map);
    map.Thing(64, 160, 1);
    return map;
}

std::string LampThing(int number, const std::string &lights)
{
    return "[TEST_LAMP_" + std::to_string(number) + ":" + std::to_string(number) +
           "]\nRADIUS=8;\nHEIGHT=40;\nSPECIAL=NOGRAVITY;\n" + lights +
           "STATES(IDLE)=NULL:A:-1:BRIGHT:NOTHING;\n";
}

class WorldLightViewTest : public written_view_test_c
{
protected:
    void WriteMaps(krag_test::wad_writer_c &wad) const override
    {
        Hall().AddTo(wad, "MAP01");
        WallWithRoomBehind().AddTo(wad, "MAP02");
        GlowingHall().AddTo(wad, "MAP03");
        krag_test::AddBandedTextures(wad, {white_texture});
        wad.Add("QSLTHING",
                "<THINGS>\n" +
                    LampThing(LAMP, "DLIGHT.TYPE=MODULATE;\nDLIGHT.RADIUS=64;\n"
                                    "DLIGHT.COLOUR=#FFFFFF;\n") +
                    LampThing(TWO_LIGHT_LAMP, "DLIGHT.TYPE=MODULATE;\nDLIGHT.RADIUS=64;\n"
                                              "DLIGHT.COLOUR=#FF0000;\nDLIGHT2.TYPE=MODULATE;\n"
                                              "DLIGHT2.RADIUS=64;\nDLIGHT2.COLOUR=#00FF00;\n"));
    }

    void Start(const char *map)
    {
        krag_test::StartViewLevel(map);
        ASSERT_NE(currmap, nullptr);
        ASSERT_NE(currmap->episode, nullptr);
    }

    // The view from (x, y) at eye height; `name` is what a dump is called.
    krag_test::view_frame_s Look(float x, float y, angle_t yaw, const std::string &name)
    {
        camera.Place(x, y, yaw);
        krag_test::view_frame_s frame = krag_test::RenderView(camera, krag_test::SENTINEL);
        Dump(frame, "light_" + name);
        return frame;
    }

    // The middle pixel: the wall straight ahead at eye height.
    static krag_test::pixel_s Middle(const krag_test::view_frame_s &frame)
    {
        return frame.At(WIDTH / 2, HEIGHT / 2);
    }

    // A lamp whose light's centre is at eye height at (x, y).
    mobj_s *Lamp(int type, float x, float y)
    {
        const mobjtype_c *info = mobjtypes.Lookup(type);
        EXPECT_NE(info, nullptr);
        mobj_s *mo = P_MobjCreateObject(x, y, EYE - LAMP_HEIGHT / 2, info);
        EXPECT_EQ(mo->dlight.qty, LAMP_RADIUS);
        return mo;
    }

    krag_test::view_camera_c camera;
};

// The grey of a white wall at a light level and depth: the step of the
// distance equation (light in quarter units) through the standard shader's
// fade texture.
int GreyOf(int light, float depth)
{
    const int step = R_VornLightingEquation(std::min(255, light) / 4, depth);
    return 255 - 8 * step;
}

TEST_F(WorldLightViewTest, WallsDarkenWithLessLightAndMoreDistance)
{
    Start("MAP01");
    struct case_s
    {
        int light;
        float distance;
    };
    const case_s cases[] = {{96, 64},   {96, 160},  {96, 288},  {160, 64}, {160, 160},
                            {160, 288}, {224, 64}, {224, 160}, {224, 288}};
    int seen[3][3];
    for (int i = 0; i < 9; i++)
    {
        const case_s &c = cases[i];
        sectors[0].props.lightlevel = c.light;
        const std::string name = std::to_string(c.light) + "_at_" + std::to_string(int(c.distance));
        const krag_test::pixel_s p = Middle(Look(320 - c.distance, 160, EAST, name));
        // The east wall runs along y: the fake contrast adds 16.
        const int want = GreyOf(c.light + 16, c.distance);
        EXPECT_NEAR(p.r, want, 12) << "light " << c.light << " at " << c.distance;
        EXPECT_TRUE(p.r == p.g && p.g == p.b) << "white light stays grey";
        seen[i / 3][i % 3] = p.r;
        std::printf("light %d at %g: grey %d (equation %d)\n", c.light, c.distance, p.r, want);
    }
    for (int l = 0; l < 3; l++)
        for (int d = 0; d < 3; d++)
        {
            if (l > 0)
            {
                EXPECT_GE(seen[l][d], seen[l - 1][d]) << "more light at the same distance";
            }
            if (d > 0)
            {
                EXPECT_LE(seen[l][d], seen[l][d - 1]) << "the same light farther away";
            }
        }
    // Near walls are at full light from 160 on; farther away, and for the
    // dim light everywhere, light and distance both tell.
    for (int d = 0; d < 3; d++)
        EXPECT_LT(seen[0][d], seen[1][d]) << "distance " << cases[d].distance;
    EXPECT_LT(seen[1][2], seen[2][2]);
    EXPECT_LT(seen[0][2], seen[0][1]);
    EXPECT_LT(seen[0][1], seen[0][0]);
}

TEST_F(WorldLightViewTest, WallsAlongTheAxesDifferOnlyUnderTheVornModel)
{
    Start("MAP01");
    sectors[0].props.lightlevel = 160;
    struct case_s
    {
        const char *name;
        int model;
        bool contrast;
    };
    const case_s cases[] = {{"Vorn", LMODEL_Vorn, true},
                            {"Vornish", LMODEL_Vornish, false},
                            {"Flat", LMODEL_Flat, false}};
    const int model = currmap->episode->lighting;
    for (const case_s &c : cases)
    {
        currmap->episode->lighting = c.model;
        // Both walls 160 away: the east one runs along y, the north one
        // along x.
        const int east = Middle(Look(160, 160, EAST, std::string(c.name) + "_east")).r;
        const int north = Middle(Look(160, 160, NORTH, std::string(c.name) + "_north")).r;
        if (c.contrast)
        {
            EXPECT_NEAR(east, GreyOf(160 + 16, 160), 12) << c.name;
            EXPECT_NEAR(north, GreyOf(160 - 16, 160), 12) << c.name;
        }
        else
            EXPECT_NEAR(east, north, 2) << c.name;
    }
    // The flat rule ignores the distance: 42 - 160 / 6 = step 16.
    currmap->episode->lighting = LMODEL_Flat;
    EXPECT_NEAR(Middle(Look(32, 160, EAST, "Flat_far")).r, 255 - 8 * 16, 4);
    EXPECT_NEAR(Middle(Look(256, 160, EAST, "Flat_near")).r, 255 - 8 * 16, 4);
    currmap->episode->lighting = model;
}

TEST_F(WorldLightViewTest, AGunFlashLightsTheWallsAsSixteenLevelsAStep)
{
    Start("MAP01");
    sectors[0].props.lightlevel = 96;
    // The player's extra light of a flash is added in steps of 16 to every
    // region's light; 16 steps and more are full light.
    for (int extra : {0, 1, 2, 16})
    {
        camera.player->extralight = extra;
        const int grey = Middle(Look(160, 160, EAST, "flash" + std::to_string(extra))).r;
        EXPECT_NEAR(grey, GreyOf(96 + 16 + 16 * extra, 160), 12) << "extra light " << extra;
    }
    camera.player->extralight = 0;
}

TEST_F(WorldLightViewTest, AGlowingSectorIsSeenToDimAndBrightenTicByTic)
{
    Start("MAP03");
    int darkest = 255, brightest = 0;
    for (int tic = 0; tic < 48; tic++)
    {
        P_RunLights();
        if (tic % 4)
            continue;
        const int light = sectors[0].props.lightlevel;
        const int grey = Middle(Look(160, 160, EAST, "glow" + std::to_string(tic))).r;
        EXPECT_NEAR(grey, GreyOf(light + 16, 160), 12) << "tic " << tic << ", light " << light;
        darkest = std::min(darkest, grey);
        brightest = std::max(brightest, grey);
    }
    EXPECT_GT(brightest - darkest, 64) << "the glow shows";
}

// Pixels of the wall ahead (x = 320), 256 units from the eye: the middle
// one, and one 80 units to the right of it, beyond a lamp's radius from a
// lamp in front of the middle.
constexpr int FAR_X = WIDTH / 2 + 50;

TEST_F(WorldLightViewTest, ALampLightsTheWallInFrontOfItWithinItsRadius)
{
    Start("MAP02");
    const krag_test::view_frame_s dark = Look(64, 160, EAST, "no_lamp");
    ASSERT_LT(Middle(dark).r, 200) << "room for the light to show";

    struct case_s
    {
        const char *name;
        float lamp_x;
        bool lit;
    };
    // 16 units before the wall, or 16 behind it in the closed sector.
    const case_s cases[] = {{"InFront", 304, true}, {"Behind", 336, false}};
    for (const case_s &c : cases)
    {
        mobj_s *lamp = Lamp(LAMP, c.lamp_x, 160);
        const krag_test::view_frame_s frame = Look(64, 160, EAST, std::string("lamp_") + c.name);
        const krag_test::pixel_s mid = Middle(frame), far = frame.At(FAR_X, HEIGHT / 2);
        if (c.lit)
            EXPECT_GT(mid.r, Middle(dark).r + 40) << c.name;
        else
            EXPECT_NEAR(mid.r, Middle(dark).r, 2) << c.name;
        EXPECT_NEAR(far.r, dark.At(FAR_X, HEIGHT / 2).r, 2) << c.name << ": beyond the radius";
        P_RemoveMobj(lamp);
    }
}

TEST_F(WorldLightViewTest, TheSecondLightShowsOnlyAboveTheLowestDetail)
{
    Start("MAP02");
    const krag_test::pixel_s dark = Middle(Look(64, 160, EAST, "no_lamp"));
    mobj_s *lamp = Lamp(TWO_LIGHT_LAMP, 304, 160);
    const int detail = detail_level;
    for (int level : {0, 1, 2})
    {
        detail_level = level;
        const krag_test::pixel_s p =
            Middle(Look(64, 160, EAST, "two_lights_detail" + std::to_string(level)));
        EXPECT_GT(p.r, dark.r + 40) << "the first light, red, at detail " << level;
        if (level == 0)
            EXPECT_NEAR(p.g, dark.g, 2) << "no green at detail 0";
        else
            EXPECT_GT(p.g, dark.g + 40) << "the second light, green, at detail " << level;
        EXPECT_NEAR(p.b, dark.b, 2) << "neither light is blue";
    }
    detail_level = detail;
    P_RemoveMobj(lamp);
}

}  // namespace
