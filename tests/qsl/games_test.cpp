// Game definitions: intermission map positions, the ANIM frames gathered
// into animations until #END, title lists, templates, redefinition in place
// and extension.
#include <gtest/gtest.h>

#include <string>

#include "qsl/games.h"
#include "tests/qsl/qsl_harness.h"
#include "tests/support/fatal.h"

namespace
{
// Checks how game text fills the global gamedefs list, and how games are replaced, extended, used
// as templates and copied. Each test starts from an emptied list and feeds entries to the reader
// through ReadText. Animation frames arrive one value at a time and only become part of a game
// when #END closes them, so the tests compare the finished animations as text built by Anims. The
// last test copies the records directly, without the reader.
class QslGames : public qsl_test::LoggedTest
{
protected:
    void SetUp() override
    {
        qsl_test::LoggedTest::SetUp();
        QSL_GameInit();
    }

    static void ReadText(const std::string &body)
    {
        qsl_test::ReadSource(QSL_ReadGames, "GAMES", body);
    }

    // Each animation as "type:level:pic/tics/x/y,..." on its own line.
    static std::string Anims(const gamedef_c *game)
    {
        std::string out;
        for (int i = 0; i < game->anims.GetSize(); i++)
        {
            const wi_animdef_c *a = game->anims[i];
            out += std::to_string(a->type) + ":" + a->level + ":";
            for (int f = 0; f < a->frames.GetSize(); f++)
            {
                const wi_framedef_c *fr = a->frames[f];
                out += std::string(fr->pic) + "/" + std::to_string(fr->tics) + "/" +
                       std::to_string(fr->x) + "/" + std::to_string(fr->y) + ",";
            }
            out += "\n";
        }
        return out;
    }
};

TEST_F(QslGames, AnimBuffers)
{
    // A frame is pic:tics:x:y, with blanks round the parts dropped. A leading #E1M3: makes the
    // animation type 1 with that level, otherwise it is type 0 with none. Closing one resets both,
    // so B after #MAP01 is type 0 again, and a second #END in a row adds an animation with no
    // frames. A pic name is cut to nine characters, as ABCDEFGHIJKL becomes ABCDEFGHI.
    const struct
    {
        const char *values, *anims;
    } cases[] = {
        { "#E1M3:WIA00100:21:224:104, WIA00101:21:224:104, #END",
          "1:E1M3:WIA00100/21/224/104,WIA00101/21/224/104,\n" },
        { "WIA00000:11:224:104, WIA00001 : 11 : 225 : 105, #END",
          "0::WIA00000/11/224/104,WIA00001/11/225/105,\n" },
        { "A:1:2:3, #END, #END", "0::A/1/2/3,\n0::\n" },
        { "#MAP01:A:1:2:3, #END, B:4:5:6, #END", "1:MAP01:A/1/2/3,\n0::B/4/5/6,\n" },
        // An animation never closed is dropped.
        { "A:1:2:3", "" },
        { "ABCDEFGHIJKL:1:2:3, #END", "0::ABCDEFGHI/1/2/3,\n" },
    };
    for (const auto &c : cases)
    {
        QSL_GameInit();
        // VORN2 follows so that frames left open at the end of VORN1 would show up there if they
        // were carried into the next entry.
        ReadText(std::string("[VORN1] ANIM = ") + c.values + ";\n[VORN2]\n");
        ASSERT_EQ(gamedefs.GetSize(), 2);
        EXPECT_EQ(Anims(gamedefs[0]), c.anims) << c.values;
        EXPECT_EQ(Anims(gamedefs[1]), "") << c.values;
    }
}

TEST_F(QslGames, AnimAndMapFatalValues)
{
    // A level mark is only accepted on the first frame of an animation, so #E1M1 after A is
    // refused. With #E1M1: the mark itself is accepted and the empty frame behind it is what
    // fails. A game cannot name itself as its template. The last case needs G to be unknown, so
    // the fatal reads before it must leave no G behind.
    const struct
    {
        const char *body, *message;
    } cases[] = {
        { "[G] ANIM = A:1:2:3, #E1M1:B:1:2:3;", "Invalid # command: '#E1M1:B:1:2:3'\n" },
        { "[G] ANIM = #E1M1;", "Invalid # command: '#E1M1'\n" },
        { "[G] ANIM = #:A:1:2:3;", "Invalid # command: '#:A:1:2:3'\n" },
        { "[G] ANIM = #E1M1:;", "Bad frame def: '' (missing pic name)\n" },
        { "[G] ANIM = :1:2:3;", "Bad frame def: ':1:2:3' (missing pic name)\n" },
        { "[G] ANIM = A:1:2;", "Bad frame definition: 'A:1:2'\n" },
        { "[G] MAP = :1:2;", "Bad map def: ':1:2' (missing level name)\n" },
        { "[G] MAP = E1M1;", "Bad map def: 'E1M1' (missing level name)\n" },
        { "[G] MAP = E1M1:185;", "Bad map definition: 'E1M1:185'\n" },
        { "[G] TEMPLATE = G;", "Unknown game template: 'G'\n" },
        { "[G] TEMPLATE = OTHER;", "Unknown game template: 'OTHER'\n" },
        { "[++G]", "Unknown game to extend: G\n" },
    };
    for (const auto &c : cases)
        KRAG_EXPECT_FATAL(ReadText(c.body), c.message) << c.body;
}

TEST_F(QslGames, FieldsAndTitles)
{
    // MAP and TITLE_GRAPHIC add to their lists each time they appear, so the two TITLE_GRAPHIC
    // commands give three pictures. TITLE_TIME is in seconds of 35 tics, so 4 becomes 140, while
    // 20T is already in tics.
    ReadText("[VORN1]\n"
             "MAP = E1M1:185:164; MAP = E1M2 : 148 : 143;\n"
             "INTERMISSION_GRAPHIC = WIMAP0; INTERMISSION_CAMERA = \"CAMERA\"; INTERMISSION_MUSIC = 27;\n"
             "SPLAT_GRAPHIC = WISPLAT; YAH1_GRAPHIC = WIURH0; YAH2_GRAPHIC = WIURH1;\n"
             "FIRSTMAP = E1M1; NAME_GRAPHIC = M_EPI1; TITLE_MUSIC = 29; SPECIAL_MUSIC = 33;\n"
             "TITLE_GRAPHIC = TITLEPIC, CREDIT; TITLE_GRAPHIC = HELP2; TITLE_TIME = 4;\n"
             "LIGHTING = FLAT; PERCENT_SOUND = PISTOL;\n"
             "[VORN2] TITLE_TIME = 20T; LIGHTING = GLOWING; WOBBLE = 3;\n");
    // The lookup ignores case and underscores, so vorn_1 finds VORN1.
    const gamedef_c *g = gamedefs.Lookup("vorn_1");
    ASSERT_TRUE(g);
    ASSERT_EQ(g->mappos.GetSize(), 2);
    EXPECT_STREQ(g->mappos[0]->name, "E1M1");
    EXPECT_EQ(g->mappos[0]->x, 185);
    EXPECT_EQ(g->mappos[0]->y, 164);
    EXPECT_STREQ(g->mappos[1]->name, "E1M2");
    EXPECT_EQ(g->mappos[1]->y, 143);
    EXPECT_STREQ(g->background, "WIMAP0");
    EXPECT_STREQ(g->bg_camera.GetString(), "CAMERA");
    EXPECT_EQ(g->music, 27);
    EXPECT_STREQ(g->splatpic, "WISPLAT");
    EXPECT_STREQ(g->yah[0], "WIURH0");
    EXPECT_STREQ(g->yah[1], "WIURH1");
    EXPECT_STREQ(g->firstmap, "E1M1");
    EXPECT_STREQ(g->namegraphic, "M_EPI1");
    EXPECT_EQ(g->titlemusic, 29);
    EXPECT_EQ(g->special_music, 33);
    ASSERT_EQ(g->titlepics.GetSize(), 3);
    EXPECT_STREQ(g->titlepics[0], "TITLEPIC");
    EXPECT_STREQ(g->titlepics[2], "HELP2");
    EXPECT_EQ(g->titletics, 140);
    EXPECT_EQ(g->lighting, LMODEL_Flat);
    EXPECT_EQ(g->percent, nullptr);

    const gamedef_c *g2 = gamedefs.Lookup("VORN2");
    EXPECT_EQ(g2->titletics, 20);
    // An unknown lighting model only draws a warning and leaves the game at LMODEL_Vorn. The
    // unknown command WOBBLE is also just warned about, where the fonts reader stops on one.
    EXPECT_EQ(g2->lighting, LMODEL_Vorn);
    std::string log = Log();
    EXPECT_NE(log.find("WARNING: GAMES.QSL LIGHTING: Unknown model: GLOWING"), std::string::npos)
        << log;
    EXPECT_NE(log.find("WARNING: Unknown games.qsl command: WOBBLE\n"), std::string::npos);
}

TEST_F(QslGames, RedefinitionKeepsPlaceAndExtensionAdds)
{
    ReadText("[A] TITLE_GRAPHIC = T1; FIRSTMAP = MAP01;\n[B] FIRSTMAP = MAP05;\n");
    // This pointer is used again after both later reads, since extending and redefining work on
    // the same object and keep its place in the list. Extending adds the second title picture;
    // redefining empties the game first, so FIRSTMAP is gone as well.
    gamedef_c *a = gamedefs[0];
    ReadText("[++A] TITLE_GRAPHIC = T2;\n");
    EXPECT_EQ(a->titlepics.GetSize(), 2);
    EXPECT_STREQ(a->firstmap, "MAP01");

    ReadText("[A] NAME_GRAPHIC = N;\n");
    ASSERT_EQ(gamedefs.GetSize(), 2);
    EXPECT_EQ(gamedefs[0], a);
    EXPECT_EQ(a->titlepics.GetSize(), 0);
    EXPECT_STREQ(a->firstmap, "");
    EXPECT_STREQ(a->namegraphic, "N");
}

TEST_F(QslGames, TemplateCopiesEverythingButTheName)
{
    // BASE has to be defined before COPY can name it. The commands after TEMPLATE work on the
    // copied values: FIRSTMAP replaces the copied one, while MAP adds to the copied list and gives
    // two positions against one in BASE.
    ReadText("[BASE] MAP = E1M1:1:2; ANIM = #E1M1:P:1:2:3, #END; TITLE_GRAPHIC = T;\n"
             "INTERMISSION_CAMERA = \"CAM\"; FIRSTMAP = E1M1;\n"
             "[COPY] TEMPLATE = BASE; FIRSTMAP = E2M1; MAP = E2M1:5:6;\n");
    const gamedef_c *base = gamedefs[0];
    const gamedef_c *copy = gamedefs[1];
    EXPECT_STREQ(copy->name.GetString(), "COPY");
    EXPECT_STREQ(copy->firstmap, "E2M1");
    EXPECT_STREQ(base->firstmap, "E1M1");
    ASSERT_EQ(copy->mappos.GetSize(), 2);
    EXPECT_EQ(base->mappos.GetSize(), 1);
    // Equal contents are not enough: positions, frames and strings must be separate objects, or a
    // change to one game would reach the other.
    EXPECT_NE(copy->mappos[0], base->mappos[0]);
    EXPECT_EQ(Anims(copy), Anims(base));
    EXPECT_NE(copy->anims[0]->frames[0], base->anims[0]->frames[0]);
    EXPECT_STREQ(copy->bg_camera.GetString(), "CAM");
    EXPECT_NE(copy->bg_camera.GetString(), base->bg_camera.GetString());
    EXPECT_STREQ(copy->titlepics[0], "T");
}

TEST_F(QslGames, ClearAllAndCleanUp)
{
    ReadText("[A]\n");
    // Unlike the fonts reader, this one obeys the directive and empties the list, which makes the
    // clean-up fatal until another game is read.
    ReadText("#CLEARALL\n");
    EXPECT_EQ(gamedefs.GetSize(), 0);
    KRAG_EXPECT_FATAL(QSL_GameCleanUp(), "There are no games defined in QSL !\n");
    // An entry without a name is stored under GAME_WITH_NO_NAME, which is enough for the clean-up
    // to pass. Looking up a null name gives null instead of failing.
    ReadText("[]\n");
    QSL_GameCleanUp();
    EXPECT_TRUE(gamedefs.Lookup("GAME_WITH_NO_NAME"));
    EXPECT_EQ(gamedefs.Lookup(""), nullptr);
    EXPECT_EQ(gamedefs.Lookup(nullptr), nullptr);
}

TEST_F(QslGames, RecordCopiesAreDeep)
{
    wi_animdef_c anim;
    anim.type = WI_ANIM_Level;
    snprintf(anim.level, sizeof(anim.level), "E1M1");
    anim.frames.Append(new wi_framedef_c);
    snprintf(anim.frames[0]->pic, sizeof(anim.frames[0]->pic), "PIC");

    wi_animdef_c copy(anim);
    ASSERT_EQ(copy.frames.GetSize(), 1);
    EXPECT_NE(copy.frames[0], anim.frames[0]);
    EXPECT_STREQ(copy.frames[0]->pic, "PIC");
    EXPECT_STREQ(copy.level, "E1M1");

    // Assigning a record to itself must keep its frame; clearing the target before copying would
    // lose it.
    copy = copy;
    EXPECT_EQ(copy.frames.GetSize(), 1);
    wi_animdef_container_c list, list2;
    list.Append(new wi_animdef_c(anim));
    list2.Copy(list);
    // Copy adds to what the list already holds, so copying one animation twice gives two entries.
    // The capacity check expects room for exactly those two.
    list2.Copy(list);
    EXPECT_EQ(list2.GetSize(), 2);
    EXPECT_EQ(list2.GetCapacity(), 2);
}
}
