// Finding a program's top-level window on the tests' X display by its title
// or its class.
#include "tests/support/x_window.h"

#include <X11/Xutil.h>

#include <cstring>

namespace krag_test
{
Window FindTitledWindow(Display *dpy, Window top, const char *title)
{
    char *name = nullptr;
    if (XFetchName(dpy, top, &name) && name)
    {
        bool match = strcmp(name, title) == 0;
        XFree(name);
        if (match)
            return top;
    }

    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(dpy, top, &root, &parent, &children, &count))
    {
        for (unsigned int i = 0; i < count && !found; i++)
            found = FindTitledWindow(dpy, children[i], title);
        if (children)
            XFree(children);
    }
    return found;
}

Window FindClassWindow(Display *dpy, Window top, const char *res_name)
{
    XClassHint hint;
    if (XGetClassHint(dpy, top, &hint))
    {
        bool match = hint.res_name && strcmp(hint.res_name, res_name) == 0;
        XFree(hint.res_name);
        XFree(hint.res_class);
        if (match)
            return top;
    }

    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(dpy, top, &root, &parent, &children, &count))
    {
        for (unsigned int i = 0; i < count && !found; i++)
            found = FindClassWindow(dpy, children[i], res_name);
        if (children)
            XFree(children);
    }
    return found;
}
}
