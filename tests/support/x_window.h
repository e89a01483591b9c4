// Finding a program's top-level window on the tests' X display by its title
// or, before it has one, by its class, over a connection on which a window
// that goes away between two requests is an error to report, not the end of
// the test's process.
#ifndef KRAG_TESTS_X_WINDOW_H
#define KRAG_TESTS_X_WINDOW_H

#include <X11/Xlib.h>

namespace krag_test
{
// A connection to the tests' display on which X errors are counted instead
// of fatal: the program under test may destroy or recreate its window (a
// mode change) between two of the test's requests, and Xlib's default
// handler would end the whole test process. Xlib's handler is global: one
// such connection at a time, on one thread.
class x_connection_c
{
public:
    x_connection_c();
    ~x_connection_c();
    x_connection_c(const x_connection_c &) = delete;
    x_connection_c &operator=(const x_connection_c &) = delete;

    // Whether any request since the last check has failed (waits for the
    // server's answers first).
    bool Failed();

    // Null when the display cannot be opened.
    Display *dpy = nullptr;

private:
    XErrorHandler previous = nullptr;
};

// The first window under `top` (itself included) whose name is `title`;
// 0 when there is none.
Window FindTitledWindow(Display *dpy, Window top, const char *title);
// The first window under `top` whose class hint names `res_name`, for a
// window that has no title yet; 0 when there is none.
Window FindClassWindow(Display *dpy, Window top, const char *res_name);
}

#endif
