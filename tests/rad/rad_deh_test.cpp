// The radius scripts the patch converter writes for old targets load
// under strict checking, and carry the triggers they were written with.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "deh_krag/rscript.h"
#include "deh_krag/wad.h"
#include "qsl/host.h"
#include "src/rad/rad_defs.h"
#include "src/rad/rad_main.h"
#include "tests/deh_krag/deh_harness.h"

namespace
{
std::string ConvertedScripts(const std::vector<int> &held)
{
    krag_test::temp_dir_c dir;
    DehKragStartup(deh_test::Funcs());
    for (int thing : held)
        Deh_Krag::Rscript::MarkWunkDie(thing);
    Deh_Krag::Rscript::ConvertRAD();
    EXPECT_EQ(Deh_Krag::WAD::WriteFile(dir.File("r.wad").c_str()), 0);
    DehKragShutdown();
    return deh_test::ReadWad(krag_test::ReadFile(dir.File("r.wad"))).Text("RSCRIPT");
}

int ScriptsOf(const char *map)
{
    int n = 0;
    for (const rad_script_s *s = r_scripts; s; s = s->next)
        n += strcmp(s->map_name, map) == 0;
    return n;
}

TEST(RadConverted, OldTargetScriptsLoadStrictly)
{
    strict_errors = true;

    // One held thing from a whole patch: three triggers per map, plus the
    // map's own boss trigger where it has one.
    std::string one = deh_test::Convert("Thing 12\nDeath frame = 774\n", 128).wad.Text("RSCRIPT");
    ASSERT_FALSE(one.empty());
    ASSERT_TRUE(RAD_ReadScript(one.data(), static_cast<int>(one.size())));
    EXPECT_EQ(ScriptsOf("E1M1"), 3);
    EXPECT_EQ(ScriptsOf("E1M8"), 4);
    EXPECT_EQ(ScriptsOf("MAP07"), 5);
    EXPECT_EQ(ScriptsOf("MAP32"), 4);

    const rad_script_s *tagged = nullptr;
    for (const rad_script_s *s = r_scripts; s; s = s->next)
        if (strcmp(s->map_name, "MAP01") == 0 && s->tag == 10)
            tagged = s;
    ASSERT_NE(tagged, nullptr);
    EXPECT_TRUE(tagged->tagged_disabled);
    EXPECT_LT(tagged->half_x, 0);
    ASSERT_NE(tagged->ondeath_list, nullptr);
    EXPECT_STREQ(tagged->ondeath_list->thing_name, "IMP");

    // Sixteen held things: a later text for the same maps replaces the
    // first one's scripts.
    std::vector<int> sixteen;
    for (int t = 1; t <= 16; t++)
        sixteen.push_back(t);
    std::string many = ConvertedScripts(sixteen);
    ASSERT_TRUE(RAD_ReadScript(many.data(), static_cast<int>(many.size())));
    EXPECT_EQ(ScriptsOf("E1M1"), 48);
    EXPECT_EQ(ScriptsOf("E2M8"), 1 + 48);
}
}  // namespace
