// The console: keeps the last 160 printed lines and the last 100 commands,
// edits the input line (keys, repeat, scrolling, tab completion), runs the
// slide-down panel's state and hands entered lines to the interpreter.
#include "src/engine/con_main.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "qsl/language.h"
#include "src/engine/con_cmd.h"
#include "src/engine/con_var.h"
#include "src/engine/e_input.h"
#include "src/engine/g_game.h"
#include "src/hud/hu_stuff.h"
#include "src/system/i_video.h"

// The frame-rate box and the position lines below it.
cvar_c debug_fps;
cvar_c debug_pos;

int key_console = 0;

int FNSZ = 10;
int XMUL = 7;
int YMUL = 12;

static constexpr int MAX_CON_LINES = 160;
static constexpr int MAX_CMD_HISTORY = 100;
static constexpr int MAX_INPUT = 254;
static constexpr int WIPE_TICS = 12;

static constexpr unsigned DEFAULT_COLOUR = 0xD0D0D0;
static constexpr unsigned WARNING_COLOUR = 0xFF4800;
static constexpr unsigned ECHO_COLOUR = 0x8080FF;
static constexpr unsigned VARS_COLOUR = 0x00D048;
static constexpr unsigned CMDS_COLOUR = 0xFF4800;

// The engine key codes the console reacts to.
enum
{
    // Except for KEY_SPACE these codes lie outside 32 to 126, so IsEditingKey can claim them
    // without taking a printable character away from typing.
    KEY_TAB = 9,
    KEY_ENTER = 13,
    KEY_ESCAPE = 27,
    KEY_SPACE = 32,
    KEY_BACKSPACE = 127,
    KEY_LEFTARROW = 172,
    KEY_UPARROW = 173,
    KEY_RIGHTARROW = 174,
    KEY_DOWNARROW = 175,
    KEY_RSHIFT = 182,
    KEY_HOME = 199,
    KEY_PGUP = 201,
    KEY_END = 207,
    KEY_PGDN = 209,
    KEY_DELETE = 211,
    KEY_WHEEL_UP = 270,
    KEY_WHEEL_DN = 271
};

struct console_line_c
{
    std::string text;
    unsigned colour;
};

// Newest first.
static std::deque<console_line_c> console_lines;
// True while the newest line has not had its newline yet. CON_AddLine then appends to that line,
// so console_lines must not be emptied without clearing this too.
static bool con_partial_last_line = false;
// Holds for the next CON_Printf or CON_Message only. Both put the default back when done, so a
// caller sets it again before each coloured row.
static unsigned current_color = DEFAULT_COLOUR;

static std::deque<std::string> cmd_history;
static int cmd_hist_pos = -1;

static std::string input_line;
// Cursor offset in the shown text, from 0 to its length. That text may be a history entry, so an
// edit of input_line has to call TakeOver first, or the offset may lie past the end of the line.
static int input_pos = 0;

static int con_cursor = 0;
static int bottomrow = -1;
static int con_visible = 0;
static bool conwipeactive = false;
static int conwipepos = 0;
static int scroll_dir = 0;

static int repeat_key = 0;
static int repeat_countdown = 0;
static bool KeysShifted = false;

// The buffers of a message and of a message to one player, terminator
// included.
static constexpr size_t MESSAGE_SIZE = 1024;
static constexpr size_t PLAYER_MESSAGE_SIZE = 256;

// Formats into `out`, whatever the length: a 4095-character message of the
// reporting layer arrives whole.
static void FormatV(std::string &out, const char *fmt, va_list args)
{
    char small[1024];
    va_list again;
    // The first vsnprintf uses up args, so the second pass over a long text needs its own copy.
    va_copy(again, args);
    int length = vsnprintf(small, sizeof(small), fmt, args);
    if (length < 0)
        out.clear();
    else if (length < static_cast<int>(sizeof(small)))
        out.assign(small, length);
    else
    {
        // The extra character is room for the terminator that vsnprintf writes, and the next
        // resize drops it. A text of 1023 characters still fits `small`; one of 1024 comes here.
        out.resize(length + 1);
        vsnprintf(&out[0], length + 1, fmt, again);
        out.resize(length);
    }
    va_end(again);
}

// Appends to the newest line if that is unfinished, otherwise puts a new line at the front,
// dropping the oldest of 160. `partial` says whether the next call continues this line: "ab" with
// true and then "c" with false give the single line "abc", in the colour "ab" started with.
static void CON_AddLine(const char *line, bool partial)
{
    if (con_partial_last_line)
    {
        SYS_ASSERT(!console_lines.empty());
        console_lines.front().text += line;
        con_partial_last_line = partial;
        return;
    }

    if (console_lines.size() == MAX_CON_LINES)
        console_lines.pop_back();

    // A colour chosen by the caller wins over the warning colour. The prefix is compared with its
    // case, and only for text that starts a new line.
    unsigned colour = current_color;
    if (colour == DEFAULT_COLOUR && strncmp(line, "WARNING", 7) == 0)
        colour = WARNING_COLOUR;

    console_lines.push_front(console_line_c{line, colour});
    con_partial_last_line = partial;
}

// Splits the text into lines; only letters, digits, punctuation, spaces
// and tabs are kept.
static void AddText(const char *text)
{
    std::string piece;
    for (; *text; text++)
    {
        unsigned char c = static_cast<unsigned char>(*text);
        if (c == '\n')
        {
            CON_AddLine(piece.c_str(), false);
            piece.clear();
        }
        else if (isalnum(c) || ispunct(c) || c == ' ' || c == '\t')
            piece += static_cast<char>(c);
    }
    // Text after the last newline goes in as an unfinished line: "a\nb" stores "a" as finished and
    // "b" as open. A text ending in a newline leaves nothing here.
    if (!piece.empty())
        CON_AddLine(piece.c_str(), true);
}

void CON_Printf(const char *fmt, ...)
{
    std::string text;
    va_list args;
    va_start(args, fmt);
    FormatV(text, fmt, args);
    va_end(args);

    AddText(text.c_str());
    current_color = DEFAULT_COLOUR;
}

// Cuts the text to 1023 characters, unlike CON_Printf, and gives the same cut text to the HUD and
// the console. If an earlier CON_Printf left its line open, the message is appended to that line,
// and the newline ends both.
void CON_Message(const char *fmt, ...)
{
    char buffer[MESSAGE_SIZE];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buffer, sizeof(buffer), fmt, args);
    va_end(args);

    HU_StartMessage(buffer);

    AddText(buffer);
    AddText("\n");
    current_color = DEFAULT_COLOUR;
}

void CON_PlayerMessage(int plr, const char *fmt, ...)
{
    if (plr != consoleplayer1)
        return;

    char buffer[PLAYER_MESSAGE_SIZE] = {};
    va_list args;
    va_start(args, fmt);
    vsnprintf(buffer, sizeof(buffer), fmt, args);
    va_end(args);

    // The text is already formatted; passing it through %s keeps percent signs in it from being
    // read as conversions.
    CON_Message("%s", buffer);
}

// Formats the arguments into the language entry's text when it fits them;
// any other text is taken as it stands.
static void FormatLanguage(char *buffer, size_t size, const char *name, const char *model,
                           va_list args)
{
    const char *text = language[name];
    if (CON_FormatFits(text, model))
        vsnprintf(buffer, size, text, args);
    else
    {
        // Entries may be long (finale texts): the warning shows the start.
        I_Warning("Language entry %s does not fit its arguments: %.100s\n", name, text);
        snprintf(buffer, size, "%s", text);
    }
}

// Sends the formatted entry as a message, cut to fit `size` characters
// with the terminator (a player's messages are shorter).
static void SendLanguage(size_t size, const char *name, const char *model, va_list args)
{
    char buffer[MESSAGE_SIZE] = {};
    FormatLanguage(buffer, size, name, model, args);
    CON_Message("%s", buffer);
}

// An entry that takes no arguments.
static void SendLanguageAlone(size_t size, const char *name, ...)
{
    // Nothing follows `name`; being variadic is what yields a va_list to hand on. With the empty
    // model an entry holding %d does not fit and is shown as written, while one holding only %% is
    // formatted and shows a single percent sign.
    va_list args;
    va_start(args, name);
    SendLanguage(size, name, "", args);
    va_end(args);
}

void CON_MessageLDF(const char *name)
{
    SendLanguageAlone(MESSAGE_SIZE, name);
}

void CON_MessageLDF(const char *name, const char *model, ...)
{
    va_list args;
    va_start(args, model);
    SendLanguage(MESSAGE_SIZE, name, model, args);
    va_end(args);
}

void CON_PlayerMessageLDF(int plr, const char *name)
{
    // Tested before the entry is looked up, so a message for another player raises no warning
    // about its format either.
    if (plr != consoleplayer1)
        return;

    SendLanguageAlone(PLAYER_MESSAGE_SIZE, name);
}

void CON_PlayerMessageLDF(int plr, const char *name, const char *model, ...)
{
    if (plr != consoleplayer1)
        return;

    va_list args;
    va_start(args, model);
    SendLanguage(PLAYER_MESSAGE_SIZE, name, model, args);
    va_end(args);
}

void CON_MessageColor(unsigned rgb)
{
    current_color = rgb;
}

// The kinds of argument a format's conversions take, one letter each: i
// int, l 64-bit integer, d double, D long double, s text, w wide text, p
// pointer. False for a conversion that writes, takes arguments by
// position, or that the runtime does not know.
static bool FormatArguments(const char *fmt, std::string &kinds)
{
    // For example "%-5s %ld %.2f" gives "sld", and "%*.*f" gives "iid", because each star takes an
    // int of its own before the value.
    kinds.clear();
    for (const char *p = fmt; *p; p++)
    {
        if (*p != '%')
            continue;
        p++;
        if (*p == '%')
            continue;

        // strchr also finds the terminator, so the test of *p is what stops this loop at the end
        // of the text.
        while (*p && strchr("-+ #0'", *p))
            p++;
        for (int part = 0; part < 2; part++)
        {
            if (*p == '*')
            {
                kinds += 'i';
                p++;
            }
            else
                while (isdigit(static_cast<unsigned char>(*p)))
                    p++;
            if (part == 0 && *p == '.')
                p++;
            else
                break;
        }
        if (*p == '$')
            return false;

        // h is not counted because short and char arguments arrive as int. Floats arrive as
        // double, so l changes nothing for %f and only L matters there.
        int longs = 0;
        bool long_double = false;
        while (*p && strchr("hlLqjzZt", *p))
        {
            if (*p == 'L')
                long_double = true;
            if (*p != 'h')
                longs++;
            p++;
        }

        char conversion = *p;
        // A lone percent sign or an unfinished conversion ends here. Returning also keeps the p++
        // of the outer loop from stepping past the terminator.
        if (!conversion)
            return false;
        if (strchr("diouxXc", conversion))
            kinds += (longs > 0 && conversion != 'c') ? 'l' : 'i';
        else if (strchr("eEfFgGaA", conversion))
            kinds += long_double ? 'D' : 'd';
        else if (conversion == 's')
            kinds += longs > 0 ? 'w' : 's';
        else if (conversion == 'p')
            kinds += 'p';
        else
            return false;
    }
    return true;
}

// The text's kinds must be the beginning of the model's. For the model "%s %d", whose kinds are
// "si", the text "%s" fits, while "%d" and "%s %d %d" do not: the first differs at once and the
// second needs more than the model has.
bool CON_FormatFits(const char *text, const char *model)
{
    std::string text_kinds, model_kinds;
    if (!FormatArguments(text, text_kinds) || !FormatArguments(model, model_kinds))
        return false;
    return model_kinds.compare(0, text_kinds.size(), text_kinds) == 0;
}

// Resets the positions together with the containers they point into, since an old index could lie
// outside an emptied one. Whether the panel is open is left alone; CON_Start sets that.
void CON_InitConsole()
{
    console_lines.clear();
    con_partial_last_line = false;
    cmd_history.clear();

    bottomrow = -1;
    cmd_hist_pos = -1;
    input_line.clear();
    input_pos = 0;
    current_color = DEFAULT_COLOUR;

    CON_AddLine("", false);
    CON_AddLine("", false);
}

void CON_Start()
{
    con_visible = 0;
    con_cursor = 0;
}

// A slide starts from the closed or the open end; one already running
// turns round by itself, since its direction follows con_visible.
static void StartSlide()
{
    // The starting end is picked from the new con_visible, so callers have to change that before
    // they call this.
    if (conwipeactive)
        return;
    conwipeactive = true;
    conwipepos = con_visible ? 0 : WIPE_TICS;
}

void CON_SetVisible(visible_t v)
{
    paused = true;

    int wanted = v;
    if (v == vs_toggle)
    {
        scroll_dir = 0;
        wanted = con_visible ? 0 : 1;
    }
    if (wanted == con_visible)
        return;

    con_visible = wanted;
    StartSlide();
}

// The text on the input line: the browsed history entry, or the typed line.
static const std::string &ShownText()
{
    return cmd_hist_pos >= 0 ? cmd_history[cmd_hist_pos] : input_line;
}

// Editing a browsed history entry edits a copy of it on the input line.
static void TakeOver()
{
    if (cmd_hist_pos < 0)
        return;
    // The typed line is lost at this point. Browsing alone keeps it, and going down past the
    // newest entry shows it again.
    input_line = cmd_history[cmd_hist_pos];
    cmd_hist_pos = -1;
}

// Inserts at the cursor and moves it on. In a full line of 254 characters an insertion in the
// middle pushes the last character off the end; with the cursor at 254 nothing happens.
static void InsertChar(char c)
{
    if (input_pos >= MAX_INPUT)
        return;
    input_line.insert(input_line.begin() + input_pos, c);
    if (static_cast<int>(input_line.size()) > MAX_INPUT)
        input_line.resize(MAX_INPUT);
    input_pos++;
}

static void CON_AddCmdHistory(const char *line)
{
    if (!cmd_history.empty() && cmd_history.front() == line)
        return;
    if (cmd_history.size() == MAX_CMD_HISTORY)
        cmd_history.pop_back();
    cmd_history.push_front(line);
}

void CON_SetupMetrics()
{
    struct metrics_s
    {
        int below_width;
        int fnsz, xmul, ymul;
    };
    static const metrics_s metrics[] = {
        {400, 10, 7, 12},
        {700, 13, 9, 15},
        {0, 16, 11, 19},
    };

    // Takes the first row whose limit lies above the screen width: 399 uses the 400 row, 640 the
    // 700 row with 13, 9 and 15, and 700 or more the last one, whose limit of 0 ends the search.
    const metrics_s *m = metrics;
    while (m->below_width && SCREENWIDTH >= m->below_width)
        m++;
    FNSZ = m->fnsz;
    XMUL = m->xmul;
    YMUL = m->ymul;
}

// Prints names packed into lines as wide as the console; a name with a dot
// beyond the typed part shows only up to the dot, once per such group.
static void ListCompletions(const std::vector<const char *> &list, int skip,
                            int max_rows, unsigned rgb)
{
    CON_SetupMetrics();
    // The width counts characters: 640 pixels with an advance of 9 give 71 - 4 = 67, and results
    // above 78 are cut to 78. Names from two thirds of it, here 44 characters, get a row of their
    // own.
    int width = SCREENWIDTH / XMUL - 4;
    if (width > 23)
        width = std::min(width, 78);
    else
        width = 24;
    int long_len = 2 * width / 3;

    std::string buffer;
    char last_ja = 0;

    for (const char *name : list)
    {
        std::string shown = name;
        const char *dot = strchr(name + skip, '.');
        if (dot)
        {
            char ja = dot > name ? dot[-1] : 0;
            if (ja == last_ja)
                continue;
            last_ja = ja;
            shown.assign(name, dot - name);
        }

        int length = static_cast<int>(shown.size());
        if (length >= long_len)
        {
            CON_MessageColor(rgb);
            CON_Printf("  %s\n", shown.c_str());
            max_rows--;
            continue;
        }

        // The 1 stands for the blank between names. An empty buffer never gets in here, because
        // the remaining names are shorter than two thirds of the width, so no empty row is
        // printed.
        if (static_cast<int>(buffer.size()) + 1 + length > width)
        {
            CON_MessageColor(rgb);
            CON_Printf("  %s\n", buffer.c_str());
            max_rows--;
            if (max_rows <= 0)
            {
                CON_MessageColor(rgb);
                CON_Printf("  etc...\n");
                return;
            }
            buffer = shown;
            continue;
        }

        if (!buffer.empty())
            buffer += ' ';
        buffer += shown;
    }

    if (!buffer.empty())
    {
        CON_MessageColor(rgb);
        CON_Printf("  %s\n", buffer.c_str());
    }
}

// Completes the text left of the cursor, which has to be a single name that does not start with a
// digit; after a blank nothing is completed. One match is filled in, several are listed and the
// line grows by their common beginning. Text right of the cursor is kept.
static void TabComplete()
{
    TakeOver();

    if (input_pos == 0 || isdigit(static_cast<unsigned char>(input_line[0])))
        return;
    for (int i = 0; i < input_pos; i++)
    {
        unsigned char c = static_cast<unsigned char>(input_line[i]);
        if (!isalnum(c) && c != '_' && c != '.')
            return;
    }

    std::string prefix = input_line.substr(0, input_pos);
    std::vector<const char *> cmds, vars;
    int num_cmds = CON_MatchAllCmds(cmds, prefix.c_str());
    int num_vars = CON_MatchAllVars(vars, prefix.c_str(), "");

    if (num_cmds + num_vars == 1)
    {
        const char *name = num_cmds ? cmds[0] : vars[0];
        SYS_ASSERT(static_cast<int>(strlen(name)) >= input_pos);
        // p is set once from the old cursor position, since InsertChar moves input_pos during the
        // loop. When only r_lerp matches "r_le", this adds "rp" and the step after it a blank.
        for (const char *p = name + input_pos; *p; p++)
            InsertChar(*p);
        if (input_pos >= static_cast<int>(input_line.size()) || input_line[input_pos] != ' ')
            InsertChar(' ');
        con_cursor = 0;
        return;
    }

    CON_MessageColor(ECHO_COLOUR);
    CON_Printf(">%s\n", prefix.c_str());

    if (num_cmds + num_vars == 0)
        CON_Printf("No matches.\n");
    else
    {
        if (num_vars > 0)
        {
            CON_Printf("%u Possible variables:\n", static_cast<unsigned>(num_vars));
            ListCompletions(vars, input_pos, 7, VARS_COLOUR);
        }
        if (num_cmds > 0)
        {
            CON_Printf("%u Possible commands:\n", static_cast<unsigned>(num_cmds));
            ListCompletions(cmds, input_pos, 3, CMDS_COLOUR);
        }

        // Extend the line by what every match has in common.
        std::vector<const char *> all(vars);
        all.insert(all.end(), cmds.begin(), cmds.end());
        for (;;)
        {
            // Each insertion moves the cursor, so input_pos is also the index of the next
            // character to compare. When "r_pre" matches only the three r_precache_ variables, the
            // line grows to "r_precache_" and stops where t, s and m differ.
            char next = all[0][input_pos];
            if (!next)
                break;
            bool common = true;
            for (const char *name : all)
                if (name[input_pos] != next)
                    common = false;
            // A name that ends here has its terminator at this index, which differs from `next`,
            // so no name is read past its end. The length test matters because InsertChar does
            // nothing at the limit and the loop would never finish.
            if (!common || input_pos >= MAX_INPUT)
                break;
            InsertChar(next);
        }
    }

    con_cursor = 0;
}

static void StripBlanks(std::string &text)
{
    size_t begin = 0;
    while (begin < text.size() && isspace(static_cast<unsigned char>(text[begin])))
        begin++;
    size_t end = text.size();
    while (end > begin && isspace(static_cast<unsigned char>(text[end - 1])))
        end--;
    text = text.substr(begin, end - begin);
}

// Serves both fresh key presses from CON_Responder and repeats from CON_Ticker. Cases that break
// out of the switch restart the cursor's blink, so it shows at once.
void CON_HandleKey(int key, bool shift, bool)
{
    int used_lines = static_cast<int>(console_lines.size());

    switch (key)
    {
    case KEY_TAB:
        TabComplete();
        return;

    case KEY_ENTER:
    {
        TakeOver();
        StripBlanks(input_line);
        std::string line = input_line;
        CON_MessageColor(ECHO_COLOUR);
        if (line.empty())
            CON_Printf(">\n");
        else
        {
            // Stored before it runs, so a command that fails can still be recalled.
            CON_AddCmdHistory(line.c_str());
            CON_Printf(">%s\n", line.c_str());
            CON_TryCommand(line.c_str());
        }
        input_line.clear();
        input_pos = 0;
        break;
    }

    case KEY_ESCAPE:
        input_line.clear();
        input_pos = 0;
        cmd_hist_pos = -1;
        if (con_visible)
        {
            con_visible = 0;
            StartSlide();
        }
        paused = false;
        break;

    case KEY_BACKSPACE:
        TakeOver();
        if (input_pos > 0)
        {
            input_line.erase(input_pos - 1, 1);
            input_pos--;
        }
        break;

    case KEY_DELETE:
        TakeOver();
        if (input_pos < static_cast<int>(input_line.size()))
            input_line.erase(input_pos, 1);
        break;

    case KEY_LEFTARROW:
        if (input_pos > 0)
            input_pos--;
        break;

    case KEY_RIGHTARROW:
        if (input_pos < static_cast<int>(ShownText().size()))
            input_pos++;
        break;

    case KEY_HOME:
        input_pos = 0;
        break;

    case KEY_END:
        input_pos = static_cast<int>(ShownText().size());
        break;

    case KEY_UPARROW:
        if (cmd_hist_pos < static_cast<int>(cmd_history.size()) - 1)
        {
            cmd_hist_pos++;
            input_pos = static_cast<int>(cmd_history[cmd_hist_pos].size());
        }
        break;

    case KEY_DOWNARROW:
        if (cmd_hist_pos >= 0)
        {
            cmd_hist_pos--;
            input_pos = static_cast<int>(ShownText().size());
        }
        break;

    case KEY_PGUP:
        // With 50 lines Shift jumps to row 40, where the ten oldest lines, 40 to 49, remain to be
        // shown. With 9 lines or fewer the result is -1.
        if (shift)
            bottomrow = std::max(used_lines - 10, -1);
        else
            scroll_dir = +1;
        break;

    case KEY_PGDN:
        if (shift)
            bottomrow = -1;
        else
            scroll_dir = -1;
        break;

    case KEY_WHEEL_UP:
        // Four lines a step, up to the same top as Shift with Page Up: with 12 lines, -1 + 4 = 3
        // is cut to 2.
        bottomrow += 4;
        if (used_lines > 8)
            bottomrow = std::min(bottomrow, used_lines - 10);
        else if (bottomrow >= 0)
            bottomrow = -1;
        break;

    case KEY_WHEEL_DN:
        bottomrow = std::max(bottomrow - 4, -1);
        break;

    case KEY_RSHIFT:
        KeysShifted = true;
        return;

    default:
        if (key < 32 || key > 126)
            return;
        TakeOver();
        InsertChar(static_cast<char>(key));
        break;
    }

    con_cursor = 0;
}

// The keys the console takes by their key code; others by their character.
static bool IsEditingKey(int key)
{
    static const int keys[] = {
        KEY_RSHIFT,    KEY_ESCAPE,    KEY_BACKSPACE, KEY_LEFTARROW, KEY_UPARROW,
        KEY_RIGHTARROW, KEY_DOWNARROW, KEY_PGDN,     KEY_PGUP,      KEY_END,
        KEY_HOME,      KEY_TAB,       KEY_ENTER,     KEY_DELETE,    KEY_WHEEL_UP,
        KEY_WHEEL_DN,
    };
    for (int k : keys)
        if (k == key)
            return true;
    return false;
}

static bool IsRepeatingKey(int key)
{
    return key == KEY_LEFTARROW || key == KEY_UPARROW || key == KEY_RIGHTARROW ||
           key == KEY_DOWNARROW || key == KEY_SPACE || key == KEY_BACKSPACE ||
           key == KEY_DELETE;
}

// Returns true for an event the console has used up. A press of the console key is tested first,
// open or closed, so it is not typed into the line. While the panel is open all other key events
// are used up too, even those without an effect.
bool CON_Responder(event_t *ev)
{
    if (ev->type != ev_keydown && ev->type != ev_keyup)
        return false;

    if (ev->type == ev_keydown && E_MatchesKey(key_console, ev->value))
    {
        paused = true;
        scroll_dir = 0;
        con_visible = !con_visible;
        StartSlide();
        return true;
    }

    if (!con_visible)
        return false;

    // A release still reaches the key state, so that a key held down when
    // the console opened is not left pressed once it closes.
    if (ev->type == ev_keyup)
        INP_Responder(ev);

    int key;
    // Editing keys go by their code before the character is looked at. For the rest a printable
    // value2 wins, the code serves if it is printable itself, and anything else is swallowed.
    if (IsEditingKey(ev->value))
        key = ev->value;
    else if (ev->value2 >= 32 && ev->value2 <= 126)
        key = ev->value2;
    else if (ev->value >= 32 && ev->value <= 126)
        key = ev->value;
    else
        return true;

    if (ev->type == ev_keyup)
    {
        if (key == repeat_key)
            repeat_countdown = 0;
        if (key == KEY_PGUP || key == KEY_PGDN)
            scroll_dir = 0;
        if (key == KEY_RSHIFT)
            KeysShifted = false;
        return true;
    }

    // The first repeat comes after eight ticks and later ones after two, set in CON_Ticker.
    // Pressing a key that does not repeat ends the repeat of the one before.
    repeat_countdown = IsRepeatingKey(key) ? 8 : 0;
    repeat_key = key;
    CON_HandleKey(key, KeysShifted, false);
    return true;
}

// Advances the blink, then held scrolling or else key repeat, then the slide. The slide reads its
// direction from con_visible on each tick: a full one takes 12 ticks, and an opening one turned
// round at position 5 closes in 5.
void CON_Ticker()
{
    con_cursor = (con_cursor + 1) & 31;

    if (!con_visible)
    {
        if (conwipeactive)
        {
            conwipepos--;
            // Closing with the console key sets paused, and the closing slide is what clears it.
            paused = false;
            if (conwipepos <= 0)
                conwipeactive = false;
        }
        return;
    }

    if (scroll_dir < 0)
    {
        if (bottomrow >= 0)
            bottomrow--;
    }
    else if (scroll_dir > 0)
    {
        if (bottomrow <= MAX_CON_LINES - 11)
            bottomrow++;
    }
    else if (repeat_countdown > 0)
    {
        repeat_countdown--;
        if (repeat_countdown == 0)
        {
            repeat_countdown = 2;
            CON_HandleKey(repeat_key, KeysShifted, false);
        }
    }

    if (conwipeactive)
    {
        conwipepos++;
        if (conwipepos >= WIPE_TICS)
            conwipeactive = false;
    }
}

int CON_GetLineCount()
{
    return static_cast<int>(console_lines.size());
}

// The pointer leads into the stored line, so use it before anything more is printed, which can
// extend or drop that line. `colour` may be null.
const char *CON_GetLine(int index, unsigned *colour)
{
    if (index < 0 || index >= static_cast<int>(console_lines.size()))
        return nullptr;
    if (colour)
        *colour = console_lines[index].colour;
    return console_lines[index].text.c_str();
}

const char *CON_GetInputLine()
{
    return ShownText().c_str();
}

int CON_GetInputPos()
{
    return input_pos;
}

const char *CON_GetHistory(int index)
{
    if (index < 0 || index >= static_cast<int>(cmd_history.size()))
        return nullptr;
    return cmd_history[index].c_str();
}

int CON_GetBottomRow()
{
    return bottomrow;
}

bool CON_IsVisible()
{
    return con_visible != 0;
}

int CON_GetWipePos(bool *active)
{
    if (active)
        *active = conwipeactive;
    return conwipepos;
}

bool CON_CursorShown()
{
    return con_cursor < 16;
}
