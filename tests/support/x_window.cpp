// Finding a program's top-level window on the tests' X display by its title
// or its class.
#include "tests/support/x_window.h"

#include <X11/Xutil.h>

#include <cstring>

namespace krag_test
{
// Finds a window by walking the window tree depth first, and keeps a display connection on which X
// errors only raise this one counter, shared by the whole process. The constructor installs the
// counting handler, Failed() reads and clears the count, and the destructor puts the previous
// handler back. Both public searches run the same walk and differ only in the predicate they hand
// to it.
static int x_errors = 0;

static int CountError(Display *, XErrorEvent *)
{
    x_errors++;
    return 0;
}

x_connection_c::x_connection_c()
{
    previous = XSetErrorHandler(CountError);
    // Errors counted on an earlier connection must not show up in this one's first Failed().
    x_errors = 0;
    dpy = XOpenDisplay(nullptr);
}

x_connection_c::~x_connection_c()
{
    // Errors of requests still on their way arrive before the handler goes.
    if (dpy)
    {
        XSync(dpy, False);
        XCloseDisplay(dpy);
    }
    XSetErrorHandler(previous);
}

bool x_connection_c::Failed()
{
    if (dpy)
        XSync(dpy, False);
    const bool failed = x_errors > 0;
    x_errors = 0;
    return failed;
}

static bool TitleIs(Display *dpy, Window win, const char *title)
{
    char *name = nullptr;
    // A window without a title, or one already destroyed, simply doesn't match.
    if (!XFetchName(dpy, win, &name) || !name)
        return false;
    bool match = strcmp(name, title) == 0;
    XFree(name);
    return match;
}

static bool ClassIs(Display *dpy, Window win, const char *res_name)
{
    XClassHint hint;
    if (!XGetClassHint(dpy, win, &hint))
        return false;
    bool match = hint.res_name && strcmp(hint.res_name, res_name) == 0;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return match;
}

// The first window under `top` (itself included) that `match` accepts.
static Window FindWindow(Display *dpy, Window top, bool (*match)(Display *, Window, const char *),
                         const char *key)
{
    if (match(dpy, top, key))
        return top;

    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    // The query fails for a window destroyed since its parent was listed; that branch yields 0 and
    // the caller goes on with the siblings.
    if (XQueryTree(dpy, top, &root, &parent, &children, &count))
    {
        for (unsigned int i = 0; i < count && !found; i++)
            found = FindWindow(dpy, children[i], match, key);
        if (children)
            XFree(children);
    }
    return found;
}

Window FindTitledWindow(Display *dpy, Window top, const char *title)
{
    return FindWindow(dpy, top, TitleIs, title);
}

Window FindClassWindow(Display *dpy, Window top, const char *res_name)
{
    return FindWindow(dpy, top, ClassIs, res_name);
}
}
