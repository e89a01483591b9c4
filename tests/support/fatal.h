// Checking the engine's fatal paths: a call that ends in I_Error exits with
// status -1 (255) after the message box, which here goes to standard error
// as "KRAG2 Error: <message>".
#ifndef KRAG_TESTS_FATAL_H
#define KRAG_TESTS_FATAL_H

#include <gtest/gtest.h>

#include <string>

namespace krag_test
{
// A regular expression matching `text` literally.
std::string LiteralRegex(const std::string &text);
}

#define KRAG_EXPECT_FATAL(statement, message)                              \
    EXPECT_EXIT(statement, ::testing::ExitedWithCode(255),                 \
                ::krag_test::LiteralRegex(std::string("KRAG2 Error: ") +   \
                                          (message)))

#endif
