// The QSL reader: one lexer for every definition kind (tag, entries, fields,
// value lists, strings, comments, directives), its context for messages,
// the reporting functions, and the start and finish of the definitions.
#include "qsl/main.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "plib/path.h"
#include "plib/str_format.h"
#include "qsl/anims.h"
#include "qsl/attacks.h"
#include "qsl/colmaps.h"
#include "qsl/fonts.h"
#include "qsl/games.h"
#include "qsl/images.h"
#include "qsl/language.h"
#include "qsl/levels.h"
#include "qsl/lines.h"
#include "qsl/playlist.h"
#include "qsl/sectors.h"
#include "qsl/sounds.h"
#include "qsl/states.h"
#include "qsl/styles.h"
#include "qsl/switches.h"
#include "qsl/things.h"
#include "qsl/weapons.h"

std::string cur_qsl_filename;
int cur_qsl_line_num = 1;
std::string cur_qsl_linedata;
std::string cur_qsl_entryname;

int engine_version = 0;
std::string qsl_where;

namespace
{
struct define_c
{
    std::string name;
    std::string value;
};

enum lex_state_e
{
    LEX_BEFORE_TAG = 1,
    LEX_TAG,
    LEX_BEFORE_ENTRY,
    LEX_ENTRY_NAME,
    LEX_FIELD_NAME,
    LEX_VALUE,
    LEX_COMMENT,
    LEX_STRING
};

struct tag_lump_s
{
    const char *tag;
    const char *lump;
};
}

// The #DEFINEs of the text being read; they never reach another text.
static std::vector<define_c> defines;

static const tag_lump_s tag_conversion_table[] = {
    { "ANIMATIONS", "QSLANIM" },  { "ATTACKS", "QSLATK" },    { "COLOURMAPS", "QSLCOLM" },
    { "FONTS", "QSLFONT" },       { "GAMES", "QSLGAME" },     { "IMAGES", "QSLIMAGE" },
    { "LANGUAGES", "QSLLANG" },   { "LEVELS", "QSLLEVL" },    { "LINES", "QSLLINE" },
    { "PLAYLISTS", "QSLPLAY" },   { "SECTORS", "QSLSECT" },   { "SOUNDS", "QSLSFX" },
    { "STYLES", "QSLSTYLE" },     { "SWITCHES", "QSLSWTH" },  { "THINGS", "QSLTHING" },
    { "WEAPONS", "QSLWEAP" },
};

// Every kind starts and finishes in a fixed order, because later kinds
// resolve names of earlier ones. Init order: states, languages, sounds,
// colourmaps, images, fonts, styles, attacks, weapons, things, lines,
// sectors, switches, animations, games, levels, playlists. CleanUp order:
// languages, images, fonts, styles, things, attacks, states, lines, sounds,
// colourmaps, weapons, sectors, switches, animations, games, levels,
// playlists. Each kind joins both tables at its place in those orders.
static void (*const kind_inits[])() = {
    QSL_StateInit,
    QSL_LanguageInit,
    QSL_SFXInit,
    QSL_ColmapInit,
    QSL_ImageInit,
    QSL_FontInit,
    QSL_StyleInit,
    QSL_AttackInit,
    QSL_WeaponInit,
    QSL_MobjInit,
    QSL_LinedefInit,
    QSL_SectorInit,
    QSL_SwitchInit,
    QSL_AnimInit,
    QSL_GameInit,
    QSL_LevelInit,
    QSL_MusicPlaylistInit,
};

static void (*const kind_cleanups[])() = {
    QSL_LanguageCleanUp,
    QSL_ImageCleanUp,
    QSL_FontCleanUp,
    QSL_StyleCleanUp,
    QSL_MobjCleanUp,
    QSL_AttackCleanUp,
    QSL_StateCleanUp,
    QSL_LinedefCleanUp,
    QSL_SFXCleanUp,
    QSL_ColmapCleanUp,
    QSL_WeaponCleanUp,
    QSL_SectorCleanUp,
    QSL_SwitchCleanUp,
    QSL_AnimCleanUp,
    QSL_GameCleanUp,
    QSL_LevelCleanUp,
    QSL_MusicPlaylistCleanUp,
};

//
// Reporting
//

// `text` cut to at most `room` characters, the cut marked with "...".
static std::string CutToRoom(const std::string &text, size_t room)
{
    if (text.size() <= room)
        return text;
    return room > 3 ? text.substr(0, room - 3) + "..." : text.substr(0, room);
}

// One conversion of a message's format, as snprintf makes it.
template <typename T>
static void AppendConversion(std::string &out, const std::string &spec, T value)
{
    int length = snprintf(nullptr, 0, spec.c_str(), value);
    if (length <= 0)
        return;
    std::string piece((size_t)length + 1, '\0');
    snprintf(&piece[0], piece.size(), spec.c_str(), value);
    out.append(piece, 0, (size_t)length);
}

// The text argument of a message quoted by its first line, marked "..."
// when cut; a precision bounds what may be read of it.
static std::string FirstLine(const char *text, long precision)
{
    if (!text)
        return "(null)";
    std::string line = precision >= 0 ? std::string(text, strnlen(text, precision)) : text;
    size_t line_end = line.find('\n');
    if (line_end != std::string::npos)
        line = line.substr(0, line_end) + "...";
    return line;
}

// The message as vsnprintf makes it, but with each text argument quoted by
// its first line: values are the texts messages quote, and one may run
// over many lines (a #DEFINE carried over line ends, a string with line
// feeds). Line ends of the format itself stay. The formats are checked at
// compile time; the rest of a format from a conversion not taken here on
// is left to vsnprintf.
static std::string FormatMessage(const char *fmt, va_list args)
{
    std::string out;
    for (const char *p = fmt; *p;)
    {
        if (*p != '%')
        {
            out += *p++;
            continue;
        }
        const char *start = p++;
        p += strspn(p, "-+ #0");
        p += strspn(p, "0123456789");
        long precision = -1;
        if (*p == '.')
        {
            precision = strtol(p + 1, nullptr, 10);
            p += 1 + strspn(p + 1, "0123456789");
        }
        const bool is_long = *p == 'l';
        if (is_long)
            p++;
        const char conversion = *p;
        if (conversion)
            p++;
        const std::string spec(start, p);

        auto is = [conversion](const char *set) { return conversion && strchr(set, conversion); };
        if (spec == "%%")
            out += '%';
        else if (is("s") && !is_long)
            AppendConversion(out, spec, FirstLine(va_arg(args, const char *), precision).c_str());
        else if (is("di") && is_long)
            AppendConversion(out, spec, va_arg(args, long));
        else if (is("dic") && !is_long)
            AppendConversion(out, spec, va_arg(args, int));
        else if (is("fFeEgG") && !is_long)
            AppendConversion(out, spec, va_arg(args, double));
        else
        {
            va_list copy;
            va_copy(copy, args);
            int length = vsnprintf(nullptr, 0, start, copy);
            va_end(copy);
            if (length > 0)
            {
                std::string rest((size_t)length + 1, '\0');
                vsnprintf(&rest[0], rest.size(), start, args);
                out.append(rest, 0, (size_t)length);
            }
            break;
        }
    }
    return out;
}

// The message and where in the text it arose always reach the user: the
// place and the entry keep their room whatever the message's length, and
// the line contents take the room left, so that a huge value, line or name
// can never push the message or its place out.
[[noreturn]] static void ErrorText(const char *message)
{
    constexpr size_t ERROR_LIMIT = 2047;
    constexpr size_t NAME_ROOM = 500;

    std::string where;
    if (!cur_qsl_filename.empty())
        where += plib::STR_Format("Error occurred near line %d of ", cur_qsl_line_num) +
                 CutToRoom(cur_qsl_filename, NAME_ROOM) + "\n";
    if (!cur_qsl_entryname.empty())
        where += "Error occurred in entry: " + CutToRoom(cur_qsl_entryname, NAME_ROOM) + "\n";
    std::string text = message;
    if (text.size() + where.size() > ERROR_LIMIT)
    {
        text = CutToRoom(text, ERROR_LIMIT - where.size() - (where.empty() ? 0 : 1));
        if (!where.empty())
            text += "\n";
    }
    text += where;
    auto append = [&](const std::string &before, const std::string &context) {
        size_t fixed = before.size() + 1;
        if (context.empty() || text.size() + fixed >= ERROR_LIMIT)
            return;
        text += before + CutToRoom(context, ERROR_LIMIT - text.size() - fixed) + "\n";
    };
    append("Line contents: ", cur_qsl_linedata);

    plib::Printf("\n");
    plib::FatalError("%s", text.c_str());
}

// The context lines are cut short so that a huge line of a text can never
// overflow the reporting layer's message limit.
static void WarningText(const char *message)
{
    if (no_warnings)
        return;

    plib::Warning("%s", message);
    if (!cur_qsl_filename.empty())
        plib::Printf("  problem occurred near line %d of %.1000s\n", cur_qsl_line_num,
                 cur_qsl_filename.c_str());
    if (!cur_qsl_entryname.empty())
        plib::Printf("  problem occurred in entry: %.1000s\n", cur_qsl_entryname.c_str());
    if (!cur_qsl_linedata.empty())
        plib::Printf("  with line contents: %.1000s\n", cur_qsl_linedata.c_str());
}

void QSL_Error(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string message = FormatMessage(fmt, args);
    va_end(args);

    // A message too long for its buffer is cut and says so.
    constexpr size_t MESSAGE_LIMIT = 2047;
    ErrorText(CutToRoom(message, MESSAGE_LIMIT).c_str());
}

// Warnings are cut where their buffer always cut them.
constexpr size_t WARNING_LIMIT = 1023;

void QSL_Warning(const char *fmt, ...)
{
    if (no_warnings)
        return;

    va_list args;
    va_start(args, fmt);
    std::string message = FormatMessage(fmt, args);
    va_end(args);

    WarningText(message.substr(0, WARNING_LIMIT).c_str());
}

void QSL_WarnError(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string message = FormatMessage(fmt, args).substr(0, WARNING_LIMIT);
    va_end(args);

    if (strict_errors)
        ErrorText(message.c_str());
    WarningText(message.c_str());
}

//
// The lexer
//

namespace
{
class lexer_c
{
public:
    lexer_c(readinfo_s *info, const char *text, int size) : info(info), text(text), size(size) {}

    void Run();

private:
    bool StartsWith(int at, const char *word) const
    {
        int length = (int)strlen(word);
        return at + length <= size && strncasecmp(text + at, word, length) == 0;
    }

    int LineEnd(int at) const
    {
        while (at < size && text[at] != '\n')
            at++;
        return at;
    }

    void NewLine(int lf);
    int Directive(int line_start);
    void Version(int at);
    int Define(int at);

    void Char(char c);
    void BeginEntry();
    void EndEntryName();
    void ValueChar(char c);
    void StringChar(char c);
    void EndValue(bool is_last);
    void Finish();

    readinfo_s *info;
    const char *text;
    int size;

    lex_state_e state = LEX_BEFORE_TAG;
    lex_state_e saved_state = LEX_BEFORE_TAG;
    int comment_depth = 0;
    int bracket_depth = 0;
    bool escape = false;
    bool entry_open = false;

    std::string token;
    std::string field;
    int index = 0;
};
}

// A line feed at `lf` starts the next line: count it and keep its text for
// messages.
void lexer_c::NewLine(int lf)
{
    cur_qsl_line_num++;
    int start = lf + 1;
    int end = start;
    while (end < size && text[end] != '\r' && text[end] != '\n')
        end++;
    cur_qsl_linedata.assign(text + start, end - start);
}

// Directives act at the start of any line but the first, whatever the state,
// so one inside a comment or a string still counts. Returns where reading
// goes on: the end of the directive's line, or `line_start` for none.
int lexer_c::Directive(int line_start)
{
    if (StartsWith(line_start, "#CLEARALL"))
    {
        if (entry_open)
            QSL_Error("#CLEARALL cannot be used inside an entry !\n");
        info->clear_kind();
        return LineEnd(line_start);
    }
    if (StartsWith(line_start, "#VERSION"))
    {
        if (entry_open)
            QSL_Error("#VERSION cannot be used inside an entry !\n");
        Version(line_start + 8);
        return LineEnd(line_start);
    }
    return line_start;
}

void lexer_c::Version(int at)
{
    int start = at;
    while (at < size && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' ||
                         text[at] == '\v' || text[at] == '\f'))
        at++;

    auto digit = [&](int pos) { return pos < size && text[pos] >= '0' && text[pos] <= '9'; };
    if (at == start || !digit(at) || at + 1 >= size || text[at + 1] != '.' || !digit(at + 2) ||
        !digit(at + 3))
        QSL_Error("Badly formed #VERSION directive.\n");

    int version = (text[at] - '0') * 100 + (text[at + 2] - '0') * 10 + (text[at + 3] - '0');
    if (version < 123)
        QSL_Error("Illegal #VERSION number: %.4s\n", text + at);
    if (version > engine_version)
        QSL_Error("This version of KRAG cannot handle this QSL.\n");
}

// Reads "#DEFINE NAME VALUE" from just after the word; returns the position
// of the line feed that ends the value (or the end of the text), which the
// main loop then counts.
int lexer_c::Define(int at)
{
    if (at < size)
        at++;  // the separator after the word

    int name_start = at;
    while (at < size && text[at] != ' ')
    {
        if (text[at] == '\n')
            NewLine(at);
        at++;
    }
    std::string name(text + name_start, text + at);
    if (at >= size)
        QSL_Error("#DEFINE '%s' as what?!\n", name.c_str());
    at++;

    // A backslash carries the value over the line end that follows it; the
    // backslash and the line end stay in the value.
    std::string value;
    bool carry = false;
    for (; at < size; at++)
    {
        char c = text[at];
        if (c == '\n')
        {
            if (!carry)
                break;
            NewLine(at);
        }
        value += (c == '\r') ? ' ' : c;
        if (c == '\\')
            carry = true;
        else if (c != '\r')
            carry = false;
    }

    for (const define_c &d : defines)
        if (strcasecmp(d.name.c_str(), name.c_str()) == 0)
            QSL_Error("Redefinition of '%s'\n", name.c_str());

    defines.push_back({ name, value });
    return at;
}

void lexer_c::Run()
{
    int pos = 0;
    while (pos < size)
    {
        if (StartsWith(pos, "#DEFINE"))
        {
            pos = Define(pos + 7);
            continue;
        }

        char c = text[pos];
        int resume = pos + 1;

        if (c == '\n')
        {
            // An open string is reported on the line where it was left open.
            if (state == LEX_STRING && !escape)
                QSL_WarnError("Unclosed string detected.\n");
            NewLine(pos);
            int after = Directive(pos + 1);
            if (after != pos + 1)
                resume = after;
        }
        else if (state != LEX_STRING && state != LEX_COMMENT && c == '/' && pos + 1 < size &&
                 text[pos + 1] == '/')
        {
            pos = LineEnd(pos);
            continue;
        }

        Char(c);
        pos = resume;
    }
    Finish();
}

static bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

static bool IsAlnum(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

static char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

void lexer_c::Char(char c)
{
    if (state != LEX_STRING)
    {
        if (IsBlank(c))
            return;
        if (c == '{')
        {
            if (state != LEX_COMMENT)
            {
                saved_state = state;
                state = LEX_COMMENT;
            }
            comment_depth++;
            return;
        }
        if (c == '}')
        {
            if (comment_depth == 0)
                QSL_Error("QSL: Encountered '}' without previous '{'.\n");
            if (--comment_depth == 0)
                state = saved_state;
            return;
        }
    }

    switch (state)
    {
    case LEX_BEFORE_TAG:
        if (c != '<')
            QSL_Error("QSL: File must start with a tag!\n");
        state = LEX_TAG;
        break;

    case LEX_TAG:
        if (c != '>')
        {
            token += c;
            break;
        }
        if (strcasecmp(token.c_str(), info->tag) != 0)
            QSL_Error("Start tag <%s> expected, found <%s>!\n", info->tag, token.c_str());
        token.clear();
        state = LEX_BEFORE_ENTRY;
        break;

    case LEX_BEFORE_ENTRY:
        if (c == '[')
            BeginEntry();
        break;

    case LEX_ENTRY_NAME:
        if (c == ']')
            EndEntryName();
        else if (IsAlnum(c) || c == '_' || c == ':' || c == '+')
            token += Upper(c);
        // The sign of a negative entry number stays, so that the kind
        // sees the number as written rather than another one.
        else if (c == '-' && (token.empty() || token.back() == ':'))
            token += c;
        break;

    case LEX_FIELD_NAME:
        if (c == '=')
        {
            field = token;
            token.clear();
            state = LEX_VALUE;
        }
        else if (c == '[')
            BeginEntry();
        else if (c == ';')
            QSL_WarnError("Badly formed command: Unexpected semicolon `;'\n");
        else if (IsAlnum(c) || c == '_' || c == '(' || c == ')' || c == '.')
            token += Upper(c);
        break;

    case LEX_VALUE:
        ValueChar(c);
        break;

    case LEX_COMMENT:
        break;

    case LEX_STRING:
        StringChar(c);
        break;
    }
}

void lexer_c::BeginEntry()
{
    if (bracket_depth != 0)
        QSL_Error("Unclosed () brackets detected.\n");

    if (entry_open)
    {
        cur_qsl_linedata.clear();
        info->entry_end();
        token.clear();
        cur_qsl_entryname.clear();
        if (qsl_host.between_entries)
            qsl_host.between_entries();
    }
    state = LEX_ENTRY_NAME;
}

void lexer_c::EndEntryName()
{
    cur_qsl_entryname = "[" + token + "]";
    entry_open = true;

    if (token.compare(0, 2, "++") == 0)
        info->entry_begin(token.c_str() + 2, true);
    else
        info->entry_begin(token.c_str(), false);

    token.clear();
    state = LEX_FIELD_NAME;
}

void lexer_c::ValueChar(char c)
{
    static const char value_chars[] = "_-.:[\\]!#%?@+";

    switch (c)
    {
    case '"':
        state = LEX_STRING;
        return;
    case '(':
        bracket_depth++;
        token += c;
        return;
    case ')':
        if (--bracket_depth < 0)
            QSL_Error("Unexpected `)' bracket.\n");
        token += c;
        return;
    case ',':
        if (bracket_depth > 0)
        {
            token += c;
            return;
        }
        if (field.empty())
            QSL_Error("Unexpected comma `,'.\n");
        EndValue(false);
        return;
    case ';':
        if (field.empty())
            QSL_Error("Unexpected semicolon `;'.\n");
        if (bracket_depth > 0)
            QSL_Error("Missing ')' bracket in qsl command.\n");
        EndValue(true);
        return;
    default:
        break;
    }

    if (IsAlnum(c) || (c != 0 && strchr(value_chars, c)))
        token += Upper(c);
    else if (c > ' ' && c < 127)
        QSL_WarnError("QSL: Illegal character '%c' found.\n", c);
}

void lexer_c::StringChar(char c)
{
    if (escape)
    {
        escape = false;
        token += (c == 'n') ? '\n' : c;
        return;
    }
    if (c == '\\')
        escape = true;
    else if (c == '"')
        state = LEX_VALUE;
    else if (c != '\n')
        token += c;
}

// Only a whole value is replaced by a define, never a part of it.
void lexer_c::EndValue(bool is_last)
{
    for (const define_c &d : defines)
    {
        if (strcasecmp(d.name.c_str(), token.c_str()) == 0)
        {
            token = d.value;
            break;
        }
    }

    info->field_value(field.c_str(), token.c_str(), index, is_last);
    token.clear();

    if (is_last)
    {
        index = 0;
        state = LEX_FIELD_NAME;
    }
    else
        index++;
}

void lexer_c::Finish()
{
    if (comment_depth > 0)
        QSL_Error("Unclosed comments detected.\n");
    if (bracket_depth != 0)
        QSL_Error("Unclosed () brackets detected.\n");
    if (state == LEX_TAG)
        QSL_Error("Unclosed <> brackets detected.\n");
    if (state == LEX_ENTRY_NAME)
        QSL_Error("Unclosed [] brackets detected.\n");
    if (state == LEX_VALUE || state == LEX_STRING)
        QSL_WarnError("Unfinished QSL command on last line.\n");

    if (entry_open)
        info->entry_end();
}

// Reads the whole file into `buffer`; false when it cannot be opened.
static bool LoadFile(const std::string &path, std::string &buffer)
{
    FILE *fp = fopen(path.c_str(), "rb");
    if (!fp)
        return false;

    char block[16384];
    size_t got;
    while ((got = fread(block, 1, sizeof(block), fp)) > 0)
        buffer.append(block, got);
    fclose(fp);
    return true;
}

bool QSL_MainReadFile(readinfo_s *readinfo)
{
    PLIB_ASSERT(readinfo);

    std::string file_buffer;
    const char *text;
    int size;

    if (readinfo->text_data)
    {
        PLIB_ASSERT(readinfo->text_size >= 0);
        text = readinfo->text_data;
        size = readinfo->text_size;
        cur_qsl_filename = readinfo->lumpname ? readinfo->lumpname : "";
    }
    else
    {
        if (!readinfo->filename)
            QSL_Error("QSL_MainReadFile: No file to read\n");

        std::string path = plib::PATH_Join(qsl_where.c_str(), readinfo->filename);

        if (!LoadFile(path, file_buffer))
        {
            plib::Warning("QSL_MainReadFile: Unable to open: '%s': %s\n", path.c_str(),
                          strerror(errno));
            return false;
        }
        if (file_buffer.size() > (size_t)INT32_MAX)
            QSL_Error("QSL_MainReadFile: File too large: '%s'\n", path.c_str());
        text = file_buffer.c_str();
        size = (int)file_buffer.size();
        cur_qsl_filename = readinfo->filename;
    }

    cur_qsl_line_num = 1;
    cur_qsl_linedata.clear();
    cur_qsl_entryname.clear();
    defines.clear();

    lexer_c lexer(readinfo, text, size);
    lexer.Run();

    cur_qsl_entryname.clear();
    cur_qsl_filename.clear();
    cur_qsl_linedata.clear();
    defines.clear();
    return true;
}

bool QSL_ReadKind(const readinfo_s &kind, const void *data, int size)
{
    readinfo_s info = kind;
    if (data)
    {
        info.message = nullptr;
        info.filename = nullptr;
        info.text_data = static_cast<const char *>(data);
        info.text_size = size;
    }
    else
    {
        info.lumpname = nullptr;
        info.text_data = nullptr;
        info.text_size = 0;
    }
    return QSL_MainReadFile(&info);
}

//
// Start, finish and loose files
//

void QSL_Init(int version)
{
    engine_version = version;
    for (auto init : kind_inits)
        init();
}

void QSL_SetWhere(const std::string &dir)
{
    qsl_where = dir;
}

void QSL_CleanUp()
{
    for (auto cleanup : kind_cleanups)
        cleanup();
}

void QSL_GetLumpNameForFile(const char *path, char *lumpname)
{
    constexpr int TAG_LIMIT = 38;

    FILE *fp = fopen(path, "r");
    if (!fp)
        QSL_Error("Couldn't open QSL file: %s: %s\n", path, strerror(errno));

    std::string tag;
    bool in_tag = false;
    for (;;)
    {
        int c = fgetc(fp);
        if (in_tag)
        {
            if (c == EOF || c == '>')
                break;
            if ((int)tag.size() < TAG_LIMIT)
                tag += Upper((char)c);
            continue;
        }
        if (c == EOF || c == '[')
        {
            fclose(fp);
            QSL_Error("Missing <..> marker in QSL file: %s\n", path);
        }
        if (c == '#' || c == '/')
        {
            do
                c = fgetc(fp);
            while (c != EOF && c != '\r' && c != '\n');
            continue;
        }
        if (c == '<')
            in_tag = true;
    }
    fclose(fp);

    if (tag.empty())
        QSL_Error("Missing <..> marker in QSL file: %s\n", path);

    for (const tag_lump_s &row : tag_conversion_table)
    {
        if (tag == row.tag)
        {
            strcpy(lumpname, row.lump);
            return;
        }
    }
    QSL_Error("Unknown marker <%s> in QSL file: %s\n", tag.c_str(), path);
}

bool QSL_ReadInt(const char *text, int *result, int base, const char **end)
{
    PLIB_ASSERT(text && result);

    char *stop;
    errno = 0;
    long long value = strtoll(text, &stop, base);
    if (end)
        *end = stop;
    if (stop == text)
        return false;
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN)
    {
        *result = (errno == ERANGE ? value > 0 : value > INT_MAX) ? INT_MAX : INT_MIN;
        QSL_WarnError("Number %s is out of range: %d used\n", text, *result);
        return true;
    }
    *result = (int)value;
    return true;
}

std::string QSL_NameKey(const char *name)
{
    PLIB_ASSERT(name);

    std::string key;
    for (; *name; name++)
        if (*name != '_' && *name != ' ' && *name != '\t')
            key += Upper(*name);
    return key;
}

int QSL_CompareName(const char *a, const char *b)
{
    PLIB_ASSERT(a && b);

    auto skipped = [](char c) { return c == '_' || c == ' ' || c == '\t'; };
    for (;;)
    {
        while (skipped(*a))
            a++;
        while (skipped(*b))
            b++;

        if (!*a)
            return *b ? -1 : 0;
        if (!*b)
            return 1;

        int ca = Upper(*a), cb = Upper(*b);
        if (ca != cb)
            return ca - cb;
        a++;
        b++;
    }
}
