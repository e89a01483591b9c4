// Stacked conversions: each patch of a run is converted on its own, but from
// the state the patches before it left, so its entries keep their changes.
#include "tests/deh_krag/deh_harness.h"

using namespace deh_test;

namespace
{
bool Has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

std::string Imp(const result_s &r)
{
    return Entry(r.wad.Text("QSLTHING"), "IMP:3001");
}

TEST(DehStack, LaterPatchesKeepTheChangesOfEarlierOnes)
{
    std::vector<result_s> r = ConvertStacked({
        "Thing 12\nHit points = 61\n",
        "Thing 12\nSpeed = 12\n",
        "Thing 12\nHit points = 70\nThing 1\nSpeed = 9\n",
        "Thing 12\nReaction time = 3\n",
    });
    ASSERT_EQ(r.size(), 4u);
    for (const result_s &one : r)
        ASSERT_EQ(one.status, 0) << one.error;

    EXPECT_TRUE(Has(Imp(r[0]), "SPAWNHEALTH = 61;"));
    EXPECT_TRUE(Has(Imp(r[1]), "SPAWNHEALTH = 61;"));
    EXPECT_TRUE(Has(Imp(r[1]), "SPEED = 12;"));
    // The order of the patches decides ties.
    EXPECT_TRUE(Has(Imp(r[2]), "SPAWNHEALTH = 70;"));
    EXPECT_TRUE(Has(Imp(r[3]), "SPAWNHEALTH = 70;"));
    EXPECT_TRUE(Has(Imp(r[3]), "SPEED = 12;"));
    EXPECT_TRUE(Has(Imp(r[3]), "REACTION_TIME = 3T;"));

    // Each output holds only what its own patch touched, and the earlier
    // patches' messages are not repeated.
    EXPECT_FALSE(Has(r[3].wad.Text("QSLTHING"), "[PLAYER"));
    EXPECT_TRUE(Has(r[2].wad.Text("QSLTHING"), "[PLAYER"));
    EXPECT_TRUE(Has(r[3].messages, "Starting from 3 earlier patches\n"));
    EXPECT_EQ(r[3].messages.find("Loading patch file: PATCH0"), std::string::npos);
}

TEST(DehStack, RenamesAndTextsOfEarlierPatches)
{
    std::vector<result_s> r = ConvertStacked({
        "Text 4 4\nTROOBOOM\n[STRINGS]\nGOTCLIP = Ammo!\n",
        "Thing 12\nHit points = 61\n",
    });
    ASSERT_EQ(r[1].status, 0) << r[1].error;

    // The imp's states keep the renamed sprite; the rename marks nothing
    // else again, and the language text stays in the first output alone.
    EXPECT_TRUE(Has(Imp(r[1]), "BOOM:A:10:NORMAL:LOOKOUT"));
    EXPECT_TRUE(Has(Imp(r[1]), "SPAWNHEALTH = 61;"));
    EXPECT_TRUE(Has(r[0].wad.Text("QSLTHING"), "[STEALTH_IMP"));
    EXPECT_FALSE(Has(r[1].wad.Text("QSLTHING"), "[STEALTH_IMP"));
    EXPECT_TRUE(Has(r[0].wad.Text("QSLLANG"), "GotClip"));
    EXPECT_EQ(r[1].wad.Find("QSLLANG"), nullptr);
}

TEST(DehStack, RefusedPatchesAreNotKeptAndUnstackedRunsStartFromTheBase)
{
    std::vector<result_s> r = ConvertStacked({
        "Thing 12\nHit points = 61\n",
        "",
        "Thing 12\nHit points = 62\nPatch format = 9\n",
        "Thing 12\nSpeed = 12\n",
    });
    EXPECT_NE(r[1].status, 0);
    EXPECT_NE(r[2].status, 0);
    ASSERT_EQ(r[3].status, 0) << r[3].error;
    EXPECT_TRUE(Has(Imp(r[3]), "SPAWNHEALTH = 61;"));
    EXPECT_TRUE(Has(r[3].messages, "Starting from 1 earlier patch\n"));

    // Conversions that are not stacked start from the base game each time.
    ConvertLumps({"Thing 12\nHit points = 61\n"});
    result_s alone = Convert("Thing 12\nSpeed = 12\n");
    EXPECT_TRUE(Has(Imp(alone), "SPAWNHEALTH = 60;"));
}
}
