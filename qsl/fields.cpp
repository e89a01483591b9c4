// Field tables and the value parsers every definition kind shares: numbers,
// times, angles, percentages, colours, flag keywords and the embedded
// damage, light, weakness and thing-reference records.
#include "qsl/fields.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>

#include "qsl/main.h"

// Turns the text of a definition field into a value stored inside a record. QSL_MainParseField
// finds the row for a field name, lets the row's place function compute the destination, and hands
// text and destination to the row's parser. A parser casts that void pointer to the type it
// writes, so a row must pair it with a member of exactly that type. Attacks, colourmaps and things
// are reached through the function pointers in qsl_lookups, which find nothing until set. Code
// after a QSL_Error call relies on that call not returning, whereas after QSL_WarnError a parser
// finishes normally.
qsl_lookups_s qsl_lookups = {};

// One degree: 2^32 / 360 rounded up. Products are formed in single
// precision, as stored angles have always been.
constexpr float DEGREE_UNIT = 11930465.0f;
// 359.5 times the unit is 4289002167.5; single precision keeps multiples of 256 at this size,
// which gives 4289002240, or 0xFFA4FB00.
constexpr angle_t ANGLE_359_5 = 0xFFA4FB00;

// Plain ASCII range test, so the result does not depend on the locale as isupper would.
static bool IsUpperLetter(char c)
{
    return c >= 'A' && c <= 'Z';
}

static bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Infinities and not-a-numbers are refused, since no field can hold them.
bool QSL_ReadFloat(const char *text, float *result)
{
    // Text after the number is ignored, which lets callers pass "50%" or "50:60" and get 50. An
    // infinity is written to the result before being refused, so callers must not use the result
    // after false.
    return sscanf(text, "%f", result) == 1 && std::isfinite(*result);
}

// Decimal, 0x hexadecimal, or octal with a leading 0; no digits give 0.
static int ReadInteger(const char *text)
{
    int value = 0;
    QSL_ReadInt(text, &value);
    return value;
}

// For example, -90 becomes 270, and 270 times the unit rounds in single precision to 0xC0000000,
// three quarters of a turn.
angle_t QSL_DegreesToAngle(float degrees)
{
    if (degrees < 0)
        degrees += 360.0f;
    if (degrees < 0 || degrees >= 360.0f)
    {
        degrees = fmodf(degrees, 360.0f);
        // fmodf keeps the sign of its first argument: -400 becomes -40 above, stays -40 through
        // fmodf, and needs this second turn to reach 320.
        if (degrees < 0)
            degrees += 360.0f;
    }

    // The largest float below 360 times the unit still rounds below 2^32,
    // so the product always fits an angle.
    return (angle_t)(degrees * DEGREE_UNIT);
}

// The fields' rule: a whole degree part of 360 means 359.5 degrees, which
// the unit times 360 could not hold.
static angle_t FieldAngle(float degrees)
{
    if (degrees < 0)
        degrees += 360.0f;
    // Must come before the general conversion, which would wrap 360 to angle 0 and so turn a
    // full-circle limit into an empty one. From 361 upwards the value does wrap: 400 gives 40
    // degrees.
    if (degrees >= 360.0f && degrees < 361.0f)
        return ANGLE_359_5;
    return QSL_DegreesToAngle(degrees);
}

//
// Tables
//

bool QSL_MainParseField(const commandlist_s *table, const char *field, const char *contents,
                        void *record)
{
    PLIB_ASSERT(table && field && contents && record);

    // Rows are tried in table order and the first match wins, so a repeated name further down is
    // never reached.
    for (const commandlist_s *row = table; row->name; row++)
    {
        // With a row "*DAMAGE", the field "DAMAGE.VAL" is looked up as "VAL" in the sub-table,
        // with the embedded record as the new base. The prefix compare is case-sensitive, and a
        // capital letter or digit must follow the dot. The sub-table's answer is final: if it
        // lacks the field, later rows of this table are not tried.
        if (row->name[0] == '*')
        {
            const char *prefix = row->name + 1;
            size_t length = strlen(prefix);
            if (strncmp(field, prefix, length) == 0 && field[length] == '.' &&
                (IsUpperLetter(field[length + 1]) || IsDigit(field[length + 1])))
                return QSL_MainParseField(row->sub_table, field + length + 1, contents,
                                          row->place(record));
            // A prefix row never goes on to the plain name compare, as its parser is not meant to
            // be called.
            continue;
        }

        if (QSL_CompareName(field, row->name) == 0)
        {
            row->parser(contents, row->place(record));
            return true;
        }
    }
    return false;
}

// Tries each prefix in turn against the whole table. Bare names go first, so in a table holding
// both CLIP and NO_CLIP the word NO_CLIP matches its own row and is not read as a negated CLIP.
// The value is written only on a match, and holds the row's bits unchanged; the result alone tells
// whether to set or clear them.
checkflag_result_e QSL_MainCheckSpecialFlag(const char *keyword, const specflags_t *table,
                                            int *value, bool allow_prefixes, bool allow_user)
{
    PLIB_ASSERT(keyword && table && value);

    struct prefix_s
    {
        const char *text;
        checkflag_result_e result;
    };
    static const prefix_s prefixes[] = {
        { "", CHKF_POSITIVE },      { "ENABLE_", CHKF_POSITIVE }, { "NO_", CHKF_NEGATIVE },
        { "NOT_", CHKF_NEGATIVE },  { "DISABLE_", CHKF_NEGATIVE }, { "USER_", CHKF_USER },
    };

    for (const prefix_s &prefix : prefixes)
    {
        // Stopping here is enough because the empty prefix is first in the list; likewise USER_
        // must stay last for the next test to skip nothing else.
        if (prefix.text[0] && !allow_prefixes)
            break;
        if (prefix.result == CHKF_USER && !allow_user)
            break;

        for (const specflags_t *row = table; row->name; row++)
        {
            std::string name = std::string(prefix.text) + row->name;
            if (QSL_CompareName(keyword, name.c_str()) != 0)
                continue;

            *value = row->flags;
            // A negative row swaps the two outcomes: its bare name clears the bits and its NO_
            // form sets them. A USER_ match is left as it is.
            checkflag_result_e result = prefix.result;
            if (row->negative && result == CHKF_POSITIVE)
                result = CHKF_NEGATIVE;
            else if (row->negative && result == CHKF_NEGATIVE)
                result = CHKF_POSITIVE;
            return result;
        }
    }
    return CHKF_UNKNOWN;
}

bool QSL_MainLookupKeyword(const specflags_t *table, const char *word, int *value)
{
    int found;
    // Rows marked negative report CHKF_NEGATIVE even for their bare name, so a one-value table
    // must leave that mark false or its words are not found.
    if (QSL_MainCheckSpecialFlag(word, table, &found, false, false) != CHKF_POSITIVE)
        return false;
    *value = found;
    return true;
}

// The destination must be an int, and the message must be a format with one %s, which receives the
// rejected word.
void QSL_MainGetKeyword(const char *value, void *destination, const specflags_t *table,
                        const char *unknown)
{
    PLIB_ASSERT(value && destination);
    if (!QSL_MainLookupKeyword(table, value, (int *)destination))
        QSL_WarnError(unknown, value);
}

// Only the bits of the matched row change, so successive words build up the field: from 5, a
// negative word with bits 4 leaves 1.
bool QSL_MainSetFlag(const char *word, const specflags_t *table, int *field)
{
    int bits;
    switch (QSL_MainCheckSpecialFlag(word, table, &bits, true, false))
    {
    case CHKF_POSITIVE:
        *field |= bits;
        return true;
    case CHKF_NEGATIVE:
        *field &= ~bits;
        return true;
    default:
        return false;
    }
}

void QSL_MainGetFlags(const char *value, void *destination, const specflags_t *table,
                      const char *unknown)
{
    PLIB_ASSERT(value && destination);
    if (!QSL_MainSetFlag(value, table, (int *)destination))
        QSL_WarnError(unknown, value);
}

// "NAME(10,5)" gives "NAME" and "10,5". The first unquoted ')' ends the argument, so brackets do
// not nest, and whatever follows it is ignored. Both lengths are checked before anything is
// copied, so the buffers are untouched when the result is false.
bool QSL_MainDecodeBrackets(const char *text, char *outer, char *inner, int size)
{
    PLIB_ASSERT(text && outer && inner && size > 0);

    const char *open = strchr(text, '(');
    if (!open || open == text)
        return false;
    // The size counts the terminator, so a part may have at most size - 1 characters.
    if (open - text >= size)
        return false;

    const char *close = nullptr;
    bool in_quote = false;
    for (const char *p = open + 1; *p; p++)
    {
        // An escaped quote is stepped over as a pair, so it neither opens nor closes a string.
        if (*p == '\\' && p[1] == '"')
        {
            p++;
            continue;
        }
        if (*p == '"')
            in_quote = !in_quote;
        else if (*p == ')' && !in_quote)
        {
            close = p;
            break;
        }
    }
    if (!close || close - (open + 1) >= size)
        return false;

    memcpy(outer, text, open - text);
    outer[open - text] = 0;
    memcpy(inner, open + 1, close - (open + 1));
    inner[close - (open + 1)] = 0;
    return true;
}

// In "A(1,2),B" with ',' the full scan skips the comma inside the brackets and returns the one
// before B. Callers step through a list by calling again just past the returned separator.
const char *QSL_MainDecodeList(const char *text, char c, bool simple)
{
    PLIB_ASSERT(text);

    if (simple)
        return strchr(text, c);

    bool in_quote = false;
    int depth = 0;
    for (const char *p = text; *p; p++)
    {
        if (*p == '\\' && p[1] == '"')
        {
            p++;
            continue;
        }
        if (*p == '"')
        {
            in_quote = !in_quote;
            continue;
        }
        if (in_quote)
            continue;
        if (*p == '(')
            depth++;
        else if (*p == ')')
        {
            if (--depth < 0)
                QSL_Error("Too many ')' found: %s\n", text);
        }
        else if (*p == c && depth == 0)
            return p;
    }

    // Reached only when no separator was found, so the balance checks cover the last item of a
    // list; earlier items end at a separator that was already outside quotes and brackets.
    if (in_quote)
        QSL_Error("Unterminated string found: %s\n", text);
    if (depth != 0)
        QSL_Error("Unclosed brackets found: %s\n", text);
    return nullptr;
}

//
// Value parsers
//

void QSL_MainGetNumeric(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);

    // A word in place of a number leaves the field as it was.
    if (isalpha((unsigned char)value[0]))
    {
        QSL_WarnError("Bad numeric value: %s\n", value);
        return;
    }
    *(int *)destination = ReadInteger(value);
}

void QSL_MainGetBoolean(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);

    if (strcasecmp(value, "TRUE") == 0 || strcmp(value, "1") == 0)
        *(bool *)destination = true;
    else if (strcasecmp(value, "FALSE") == 0 || strcmp(value, "0") == 0)
        *(bool *)destination = false;
    else
        QSL_Error("Bad boolean value: %s\n", value);
}

void QSL_MainGetString(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);

    ((plib::strent_c *)destination)->Set(value);
}

// The destination needs room for 10 bytes: a name of 9 characters only warns and is still copied
// whole with its terminator.
void QSL_MainGetLumpName(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);

    size_t length = strlen(value);
    if (length > 9)
        QSL_Error("Name %s too long (must be 8 characters or less)\n", value);
    if (length == 9)
        QSL_WarnError("Name %s too long (should be 8 characters or less)\n", value);
    memcpy(destination, value, length + 1);
}

void QSL_MainRefAttack(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);

    // An unknown name, or an unset lookup, stores null over any earlier attack, so users of the
    // field must cope with null.
    atkdef_c *attack = qsl_lookups.attack ? qsl_lookups.attack(value) : nullptr;
    *(atkdef_c **)destination = attack;
    if (!attack)
        QSL_WarnError("Unknown Attack: %s\n", value);
}

void QSL_MainGetAngle(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);

    float degrees;
    if (!QSL_ReadFloat(value, &degrees))
        QSL_Error("Bad angle value: %s\n", value);
    if (degrees >= 361.0f)
        QSL_WarnError("Angle '%s' too large (must be less than 360)\n", value);

    *(angle_t *)destination = FieldAngle(degrees);
}

// The tangent grows without limit towards 90 degrees, hence the clamp. Negative slopes go in as
// wrapped angles: -45 is passed as 315 degrees, which has the same tangent.
float QSL_DegreesToSlope(float degrees)
{
    if (degrees > 89.5f)
        degrees = 89.5f;
    else if (degrees < -89.5f)
        degrees = -89.5f;
    return qsl_host.tangent(QSL_DegreesToAngle(degrees));
}

void QSL_MainGetSlope(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);

    float degrees;
    if (!QSL_ReadFloat(value, &degrees))
        QSL_Error("Bad slope value: %s\n", value);
    *(float *)destination = QSL_DegreesToSlope(degrees);
}

// "n%" gives n / 100. A plain number warns and is taken as it is, held to
// 0..1 when `bounded`, which also limits n to 0..100.
static float ReadPercent(const char *value, bool bounded)
{
    float number;
    if (!QSL_ReadFloat(value, &number))
        QSL_Error("Bad floating point value: %s\n", value);

    // In bounded mode a plain "0.5" stays 0.5 while "50" is held to 1; it is not read as 50%.
    if (!strchr(value, '%'))
    {
        QSL_WarnError("Bad percent value '%s': Should be a number followed by %%\n", value);
        if (bounded)
            return number < 0 ? 0 : number > 1 ? 1 : number;
        return number;
    }
    // With the sign present a value out of range is refused rather than clamped: "150%" is an
    // error here but gives 1.5 when unbounded.
    if (bounded && (number < 0 || number > 100))
        QSL_Error("Bad percent value '%s': Must be between 0%% and 100%%\n", value);
    return number / 100.0f;
}

void QSL_MainGetPercent(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);

    *(float *)destination = ReadPercent(value, true);
}

void QSL_MainGetPercentAny(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);

    *(float *)destination = ReadPercent(value, false);
}

void QSL_MainGetFloat(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);

    // The sign changes the scale: "50%" stores 0.5 and "50" stores 50.
    if (strchr(value, '%'))
    {
        QSL_MainGetPercentAny(value, destination);
        return;
    }
    float number;
    if (!QSL_ReadFloat(value, &number))
        QSL_Error("Bad floating point value: %s\n", value);
    *(float *)destination = number;
}

// Stores tics, 35 to the second. "35T" is 35 tics as written, while "1.5" is seconds and gives 52,
// the fraction of 52.5 being dropped.
void QSL_MainGetTime(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);

    // Must precede the test for 'T', which MAXT would also pass, only to be rejected as a number
    // that starts with a letter.
    if (strcasecmp(value, "MAXT") == 0)
    {
        *(int *)destination = INT_MAX;
        return;
    }
    if (strchr(value, 'T'))
    {
        QSL_MainGetNumeric(value, destination);
        return;
    }

    float seconds;
    if (!QSL_ReadFloat(value, &seconds))
        QSL_Error("Bad time value: %s\n", value);

    // Converting a float outside the range of int is undefined, so the limits are tested first.
    // They are written as 2^31 because INT_MAX itself has no exact float form.
    float tics = seconds * 35.0f;
    if (tics >= 2147483648.0f)
        *(int *)destination = INT_MAX;
    else if (tics <= -2147483648.0f)
        *(int *)destination = INT_MIN;
    else
        *(int *)destination = (int)tics;
}

// Lets a table row accept a field and discard its value; QSL_MainParseField still reports the
// field as taken.
void QSL_DummyFunction(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);
}

void QSL_MainGetColourmap(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);

    // Unlike an unknown attack, an unknown colourmap is an error, not a warning with null stored.
    colourmap_c *colmap = qsl_lookups.colourmap ? qsl_lookups.colourmap(value) : nullptr;
    if (!colmap)
        QSL_Error("QSL_MainGetColourmap: No such colourmap '%s'\n", value);
    *(colourmap_c **)destination = colmap;
}

// Zero is a valid digit, so failure is reported as -1.
static int HexDigit(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

void QSL_MainGetRGB(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);

    const char *p = value;
    while (*p == ' ' || *p == '\t')
        p++;

    int colour = 0;
    if (strncasecmp(p, "NONE", 4) == 0)
    {
        colour = RGB_NO_VALUE;
        p += 4;
    }
    else
    {
        if (*p++ != '#')
            QSL_Error("Bad RGB colour value: %s\n", value);
        // Exactly six digits are needed. The terminator is no hex digit, so short text fails here,
        // and a seventh digit fails the trailing check below.
        for (int i = 0; i < 6; i++, p++)
        {
            int digit = HexDigit(*p);
            if (digit < 0)
                QSL_Error("Bad RGB colour value: %s\n", value);
            colour = colour * 16 + digit;
        }
        // An explicit #01FEFE must never read as "no colour".
        if (colour == RGB_NO_VALUE)
            colour = 0x00FFFF;
    }

    while (*p == ' ' || *p == '\t')
        p++;
    if (*p)
        QSL_Error("Bad RGB colour value: %s\n", value);

    *(int *)destination = colour;
}

// "2-4" gives skill bits 0x0E and, with no mode named, every mode: 0x70E. Without a dash, each
// digit from 1 to 5 adds its own skill, so "1:3:SP" gives 0x105.
void QSL_MainGetWhenAppear(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);

    int result = 0;
    const char *dash = strchr(value, '-');
    if (dash)
    {
        char first = (dash > value) ? dash[-1] : 0;
        char last = dash[1];
        if (first < '1' || first > '5' || last < '1' || last > '5' || last < first)
            QSL_Error("Bad range in WHEN_APPEAR value: %s\n", value);
        for (char skill = first; skill <= last; skill++)
            result |= 1 << (skill - '1');
    }
    else
    {
        for (const char *p = value; *p; p++)
            if (*p >= '1' && *p <= '5')
                result |= 1 << (*p - '1');
    }

    if (strstr(value, "SP") || strstr(value, "sp"))
        result |= WNAP_SINGLE;
    if (strstr(value, "COOP") || strstr(value, "coop"))
        result |= WNAP_COOP;
    if (strstr(value, "DM") || strstr(value, "dm"))
        result |= WNAP_DEATHMATCH;

    // The flip must come before the empty groups are filled. "!SP" holds 0x100 and flips to 0x61F:
    // all skills, every mode but single. Filled first, its skills would have been flipped away to
    // none.
    if (value[0] == '!')
        result ^= WNAP_SKILL_MASK | WNAP_MODE_MASK;

    // A group nobody mentioned means no restriction, so it is filled completely.
    if (!(result & WNAP_SKILL_MASK))
        result |= WNAP_SKILL_MASK;
    if (!(result & WNAP_MODE_MASK))
        result |= WNAP_MODE_MASK;

    *(int *)destination = result;
}

// A leading number is taken as the whole bit set. Otherwise letters name bits from A as bit 0, in
// either case: "AC" gives 5 and "A-D" gives 0x0F. Other characters are skipped, and text without
// letters gives 0.
void QSL_MainGetBitSet(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);

    const char *p = value;
    while (*p == ' ' || *p == '\t')
        p++;
    if (IsDigit(*p) || ((*p == '-' || *p == '+') && IsDigit(p[1])))
    {
        *(int *)destination = ReadInteger(p);
        return;
    }

    int result = 0;
    for (; *p; p++)
    {
        char c = (char)toupper((unsigned char)*p);
        if (!IsUpperLetter(c))
            continue;

        char last = c;
        // p[2] is read only when p[1] is not the terminator, which keeps the look-ahead inside the
        // string.
        char after = p[1] ? (char)toupper((unsigned char)p[2]) : 0;
        if (p[1] == '-' && IsUpperLetter(after))
        {
            last = after;
            p += 2;
        }
        for (char bit = c; bit <= last; bit++)
            result |= 1 << (bit - 'A');
    }
    *(int *)destination = result;
}

// CONSTANT is an alias of LINEAR. The values go into an int member through QSL_MainGetKeyword.
static const specflags_t dlight_type_names[] = {
    { "NONE", DLITE_NONE, false },       { "MODULATE", DLITE_MODULATE, false },
    { "ADD", DLITE_ADD, false },         { "LINEAR", DLITE_LINEAR, false },
    { "QUADRATIC", DLITE_QUADRATIC, false }, { "CONSTANT", DLITE_LINEAR, false },
    { nullptr, 0, false },
};

void QSL_MobjGetDLight(const char *value, void *destination)
{
    QSL_MainGetKeyword(value, destination, dlight_type_names, "Unknown dlight type '%s'\n");
}

// The destination must be an array of two angles, both written here. No order is imposed: "-45:45"
// stores 0xE0000000 and 0x20000000, a first angle larger than the second.
void QSL_MobjGetAngleRange(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);

    float from, to;
    if (sscanf(value, "%f:%f", &from, &to) != 2 || !std::isfinite(from) || !std::isfinite(to))
        QSL_Error("Bad angle range: %s\n", value);

    for (float degrees : { from, to })
        if (degrees >= 361.0f)
            QSL_Error("Angle '%1.1f' too large (must be less than 360)\n", degrees);

    angle_t *angles = (angle_t *)destination;
    angles[0] = FieldAngle(from);
    angles[1] = FieldAngle(to);
}

void QSL_MobjGetPercentRange(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);

    float low, high;
    // sscanf does not count %n and still returns 2 when the last '%' is absent, so only a changed
    // value here proves that "25%:75%" was matched to its end.
    int used = -1;
    if (sscanf(value, "%f%%:%f%%%n", &low, &high, &used) != 2 || used < 0 ||
        !std::isfinite(low) || !std::isfinite(high))
        QSL_Error("Bad percentage range: %s\n", value);
    if (low > high)
        QSL_Error("Bad percent range (low > high) : %s\n", value);

    float *range = (float *)destination;
    range[0] = low / 100.0f;
    range[1] = high / 100.0f;
}

// The number after the colon counts states from 1 while the offset counts from 0: "PAIN:3" stores
// label PAIN and offset 2. No number, or one below 1, gives offset 0.
void QSL_AtkGetLabel(const char *value, void *destination)
{
    PLIB_ASSERT(value && destination);

    label_offset_c *lab = (label_offset_c *)destination;
    const char *colon = strchr(value, ':');
    if (value[0] == 0 || colon == value)
        QSL_Error("Bad State `%s'.\n", value);

    if (!colon)
    {
        lab->label.Set(value);
        lab->offset = 0;
        return;
    }
    lab->label.Set(value, (int)(colon - value));
    int n = 0;
    QSL_ReadInt(colon + 1, &n, 10);
    lab->offset = n >= 1 ? n - 1 : 0;
}

//
// Shared records
//

void label_offset_c::Default()
{
    label.Clear();
    offset = 0;
}

// Starts with the same numbers as the attack defaults; the labels set their own offsets to 0.
damage_c::damage_c()
    : val(0), max(-1), error(-1), delay(0), bypass_armour(false)
{
}

void damage_c::Default(default_e mode)
{
    struct damage_defaults_s
    {
        float val, max, error;
        int delay;
        const char *obituary;
        bool bypass_armour;
    };
    // Indexed directly by default_e, so the rows must stay in the order of its values and a new
    // mode needs a row here. The choke delay of 70 tics is two seconds.
    static const damage_defaults_s defaults[] = {
        { 0, -1, -1, 0, nullptr, false },     // attack
        { 0, -1, -1, 0, nullptr, false },     // explosion
        { 6, 14, -1, 70, "OB_DROWN", true },  // choke
        { 0, -1, -1, 31, nullptr, false },    // sector
    };
    const damage_defaults_s &d = defaults[mode];

    val = d.val;
    max = d.max;
    error = d.error;
    delay = d.delay;
    obituary.Set(d.obituary);
    pain_state.Default();
    death_state.Default();
    overkill_state.Default();
    bypass_armour = d.bypass_armour;
}

// DELAY goes through the time parser, so a plain 2 means 70 tics. bypass_armour has no row and
// keeps whatever the defaults or a copy gave it.
const commandlist_s damage_commands[] = {
    { "VAL", QSL_MainGetFloat, QSL_FIELD(damage_c, val), nullptr },
    { "MAX", QSL_MainGetFloat, QSL_FIELD(damage_c, max), nullptr },
    { "ERROR", QSL_MainGetFloat, QSL_FIELD(damage_c, error), nullptr },
    { "DELAY", QSL_MainGetTime, QSL_FIELD(damage_c, delay), nullptr },
    { "OBITUARY", QSL_MainGetString, QSL_FIELD(damage_c, obituary), nullptr },
    { "PAIN_STATE", QSL_AtkGetLabel, QSL_FIELD(damage_c, pain_state), nullptr },
    { "DEATH_STATE", QSL_AtkGetLabel, QSL_FIELD(damage_c, death_state), nullptr },
    { "OVERKILL_STATE", QSL_AtkGetLabel, QSL_FIELD(damage_c, overkill_state), nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};

dlight_info_c::dlight_info_c()
{
    Default();
}

dlight_info_c::dlight_info_c(const dlight_info_c &other)
    : type(other.type), shape(other.shape), radius(other.radius), colour(other.colour),
      height(other.height), leaky(other.leaky), cache_data(nullptr)
{
}

dlight_info_c &dlight_info_c::operator=(const dlight_info_c &other)
{
    // Without this test, assigning a record to itself would lose its cached image.
    if (this != &other)
    {
        type = other.type;
        shape = other.shape;
        radius = other.radius;
        colour = other.colour;
        height = other.height;
        leaky = other.leaky;
        cache_data = nullptr;
    }
    return *this;
}

void dlight_info_c::Default()
{
    type = DLITE_NONE;
    shape.Set("DLIGHT_EXP");
    radius = 32;
    colour = 0xFFFFFF;
    height = 0.5f;
    leaky = false;
    cache_data = nullptr;
}

// INTENSITY and RADIUS fill the same member, so whichever field is parsed last decides.
const commandlist_s dlight_commands[] = {
    { "TYPE", QSL_MobjGetDLight, QSL_FIELD(dlight_info_c, type), nullptr },
    { "GRAPHIC", QSL_MainGetString, QSL_FIELD(dlight_info_c, shape), nullptr },
    { "RADIUS", QSL_MainGetFloat, QSL_FIELD(dlight_info_c, radius), nullptr },
    { "COLOUR", QSL_MainGetRGB, QSL_FIELD(dlight_info_c, colour), nullptr },
    { "HEIGHT", QSL_MainGetPercent, QSL_FIELD(dlight_info_c, height), nullptr },
    { "LEAKY", QSL_MainGetBoolean, QSL_FIELD(dlight_info_c, leaky), nullptr },
    { "INTENSITY", QSL_MainGetFloat, QSL_FIELD(dlight_info_c, radius), nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};

weakness_info_c::weakness_info_c()
{
    Default();
}

// The ranges start at their widest, full height and the whole circle, so a definition that sets
// only some fields is not limited by the others.
void weakness_info_c::Default()
{
    height[0] = 0;
    height[1] = 1;
    angle[0] = 0;
    angle[1] = 0xFFFFFFFF;
    classes = 0;
    multiply = 2.5f;
    painchance = -1;
}

// HEIGHTS and ANGLES point at whole arrays, and their parsers fill both elements. PAINCHANCE is
// held to 0..1, so the -1 that selects the thing's own chance can come only from the defaults, not
// from a field.
const commandlist_s weakness_commands[] = {
    { "CLASS", QSL_MainGetBitSet, QSL_FIELD(weakness_info_c, classes), nullptr },
    { "HEIGHTS", QSL_MobjGetPercentRange, QSL_FIELD(weakness_info_c, height), nullptr },
    { "ANGLES", QSL_MobjGetAngleRange, QSL_FIELD(weakness_info_c, angle), nullptr },
    { "MULTIPLY", QSL_MainGetFloat, QSL_FIELD(weakness_info_c, multiply), nullptr },
    { "PAINCHANCE", QSL_MainGetPercent, QSL_FIELD(weakness_info_c, painchance), nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};

// A found thing is kept, so changing the name afterwards has no effect unless def is cleared too.
// A failed search is not remembered: it returns null and the next call looks again, which lets a
// name refer to a thing defined later.
mobjtype_c *mobj_strref_c::GetRef()
{
    if (!def && qsl_lookups.thing)
        def = qsl_lookups.thing(name);
    return def;
}
