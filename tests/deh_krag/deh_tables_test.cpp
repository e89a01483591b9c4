// The built-in base-game tables: their internal consistency (code pointers,
// ownership ranges, the v1.2 maps) and their agreement with the Freedoom
// IWADs' sprite and sound lumps.
#include "tests/deh_krag/deh_harness.h"

#include "deh_krag/tables.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace Deh_Krag;

namespace
{
const char *const FREEDOOM1 = "/usr/share/games/doom/freedoom1.wad";
const char *const FREEDOOM2 = "/usr/share/games/doom/freedoom2.wad";

class DehTables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DehKragStartup(deh_test::Funcs());
    }
    void TearDown() override
    {
        DehKragShutdown();
    }
};

TEST_F(DehTables, CodePointersNumberTheStatesWithActions)
{
    int base = 0;
    for (int i = 0; i < NUMPOINTERS_BEX; i++)
        if (pointerToFrame[i] < NUMSTATES_166)
            base++;
    EXPECT_EQ(base, NUMPOINTERS_166);
    EXPECT_EQ(pointerToFrame[NUMPOINTERS_166], 968);
    EXPECT_EQ(pointerToFrame[NUMPOINTERS_BEX - 1], 999);
}

// Every state a thing or weapon reaches from its own state fields lies in
// the ranges the dependency pass gives it.
TEST_F(DehTables, OwnedStatesStayInsideTheirRanges)
{
    auto inside = [](const owner_range_t *table, int count, int owner, int st) {
        for (int i = 0; i < count; i++)
        {
            const owner_range_t &r = table[i];
            if (r.owner != owner)
                continue;
            if ((st >= r.first && st <= r.last) || (r.first2 >= 0 && st >= r.first2 && st <= r.last2))
                return true;
        }
        return false;
    };
    auto walk = [&](const owner_range_t *table, int count, int owner, std::vector<int> starts) {
        std::set<int> seen;
        while (!starts.empty())
        {
            int st = starts.back();
            starts.pop_back();
            if (st <= 0 || seen.count(st))
                continue;
            seen.insert(st);
            EXPECT_TRUE(inside(table, count, owner, st)) << "owner " << owner << " state " << st;
            starts.push_back(states[st].nextstate);
        }
    };

    for (int t = 0; t < NUMMOBJ_BEX; t++)
    {
        const mobjinfo_t &m = mobjinfo[t];
        // The brain's spawn fire has no range of its own: marking it marks
        // the cube, whose range holds the fire's states.
        int owner = (t == MT_SPAWNFIRE) ? MT_SPAWNSHOT : t;
        walk(thing_range, thing_range_count, owner,
             {m.spawnstate, m.seestate, m.painstate, m.meleestate, m.missilestate,
              m.deathstate, m.xdeathstate, m.raisestate});
    }
    for (int w = 0; w < NUMWEAPONS; w++)
    {
        const weaponinfo_t &wi = weapon_info[w];
        walk(weapon_range, weapon_range_count, w,
             {wi.upstate, wi.downstate, wi.readystate, wi.atkstate, wi.flashstate});
    }
}

TEST_F(DehTables, RenumberingTablesAndBexRows)
{
    EXPECT_EQ(frame12to166[0], 0);
    EXPECT_EQ(frame12to166[32], 49);
    EXPECT_EQ(frame12to166[511], 949);
    EXPECT_EQ(mobjinfo[147].ednum, 4057);
    EXPECT_EQ(mobjinfo[147].spawnstate, mobjinfo[11].spawnstate);
    EXPECT_EQ(mobjinfo[147].flags, mobjinfo[11].flags | MF_STEALTH);
    EXPECT_STREQ(sprnames[SPR_DOGS].orig_name, "DOGS");
    EXPECT_EQ(S_sfx[sfx_chgun].link, sfx_pistol);
    EXPECT_STREQ(S_music[37].orig_name, "vorn");
    EXPECT_EQ(S_music[37].mus_num, 5);
}

// Which sprite frames and sound lumps of the base tables an IWAD lacks,
// leaving out the named exceptions.
std::vector<std::string> MissingAssets(const char *iwad, const std::set<std::string> &sprite_exceptions,
                                       const std::set<std::string> &sound_exceptions)
{
    std::set<std::string> lumps;
    for (const std::string &name : deh_test::IwadLumpNames(iwad))
        lumps.insert(name);
    if (lumps.empty())
        return {std::string("no lumps read from ") + iwad};

    auto has_frame = [&lumps](const std::string &spr, char frame) {
        for (const std::string &name : lumps)
            if (name.size() >= 6 && name.compare(0, 4, spr) == 0 &&
                (name[4] == frame || (name.size() >= 8 && name[6] == frame)))
                return true;
        return false;
    };

    std::vector<std::string> missing;
    // State 1 is never shown (duration 0 after a weapon flash).
    for (int st = 2; st < NUMSTATES_166; st++)
    {
        std::string spr = sprnames[states[st].sprite].orig_name;
        if (sprite_exceptions.count(spr))
            continue;
        if (!has_frame(spr, (char)('A' + (states[st].frame & 31))))
            missing.push_back("state " + std::to_string(st) + " " + spr);
    }
    for (int s = 1; s < NUMSFX_166; s++)
    {
        if (sound_exceptions.count(S_sfx[s].orig_name) || S_sfx[s].link)
            continue;
        std::string name = std::string("DS") + S_sfx[s].orig_name;
        for (char &c : name)
            c = (char)toupper((unsigned char)c);
        if (!lumps.count(name))
            missing.push_back(name);
    }
    return missing;
}

// Sprites and sounds of the base states and things exist in the sequel's
// IWAD, except the hanging hero figure, which Freedoom does not ship (its
// sound definitions play the player's pain and death sounds instead).
TEST_F(DehTables, SpritesAndSoundsExistInFreedoom)
{
    EXPECT_EQ(MissingAssets(FREEDOOM2, {"WUNK"}, {"wunkpn", "wunkdt"}), std::vector<std::string>());
}

// The episodic IWAD holds only what its own game uses: the sequel's
// monsters, weapons and decorations, and their sounds, are not in it.
TEST_F(DehTables, EpisodicAssetsExistInFreedoom1)
{
    const std::set<std::string> sequel_sprites = {
        "WUNK", "BBRN", "BOS2", "BRS1", "BSPI", "CPOS", "FATB", "FATT", "FBXP", "FIRE",
        "HDB1", "HDB2", "HDB3", "HDB4", "HDB5", "HDB6", "MEGA", "PAIN", "POB1", "POB2",
        "SGN2", "SHT2", "SKEL", "SSWV", "TLMP", "TLP2", "VILE"};
    const std::set<std::string> sequel_sounds = {
        "wunkpn", "wunkdt", "dshtgn", "dbopn",  "dbcls",  "dbload", "vipain", "mnpain",
        "pepain", "bspsit", "kntsit", "vilsit", "mansit", "pesit",  "skepch", "vilatk",
        "skeswg", "bspdth", "vildth", "kntdth", "pedth",  "skedth", "bspact", "bspwlk",
        "vilact", "flame",  "flamst", "bospit", "boscub", "bossit", "bospn",  "bosdth",
        "manatk", "mandth", "sssit",  "ssdth",  "skeact", "skesit", "skeatk", "radio"};
    EXPECT_EQ(MissingAssets(FREEDOOM1, sequel_sprites, sequel_sounds), std::vector<std::string>());
}

// Every tune of the tables is a music lump of the IWAD of its game, except
// the two whose base names Freedoom does not use (the playlist definitions
// give those entries other tunes).
TEST_F(DehTables, TunesExistInFreedoom)
{
    std::set<std::string> episodic, sequel;
    for (const std::string &name : deh_test::IwadLumpNames(FREEDOOM1))
        episodic.insert(name);
    for (const std::string &name : deh_test::IwadLumpNames(FREEDOOM2))
        sequel.insert(name);
    ASSERT_FALSE(episodic.empty());
    ASSERT_FALSE(sequel.empty());
    for (int m = 1; m < NUMMUSIC; m++)
    {
        const musicinfo_t &mus = S_music[m];
        if (!mus.orig_name || !strcmp(mus.orig_name, "vorn") || !strcmp(mus.orig_name, "vorn2"))
            continue;
        std::string lump = std::string("D_") + mus.orig_name;
        for (char &c : lump)
            c = (char)toupper((unsigned char)c);
        EXPECT_TRUE(episodic.count(lump) || sequel.count(lump)) << lump;
        // Numbers 1-32 and the sequel's screens belong to the sequel.
        bool sequel_tune = mus.mus_num <= 32 || mus.mus_num == 60 || mus.mus_num == 64 || mus.mus_num == 65;
        EXPECT_TRUE((sequel_tune ? sequel : episodic).count(lump)) << lump;
    }
}
}
