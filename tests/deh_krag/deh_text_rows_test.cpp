// The language table's rows for base texts that real patches quote: each is
// recognised from its exact old text only, and line ends written as CR LF
// count as one line feed. The old texts come from chex.deh at run time.
#include "tests/deh_krag/deh_harness.h"
#include "tests/deh_krag/real_patch.h"

using namespace deh_test;

namespace
{
bool Has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

std::string TextPatch(const std::string &old_text, int old_len, const std::string &new_text)
{
    return "# rows\nText " + std::to_string(old_len) + " " + std::to_string(new_text.size()) +
           "\n" + old_text + new_text + "\n";
}

std::string WithCrLf(const std::string &text)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

TEST(DehTextRows, QuotedBaseTextsMatchTheirRowsExactly)
{
    std::string chex = ReadRealPatch("chex.deh");
    if (chex.empty())
        GTEST_SKIP() << RealPatchPath("chex.deh") << " is absent";
    std::vector<text_block_s> blocks = TextBlocks(chex);
    ASSERT_EQ(blocks.size(), 132u);

    for (const known_block_s &known : ChexLanguageBlocks())
    {
        const std::string &old_text = blocks[known.block].old_text;
        int len = (int)old_text.size();
        std::string entry = std::string(known.key) + " = \"Zz\";";
        struct
        {
            const char *what;
            std::string patch;
            bool matches;
        } cases[] = {
            {"exact", TextPatch(old_text, len, "Zz"), true},
            {"CR LF line ends", TextPatch(WithCrLf(old_text), len, "Zz"), true},
            {"one character short", TextPatch(old_text.substr(0, len - 1), len - 1, "Zz"),
             false},
            {"a trailing line feed", TextPatch(old_text + "\n", len + 1, "Zz"), false},
        };
        for (const auto &c : cases)
        {
            result_s r = Convert(c.patch);
            ASSERT_EQ(r.status, 0) << known.key << ", " << c.what;
            EXPECT_EQ(Has(r.wad.Text("QSLLANG"), entry), c.matches) << known.key << ", " << c.what;
            EXPECT_EQ(Has(r.messages, "Cannot match text"), !c.matches)
                << known.key << ", " << c.what;
        }
    }
}
}
