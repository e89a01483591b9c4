// The console's interpreter: splits a line into words and runs the built-in
// command of that name, or shows or assigns the variable of that name.
#ifndef KRAG_CON_CMD_H
#define KRAG_CON_CMD_H

#include <vector>

// Interprets one line: typed at the console, read from the configuration
// file or from an exec script.
void CON_TryCommand(const char *line);

// Fills `list` with the command names, in table order, that `prefix`
// begins (case counting); returns how many.
int CON_MatchAllCmds(std::vector<const char *> &list, const char *prefix);

#endif
