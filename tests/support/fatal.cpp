// Literal regular expressions for the fatal-error checks.
#include "tests/support/fatal.h"

namespace krag_test
{
std::string LiteralRegex(const std::string &text)
{
    // GoogleTest's POSIX extended regular expressions: every special
    // character is escaped; a newline must match as itself.
    std::string regex;
    for (char c : text)
    {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            regex += '\\';
        regex += c;
    }
    return regex;
}
}
