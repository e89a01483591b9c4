// Console variables: cvar_c, which holds one setting as an int, a float and
// a text at once, and the all_cvars table that names every variable.
#ifndef KRAG_CON_VAR_H
#define KRAG_CON_VAR_H

#include <string>
#include <vector>

class cvar_c
{
public:
    int d;
    float f;
    const char *str;
    // Grows by one on every assignment; readers poll it to notice changes.
    int modified;

    cvar_c(int value = 0);
    cvar_c(float value);
    cvar_c(const char *value);
    cvar_c(const cvar_c &other);
    ~cvar_c();

    cvar_c &operator=(int value);
    cvar_c &operator=(float value);
    cvar_c &operator=(const char *value);
    cvar_c &operator=(const std::string &value);
    cvar_c &operator=(const cvar_c &other);

private:
    // Texts of up to 23 characters live here and need no allocation.
    static constexpr int BUFSIZE = 24;
    char buffer[BUFSIZE];

    void FmtFloat(float value);
    void DoStr(const char *text);
    void FreeText();
};

// One row of all_cvars: the variable, its flag letters and its default.
// Flags: 'c' saved in the configuration file, 'r' read only at the console,
// 'h' a debugging variable that showvars -l marks.
struct cvar_entry_t
{
    const char *name;
    cvar_c *var;
    const char *flags;
    const char *default_value;
};

// Ended by a row whose fields are all null.
extern cvar_entry_t all_cvars[];

// Assigns every default as a text; with reset_counters every change
// counter is set back to 0 afterwards.
void CON_ResetAllVars(bool reset_counters = false);

// The row whose name equals `name` without regard to case, or null.
cvar_entry_t *CON_FindVar(const char *name);

// Assigns a text to the named variable when it passes the flag filter (a
// leading 'A' of the filter is skipped); refusals go to the console.
bool CON_SetVar(const char *name, const char *flags, const char *value);

// "-name value" on the command line assigns value to the variable name.
void CON_HandleProgramArgs();

// True when `pattern` is a case-sensitive prefix of `name`.
bool CON_MatchPattern(const char *name, const char *pattern);

// Fills `list` with the names, in table order, that `pattern` prefixes and
// that pass the flag filter; returns how many.
int CON_MatchAllVars(std::vector<const char *> &list, const char *pattern,
                     const char *flags);

#endif
