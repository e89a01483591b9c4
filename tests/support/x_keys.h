// Typing into a program's window on the tests' X display: key presses and
// releases sent straight to the top-level window of a given title, and the
// request to close it.
#ifndef KRAG_TESTS_X_KEYS_H
#define KRAG_TESTS_X_KEYS_H

#include <string>
#include <vector>

namespace krag_test
{
// Sends each character of `text` ('\n' is Return) as a press and a release
// to the window titled `title`; false with the reason when there is none.
bool TypeIntoWindow(const char *title, const std::string &text, std::string *why);

// Presses and releases each key named by its X key name ("Escape", "F2",
// "Down", "Return", "Tab", "y"), in turn; false with the reason when there
// is no such window or a name is unknown.
bool PressKeysInWindow(const char *title, const std::vector<std::string> &keys,
                       std::string *why);

// Asks the window titled `title` to close, as a window manager's close
// button does; false with the reason when there is no such window.
bool CloseWindow(const char *title, std::string *why);
}

#endif
