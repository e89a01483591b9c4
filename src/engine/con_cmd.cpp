// The console's interpreter and its built-in commands: every typed line,
// configuration line and script line is split into words here and runs a
// command of the table or shows or assigns a console variable.
#include "src/engine/con_cmd.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "plib/checksum.h"
#include "plib/filesys.h"
#include "qsl/sounds.h"
#include "src/engine/con_main.h"
#include "src/engine/con_var.h"
#include "src/engine/g_game.h"
#include "src/system/i_ctrl.h"
#include "src/menu/m_cheat.h"
#include "src/menu/m_menu.h"
#include "src/engine/m_misc.h"
#include "src/sound/s_sound.h"
#include "src/engine/w_wad.h"
#include "src/engine/z_zone.h"

// Turns a line of text into an argument vector and matches its first word against a fixed command
// table, then against the console variables. CON_TryCommand drives this: Tokenise fills a vector
// of strings, pointers into them become argv, and the matching handler receives them with its own
// name in argv[0]. Handlers check argc themselves before they use an argument. CMD_Exec feeds
// script lines back into CON_TryCommand, so handlers can be re-entered, and a static depth counter
// bounds that recursion.
static constexpr int MAX_TOKENS = 64;

// Scripts that exec scripts stop here: a script that execs itself is an
// error, not a stack overflow.
static constexpr int MAX_EXEC_DEPTH = 16;

// argc counts the command name too, so the first real argument is argv[1]. No null follows the
// last word, so a handler must stop at argc. CON_TryCommand drops the result.
typedef int (*con_cmd_handler_t)(const char *const *argv, int argc);

struct con_cmd_t
{
    const char *name;
    con_cmd_handler_t handler;
};

// Shows how Tokenise split the line, the command name included as entry 0.
static int CMD_ArgList(const char *const *argv, int argc)
{
    I_Printf("Arguments:\n");
    for (int i = 0; i < argc; i++)
        I_Printf(" %2d len:%d text:\"%s\"\n", i, static_cast<int>(strlen(argv[i])), argv[i]);
    return 0;
}

// Takes several lumps in one call; an unknown name is reported and the remaining ones are still
// summed.
static int CMD_Crc(const char *const *argv, int argc)
{
    if (argc < 2)
    {
        CON_Printf("Usage: crc <lump>\n");
        return 1;
    }

    for (int i = 1; i < argc; i++)
    {
        int lump = W_CheckNumForName2(argv[i]);
        if (lump < 0)
        {
            CON_Printf("No such lump: %s\n", argv[i]);
            continue;
        }

        int length = W_LumpLength(lump);
        const unsigned char *data = static_cast<const unsigned char *>(W_LoadLumpNum(lump));
        // A fresh sum for each lump, so a value does not depend on which lumps were named before
        // it.
        plib::crc32_c sum;
        sum.AddBlock(data, length);
        // The loaded block is released once it has been summed; the cast only drops the const that
        // was put on it above.
        Z_Free(const_cast<unsigned char *>(data));

        CON_Printf("  %s  %d bytes  crc = %08x\n", argv[i], length, sum.crc);
    }
    return 0;
}

static int CMD_Dir(const char *const *argv, int argc)
{
    // Without arguments this lists the current directory with the mask "*.*"; a mask can only be
    // given after a path.
    const char *path = argc >= 2 ? argv[1] : ".";
    const char *mask = argc >= 3 ? argv[2] : "*.*";

    I_Printf("Directory contents matching %s\n", mask);

    plib::filesystem_dir_c fsd;
    if (!plib::FS_ReadDir(&fsd, path, mask))
    {
        I_Printf("Failed to read dir: %s\n", path);
        return 1;
    }

    for (int i = 0; i < fsd.GetSize(); i++)
    {
        const plib::filesys_direntry_c *entry = fsd[i];
        I_Printf("  %2d: %10d %s '%s'\n", i + 1, static_cast<int>(entry->size),
                 entry->is_dir ? "DIR" : "   ", entry->name);
    }
    return 0;
}

// A script line longer than this is refused whole: no command needs that
// much, and the words of a longer one would not fit what the commands
// print about them.
static constexpr size_t MAX_SCRIPT_LINE = 1023;

// One whole line of the file, newline included; false at the end. Of a
// line longer than MAX_SCRIPT_LINE only the start is kept, and `too_long`
// is set.
static bool ReadLine(FILE *file, std::string &line, bool &too_long)
{
    line.clear();
    too_long = false;
    // Tells a blank line from the end of the file: a lone newline returns true with an empty line,
    // and a last line without a newline is still delivered.
    bool any = false;
    int c;
    while ((c = fgetc(file)) != EOF)
    {
        any = true;
        if (c == '\n')
            break;
        // Reading goes on to the newline even when nothing more is stored, so the next call starts
        // at a true line start. A carriage return past the limit is not counted: 1023 characters
        // ending in CR LF still pass.
        if (line.size() < MAX_SCRIPT_LINE)
            line += static_cast<char>(c);
        else if (c != '\r')
            too_long = true;
    }
    return any;
}

// Runs the script line by line through CON_TryCommand. A line that fails only prints its message;
// the following lines still run and the result is 0.
static int CMD_Exec(const char *const *argv, int argc)
{
    // Shared by all nested calls. The first script runs with depth 1 and the sixteenth nested one
    // with 16; a seventeenth finds the limit reached and is refused. The early returns all come
    // before the increment, so the count stays balanced.
    static int depth = 0;

    if (argc != 2)
    {
        CON_Printf("Usage: exec <script.cfg>\n");
        return 1;
    }

    if (depth >= MAX_EXEC_DEPTH)
    {
        CON_Printf("Scripts nested too deeply: %s\n", argv[1]);
        return 1;
    }

    // Binary mode may leave carriage returns in the lines; outside quotes Tokenise treats them as
    // blanks.
    FILE *script = fopen(argv[1], "rb");
    if (!script)
    {
        CON_Printf("Unable to open file: %s: %s\n", argv[1], strerror(errno));
        return 1;
    }

    depth++;
    std::string line;
    bool too_long;
    // Skipped and blank lines are counted as well, so the number printed is the line's place in
    // the script.
    for (int number = 1; ReadLine(script, line, too_long); number++)
    {
        if (too_long)
            CON_Printf("Line %d of %s is too long and was skipped.\n", number, argv[1]);
        else
            CON_TryCommand(line.c_str());
    }
    depth--;

    fclose(script);
    return 0;
}

static int CMD_Help(const char *const *, int)
{
    static const char *const lines[] = {
        "Welcome to the KRAG2 Console.\n",
        "\n",
        "Use the 'showcmds' command to list all commands.\n",
        "The 'showvars' command will list all variables.\n",
        "Both of these can take a keyword to match the names with.\n",
        "\n",
        "To show the value of a variable, just type its name.\n",
        "To change it, follow the name with a space and the new value.\n",
        "\n",
        "Press ESC key to close the console.\n",
        "The PGUP and PGDN keys scroll the console up and down.\n",
        "The UP and DOWN arrow keys let you recall previous commands.\n",
        "\n",
        "Have a nice day!\n",
    };
    for (const char *line : lines)
        I_Printf("%s", line);
    return 0;
}

// Serves both "map" and "warp"; words after the level name are ignored.
static int CMD_Map(const char *const *argv, int argc)
{
    if (argc <= 1)
    {
        CON_Printf("Usage: map <level>\n");
        return 0;
    }
    M_ChangeLevelCheat(argv[1]);
    return 0;
}

static int CMD_PlaySound(const char *const *argv, int argc)
{
    if (argc != 2)
    {
        CON_Printf("Usage: playsound <name>\n");
        return 1;
    }

    sfx_s *sound = sfxdefs.GetEffect(argv[1], false);
    if (!sound)
    {
        CON_Printf("No such sound: %s\n", argv[1]);
        return 1;
    }

    S_StartFX(sound, 0, nullptr, 0);
    return 0;
}

static int CMD_ResetVars(const char *const *, int)
{
    CON_ResetAllVars(false);
    M_ResetDefaults(0);
    return 0;
}

static int CMD_ShowFiles(const char *const *, int)
{
    W_ShowFiles();
    return 0;
}

static int CMD_ShowJoysticks(const char *const *, int)
{
    I_ShowJoysticks();
    return 0;
}

static int CMD_ShowLumps(const char *const *argv, int argc)
{
    // Stays -1 unless the first argument starts with a digit. Any other word there serves as a
    // placeholder, so that a pattern can follow as the second argument.
    int for_file = -1;
    if (argc >= 2 && isdigit(static_cast<unsigned char>(argv[1][0])))
        for_file = atoi(argv[1]);

    // Upper-cased so that a pattern typed in either case gives the same search. The string has to
    // live until W_ShowLumps returns, as only its pointer is passed.
    std::string pattern;
    if (argc >= 3)
        for (const char *p = argv[2]; *p; p++)
            pattern += static_cast<char>(toupper(static_cast<unsigned char>(*p)));

    W_ShowLumps(for_file, argc >= 3 ? pattern.c_str() : nullptr);
    return 0;
}

static int CMD_ShowVars(const char *const *argv, int argc)
{
    bool show_flags = false;
    const char *match = nullptr;

    // "-l" is recognised only as the first argument: "showvars -l joy" lists matching variables
    // with their flags, while "showvars joy -l" ignores the "-l".
    int arg = 1;
    if (arg < argc && strcasecmp(argv[arg], "-l") == 0)
    {
        show_flags = true;
        arg++;
    }
    if (arg < argc)
        match = argv[arg];

    I_Printf("Console Variables:\n");

    int shown = 0;
    for (const cvar_entry_t *entry = all_cvars; entry->name; entry++)
    {
        // The keyword may stand anywhere in the name and its case counts. An empty one, typed as
        // "", filters nothing.
        if (match && *match && !strstr(entry->name, match))
            continue;
        if (show_flags)
            I_Printf("  %-15s \"%s\" (%s)\n", entry->name, entry->var->str, entry->flags);
        else
            I_Printf("  %-15s \"%s\"\n", entry->name, entry->var->str);
        shown++;
    }

    if (shown == 0)
        I_Printf("Nothing matched.\n");
    return 0;
}

// Lists the table it is part of.
static int CMD_ShowCmds(const char *const *argv, int argc);

static int CMD_ScreenShot(const char *const *, int)
{
    G_DeferredScreenShot();
    return 0;
}

static int CMD_Type(const char *const *argv, int argc)
{
    if (argc != 2)
    {
        CON_Printf("Usage: type <filename.txt>\n");
        return 2;
    }

    FILE *script = fopen(argv[1], "r");
    if (!script)
    {
        CON_Printf("Unable to open '%s'! (%s)\n", argv[1], strerror(errno));
        return 3;
    }

    // A longer line arrives in pieces of up to 198 characters. No newline is added between them,
    // so the output joins up again. Printing through "%s" keeps percent signs in the file from
    // being read as formats.
    char buffer[199];
    while (fgets(buffer, sizeof(buffer), script))
        CON_Printf("%s", buffer);

    fclose(script);
    return 0;
}

static int CMD_Version(const char *const *, int)
{
    I_Printf("KRAG2 v2.0.4 ~Final~\n");
    return 0;
}

static int CMD_QuitKRAG(const char *const *, int)
{
    M_QuitKRAG(0);
    return 0;
}

// The order here is the order of the listing and of the names CON_MatchAllCmds returns. The
// closing null row ends every loop over the table, so new commands go above it.
static const con_cmd_t builtin_commands[] =
{
    { "args",          CMD_ArgList },
    { "crc",           CMD_Crc },
    { "dir",           CMD_Dir },
    { "exec",          CMD_Exec },
    { "help",          CMD_Help },
    { "map",           CMD_Map },
    { "warp",          CMD_Map },
    { "playsound",     CMD_PlaySound },
    { "resetvars",     CMD_ResetVars },
    { "showfiles",     CMD_ShowFiles },
    { "showjoysticks", CMD_ShowJoysticks },
    { "showlumps",     CMD_ShowLumps },
    { "showcmds",      CMD_ShowCmds },
    { "showvars",      CMD_ShowVars },
    { "screenshot",    CMD_ScreenShot },
    { "type",          CMD_Type },
    { "version",       CMD_Version },
    { "quit",          CMD_QuitKRAG },
    { "exit",          CMD_QuitKRAG },
    { nullptr, nullptr }
};

// Defined below the table because it walks it, and declared above because the table points to it.
static int CMD_ShowCmds(const char *const *argv, int argc)
{
    const char *match = argc > 1 ? argv[1] : nullptr;

    I_Printf("Console Commands:\n");

    bool show_all = !match || !*match;
    int shown = 0;
    for (const con_cmd_t *cmd = builtin_commands; cmd->name; cmd++)
    {
        if (!show_all && !strstr(cmd->name, match))
            continue;
        I_Printf("  %-15s\n", cmd->name);
        shown++;
    }

    if (match && shown == 0)
        I_Printf("Nothing matched.\n");
    return 0;
}

// The list receives pointers to the names in the table, which last as long as the program; the
// caller frees nothing. Earlier contents of the list are dropped.
int CON_MatchAllCmds(std::vector<const char *> &list, const char *prefix)
{
    list.clear();
    for (const con_cmd_t *cmd = builtin_commands; cmd->name; cmd++)
        if (CON_MatchPattern(cmd->name, prefix))
            list.push_back(cmd->name);
    return static_cast<int>(list.size());
}

// Splits a line into at most MAX_TOKENS words. A word in double quotes may
// hold blanks; an empty quoted word counts except in first place.
static void Tokenise(const char *line, std::vector<std::string> &tokens)
{
    const char *p = line;
    for (;;)
    {
        while (*p && isspace(static_cast<unsigned char>(*p)))
            p++;
        // Words after the sixty-fourth are dropped without a message.
        if (!*p || static_cast<int>(tokens.size()) == MAX_TOKENS)
            return;

        const char *start;
        // A quote counts only at the start of a word: a"b stays one word with its quote. There is
        // no escape for a quote inside quotes, and an unclosed one runs to the end of the line.
        if (*p == '"')
        {
            start = ++p;
            while (*p && *p != '"')
                p++;
        }
        else
        {
            start = p;
            while (*p && !isspace(static_cast<unsigned char>(*p)))
                p++;
        }

        std::string token(start, p - start);
        // The character that ended the word (closing quote or blank).
        if (*p)
            p++;

        // The first word must name something, so an empty one is passed over. Later ones are kept,
        // which lets a variable be set to empty text with "".
        if (token.empty() && tokens.empty())
            continue;
        tokens.push_back(token);
    }
}

// Commands are tried before variables, so a variable sharing a command's name could not be reached
// from here. A blank line does nothing.
void CON_TryCommand(const char *line)
{
    std::vector<std::string> tokens;
    Tokenise(line, tokens);
    if (tokens.empty())
        return;

    // These pointers lead into the strings of `tokens`, which must not be changed until the
    // handler has returned.
    std::vector<const char *> argv;
    for (const std::string &token : tokens)
        argv.push_back(token.c_str());
    int argc = static_cast<int>(argv.size());

    // The whole name has to match, in any case; abbreviations are not accepted.
    for (const con_cmd_t *cmd = builtin_commands; cmd->name; cmd++)
        if (strcasecmp(cmd->name, argv[0]) == 0)
        {
            cmd->handler(argv.data(), argc);
            return;
        }

    cvar_entry_t *entry = CON_FindVar(argv[0]);
    if (!entry)
    {
        I_Printf("Unknown console command: %s\n", argv[0]);
        return;
    }

    // One word shows the variable and two assign it. A value with blanks needs quotes: three bare
    // words count as two values and change nothing.
    if (argc == 1)
        I_Printf("%s \"%s\"\n", argv[0], entry->var->str);
    else if (argc == 2)
    {
        // An 'r' among the flags blocks assignment from typed lines and scripts alike.
        if (strchr(entry->flags, 'r'))
            I_Printf("That cvar is read only.\n");
        else
            *entry->var = argv[1];
    }
    else
        I_Printf("Can only assign one value (%d given).\n", argc - 1);
}
