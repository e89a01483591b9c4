// Reads the synthesizer's configuration: "dir" lines extend the search
// path, "bank" and "drumset" lines choose the bank that the following
// program lines fill, "source" lines read further files.
#include "synth/sy_config.h"

#include "synth/sy_common.h"
#include "synth/sy_instrum.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

// Parses configuration text line by line: split_words cuts a line into words and config_line acts
// on the first of them. Program lines fill entries of the bank chosen by the latest "bank" or
// "drumset" line of the same file, so that choice must come first. A "source" line calls
// read_config_file again, with rcf_count tracking the depth. The results are left in tonebank,
// drumset, the search path and def_instr_name; patches are named here but not loaded.
char def_instr_name[256];

namespace
{
constexpr int MAX_WORDS = 10;
constexpr int MAX_AMPLIFICATION = 800;
// A file that sources itself is read again at each level until this depth.
constexpr int MAX_SOURCE_NESTING = 50;

// How many source keywords are open above the current file. config_line raises and lowers it
// around each nested read, whatever that read returns.
int rcf_count;

// The leading decimal digits of a word, clamped to the range of int so
// that a huge number is simply out of range.
long read_decimal(const char *text)
{
    // strtol gives 0 for a word without digits, so the amp and note options test the first
    // character themselves.
    long value = strtol(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return value;
}

ToneBank *new_bank()
{
    // Zero filling leaves every name and instrument null, which is how the loader recognises an
    // entry that no program line has filled.
    ToneBank *bank = static_cast<ToneBank *>(safe_malloc(sizeof(ToneBank)));
    memset(bank, 0, sizeof(ToneBank));
    return bank;
}

int split_words(char *line, char *words[MAX_WORDS])
{
    static const char separators[] = " \t\r\n\xA0";
    int count = 0;
    // strtok cuts the line in place and keeps its position in hidden shared state. All words are
    // gathered before any is acted on, because a source keyword starts a nested read that calls
    // strtok again. Words past the tenth are dropped.
    for (char *word = strtok(line, separators); word && count < MAX_WORDS;
         word = strtok(nullptr, separators))
    {
        // A # opens a comment just at the start of a word; inside one, as in a#b, it is ordinary
        // text.
        if (word[0] == '#')
            break;
        words[count++] = word;
    }
    return count;
}

// Applies one name=value option of a program line; false after printing
// why it is wrong.
bool apply_option(ToneBankEntry &entry, char *word, const char *file, int line)
{
    char *equals = strchr(word, '=');
    if (!equals)
    {
        ctl_msg(CMSG_ERROR, 0, "%s: line %d: bad patch option %s\n", file, line, word);
        return false;
    }
    *equals = 0;
    const char *value = equals + 1;
    if (!strcmp(word, "amp"))
    {
        long amp = read_decimal(value);
        // The digit test turns away an empty value, which read_decimal would report as a valid 0.
        if (!isdigit(static_cast<unsigned char>(value[0])) || amp < 0 || amp > MAX_AMPLIFICATION)
        {
            ctl_msg(CMSG_ERROR, 0, "%s: line %d: amplification must be between 0 and %d\n",
                    file, line, MAX_AMPLIFICATION);
            return false;
        }
        entry.amp = static_cast<int>(amp);
    }
    else if (!strcmp(word, "note"))
    {
        long note = read_decimal(value);
        if (!isdigit(static_cast<unsigned char>(value[0])) || note < 0 || note > 127)
        {
            ctl_msg(CMSG_ERROR, 0, "%s: line %d: note must be between 0 and 127\n", file, line);
            return false;
        }
        entry.note = static_cast<int>(note);
    }
    else if (!strcmp(word, "pan"))
    {
        long long pan;
        if (!strcmp(value, "center"))
            pan = 64;
        else if (!strcmp(value, "left"))
            pan = 0;
        else if (!strcmp(value, "right"))
            pan = 127;
        else
        {
            // Maps -100..100 to 0..127: -100 gives 0, 0 gives 10000 / 157 = 63 and 100 gives 20000
            // / 157 = 127. The LL keeps the product from overflowing where long has 32 bits and
            // the word was clamped to INT_MAX.
            pan = (read_decimal(value) + 100LL) * 100 / 157;
            bool numeric = value[0] == '-' || isdigit(static_cast<unsigned char>(value[0]));
            if (pan < 0 || pan > 127 || (pan == 0 && !numeric))
            {
                ctl_msg(CMSG_ERROR, 0,
                        "%s: line %d: panning must be left, right, center, or between -100 and 100\n",
                        file, line);
                return false;
            }
        }
        entry.pan = static_cast<int>(pan);
    }
    else if (!strcmp(word, "keep"))
    {
        // The strip fields have three states: 0 keeps, 1 strips, and -1, set by program_line,
        // leaves the choice to the loader.
        if (!strcmp(value, "env"))
            entry.strip_envelope = 0;
        else if (!strcmp(value, "loop"))
            entry.strip_loop = 0;
        else
        {
            ctl_msg(CMSG_ERROR, 0, "%s: line %d: keep must be env or loop\n", file, line);
            return false;
        }
    }
    else if (!strcmp(word, "strip"))
    {
        if (!strcmp(value, "env"))
            entry.strip_envelope = 1;
        else if (!strcmp(value, "loop"))
            entry.strip_loop = 1;
        else if (!strcmp(value, "tail"))
            entry.strip_tail = 1;
        else
        {
            ctl_msg(CMSG_ERROR, 0, "%s: line %d: strip must be env, loop, or tail\n", file, line);
            return false;
        }
    }
    else
    {
        *equals = '=';
        ctl_msg(CMSG_ERROR, 0, "%s: line %d: bad patch option %s\n", file, line, word);
        return false;
    }
    return true;
}

bool program_line(ToneBank *bank, char **words, int count, const char *file, int line)
{
    long number = read_decimal(words[0]);
    if (number < 0 || number > 127)
    {
        ctl_msg(CMSG_ERROR, 0, "%s: line %d: Program must be between 0 and 127\n", file, line);
        return false;
    }
    if (!bank)
    {
        ctl_msg(CMSG_ERROR, 0, "%s: line %d: Must specify tone bank or drum set before assignment\n",
                file, line);
        return false;
    }
    ToneBankEntry &entry = bank->tone[number];
    // A later line for the same program replaces the earlier one, its options included, so the old
    // name is released first.
    free(entry.name);
    entry.name = safe_strdup(words[1]);
    entry.note = entry.amp = entry.pan = -1;
    entry.strip_loop = entry.strip_envelope = entry.strip_tail = -1;
    for (int i = 2; i < count; i++)
        if (!apply_option(entry, words[i], file, line))
            return false;
    return true;
}

// Makes bank `number` of `banks` current, creating it empty when missing.
bool select_bank(ToneBank **banks, ToneBank *&current, char **words, int count,
                 const char *missing, const char *range, const char *file, int line)
{
    if (count < 2)
    {
        ctl_msg(CMSG_ERROR, 0, missing, file, line);
        return false;
    }
    long number = read_decimal(words[1]);
    if (number < 0 || number > 127)
    {
        ctl_msg(CMSG_ERROR, 0, range, file, line);
        return false;
    }
    // An existing bank is reused with its entries, so several files can fill one bank.
    if (!banks[number])
        banks[number] = new_bank();
    current = banks[number];
    return true;
}

// One line of a configuration file; false on an error that ends the file.
bool config_line(char **words, int count, ToneBank *&bank, const char *file, int line)
{
    const char *keyword = words[0];
    if (!strcmp(keyword, "map") || !strcmp(keyword, "opt"))
        return true;
    if (!strcmp(keyword, "dir"))
    {
        if (count < 2)
        {
            ctl_msg(CMSG_ERROR, 0, "%s: line %d: No directory given\n", file, line);
            return false;
        }
        // Each word is added in turn, so the last directory on the line is searched first.
        for (int i = 1; i < count; i++)
            add_to_pathlist(words[i]);
        return true;
    }
    if (!strcmp(keyword, "source"))
    {
        if (count < 2)
        {
            ctl_msg(CMSG_ERROR, 0, "%s: line %d: No file name given\n", file, line);
            return false;
        }
        for (int i = 1; i < count; i++)
        {
            // The nested result is not used: a source that fails has printed its message, and this
            // file goes on with its next word.
            rcf_count++;
            read_config_file(words[i]);
            rcf_count--;
        }
        return true;
    }
    if (!strcmp(keyword, "default"))
    {
        if (count != 2)
        {
            ctl_msg(CMSG_ERROR, 0, "%s: line %d: Must specify exactly one patch name\n", file, line);
            return false;
        }
        strncpy(def_instr_name, words[1], sizeof(def_instr_name) - 1);
        def_instr_name[sizeof(def_instr_name) - 1] = 0;
        return true;
    }
    if (!strcmp(keyword, "drumset"))
        return select_bank(drumset, bank, words, count, "%s: line %d: No drum set number given\n",
                           "%s: line %d: Drum set must be between 0 and 127\n", file, line);
    if (!strcmp(keyword, "bank"))
        return select_bank(tonebank, bank, words, count, "%s: line %d: No bank number given\n",
                           "%s: line %d: Tone bank must be between 0 and 127\n", file, line);
    if (!strcmp(keyword, "soundfont"))
    {
        ctl_msg(CMSG_ERROR, 0, "SoundFonts (SF2 files) are not supported.\n");
        return false;
    }
    // Reached after the keywords have been ruled out; a number without a patch name falls through
    // to the syntax error.
    if (isdigit(static_cast<unsigned char>(keyword[0])) && count >= 2)
        return program_line(bank, words, count, file, line);
    ctl_msg(CMSG_ERROR, 0, "%s: line %d: syntax error\n", file, line);
    return false;
}
}

int read_config_file(const char *name)
{
    if (rcf_count > MAX_SOURCE_NESTING)
    {
        ctl_msg(CMSG_ERROR, 0, "Probable source loop in configuration files");
        return -1;
    }
    FILE *file = open_file_via_paths(name, 2);
    if (!file)
        return -1;
    // The current bank belongs to the file being read, not to its sources.
    ToneBank *bank = nullptr;
    // Local to each call, so the words of an outer line, which include the name being read, stay
    // intact during a nested read.
    char text[1024];
    int line = 0;
    while (fgets(text, sizeof(text), file))
    {
        line++;
        char *words[MAX_WORDS];
        int count = split_words(text, words);
        if (count == 0)
            continue;
        if (!config_line(words, count, bank, name, line))
        {
            fclose(file);
            return -2;
        }
    }
    // fgets returns null at the end and on a read error alike, and the stream must be asked before
    // it is closed.
    bool failed = ferror(file);
    fclose(file);
    if (failed)
    {
        ctl_msg(CMSG_ERROR, 0, "Can't read from %s\n", name);
        return -2;
    }
    return 0;
}
