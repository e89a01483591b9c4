// The MD5 text tokenizer and parser: blank space and bytes from 0x80 up
// separate tokens, "//" comments run to the line's end, quoted strings
// keep their first 128 characters.
#include "md5_conv/md5_parse.h"

#include "md5_conv/md5_model.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Splits MD5 text into tokens and reads typed values from them for the mesh and animation readers.
// COM_Parse does the splitting, md5_parser_c holds the cursor and the current token, and each
// expect method moves to the next token before it tests or converts it. A failed check, or a text
// that ends too early, goes through md5_parse_error, which throws and so ends the whole read.
bool IsSeparator(char c)
{
    // As signed values, bytes from 0x80 up are negative and so below the space. The end byte 0
    // counts as well, which is why the skipping loop tests *p first.
    return (signed char)c <= ' ';
}

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}
}  // namespace

// Only a separator ends a word, so "(1" is one token and brackets must stand apart; a quote or
// "//" inside a word is part of it.
const char *COM_Parse(const char **cursor, char token[MD5_TOKEN_LIMIT + 1])
{
    token[0] = 0;
    const char *p = *cursor;
    if (!p)
        return token;

    for (;;)
    {
        while (*p && IsSeparator(*p))
            p++;
        if (!*p)
        {
            *cursor = nullptr;
            return token;
        }
        if (p[0] == '/' && p[1] == '/')
        {
            while (*p && *p != '\n')
                p++;
            continue;
        }
        break;
    }

    int len = 0;
    if (*p == '"')
    {
        p++;
        while (*p && *p != '"')
        {
            // Characters past the limit are skipped, not stored, so the next token still starts
            // behind the closing quote.
            if (len < MD5_TOKEN_LIMIT)
                token[len++] = *p;
            p++;
        }
        if (*p == '"')
            p++;
        token[len] = 0;
        *cursor = p;
        return token;
    }

    while (*p && !IsSeparator(*p))
    {
        if (len < MD5_TOKEN_LIMIT)
            token[len] = *p;
        // len counts on past the limit so that the test below can tell: 127 characters are kept,
        // 128 give an empty token.
        len++;
        p++;
    }
    // A word too long for the token is no word at all.
    token[len < MD5_TOKEN_LIMIT ? len : 0] = 0;
    *cursor = p;
    return token;
}

bool md5_words_equal(const char *a, const char *b)
{
    for (int i = 0; i < 99999; i++)
    {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
        if (!a[i])
            return true;
    }
    return true;
}

md5_parser_c::md5_parser_c(const char *text) : cursor(text)
{
    com_token[0] = 0;
    if (!text)
        md5_parse_error("Trying to parse null");
}

void md5_parser_c::md5_parse_error(const char *fmt, ...) const
{
    char message[200];
    va_list args;
    va_start(args, fmt);
    vsnprintf(message, sizeof(message), fmt, args);
    va_end(args);
    // The text is copied into the exception, since the message buffer ends with this call;
    // vsnprintf cuts it at 199 characters.
    throw md5_parse_error_x{ message };
}

bool md5_parser_c::next_token()
{
    COM_Parse(&cursor, com_token);
    // A last word that touches the end of the text still leaves a cursor; only the call after it
    // returns false. Testing the cursor and not the token lets an empty quoted string pass.
    return cursor != nullptr;
}

void md5_parser_c::next_token_no_eof(const char *what)
{
    if (!next_token())
        md5_parse_error("md5 error: unexpected EOF %s\n", what);
}

bool md5_parser_c::token_equals(const char *word) const
{
    return md5_words_equal(com_token, word);
}

void md5_parser_c::expect_token(const char *word, const char *what)
{
    next_token_no_eof(what);
    if (!token_equals(word))
        md5_parse_error("md5 error: expected \"%s\" but got \"%s\" %s\n", word, com_token, what);
}

int md5_parser_c::expect_int()
{
    next_token_no_eof("when expecting integer");
    errno = 0;
    // Where long has 64 bits, 3000000000 is held to 2147483647 below instead of wrapping.
    long value = strtol(com_token, nullptr, 10);
    if (value > INT_MAX)
        value = INT_MAX;
    if (value < INT_MIN)
        value = INT_MIN;
    return (int)value;
}

float md5_parser_c::expect_float()
{
    next_token_no_eof("when expecting float");
    return strtof(com_token, nullptr);
}

void md5_parser_c::expect_vector(int n, float *out)
{
    for (int i = 0; i < n; i++)
        out[i] = expect_float();
}

void md5_parser_c::expect_paren_vector(int n, float *out)
{
    expect_token("(", "for part of vector");
    expect_vector(n, out);
    expect_token(")", "for part of vector");
}

plib::vec3_c md5_parser_c::expect_vec3()
{
    float v[3];
    expect_paren_vector(3, v);
    return plib::vec3_c(v[0], v[1], v[2]);
}

void md5_parser_c::expect_string(char *dst, int len)
{
    next_token_no_eof("expected string");
    const int have = (int)strlen(com_token);
    if (have >= len)
        md5_parse_error("the string %s is %i characters long, but the maximum supported length "
                        "is %i\n", com_token, have, len - 1);
    // have is at most len - 1, so the copy fits with its end byte.
    memcpy(dst, com_token, have + 1);
}

int md5_parser_c::expect_header(char commandline[79], const char *first)
{
    expect_token("MD5Version", "");
    const int version = expect_int();
    if (version != 10)
        md5_parse_error("expected version 10, but got version %i", version);

    commandline[0] = 0;
    next_token_no_eof("expected token");
    if (token_equals("commandline"))
    {
        expect_string(commandline, 79);
        next_token_no_eof("expected token");
    }
    // Without a command line, the token already read is the keyword, so another is read only in
    // the branch above. The keyword is consumed, and the caller goes on with its value.
    if (!token_equals(first))
        md5_parse_error("expected %s", first);
    return version;
}

int md5_parser_c::expect_joint_count()
{
    const int joints = expect_int();
    if (joints < 1)
        md5_parse_error("need to have more than zero joints (found %i)", joints);
    if (joints >= MD5_MAX_JOINTS)
        md5_parse_error("model has %i joints but max supported is %i", joints, MD5_MAX_JOINTS);
    return joints;
}
