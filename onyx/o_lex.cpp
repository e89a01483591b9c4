// The ONYX tokenizer: reads one token ahead of the parser from a
// NUL-terminated text, and reports compile errors with their recovery.
#include "onyx/o_assert.h"
#include "onyx/o_vm.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace onyx
{
// Searched in this order, so longer strings come before their prefixes.
static const char *const punctuation[] = {
    "&&", "||", "<=", ">=", "==", "!=", "++", "--", "...", "..", ":", ";", ",", "!", "*", "/", "%",
    "^", "(", ")", "-", "+", "=", "[", "]", "{", "}", ".", "<", ">", "#", "&", "|", nullptr,
};

// Messages longer than this are cut.
static const int MAX_MESSAGE = 1028;

static bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

static bool IsNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Bytes from 128 up turn negative as signed char and so count as blanks. NUL is left out, which
// lets the scanning loops stop at the end of the text.
static bool IsBlank(char c)
{
    return c != 0 && (signed char)c <= 32;
}

// Leaves by throwing parse_error_x, so callers need no return after it and nothing following the
// call runs. The line reported is comp.line, the line the lexer has reached.
void real_vm_c::CompileError(const char *fmt, ...)
{
    char message[MAX_MESSAGE + 1];
    va_list args;
    va_start(args, fmt);
    vsnprintf(message, sizeof(message), fmt, args);
    va_end(args);
    Print("%s:%i: %s", comp.source_name.c_str(), comp.line, message);
    throw parse_error_x();
}

void real_vm_c::CountError()
{
    comp.error_count++;
    // The 200th error ends the compile by throwing a different type from the one a single error
    // throws.
    if (comp.error_count >= 200)
        throw error_limit_x();
}

// Stops on the newline, not past it, so that LEX_SkipBlanks still meets it and counts the line.
void real_vm_c::SkipRestOfLine()
{
    while (*comp.parse_p && *comp.parse_p != '\n')
        comp.parse_p++;
}

void real_vm_c::LEX_SkipBlanks()
{
    // A reference, so each step moves comp.parse_p itself and the position survives a throw.
    const char *&p = comp.parse_p;
    for (;;)
    {
        if (IsBlank(*p))
        {
            if (*p == '\n')
            {
                comp.line++;
                comp.line_start = p + 1;
                comp.token_first = true;
            }
            p++;
        }
        else if (p[0] == '/' && p[1] == '/')
        {
            // The newline is left for the blank branch, which does the line counting.
            while (*p && *p != '\n')
                p++;
        }
        else if (p[0] == '/' && p[1] == '*')
        {
            p += 2;
            while (*p && !(p[0] == '*' && p[1] == '/'))
            {
                if (*p == '\n')
                {
                    comp.line++;
                    comp.line_start = p + 1;
                    comp.token_first = true;
                }
                p++;
            }
            // A comment still open at the end of the text leaves p on the NUL, and the caller then
            // sees the end of the file.
            if (*p)
                p += 2;
        }
        else
            return;
    }
}

void real_vm_c::LEX_String()
{
    const char *&p = comp.parse_p;
    int len = 0;
    p++;
    for (;;)
    {
        char c = *p;
        // Tested before p moves, so the newline is still unread when the error is thrown and a
        // later scan can count it.
        if (c == 0 || c == '\n')
            CompileError("unfinished string\n");
        p++;
        if (c == '"')
            break;
        // Only \n and \" are accepted; any other escape, a doubled backslash included, is an
        // error.
        if (c == '\\')
        {
            char e = *p;
            if (e == 'n')
                c = '\n';
            else if (e == '"')
                c = '"';
            else if (e == 0 || !(isalnum((unsigned char)e) || ispunct((unsigned char)e) || IsBlank(e)))
                CompileError("bad escape in string\n");
            else
                CompileError("unknown escape char: %c\n", e);
            p++;
        }
        // Keeps one place for the terminator. An escape counts as one character, since the check
        // comes after decoding.
        if (len >= MAX_TOKEN - 1)
            CompileError("token too long\n");
        comp.literal_string[len++] = c;
    }
    comp.literal_string[len] = 0;
    snprintf(comp.token, sizeof(comp.token), "%s", comp.literal_string);
    comp.token_kind = tt_literal;
    comp.literal_type = &type_string;
}

// One vector component: a character of any kind, then digits and dots.
double real_vm_c::LEX_Component(const char *&p)
{
    char text[MAX_TOKEN];
    int len = 0;
    if (*p == 0)
        CompileError("bad vector\n");
    // Taken unchecked, which is how a minus sign gets in. In ' 1 2 3' the blank after the quote is
    // taken here, and strtod skips it to give 1.
    text[len++] = *p++;
    while (IsDigit(*p) || *p == '.')
    {
        if (len >= MAX_TOKEN - 1)
            CompileError("token too long\n");
        text[len++] = *p++;
    }
    text[len] = 0;
    // The cast rounds to float precision although a double is returned, as LEX_Number does too, so
    // equal text gives equal values in both.
    return (float)strtod(text, nullptr);
}

void real_vm_c::LEX_Vector()
{
    const char *&p = comp.parse_p;
    const char *start = p;
    p++;
    for (int i = 0; i < 3; i++)
    {
        // Blanks between components are optional: '1-2-3' reads as 1, -2 and -3, because a
        // component ends at the next minus sign.
        if (i > 0)
            while (*p == ' ' || *p == '\t')
                p++;
        comp.literal_vec[i] = LEX_Component(p);
    }
    while (*p == ' ' || *p == '\t')
        p++;
    if (*p != '\'')
        CompileError("bad vector\n");
    p++;
    // The token keeps the source text with both quotes, cut if too long; the values in literal_vec
    // are not affected by the cut.
    int len = (int)(p - start);
    if (len >= MAX_TOKEN)
        len = MAX_TOKEN - 1;
    memcpy(comp.token, start, len);
    comp.token[len] = 0;
    comp.token_kind = tt_literal;
    comp.literal_type = &type_vector;
}

void real_vm_c::LEX_Number()
{
    const char *&p = comp.parse_p;
    int len = 0;
    // LEX_Next has already checked that this is a digit, or a minus sign with a digit behind it.
    comp.token[len++] = *p++;
    while (IsDigit(*p) || *p == '.')
    {
        if (len >= MAX_TOKEN - 1)
            CompileError("token too long\n");
        comp.token[len++] = *p++;
    }
    comp.token[len] = 0;
    comp.token_kind = tt_literal;
    comp.literal_type = &type_float;
    // strtod stops at a second dot, so 1.5.2 is a single token with the value 1.5.
    comp.literal_vec[0] = (float)strtod(comp.token, nullptr);
}

void real_vm_c::LEX_Next()
{
    ONYX_ASSERT(comp.parse_p);
    // fresh_line serves for one token only. LEX_SkipBlanks can still turn token_first on when it
    // crosses a newline, so the order of these lines matters.
    comp.token_first = comp.fresh_line;
    comp.fresh_line = false;
    LEX_SkipBlanks();
    const char *&p = comp.parse_p;
    // The kind stays tt_error if the scan below throws, so a half-read token is not taken for a
    // valid one.
    comp.token_kind = tt_error;
    comp.token[0] = 0;

    char c = *p;
    if (c == 0)
    {
        // parse_p stays on the NUL, so further calls give the end token again.
        strcpy(comp.token, "(EOF)");
        comp.token_kind = tt_eof;
        return;
    }
    if (c == '"')
        return LEX_String();
    if (c == '\'')
        return LEX_Vector();
    // A minus sign directly before a digit belongs to the number: "a-1" gives the two tokens a and
    // -1, while "a - 1" gives three.
    if (IsDigit(c) || (c == '-' && IsDigit(p[1])))
        return LEX_Number();
    if (IsNameStart(c))
    {
        int len = 0;
        while (IsNameStart(*p) || IsDigit(*p))
        {
            if (len >= MAX_TOKEN - 1)
                CompileError("token too long\n");
            comp.token[len++] = *p++;
        }
        comp.token[len] = 0;
        comp.token_kind = tt_name;
        return;
    }
    for (int i = 0; punctuation[i]; i++)
    {
        size_t len = strlen(punctuation[i]);
        if (strncmp(p, punctuation[i], len) == 0)
        {
            memcpy(comp.token, p, len);
            comp.token[len] = 0;
            p += len;
            comp.token_kind = tt_punct;
            return;
        }
    }
    // parse_p still points at the character, so whoever catches this must move on, for instance
    // with SkipRestOfLine, or the next call fails in the same place.
    CompileError("unknown punctuation: %c\n", c);
}

bool real_vm_c::LEX_Check(const char *text)
{
    // A string literal holding "(" has the same token text as the punctuation, so literals are
    // ruled out by kind first.
    if (comp.token_kind != tt_punct && comp.token_kind != tt_name)
        return false;
    if (strcmp(comp.token, text) != 0)
        return false;
    // Reading ahead can itself throw, even though the token asked for did match.
    LEX_Next();
    return true;
}

void real_vm_c::LEX_Expect(const char *text)
{
    if (!LEX_Check(text))
        CompileError("expected %s got %s\n", text, comp.token);
}

// The current token as a name, consumed.
std::string real_vm_c::LEX_Name()
{
    if (comp.token_kind != tt_name)
        CompileError("expected identifier, got %s\n", comp.token);
    if (strlen(comp.token) > (size_t)MAX_NAME)
        CompileError("identifier too long\n");
    // Copied before LEX_Next overwrites comp.token.
    std::string name = comp.token;
    LEX_Next();
    return name;
}
}
