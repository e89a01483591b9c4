// The small tokenizer and expect-style parser under the MD5 mesh and
// animation readers. A parse error formats its message and throws
// md5_parse_error_x, which the readers catch at their interface.
#ifndef MD5_CONV_MD5_PARSE_H
#define MD5_CONV_MD5_PARSE_H

#include <string>

#include "plib/math_vector.h"

constexpr int MD5_TOKEN_LIMIT = 128;

struct md5_parse_error_x
{
    std::string message;
};

// The next token of the text at *cursor, which moves past it; at the end
// of the text the cursor becomes null and the token is empty.
const char *COM_Parse(const char **cursor, char token[MD5_TOKEN_LIMIT + 1]);

// Keeps the reason a reader failed, for md5_error_message().
void md5_set_error(const std::string &message);

// Case-insensitive comparison of words (letters a to z only).
bool md5_words_equal(const char *a, const char *b);

class md5_parser_c
{
public:
    // "Trying to parse null" for no text.
    explicit md5_parser_c(const char *text);

    [[noreturn]] void md5_parse_error(const char *fmt, ...) const
        __attribute__((format(printf, 2, 3)));

    const char *get_token() const { return com_token; }
    // False at the end of the text.
    bool next_token();
    void next_token_no_eof(const char *what);
    bool token_equals(const char *word) const;
    bool check_eof() const { return cursor == nullptr; }
    void expect_token(const char *word, const char *what);
    int expect_int();
    float expect_float();
    void expect_vector(int n, float *out);
    void expect_paren_vector(int n, float *out);
    plib::vec3_c expect_vec3();
    // Fails when the string has len characters or more.
    void expect_string(char *dst, int len);

    // The start both MD5 texts share: the version (which must be 10), an
    // optional command line, then the keyword `first` (else "expected
    // <first>").
    int expect_header(char commandline[79], const char *first);
    // A joint count: 1 to 99.
    int expect_joint_count();

private:
    const char *cursor;
    char com_token[MD5_TOKEN_LIMIT + 1];
};

#endif
