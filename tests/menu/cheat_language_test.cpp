// Cheat words and messages as an add-on's language lump changes them: a
// blanked word is switched off instead of completing on every key, a
// renamed word works under its new letters, and a kill-all message written
// as a hostile format is shown as it stands.
#include <gtest/gtest.h>

#include <string>

#include "qsl/language.h"
#include "qsl/things.h"
#include "src/engine/e_input.h"
#include "src/engine/e_player.h"
#include "src/hud/hu_stuff.h"
#include "src/menu/m_cheat.h"
#include "src/play/p_player.h"
#include "tests/play/level_harness.h"

namespace
{
class CheatLanguage : public play_test::freedoom2_test_c
{
protected:
    void SetUp() override
    {
        play_test::freedoom2_test_c::SetUp();
        if (IsSkipped())
            return;
        krag_test::wad_writer_c wad;
        wad.Add("QSLLANG",
                "<LANGUAGES>\n[ENGLISH]\n"
                "zqvkt = \"\";\n"
                "quib = \"zzyx\";\n"
                "MonstersKilled = \"%n%s killed\";\n");
        const std::string path = dir.File("words.wad");
        ASSERT_TRUE(wad.WriteTo(path));
        play_test::MountGame(krag_test::FREEDOOM2, {path}, cache.Path());
        ASSERT_TRUE(language.Select("ENGLISH"));
        M_CheatInit();

        numplayers = 0;
        play_test::LoadLevel("MAP01");
        P_CreatePlayer(0, false);
        consoleplayer1 = 0;
        players[0]->playerstate = PS_REBORN;
        SpawnInitialPlayers(false);
        p = players[0];
        ASSERT_NE(p->mo, nullptr);
        level_flags.cheats = true;
    }
    void TearDown() override
    {
        P_DestroyAllPlayers();
        P_RemoveAllMobjs();
        play_test::freedoom2_test_c::TearDown();
    }

    void Type(const std::string &keys)
    {
        for (char c : keys)
        {
            event_t ev = {ev_keydown, (unsigned char)c, 0};
            EXPECT_FALSE(M_CheatResponder(&ev));
        }
    }

    player_s *p = nullptr;
};

TEST_F(CheatLanguage, ABlankedWordIsOffAndARenamedOneWorks)
{
    // Every key once: a word completing on each key would toggle god mode
    // (and open questions) all along.
    for (int c = 1; c < 128; c++)
    {
        Type(std::string(1, (char)c));
        ASSERT_FALSE(p->cheats & CF_GODMODE) << "after key " << c;
    }
    Type("zqvkt");
    EXPECT_FALSE(p->cheats & CF_GODMODE);

    Type("quib");
    EXPECT_EQ(p->armours[1], 0);
    Type("zzyx");
    EXPECT_EQ(p->armours[1], 200);
}

TEST_F(CheatLanguage, AHostileKillAllMessageIsShownAsItStands)
{
    Type("bontresku");
    EXPECT_STREQ(HU_CurrentMessage(), "%n%s killed");
}
}  // namespace
