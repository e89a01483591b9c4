// Finding a program's top-level window on the tests' X display by its title
// or, before it has one, by its class.
#ifndef KRAG_TESTS_X_WINDOW_H
#define KRAG_TESTS_X_WINDOW_H

#include <X11/Xlib.h>

namespace krag_test
{
// The first window under `top` (itself included) whose name is `title`;
// 0 when there is none.
Window FindTitledWindow(Display *dpy, Window top, const char *title);
// The first window under `top` whose class hint names `res_name`, for a
// window that has no title yet; 0 when there is none.
Window FindClassWindow(Display *dpy, Window top, const char *res_name);
}

#endif
