// Formatting into strings of any length.
#include <gtest/gtest.h>

#include <string>

#include "plib/str_format.h"

using namespace plib;

TEST(StrFormatTest, ShortAndLongResults)
{
    EXPECT_EQ(STR_Format("%s%03d", "MAP", 7), "MAP007");
    EXPECT_EQ(STR_Format("%s", ""), "");

    // 200 and 1000 characters: every retry must read the arguments again
    // from the start.
    for (int width : {79, 80, 159, 200, 1000})
    {
        std::string name(width - 4, 'n');
        std::string expected = name + "1234";
        EXPECT_EQ(STR_Format("%s%d", name.c_str(), 1234), expected) << width;

        char *text = STR_FormatCStr("%s%d", name.c_str(), 1234);
        EXPECT_EQ(text, expected) << width;
        delete[] text;
    }
}
