// Level definitions: fields and both finales, forced and user specials,
// extensions and templates while sources are read, and episodes resolved at
// clean-up.
#include <gtest/gtest.h>

#include <string>

#include "qsl/colmaps.h"
#include "qsl/games.h"
#include "qsl/levels.h"
#include "tests/qsl/qsl_harness.h"
#include "tests/support/fatal.h"

namespace
{
// Reads level entries with QSL_ReadLevels into mapdefs and checks the fields, first as read and
// then after clean-up. SetUp initialises colour maps, games and levels, then reads two games and a
// colour map, because level entries refer to them by name. Colour map names are resolved while an
// entry is read, but an episode is kept as a name until QSL_LevelCleanUp turns it into a game
// pointer. Looking up a level by name therefore works only after clean-up, and tests that stop
// earlier use indices into mapdefs.
class QslLevels : public qsl_test::LoggedTest
{
protected:
    void SetUp() override
    {
        qsl_test::LoggedTest::SetUp();
        QSL_ColmapInit();
        QSL_GameInit();
        QSL_LevelInit();
        // VORN1 becomes gamedefs[0] and VORN2 gamedefs[1], the pointers that the clean-up tests
        // compare with.
        qsl_test::ReadSource(QSL_ReadGames, "GAMES", "[VORN1][VORN2]");
        // This has to be there before any level names it, as an unknown colour map is fatal at
        // once.
        qsl_test::ReadSource(QSL_ReadColourMaps, "COLOURMAPS", "[TEXT_GREEN] GL_COLOUR = #00FF00;");
    }

    static void ReadText(const std::string &body)
    {
        qsl_test::ReadSource(QSL_ReadLevels, "LEVELS", body);
    }
};

TEST_F(QslLevels, FieldsAndFinales)
{
    // The prefix chooses the finale: PRE. fields go to f_pre and END. fields to f_end, with the
    // same field names in both.
    ReadText("[MAP01] EPISODE = VORN1; LUMPNAME = MAP01; DESCRIPTION = \"Level1Desc\";\n"
             "NAME_GRAPHIC = CWILV00; SKY_TEXTURE = SKY1; MUSIC_ENTRY = 33; SURROUND_FLAT = F1;\n"
             "NEXT_MAP = MAP02; SECRET_MAP = MAP31; AUTOTAG = 666; PARTIME = 30; STATS = NONE;\n"
             "LIGHTING = FLAT;\n"
             "PRE.TEXT = \"C1TEXT\"; PRE.TEXT_FLAT = SLIME16; PRE.TEXT_SPEED = 2.5;\n"
             "PRE.TEXT_WAIT = 5; PRE.COLOURMAP = TEXT_GREEN; PRE.MUSIC = 7;\n"
             "END.GRAPHIC = A; END.GRAPHIC = B; END.GRAPHIC = C; END.GRAPHIC_WAIT = 5;\n"
             "END.CAST = TRUE; END.BUNNY = 1; END.TEXT_GRAPHIC = BOSSBACK;\n");
    ASSERT_EQ(mapdefs.GetSize(), 1);
    const mapdef_c *m = mapdefs[0];
    EXPECT_STREQ(m->lump, "MAP01");
    EXPECT_STREQ(m->description.GetString(), "Level1Desc");
    EXPECT_STREQ(m->namegraphic, "CWILV00");
    EXPECT_STREQ(m->sky, "SKY1");
    EXPECT_EQ(m->music, 33);
    EXPECT_STREQ(m->surround, "F1");
    EXPECT_STREQ(m->nextmapname, "MAP02");
    EXPECT_STREQ(m->secretmapname, "MAP31");
    EXPECT_EQ(m->autotag, 666);
    // PARTIME is given in seconds and stored in tics, 35 to the second, so 30 becomes 1050.
    EXPECT_EQ(m->partime, 30 * 35);
    EXPECT_EQ(m->wistyle, WISTYLE_None);
    EXPECT_STREQ(m->episode_name.GetString(), "VORN1");

    EXPECT_STREQ(m->f_pre.text.GetString(), "C1TEXT");
    EXPECT_STREQ(m->f_pre.text_flat, "SLIME16");
    EXPECT_FLOAT_EQ(m->f_pre.text_speed, 2.5f);
    // This wait is stored as written, whereas END.GRAPHIC_WAIT = 5 below is turned into tics: 5 *
    // 35 = 175.
    EXPECT_EQ(m->f_pre.text_wait, 5);
    EXPECT_EQ(m->f_pre.text_colmap, colourmaps[0]);
    EXPECT_EQ(m->f_pre.music, 7);
    EXPECT_EQ(m->f_pre.pics.GetSize(), 0);

    // Each GRAPHIC line appends a picture, so the order of the lines is the order of the pictures.
    ASSERT_EQ(m->f_end.pics.GetSize(), 3);
    EXPECT_STREQ(m->f_end.pics[0], "A");
    EXPECT_STREQ(m->f_end.pics[2], "C");
    EXPECT_EQ(m->f_end.picwait, 175);
    EXPECT_TRUE(m->f_end.docast);
    EXPECT_TRUE(m->f_end.dobunny);
    EXPECT_STREQ(m->f_end.text_back, "BOSSBACK");
    // END sets no text speed or wait, so it shows the defaults. The 2.5 and 5 given to PRE must
    // not leak into it.
    EXPECT_FLOAT_EQ(m->f_end.text_speed, 3.0f);
    EXPECT_EQ(m->f_end.text_wait, 150);
    EXPECT_EQ(Log(), "");
}

TEST_F(QslLevels, ForcedAndUserSpecials)
{
    // A plain word puts its bit in force_on and the NO_ form puts it in force_off; the USER_ form
    // takes it out of both. A later word beats an earlier one and clears the other mask: with
    // RESURRECT_RESPAWN, TELEPORT_RESPAWN the bit 0x40 goes on first and ends up in off only.
    // TELEPORT_RESPAWN works the other way round from most words, so its plain form forces 0x40
    // off and its NO_ form forces it on.
    const struct
    {
        const char *specials;
        int on, off;
    } cases[] = {
        { "JUMPING", 0x1, 0 },
        { "NO_JUMPING", 0, 0x1 },
        { "NO_JUMPING, USER_JUMPING", 0, 0 },
        { "JUMPING, USER_JUMPING", 0, 0 },
        { "TELEPORT_RESPAWN", 0, 0x40 },
        { "TELEPORT_RESPAWN, RESURRECT_RESPAWN", 0x40, 0 },
        { "RESURRECT_RESPAWN, TELEPORT_RESPAWN", 0, 0x40 },
        { "NO_TELEPORT_RESPAWN", 0x40, 0 },
        { "FREELOOK, MORE_BLOOD, NORMAL_SKY", 0x402, 0x80 },
        { "ENABLE_CROUCHING, DISABLE_SHADOWS, BOOM_COMPAT", 0x280000, 0x20000 },
        { "NOT_HALOS, RESET_PLAYER, EXTRAS", 0xC000, 0x40000 },
        { "TRANSLUCENCY", 0, 0 },
    };
    for (const auto &c : cases)
    {
        // A second [MAP01] is appended rather than replacing the first, so without this mapdefs[0]
        // would keep showing the first row.
        QSL_LevelInit();
        ReadText(std::string("[MAP01] EPISODE = VORN1; SPECIAL = ") + c.specials + ";\n");
        EXPECT_EQ(mapdefs[0]->force_on, c.on) << c.specials;
        EXPECT_EQ(mapdefs[0]->force_off, c.off) << c.specials;
    }
    // Checked after the loop, so none of the other rows may log anything. The deprecated word is
    // accepted but sets no bit.
    EXPECT_EQ(Log(), "WARNING: Level special 'TRANSLUCENCY' is deprecated.\n"
                     "  problem occurred near line 2 of QSLLEVL\n"
                     "  problem occurred in entry: [MAP01]\n"
                     "  with line contents: [MAP01] EPISODE = VORN1; SPECIAL = TRANSLUCENCY;\n");
}

TEST_F(QslLevels, UnknownKeywordsWarn)
{
    ReadText("[MAP01] EPISODE = VORN1; SPECIAL = FLYING; STATS = FANCY; COLOUR = 1;\n");
    std::string log = Log();
    EXPECT_NE(log.find("WARNING: QSL_LevelGetSpecials: Unknown level special: FLYING"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("WARNING: QSL_LevelGetWistyle: Unknown stats: FANCY"), std::string::npos);
    EXPECT_NE(log.find("WARNING: Unknown levels.qsl command: COLOUR\n"), std::string::npos);
    // The unknown STATS word leaves the style at WISTYLE_Vorn, and the entry is still loaded.
    EXPECT_EQ(mapdefs[0]->wistyle, WISTYLE_Vorn);
}

TEST_F(QslLevels, FatalEntries)
{
    // The entry being read cannot be found as a template yet, so MAP01 naming itself fails just
    // like the missing MAP09.
    const struct
    {
        const char *body, *message;
    } cases[] = {
        { "[MAP01] LUMPNAME = MAP01;", "Level entry must have an EPISODE name!\n" },
        { "[++MAP09] EPISODE = VORN1;", "Unknown level to extend: MAP09\n" },
        { "[MAP01] EPISODE = VORN1; TEMPLATE = MAP09;", "Unknown level template: 'MAP09'\n" },
        { "[MAP01] EPISODE = VORN1; TEMPLATE = MAP01;", "Unknown level template: 'MAP01'\n" },
        { "[MAP01] EPISODE = VORN1; END.COLOURMAP = NOMAP;",
          "QSL_MainGetColourmap: No such colourmap 'NOMAP'\n" },
        { "[MAP01] EPISODE = VORN1; END.CAST = MAYBE;", "Bad boolean value: MAYBE\n" },
    };
    for (const auto &c : cases)
        KRAG_EXPECT_FATAL(ReadText(c.body), c.message) << c.body;
}

// While sources are read no episode is resolved, yet an extension or a
// template finds the latest entry of its name, in any source.
TEST_F(QslLevels, ExtensionsAndTemplatesFindEntriesReadSoFar)
{
    ReadText("[MAP01] EPISODE = VORN1; SKY_TEXTURE = SKY1; SPECIAL = JUMPING;\n");
    ReadText("[MAP01] EPISODE = VORN2; SKY_TEXTURE = SKY2;\n");
    ASSERT_EQ(mapdefs.GetSize(), 2);
    // The extension changes the later MAP01, at index 1. The template, read after it, copies that
    // entry with the new music 9 already in place.
    ReadText("[++MAP01] MUSIC_ENTRY = 9;\n"
             "[MAP02] TEMPLATE = MAP01; LUMPNAME = MAP02;\n");
    ASSERT_EQ(mapdefs.GetSize(), 3);

    EXPECT_EQ(mapdefs[0]->music, 0);
    EXPECT_EQ(mapdefs[1]->music, 9);
    const mapdef_c *copy = mapdefs[2];
    // A template brings everything but the name. It also supplies the episode, without which MAP02
    // would be fatal, and fields written after TEMPLATE, here LUMPNAME, override the copy.
    EXPECT_STREQ(copy->name.GetString(), "MAP02");
    EXPECT_STREQ(copy->sky, "SKY2");
    EXPECT_EQ(copy->music, 9);
    EXPECT_STREQ(copy->lump, "MAP02");
    EXPECT_STREQ(copy->episode_name.GetString(), "VORN2");
    // JUMPING belongs to the first MAP01, so a bit here would mean that the wrong entry was
    // copied.
    EXPECT_EQ(copy->force_on, 0);

    QSL_LevelCleanUp();
    // Both entries have a game by now, so the later one wins.
    EXPECT_EQ(mapdefs.Lookup("MAP01"), mapdefs[1]);
    EXPECT_EQ(mapdefs.Lookup("map_02"), copy);
    EXPECT_EQ(copy->episode, gamedefs[1]);
}

TEST_F(QslLevels, EpisodesResolvedAtCleanUp)
{
    ReadText("[MAP01] EPISODE = VORN1; SKY_TEXTURE = SKY1;\n"
             "[MAP01] EPISODE = NOSUCHGAME; SKY_TEXTURE = SKY3;\n"
             "[MAP03] EPISODE = vorn_2;\n");
    // No entry has its game pointer before clean-up, so the name is not found although it has been
    // read twice.
    EXPECT_EQ(mapdefs.Lookup("MAP01"), nullptr);

    QSL_LevelCleanUp();
    // Episode names match without regard to case and underscores, so vorn_2 finds VORN2.
    // NOSUCHGAME gives a null episode and a warning, not a fatal error, and the entry stays in
    // mapdefs.
    EXPECT_EQ(mapdefs[0]->episode, gamedefs[0]);
    EXPECT_EQ(mapdefs[1]->episode, nullptr);
    EXPECT_EQ(mapdefs[2]->episode, gamedefs[1]);
    // The later entry has no game, so the earlier one is found.
    EXPECT_EQ(mapdefs.Lookup("MAP01"), mapdefs[0]);
    EXPECT_EQ(mapdefs.Lookup("MAP03"), mapdefs[2]);
    EXPECT_EQ(mapdefs.Lookup("MAP04"), nullptr);
    EXPECT_EQ(mapdefs.Lookup(""), nullptr);
    EXPECT_EQ(Log(), "WARNING: Cannot find episode 'NOSUCHGAME' for map entry [MAP01]\n");
}

TEST_F(QslLevels, ClearAllAndEmptyCleanUp)
{
    ReadText("[MAP01] EPISODE = VORN1;\n");
    // The directive empties what earlier sources gave; clean-up then has no level left, which is
    // fatal.
    ReadText("#CLEARALL\n");
    EXPECT_EQ(mapdefs.GetSize(), 0);
    KRAG_EXPECT_FATAL(QSL_LevelCleanUp(), "There are no levels defined in QSL !\n");
}

TEST_F(QslLevels, FinaleCopiesAreDeep)
{
    map_finaledef_c a;
    a.text.Set("T");
    a.pics.Insert("P");
    map_finaledef_c b(a);
    // Different addresses show that the copy has a buffer of its own, so releasing one finale
    // leaves the other's text intact.
    EXPECT_NE(b.text.GetString(), a.text.GetString());
    EXPECT_STREQ(b.pics[0], "P");
    // Copying onto itself has to keep the text; a copy that released its buffer before reading
    // from it would lose it here.
    b.Copy(b);
    EXPECT_STREQ(b.text.GetString(), "T");
    // Resetting the copy empties only its own picture list.
    b.Default();
    EXPECT_EQ(b.pics.GetSize(), 0);
    EXPECT_EQ(a.pics.GetSize(), 1);
}
}
