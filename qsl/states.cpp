// The state table: states read from STATES(LABEL) fields, sprite and model
// name lists, label references resolved at the end of each entry, and the
// parsers of action arguments that the action tables attach to their rows.
#include "qsl/states.h"

#include <array>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "qsl/main.h"

// Turns STATES(LABEL) text into rows of one growing array, where row 0 is the null state and
// states refer to each other by row number. For each entry a range is opened with
// QSL_StateBeginRange, filled through QSL_MainParseState and closed with QSL_StateFinishRange.
// Until then, next and jump targets are pending numbers that point into `redirs`, because a label
// may be defined further on. QSL_StateInit must run before any reading, since it makes row 0 and
// the first name entries. Growing the array can move it, so keep row numbers, not pointers, across
// reads.
state_s *states = nullptr;
int num_states = 0;

// A state's sprite number is an index into one of these two lists, depending on STATEF_MODEL.
// Entry 0 is a placeholder that the name "NULL" maps to.
std::vector<std::string> qsl_sprite_names;
std::vector<std::string> qsl_model_names;

// The name found last is checked first: states of one object mostly share
// their sprite.
static int last_sprite = -1;
static int last_model = -1;

// Label names referred to by the entry being read; a pending reference is
// (position + 1) * LABEL_REF + offset.
static plib::strlist_c redirs;

// Keeps pending references apart from plain values: the smallest one, the first label with offset
// 0, is already 65536.
constexpr int LABEL_REF = 65536;
constexpr int LABEL_LIMIT = 75;
constexpr int FIELD_LABEL_LIMIT = 64;

// The argument records of every state, freed when the table is made anew.
static std::vector<std::shared_ptr<void>> action_args;

// Serves as row 0 and as the starting value of each state read.
static const state_s null_state = { 0, 0, 0, -1, 0, 0, -1, nullptr, nullptr,
                                    nullptr, nullptr, 0, -1 };

// The table and its strings live on the C heap; running out of memory is
// fatal, with the message the engine's allocator gives.
static void *ResizeStates(void *memory, int size)
{
    // The block may move, so references into the old table are dead after this call. With a null
    // `memory` it allocates afresh.
    void *resized = realloc(memory, size);
    if (!resized)
        plib::FatalError("Z_ReMalloc: failed on allocation of %i bytes", size);
    return resized;
}

static char *CopyText(const char *text)
{
    if (!text)
        return nullptr;

    size_t length = strlen(text) + 1;
    char *copy = static_cast<char *>(malloc(length));
    if (!copy)
        plib::FatalError("Z_Malloc: failed on allocation of %i bytes", static_cast<int>(length));
    memcpy(copy, text, length);
    return copy;
}

void *QSL_StateKeepArgument(std::shared_ptr<void> arg)
{
    // The vector may grow and move its pointers, but the arguments themselves stay put, so the raw
    // address remains good until QSL_StateInit clears the list. The shared_ptr still remembers how
    // to destroy the real type behind the void.
    action_args.push_back(std::move(arg));
    return action_args.back().get();
}

void QSL_StateInit()
{
    // Each state owns its two strings, so they must go before the table that points to them. On
    // the first run there are no states and `states` is null, which free accepts.
    for (int i = 0; i < num_states; i++)
    {
        free(states[i].model_frame);
        free(states[i].label);
    }
    free(states);
    action_args.clear();

    states = (state_s *)ResizeStates(nullptr, (int)sizeof(state_s));
    // Row 0 is taken by the null state, which lets 0 mean "no state" in ranges and label searches.
    states[0] = null_state;
    num_states = 1;

    qsl_sprite_names.assign(1, "!NULL!");
    qsl_model_names.assign(1, "!NULL!");
    last_sprite = last_model = -1;
    redirs.Clear();
}

void QSL_StateCleanUp()
{
}

void QSL_StateBeginRange(std::vector<state_range_t> &ranges)
{
    // A first state of 0 marks the range as empty until QSL_StateReadState adds a state to it.
    ranges.push_back({ 0, 0 });
}

bool QSL_StateGroupHasState(const std::vector<state_range_t> &ranges, int state)
{
    for (const state_range_t &range : ranges)
        if (range.first <= state && state <= range.last)
            return true;
    return false;
}

//
// Names and labels
//

static int AddName(std::vector<std::string> &names, int &last, const char *name)
{
    if (strcasecmp(name, "NULL") == 0)
        return 0;

    // -1 and 0 both mean that there is no remembered name, as entry 0 is only the placeholder.
    if (last > 0 && strcasecmp(names[last].c_str(), name) == 0)
        return last;

    for (int i = (int)names.size() - 1; i > 0; i--)
    {
        if (strcasecmp(names[i].c_str(), name) == 0)
            return last = i;
    }

    // Sprite numbers are 16-bit in every state.
    if (names.size() > INT16_MAX)
        QSL_Error("QSL_MainLoadStates: Too many sprite names (%s)\n", name);
    names.push_back(name);
    return last = (int)names.size() - 1;
}

static int AddSpriteName(const char *name)
{
    return AddName(qsl_sprite_names, last_sprite, name);
}

static int AddModelName(const char *name)
{
    return AddName(qsl_model_names, last_model, name);
}

// A pending reference to `label` plus `offset` states; an offset that does
// not fit below the next label's number would jump into another label.
static int LabelReference(const std::string &label, int offset)
{
    if (offset < 0 || offset >= LABEL_REF)
        QSL_Error("Label offset %d too large for label '%s'\n", offset + 1, label.c_str());

    int k;
    // Each label is listed once per entry, so repeated references to it share one number.
    for (k = 0; k < redirs.GetSize(); k++)
    {
        if (QSL_CompareName(redirs[k], label.c_str()) == 0)
            break;
    }
    if (k == redirs.GetSize())
    {
        // Keeps the result within an int: the limit is 32767 - 1, so the largest k let through is
        // 32765, giving at most 32766 * 65536 + 65535.
        if (k >= INT_MAX / LABEL_REF - 1)
            QSL_Error("Too many labels referred to in one entry\n");
        redirs.Insert(label.c_str());
    }
    // The position is raised by one so that a reference to the first label cannot be mistaken for
    // a plain value. First label and offset 2 give 1 * 65536 + 2 = 65538.
    return (k + 1) * LABEL_REF + offset;
}

// The offset given by ":N": N - 1 states after the label, none for N < 1.
static int OffsetOfNumber(const char *number)
{
    int n = 0;
    QSL_ReadInt(number, &n, 10);
    return n >= 1 ? n - 1 : 0;
}

// Later ranges and later states win, so a label given again in an
// extension overrides the one copied from a template.
static int SearchLabel(const std::vector<state_range_t> &ranges, const char *label)
{
    for (int r = (int)ranges.size() - 1; r >= 0; r--)
    {
        const state_range_t &range = ranges[r];
        // An open range without states has nothing to search, and its 0 would otherwise lead to
        // the null state.
        if (range.first == 0)
            continue;
        for (int s = range.last; s >= range.first; s--)
        {
            if (states[s].label && QSL_CompareName(states[s].label, label) == 0)
                return s;
        }
    }
    return 0;
}

int QSL_StateFindLabel(const std::vector<state_range_t> &ranges, const char *label, bool quiet)
{
    int found = SearchLabel(ranges, label);
    if (found)
        return found;

    // "IDLE" is the default redirect of QSL_MainParseState for things, so an object that has only
    // spawn states still finds a target.
    if (QSL_CompareName(label, "IDLE") == 0)
        return QSL_StateFindLabel(ranges, "SPAWN", false);

    if (quiet)
        return 0;
    QSL_Error("Unknown label '%s' (object has no such frames).\n", label);
}

// A labelled state plus an offset must still lie inside the table.
static int StateAfterLabel(int labelled, int offset, const char *label)
{
    if ((long)labelled + offset >= num_states)
        QSL_Error("Label '%s' with offset %d lies beyond the last state.\n", label, offset + 1);
    return labelled + offset;
}

// Resolves a reference such as "RUN:3" at once, to the state two after RUN, instead of leaving it
// pending. The states it names must therefore already be in `ranges`.
int QSL_MainLookupDirector(const std::vector<state_range_t> &ranges, const char *ref)
{
    PLIB_ASSERT(ref);

    const char *colon = strchr(ref, ':');
    std::string label = colon ? std::string(ref, colon) : std::string(ref);
    if (label.empty())
        QSL_Error("Bad Director `%s' : Nothing after divide\n", ref);

    int offset = colon ? OffsetOfNumber(colon + 1) : 0;
    int labelled = QSL_StateFindLabel(ranges, label.c_str(), false);
    return StateAfterLabel(labelled, offset, label.c_str());
}

// A pending next or jump value of state s becomes a state index.
static int ResolvePending(const std::vector<state_range_t> &ranges, int value, int s, int last)
{
    // -1 is what a redirect to REMOVE leaves, and it becomes the null state. An untouched value
    // means the following state: in a range of 10 to 12, state 10 goes on to 11, while state 12
    // ends in 0.
    if (value == -1)
        return 0;
    if (value < LABEL_REF)
        return (s == last) ? 0 : s + 1;

    // Undoes LabelReference: 65538 gives entry 65538 / 65536 - 1 = 0 of `redirs` and offset 2.
    const char *label = redirs[value / LABEL_REF - 1];
    int offset = value % LABEL_REF;
    return StateAfterLabel(QSL_StateFindLabel(ranges, label, false), offset, label);
}

void QSL_StateFinishRange(std::vector<state_range_t> &ranges)
{
    PLIB_ASSERT(!ranges.empty());

    state_range_t range = ranges.back();
    // An entry without states of its own leaves no range behind, so later searches see only ranges
    // with states.
    if (range.first == 0)
        ranges.pop_back();
    else
    {
        // All states of the entry are in the table by now, so references to labels further down
        // resolve too. This must happen once per range: a second pass would take finished row
        // numbers for untouched values and replace them with the following state.
        for (int s = range.first; s <= range.last; s++)
        {
            states[s].next_state = ResolvePending(ranges, states[s].next_state, s, range.last);
            states[s].jump_state = ResolvePending(ranges, states[s].jump_state, s, range.last);
        }
    }
    // Positions in this list mean something only for the entry just closed, so the next one must
    // start with an empty list.
    redirs.Clear();
}

//
// Reading states
//

// Colon-separated fields; colons inside round brackets (action arguments)
// do not split.
static std::vector<std::string> SplitState(const char *text)
{
    // Starts with one empty field, so callers can look at the first field even for empty text.
    std::vector<std::string> fields(1);
    int depth = 0;
    for (const char *p = text; *p; p++)
    {
        if (*p == '(')
            depth++;
        else if (*p == ')' && --depth < 0)
            QSL_Error("Mismatched ) bracket in states: %s\n", text);

        if (*p == ':' && depth == 0)
            fields.emplace_back();
        else
            fields.back() += *p;
    }
    if (depth > 0)
        QSL_Error("Unclosed ( bracket in states: %s\n", text);
    return fields;
}

static void Redirect(const char *text, const std::string &first_field, const state_range_t &range)
{
    // The text gives no new state but changes where the last one read goes next. "#RUN:3" sends it
    // to the third state of RUN, and "#REMOVE" leaves the -1 that ResolvePending turns into the
    // null state.
    std::string label = first_field;
    if (!label.empty() && label[0] == '#')
        label.erase(0, 1);

    if (range.first == 0)
        QSL_Error("Redirector used without any states (`%s')\n", text);

    state_s &last = states[range.last];
    if (QSL_CompareName(label.c_str(), "REMOVE") == 0)
        last.next_state = -1;
    else
    {
        const char *colon = strchr(text, ':');
        last.next_state = LabelReference(label, colon ? OffsetOfNumber(colon + 1) : 0);
    }
}

static void IllegalModelFrame(const std::string &frame, long number)
{
    QSL_Error("QSL_MainLoadStates: Illegal model frame: %s (%li)\n", frame.c_str(), number);
}

// A model frame number; one too large for a state counts as none (0), so
// that it is refused as an illegal frame.
static long ModelFrameNumber(const char *text)
{
    long n = strtol(text, nullptr, 10);
    return (n > INT16_MAX || n < INT16_MIN) ? 0 : n;
}

static void ReadFrame(state_s &st, const std::string &sprite, const std::string &frame,
                      const char *text)
{
    char c = frame[0];
    // Sprite frames are numbered from 0: "C" is 2, and the three characters after "Z" in ASCII,
    // "[", "\" and "]", are 26 to 28.
    if (c >= 'A' && c <= ']')
    {
        st.frame = (int16_t)(c - 'A');
        return;
    }

    // "@5" is model frame 4, since the text counts from 1; "@0" gives -1 and is refused. A letter
    // or underscore after the "@" makes it a frame name, kept as text with the frame number left
    // at 0.
    if (c == '@')
    {
        char next = frame.size() > 1 ? frame[1] : 0;
        long number;
        st.flags = STATEF_MODEL;
        if (next >= '0' && next <= '9')
            number = ModelFrameNumber(frame.c_str() + 1) - 1;
        else if (isalpha((unsigned char)next) || next == '_')
        {
            st.flags |= STATEF_NAMED_FRAME;
            number = 0;
            st.model_frame = CopyText(frame.c_str() + 1);
            st.md5_anim = (int16_t)qsl_host.model_animation((sprite + "MDA").c_str());
        }
        else
            number = -1;

        if (number < 0)
            IllegalModelFrame(frame, number);
        st.frame = (int16_t)number;
        return;
    }

    // The form is %ANIM%START or %ANIM%START%END, counted from 1. "%WALK%3%7" gives frame 2 and a
    // span of (7 - 1) - 2 = 4; without an end the span is 0.
    if (c == '%')
    {
        size_t second = frame.find('%', 1);
        if (second == std::string::npos)
            QSL_Error("QSL_MainLoadStates: Missing '%%' after animation name: %s\n", text);

        std::string anim = frame.substr(1, second - 1);
        long start = ModelFrameNumber(frame.c_str() + second + 1);
        size_t third = frame.find('%', second + 1);
        long end = (third == std::string::npos) ? start : ModelFrameNumber(frame.c_str() + third + 1);

        if (start - 1 < 0)
            IllegalModelFrame(frame, start - 1);
        if (end < start)
            QSL_Error("QSL_MainLoadStates: Illegal model end frame (%li), must be greater than "
                      "start frame (%li)\n %s\n", end, start, text);

        st.flags = STATEF_MODEL;
        st.md5_anim = (int16_t)qsl_host.model_animation(anim.c_str());
        st.frame = (int16_t)(start - 1);
        st.frame_span = (int16_t)((end - 1) - st.frame);
        return;
    }

    QSL_Error("QSL_MainLoadStates: Illegal sprite frame: %s\n", text);
}

static int16_t ReadBrightness(const std::string &bright)
{
    if (bright == "NORMAL")
        return 0;
    if (bright == "BRIGHT")
        return 255;
    // LIT1 to LIT99 are scaled so that 99 reaches full brightness: LIT50 gives 50 * 255 / 99 = 128
    // after rounding down. Values outside that range are clamped to 0 or 255.
    if (bright.compare(0, 3, "LIT") == 0)
    {
        long n = strtol(bright.c_str() + 3, nullptr, 10);
        if (n <= 0)
            return 0;
        if (n >= 100)
            return 255;
        return (int16_t)(n * 255 / 99);
    }
    QSL_WarnError("QSL_MainLoadStates: Lighting is not BRIGHT or NORMAL\n");
    return 0;
}

static void ReadAction(int index, const std::string &field, const actioncode_t *actions)
{
    std::string name = field;
    std::string arg;
    size_t open = field.find('(');
    if (field.size() > 3 && open != std::string::npos && field.back() == ')')
    {
        // "FOO(1,2)" splits into the name FOO and the argument "1,2", without the outer brackets.
        name = field.substr(0, open);
        arg = field.substr(open + 1, field.size() - open - 2);
    }

    for (const actioncode_t *row = actions; row && row->name; row++)
    {
        if (QSL_CompareName(name.c_str(), row->name) != 0)
            continue;

        states[index].action = row->action;
        states[index].action_arg = nullptr;
        // The parser is called even when no argument was written, which is why the parsers below
        // return at once on empty text. action_arg is already null by then, so it stays null in
        // that case.
        if (row->argument)
            row->argument(arg.c_str(), &states[index]);
        return;
    }
    QSL_WarnError("Unknown code pointer: %s\n", name.c_str());
}

// Reads one state, or a redirector, into the open range. `index` is the state's place within its
// label, and `redirect` is given only for the last one. An unknown action only warns, while
// malformed states go to QSL_Error.
void QSL_StateReadState(const char *text, const char *label, std::vector<state_range_t> &ranges,
                        int *state_field, int index, const char *redirect,
                        const actioncode_t *actions, bool is_weapon)
{
    PLIB_ASSERT(text && label);
    PLIB_ASSERT(!ranges.empty());

    state_range_t &range = ranges.back();
    std::vector<std::string> fields = SplitState(text);

    // A leading "#", fewer than three fields or an empty third field marks a redirector, such as
    // "RUN:2". This must be settled before the table grows, as a redirector takes no row.
    if (fields[0].compare(0, 1, "#") == 0 || fields.size() < 3 || fields[2].empty())
    {
        Redirect(text, fields[0], range);
        return;
    }

    // The action may be empty but its colon may not be left out: "TROO:A:4:NORMAL:" has five
    // fields and passes. A "[" in the text hints that a missing semicolon ran two states together.
    if (fields.size() < 5)
    {
        if (strchr(text, '['))
            QSL_Error("QSL_MainLoadStates: Bad state '%s', possibly missing ';'\n", text);
        QSL_Error("Bad state '%s'\n", text);
    }
    if (fields[0].empty())
        QSL_Error("Missing sprite in state frames: `%s'\n", text);

    // The table grows before `st` is bound, because the reference would not survive a move.
    states = (state_s *)ResizeStates(states, (num_states + 1) * (int)sizeof(state_s));
    int idx = num_states++;
    state_s &st = states[idx];
    // Memory from realloc is not cleared, and QSL_StateInit later frees the strings of every
    // state, so their pointers must be null from the start.
    st = null_state;

    if (range.first == 0)
        range.first = idx;
    range.last = idx;

    // Only the first state of a label carries its name, which is what SearchLabel looks for; the
    // object's own field gets the same row number.
    if (index == 0)
    {
        if (state_field)
            *state_field = idx;
        st.label = CopyText(label);
    }

    // Default way out for the last state of a label. It stays pending like any other reference, so
    // its label may come later in the entry.
    if (redirect && st.next_state == 0)
    {
        if (QSL_CompareName(redirect, "REMOVE") == 0)
            st.next_state = -1;
        else
            st.next_state = LabelReference(redirect, 0);
    }

    if (fields[1].empty() || fields[2].empty() || fields[3].empty())
        QSL_Error("Bad state frame, missing fields: %s\n", text);
    if (fields[0].size() != 4)
        QSL_Error("QSL_MainLoadStates: Sprite names must be 4 characters long '%s'.\n", text);

    ReadFrame(st, fields[0], fields[1], text);
    // Has to follow ReadFrame, which assigns the flags outright for model frames and would wipe
    // this one.
    if (is_weapon)
        st.flags |= STATEF_WEAPON;

    // Also depends on ReadFrame having run, since only the frame's form tells a model from a
    // sprite.
    st.sprite = (int16_t)((st.flags & STATEF_MODEL) ? AddModelName(fields[0].c_str())
                                                    : AddSpriteName(fields[0].c_str()));

    int tics = 0;
    QSL_ReadInt(fields[2].c_str(), &tics, 10);
    st.tics = tics;
    st.bright = ReadBrightness(fields[3]);

    if (!fields[4].empty())
        ReadAction(idx, fields[4], actions);
}

// Returns false for a field that is not a well-formed STATES(LABEL), leaving it to the caller.
// Otherwise a matching row of `starters` supplies the object's field for the first state and the
// redirect for the last; labels without a row use IDLE, or READY for weapons.
bool QSL_MainParseState(void *object, std::vector<state_range_t> &ranges, const char *field,
                        const char *contents, int index, bool is_last, bool is_weapon,
                        const state_starter_t *starters, const actioncode_t *actions)
{
    PLIB_ASSERT(field && contents);

    if (strncasecmp(field, "STATES(", 7) != 0)
        return false;
    const char *start = field + 7;
    const char *close = strchr(start, ')');
    if (!close || close == start || close - start > FIELD_LABEL_LIMIT)
        return false;
    std::string label(start, close);

    int *state_field = nullptr;
    const char *redirect = is_weapon ? "READY" : "IDLE";
    for (const state_starter_t *row = starters; row && row->label; row++)
    {
        if (QSL_CompareName(label.c_str(), row->label) == 0)
        {
            state_field = row->place ? (int *)row->place(object) : nullptr;
            redirect = row->redirect;
            break;
        }
    }

    QSL_StateReadState(contents, label.c_str(), ranges, state_field, index,
                       is_last ? redirect : nullptr, actions, is_weapon);
    return true;
}

//
// Action arguments
//

// LABEL[:N] at the start of text: the label ends at the first ':' or ','.
static void SplitLabel(const std::string &text, std::string &label, int &offset)
{
    // For "RUN:3,50" the label is RUN and the offset 2. In "RUN,50" the comma comes first, so the
    // offset is 0.
    size_t end = text.find_first_of(":,");
    label = text.substr(0, end);
    offset = (end != std::string::npos && text[end] == ':') ? OffsetOfNumber(text.c_str() + end + 1) : 0;
}

// An integer in any base at *p, blanks around allowed; false when none.
static bool ParseInteger(const char *&p, int *result)
{
    const char *end;
    if (!QSL_ReadInt(p, result, 0, &end))
        return false;
    p = end;
    while (*p == ' ' || *p == '\t')
        p++;
    return true;
}

void QSL_StateGetAttack(const char *arg, state_s *st)
{
    if (!*arg)
        return;
    // The attack is looked up at once. An unknown name, or a hook that is not set, only warns and
    // leaves the argument null.
    atkdef_c *attack = qsl_lookups.attack ? qsl_lookups.attack(arg) : nullptr;
    if (!attack)
        QSL_WarnError("Unknown Attack (States): %s\n", arg);
    st->action_arg = attack;
}

void QSL_StateGetMobj(const char *arg, state_s *st)
{
    if (!*arg)
        return;
    st->action_arg = QSL_StateNewArgument<mobj_strref_c>(arg);
}

void QSL_StateGetSound(const char *arg, state_s *st)
{
    if (!*arg)
        return;
    // Nothing is reported here: the lookup that QSL_SFXInit installs warns about unknown names
    // itself.
    st->action_arg = qsl_lookups.sound ? qsl_lookups.sound(arg) : nullptr;
}

void QSL_StateGetInteger(const char *arg, state_s *st)
{
    if (!*arg)
        return;
    int value;
    const char *p = arg;
    if (!ParseInteger(p, &value))
        QSL_Error("QSL_StateGetInteger: bad value: %s\n", arg);
    st->action_arg = QSL_StateNewArgument<int>(value);
}

void QSL_StateGetIntPair(const char *arg, state_s *st)
{
    if (!*arg)
        return;
    int first, second;
    const char *p = arg;
    // The tests run left to right, so the second number is read only after the first one and its
    // comma. Blanks around the comma are allowed.
    if (!ParseInteger(p, &first) || *p++ != ',' || !ParseInteger(p, &second))
        QSL_Error("QSL_StateGetIntPair: bad values: %s\n", arg);

    std::array<int, 2> *pair = QSL_StateNewArgument<std::array<int, 2>>();
    (*pair)[0] = first;
    (*pair)[1] = second;
    // The action receives the address of the first of two adjacent ints.
    st->action_arg = pair->data();
}

// The number of a float argument; anything else is fatal, naming the
// `parser` that read it.
static float StateFloat(const char *arg, const char *parser)
{
    float value;
    if (!QSL_ReadFloat(arg, &value))
        QSL_Error("%s: bad value: %s\n", parser, arg);
    return value;
}

void QSL_StateGetFloat(const char *arg, state_s *st)
{
    if (!*arg)
        return;
    st->action_arg = QSL_StateNewArgument<float>(StateFloat(arg, "QSL_StateGetFloat"));
}

void QSL_StateGetPercent(const char *arg, state_s *st)
{
    if (!*arg)
        return;
    float value;
    if (!QSL_ReadFloat(arg, &value) || value < 0)
        QSL_Error("QSL_StateGetPercent: Bad percentage: %s\n", arg);
    // Stored as a fraction, so 50 becomes 0.5. Only negative values are refused; 150 is kept as
    // 1.5.
    st->action_arg = QSL_StateNewArgument<float>(value / 100.0f);
}

void QSL_StateGetJump(const char *arg, state_s *st)
{
    if (!*arg)
        return;

    std::string text = arg;
    std::string label;
    int offset;
    SplitLabel(text, label, offset);
    if (label.empty())
        QSL_Error("QSL_StateGetJump: missing label!\n");
    if (label.size() > LABEL_LIMIT)
        QSL_Error("QSL_StateGetJump: label name too long!\n");

    // The text is LABEL[:N][,CHANCE]. The chance goes into the argument record and is left as
    // constructed when no comma follows.
    act_jump_info_s *jump = QSL_StateNewArgument<act_jump_info_s>();
    size_t comma = text.find(',');
    if (comma != std::string::npos)
        QSL_MainGetPercent(text.c_str() + comma + 1, &jump->chance);

    st->action_arg = jump;
    // Left pending for QSL_StateFinishRange, since the label may belong to states not read yet.
    st->jump_state = LabelReference(label, offset);
}

void QSL_StateGetFrame(const char *arg, state_s *st)
{
    if (!*arg)
        return;

    std::string label;
    int offset;
    SplitLabel(arg, label, offset);
    if (label.empty())
        QSL_Error("QSL_StateGetFrame: missing label!\n");
    if (label.size() > LABEL_LIMIT)
        QSL_Error("QSL_StateGetFrame: label name too long!\n");

    // Only the target is set: the action gets no argument record and must take the state from
    // jump_state.
    st->jump_state = LabelReference(label, offset);
}

void QSL_StateGetBecome(const char *arg, state_s *st)
{
    if (!*arg)
        return;

    std::string text = arg;
    size_t comma = text.find(',');
    // Without a comma `comma` is npos, and substr then takes the whole text as the type.
    std::string type = text.substr(0, comma);
    if (type.empty())
        QSL_Error("QSL_StateGetBecome: missing type name!\n");
    if (type.size() > LABEL_LIMIT)
        QSL_Error("QSL_StateGetBecome: type name too long!\n");

    act_become_info_s *become = QSL_StateNewArgument<act_become_info_s>();
    become->info_ref.Set(type.c_str());

    if (comma != std::string::npos)
    {
        std::string label;
        int offset;
        SplitLabel(text.substr(comma + 1), label, offset);
        if (label.empty())
            QSL_Error("QSL_StateGetBecome: missing label!\n");
        if (label.size() > LABEL_LIMIT)
            QSL_Error("QSL_StateGetBecome: label too long!\n");
        // The label is kept by name instead of going through LabelReference, so closing this
        // entry's range does not look for it among the entry's own labels. "IMP,RUN:3" stores RUN
        // with offset 2.
        become->start.label.Set(label.c_str());
        become->start.offset = offset;
    }
    st->action_arg = become;
}

void QSL_StateGetAngle(const char *arg, state_s *st)
{
    if (!*arg)
        return;
    float degrees = StateFloat(arg, "QSL_StateGetAngle");
    // Stored as an angle_t, while QSL_StateGetSlope stores a float from the same kind of input, so
    // an action must read its argument as the type its parser made.
    st->action_arg = QSL_StateNewArgument<angle_t>(QSL_DegreesToAngle(degrees));
}

void QSL_StateGetSlope(const char *arg, state_s *st)
{
    if (!*arg)
        return;
    float degrees = StateFloat(arg, "QSL_StateGetSlope");
    st->action_arg = QSL_StateNewArgument<float>(QSL_DegreesToSlope(degrees));
}

void QSL_StateGetRGB(const char *arg, state_s *st)
{
    if (!*arg)
        return;
    // The record is made first so that the colour parser can write straight into memory that lasts
    // as long as the table.
    int *colour = QSL_StateNewArgument<int>(0);
    QSL_MainGetRGB(arg, colour);
    st->action_arg = colour;
}
