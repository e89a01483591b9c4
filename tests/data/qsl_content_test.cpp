// The shipped definition directory loads with strict errors and no warning
// against each Freedoom IWAD, and what it names exists there.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "qsl/attacks.h"
#include "qsl/colmaps.h"
#include "qsl/games.h"
#include "qsl/images.h"
#include "qsl/language.h"
#include "qsl/levels.h"
#include "qsl/lines.h"
#include "qsl/main.h"
#include "qsl/playlist.h"
#include "qsl/sectors.h"
#include "qsl/styles.h"
#include "qsl/things.h"
#include "qsl/sounds.h"
#include "qsl/states.h"
#include "src/engine/e_main.h"
#include "src/engine/w_wad.h"
#include "src/play/p_action.h"
#include "tests/support/mount.h"
#include "tests/support/temp_dir.h"

namespace
{
const std::string game_dir = KRAG_GAME_DIR;

// Sprites the base-game tables name that Freedoom does not ship: the hanging
// hero figure, and the helper dog that only PWADs draw.
const std::set<std::string> missing_sprites = {"WUNK", "DOGS"};

// The episodic IWAD has only what its own game uses: these monsters,
// weapons, items and decorations belong to the sequel alone.
const std::set<std::string> sequel_sprites = {
    "BBRN", "BOS2", "BRS1", "BSPI", "CPOS", "FATB", "FATT", "FBXP", "FIRE",
    "HDB1", "HDB2", "HDB3", "HDB4", "HDB5", "HDB6", "MEGA", "PAIN", "POB1",
    "POB2", "SGN2", "SHT2", "SKEL", "SSWV", "TLMP", "TLP2", "VILE"};

// The texture names of every TEXTURE1/TEXTURE2 lump of the mounted files,
// upper-cased: a count, that many offsets, and at each offset a record that
// opens with its 8-byte name. A lump too short for what it claims fails.
std::set<std::string> TextureNames()
{
    std::set<std::string> names;
    for (int f = 0; f < W_GetNumFiles(); f++)
    {
        wadtex_resource_c res;
        W_GetTextureLumps(f, &res);
        for (int lump : {res.texture1, res.texture2})
        {
            if (lump < 0)
                continue;
            int length = W_LumpLength(lump);
            const unsigned char *data = static_cast<const unsigned char *>(W_CacheLumpNum2(lump));
            auto le32 = [data](int at) {
                return (int)(data[at] | data[at + 1] << 8 | data[at + 2] << 16 | (unsigned)data[at + 3] << 24);
            };
            EXPECT_GE(length, 4) << W_GetLumpName(lump);
            int count = length >= 4 ? le32(0) : 0;
            EXPECT_TRUE(count >= 0 && count <= (length - 4) / 4) << W_GetLumpName(lump);
            for (int t = 0; count >= 0 && t < count && t < (length - 4) / 4; t++)
            {
                int at = le32(4 + t * 4);
                if (at < 0 || at > length - 8)
                {
                    ADD_FAILURE() << W_GetLumpName(lump) << " texture " << t << " lies outside the lump";
                    continue;
                }
                char name[9] = {};
                std::memcpy(name, data + at, 8);
                for (char &c : name)
                    c = (char)toupper((unsigned char)c);
                names.insert(name);
            }
            W_DoneWithLump(data);
        }
    }
    return names;
}

class QslContent : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        if (!krag_test::HaveFile(GetParam()))
            GTEST_SKIP() << GetParam() << " is not installed";
        krag_test::Mount({{GetParam(), FILEKIND_IWAD}, {game_dir + "/KRAG2.wad", FILEKIND_KRAG}},
                         cache.Path());
        strict_errors = true;
        lax_errors = false;
        no_warnings = false;
    }
    void TearDown() override
    {
        strict_errors = false;
    }

    // Reads every definition kind the way start-up does; what it printed.
    std::string LoadAll()
    {
        return krag_test::Printed([] {
            QSL_Init(204);
            QSL_SetWhere(game_dir + "/vorn_qsl");
            W_ReadQSL();
            QSL_CleanUp();
        });
    }

    krag_test::temp_dir_c cache;
};

TEST_P(QslContent, LoadsStrictlyWithoutWarnings)
{
    std::string log = LoadAll();
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
}

// Every sprite a state shows is a sprite of the IWAD.
TEST_P(QslContent, StatesShowSpritesOfTheIwad)
{
    LoadAll();
    std::set<std::string> sprites;
    for (const auto &df : data_files)
        for (int i = 0; i < df->sprite_lumps.GetSize(); i++)
            sprites.insert(std::string(W_GetLumpName((int)df->sprite_lumps[i])).substr(0, 4));
    ASSERT_FALSE(sprites.empty());
    std::set<std::string> absent;
    for (int st = 1; st < num_states; st++)
    {
        const state_s &s = states[st];
        if (s.sprite <= 0 || (s.flags & STATEF_MODEL))
            continue;
        const std::string &name = qsl_sprite_names[s.sprite];
        bool episodic = std::string(GetParam()) == krag_test::FREEDOOM1;
        if (name != "NULL" && !sprites.count(name) && !missing_sprites.count(name) &&
            !(episodic && sequel_sprites.count(name)))
            absent.insert(name);
    }
    std::string list;
    for (const std::string &a : absent)
        list += a + " ";
    EXPECT_TRUE(absent.empty()) << list;
}

// The lumps the definitions name exist among the IWAD's and the resource
// WAD's, for what the IWAD's own game uses: the episodic IWAD has no sequel
// maps, tunes or sounds, the sequel's IWAD no episode maps or tunes.
TEST_P(QslContent, NamedLumpsExist)
{
    LoadAll();
    bool episodic = std::string(GetParam()) == krag_test::FREEDOOM1;
    std::vector<std::string> absent;
    auto need = [&absent](const char *what, const char *lump) {
        if (lump && *lump && W_CheckNumForName2(lump) < 0)
            absent.push_back(std::string(what) + " " + lump);
    };

    for (int i = 0; i < mapdefs.GetSize(); i++)
    {
        const mapdef_c *m = mapdefs[i];
        if ((m->lump[0] == 'E') != episodic)
            continue;
        need("level", m->lump);
        need("level name picture", m->namegraphic);
    }
    for (int i = 0; i < gamedefs.GetSize(); i++)
    {
        const gamedef_c *g = gamedefs[i];
        if ((g->firstmap[0] == 'E') != episodic)
            continue;
        need("intermission picture", g->background);
        need("splat", g->splatpic);
        need("you-are-here picture", g->yah[0]);
        need("you-are-here picture", g->yah[1]);
        need("episode name picture", g->namegraphic);
        for (int t = 0; t < g->titlepics.GetSize(); t++)
            need("title picture", g->titlepics[t]);
        for (int a = 0; a < g->anims.GetSize(); a++)
            for (int f = 0; f < g->anims[a]->frames.GetSize(); f++)
                need("intermission animation", g->anims[a]->frames[f]->pic);
    }
    int checked_tunes = 0;
    for (int i = 0; i < playlist.GetSize(); i++)
    {
        const pl_entry_c *e = playlist[i];
        bool sequel_tune = e->number <= 32 || e->number == 60 || e->number == 64 || e->number == 65;
        if (sequel_tune == episodic)
            continue;
        need("tune", e->info.GetString());
        checked_tunes++;
    }
    EXPECT_GT(checked_tunes, 30);
    // The sequel's monsters bring sounds the episodic IWAD lacks.
    if (!episodic)
        for (int i = 0; i < sfxdefs.GetSize(); i++)
            need("sound", sfxdefs[i]->lump_name);
    for (int i = 0; i < colourmaps.GetSize(); i++)
        need("colourmap", colourmaps[i]->lump_name);
    for (int i = 0; i < imagedefs.GetSize(); i++)
        if (imagedefs[i]->type == 3)
            need("image", imagedefs[i]->info.GetString());

    std::string list;
    for (const std::string &a : absent)
        list += a + "\n";
    EXPECT_TRUE(absent.empty()) << list;
    EXPECT_EQ(mapdefs.GetSize(), 36 + 32);
}

// A level's sky is a wall texture, so it must be one of the IWAD's
// TEXTURE1/TEXTURE2 entries rather than merely some lump.
TEST_P(QslContent, LevelSkiesAreTextures)
{
    LoadAll();
    bool episodic = std::string(GetParam()) == krag_test::FREEDOOM1;
    std::set<std::string> textures = TextureNames();
    ASSERT_GT(textures.size(), 100u);
    int checked = 0;
    for (int i = 0; i < mapdefs.GetSize(); i++)
    {
        const mapdef_c *m = mapdefs[i];
        if ((m->lump[0] == 'E') != episodic)
            continue;
        std::string sky = m->sky;
        for (char &c : sky)
            c = (char)toupper((unsigned char)c);
        EXPECT_FALSE(sky.empty()) << m->lump;
        EXPECT_TRUE(textures.count(sky)) << m->lump << " sky " << sky;
        checked++;
    }
    EXPECT_EQ(checked, episodic ? 36 : 32);
}

// Everything the maps and the engine ask for by number or name is defined:
// the classic line and sector types, a thing for every player number, and
// the things the engine itself spawns.
TEST_P(QslContent, DefinesWhatMapsAndEngineAskFor)
{
    LoadAll();
    // The later types no field can express: scrollers whose speed follows
    // a sector's movement, and the height transfer.
    const std::set<int> inexpressible = {214, 215, 216, 217, 218, 242, 245, 246, 247, 248, 249};
    for (int n = 1; n <= 269; n++)
    {
        if (!inexpressible.count(n))
        {
            EXPECT_NE(linetypes.Find(n), nullptr) << "line type " << n;
        }
    }
    for (int n : {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17})
        EXPECT_NE(sectortypes.Find(n), nullptr) << "sector type " << n;
    for (int p = 1; p <= 8; p++)
        EXPECT_NE(mobjtypes.LookupPlayer(p), nullptr);
    for (const char *name : {"BLOOD", "PUFF", "ITEM_RESPAWN", "RESPAWN_FLASH", "TELEPORT_FLASH",
                             "OLD_SOLDIER", "WUNK", "DEATHMATCH_START"})
        EXPECT_NE(mobjtypes.Lookup(name), nullptr) << name;
    EXPECT_NE(mobjtypes.Lookup(11), nullptr) << "deathmatch start";
    for (const char *name : {"DEFAULT", "MENU", "OPTIONS", "DIALOG", "CONSOLE", "AUTOMAP", "STATS", "RTS MENU"})
        EXPECT_NE(styledefs.Lookup(name), nullptr) << name;
    for (const char *name : {"TEXT_RED", "TEXT_WHITE", "TEXT_GREY", "TEXT_GREEN", "TEXT_BROWN", "TEXT_BLUE",
                             "TEXT_YELLOW", "TEXT_ORANGE", "TEXT_PURPLE", "FONTWHITEN", "ALLWHITE",
                             "ALLGREEN", "AUTOMAP_NORMAL", "AUTOMAP_OVERLAY"})
        EXPECT_NE(colourmaps.Lookup(name), nullptr) << name;
}

// The line types that change a floor's texture and type say where it comes
// from, the lights that take a neighbour's level ask for it with level 0,
// and the elevators move floor and ceiling together.
TEST_P(QslContent, LineTypesUseTheRelativeForms)
{
    LoadAll();
    struct
    {
        const char *texture;
        std::vector<int> numbers;
    } changers[] = {
        {"+", {14, 15, 20, 22, 47, 59, 66, 67, 68, 93, 95, 143, 144, 148, 149, 153, 154, 160, 179, 189, 190}},
        {"-", {37, 78, 84, 159, 177, 239, 240, 241}},
    };
    for (const auto &c : changers)
        for (int n : c.numbers)
        {
            const linetype_c *t = linetypes.Find(n);
            ASSERT_NE(t, nullptr) << n;
            EXPECT_STREQ(t->f.tex, c.texture) << "line type " << n;
            EXPECT_NE(t->f.type, 0) << "line type " << n;
        }
    for (int n : {12, 80, 169, 192})
    {
        const linetype_c *t = linetypes.Find(n);
        ASSERT_NE(t, nullptr) << n;
        EXPECT_EQ(t->l.type, 1) << "line type " << n;
        EXPECT_EQ(t->l.level, 0) << "line type " << n;
    }
    for (int n = 227; n <= 238; n++)
    {
        const linetype_c *t = linetypes.Find(n);
        ASSERT_NE(t, nullptr) << n;
        EXPECT_EQ(t->f.type, 8) << "line type " << n;
        EXPECT_EQ(t->c.type, 0) << "line type " << n;
    }
}

// Doors and lifts start at once, pause between their legs (PAUSE_TIME,
// kept in prewait) and come back; only the sectors that move by themselves
// delay their start (WAIT_TIME, kept in postwait). No lift cycles for ever
// unless it is one of the perpetual ones.
TEST_P(QslContent, MoversPauseBetweenLegsAndStartAtOnce)
{
    LoadAll();
    const std::set<int> perpetual = {53, 87, 162, 181};
    int returning = 0;
    for (int i = 0; i < linetypes.GetSize(); i++)
    {
        const linetype_c *t = linetypes[i];
        for (const movplanedef_c *part : {&t->f, &t->c})
        {
            EXPECT_EQ(part->postwait, 0) << "line type " << t->number;
            if (part->type == 2)
            {
                EXPECT_GT(part->prewait, 0) << "line type " << t->number;
                returning++;
            }
            if (part->type == 3 || part->type == 4)
            {
                EXPECT_TRUE(perpetual.count(t->number) || part->crush_damage > 0)
                    << "line type " << t->number;
            }
        }
    }
    EXPECT_GT(returning, 20);
    for (int n : {10, 14})
    {
        const sectortype_c *t = sectortypes.Find(n);
        ASSERT_NE(t, nullptr) << n;
        EXPECT_GT(t->c.postwait, 0) << "sector type " << n;
        EXPECT_EQ(t->c.prewait, 0) << "sector type " << n;
    }
}

// A light effect runs on its timers: one with a dark or bright time of 0
// would stop after its first change. A set light from a line is immediate.
TEST_P(QslContent, LightEffectsKeepRunning)
{
    LoadAll();
    auto check = [](const lightdef_c &l, const std::string &what) {
        if (l.type >= 3)  // FLICKER, GLOW, FLASH, STROBE
        {
            EXPECT_GT(l.darktime, 0) << what;
            EXPECT_GT(l.brighttime, 0) << what;
        }
        else if (l.type == 2)  // FADE
        {
            EXPECT_GT(l.brighttime, 0) << what;
        }
    };
    int effects = 0;
    for (int i = 0; i < linetypes.GetSize(); i++)
    {
        check(linetypes[i]->l, "line type " + std::to_string(linetypes[i]->number));
        effects += linetypes[i]->l.type >= 2;
    }
    for (int i = 0; i < sectortypes.GetSize(); i++)
    {
        const lightdef_c &l = sectortypes[i]->l;
        check(l, "sector type " + std::to_string(sectortypes[i]->number));
        if (l.type == 1)
        {
            EXPECT_GT(l.brighttime, 0) << "sector type " << sectortypes[i]->number;
        }
        effects += l.type != 0;
    }
    EXPECT_GT(effects, 10);
}

// Every text the definitions refer to is in the language file: level
// titles, story texts, cast names and obituaries.
TEST_P(QslContent, ReferencedTextsExist)
{
    LoadAll();
    std::vector<std::string> absent;
    auto need = [&absent](const char *ref) {
        if (ref && *ref && !language.IsValidRef(ref))
            absent.push_back(ref);
    };
    for (int i = 0; i < mapdefs.GetSize(); i++)
    {
        need(mapdefs[i]->description.GetString());
        need(mapdefs[i]->f_pre.text.GetString());
        need(mapdefs[i]->f_end.text.GetString());
    }
    for (int i = 0; i < mobjtypes.GetSize(); i++)
        need(mobjtypes[i]->cast_title.GetString());
    for (int i = 0; i < atkdefs.GetSize(); i++)
        need(atkdefs[i]->damage.obituary.GetString());
    std::string list;
    for (const std::string &a : absent)
        list += a + " ";
    EXPECT_TRUE(absent.empty()) << list;
}

// The start-up steps print these texts as their progress messages, as they
// are: one without its line end runs into whatever is printed next on the
// terminal, in the log and on the console ("OtherStarting the renderer").
TEST_P(QslContent, StartupProgressTextsEndTheirLines)
{
    LoadAll();
    ASSERT_TRUE(language.Select(0));
    for (const char *ref : {"MiscInfo", "PlayState", "RefreshDaemon"})
    {
        ASSERT_TRUE(language.IsValidRef(ref)) << ref;
        const std::string text = language[ref];
        EXPECT_TRUE(!text.empty() && text.back() == '\n') << ref << " = \"" << text << "\"";
    }
}

// The picture that closes an episode stays until a key is pressed, as the
// end of a game should; a wait of 0 would show it for a single tic.
TEST_P(QslContent, ClosingPicturesStayUntilAKey)
{
    LoadAll();
    int pictures = 0;
    for (int i = 0; i < mapdefs.GetSize(); i++)
        for (const map_finaledef_c *f : {&mapdefs[i]->f_pre, &mapdefs[i]->f_end})
        {
            if (f->pics.GetSize() == 0)
                continue;
            EXPECT_EQ(f->picwait, INT_MAX) << mapdefs[i]->name.GetString();
            pictures++;
        }
    EXPECT_EQ(pictures, 3);
}

// A deathmatch spawn of any of the sixteen players needs its own player
// thing: numbers 9 to 16 have no map number, and reuse the colours of 1 to 8.
TEST_P(QslContent, EveryPlayerNumberHasItsThing)
{
    LoadAll();
    for (int n = 1; n <= 16; n++)
    {
        const mobjtype_c *type = mobjtypes.LookupPlayer(n);
        ASSERT_NE(type, nullptr) << n;
        EXPECT_EQ(type->playernum, n);
        EXPECT_EQ(type->side, 1 << (n - 1)) << n;
        if (n > 8)
        {
            EXPECT_LE(type->number, 0) << n;
            EXPECT_EQ(type->palette_remap, mobjtypes.LookupPlayer(n - 8)->palette_remap) << n;
            EXPECT_EQ(type->spawnhealth, 100) << n;
        }
    }
}

// The things the IWAD's own patch changes: the converter writes each anew
// from the patch's fields, in a QSLTHING lump.
std::set<std::string> PatchedThings()
{
    std::set<std::string> names;
    int lump = W_CheckNumForName2("QSLTHING");
    if (lump < 0)
        return names;
    const char *data = static_cast<const char *>(W_CacheLumpNum2(lump));
    std::istringstream text(std::string(data, W_LumpLength(lump)));
    W_DoneWithLump(data);
    for (std::string line; std::getline(text, line);)
        if (!line.empty() && line[0] == '[')
            names.insert(line.substr(1, line.find_first_of(":]") - 1));
    return names;
}

// A state that chases with the walk sound needs one: without it the chase
// step does nothing but complain. A patched thing keeps what the converter
// gives it, which has no walk sound among its fields.
TEST_P(QslContent, WalkSoundChasersHaveTheirSound)
{
    LoadAll();
    const std::set<std::string> patched = PatchedThings();
    std::set<std::string> chasers;
    for (int i = 0; i < mobjtypes.GetSize(); i++)
    {
        const mobjtype_c *type = mobjtypes[i];
        if (patched.count(type->name))
            continue;
        for (const state_range_t &range : type->state_grp)
            for (int st = range.first; st > 0 && st <= range.last; st++)
                if (states[st].action == P_ActWalkSoundChase)
                    chasers.insert(type->name);
        if (chasers.count(type->name))
            EXPECT_NE(type->walksound, nullptr) << type->name;
    }
    EXPECT_TRUE(chasers.count("THE_SPIDER_MASTERMIND") && chasers.count("ARACHNOTRON"));
}

INSTANTIATE_TEST_SUITE_P(Freedoom, QslContent,
                         ::testing::Values(krag_test::FREEDOOM2, krag_test::FREEDOOM1));
}
