// Typing into a program's window on the tests' X display through synthetic
// key events, so that a test can drive a running engine's console.
#include "tests/support/x_keys.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstring>

#include <unistd.h>

#include "tests/support/x_window.h"

namespace krag_test
{
static KeySym SymFor(char c)
{
    switch (c)
    {
    case '\n':
        return XK_Return;
    case '\t':
        return XK_Tab;
    case '`':
        return XK_grave;
    case ' ':
        return XK_space;
    default:
        return (KeySym)(unsigned char)c;
    }
}

// The window titled `title` on the connection; 0 with the reason when the
// display or the window is missing.
static Window FindWindowFor(x_connection_c &x, const char *title, std::string *why)
{
    if (!x.dpy)
    {
        *why = "cannot open the X display";
        return 0;
    }
    Window win = FindTitledWindow(x.dpy, DefaultRootWindow(x.dpy), title);
    if (!win)
        *why = std::string("no window titled '") + title + "'";
    // Other windows that went away during the search are no concern.
    x.Failed();
    return win;
}

// Whether the requests reached the window; the reason when it went away
// while they were sent.
static bool Delivered(x_connection_c &x, const char *title, std::string *why)
{
    if (!x.Failed())
        return true;
    *why = std::string("the window titled '") + title + "' went away while the test sent to it";
    return false;
}

bool CloseWindow(const char *title, std::string *why)
{
    x_connection_c x;
    Window win = FindWindowFor(x, title, why);
    if (!win)
        return false;
    Display *dpy = x.dpy;

    XClientMessageEvent ev;
    memset(&ev, 0, sizeof(ev));
    ev.type = ClientMessage;
    ev.window = win;
    ev.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.format = 32;
    ev.data.l[0] = (long)XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    ev.data.l[1] = CurrentTime;
    XSendEvent(dpy, win, False, NoEventMask, (XEvent *)&ev);
    return Delivered(x, title, why);
}

// Sends a press and a release of each keysym, with distinct times so that a
// release is never taken for key repeat.
static void SendKeys(Display *dpy, Window win, const std::vector<KeySym> &syms)
{
    XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
    Time time = 1000;
    for (KeySym sym : syms)
    {
        XKeyEvent ev;
        memset(&ev, 0, sizeof(ev));
        ev.display = dpy;
        ev.window = win;
        ev.root = DefaultRootWindow(dpy);
        ev.subwindow = None;
        ev.same_screen = True;
        ev.keycode = XKeysymToKeycode(dpy, sym);
        ev.state = 0;

        ev.type = KeyPress;
        ev.time = time += 40;
        XSendEvent(dpy, win, True, KeyPressMask, (XEvent *)&ev);
        XFlush(dpy);
        usleep(30000);

        ev.type = KeyRelease;
        ev.time = time += 40;
        XSendEvent(dpy, win, True, KeyReleaseMask, (XEvent *)&ev);
        XFlush(dpy);
        usleep(30000);
    }
}

bool TypeIntoWindow(const char *title, const std::string &text, std::string *why)
{
    x_connection_c x;
    Window win = FindWindowFor(x, title, why);
    if (!win)
        return false;
    std::vector<KeySym> syms;
    for (char c : text)
        syms.push_back(SymFor(c));
    SendKeys(x.dpy, win, syms);
    return Delivered(x, title, why);
}

bool PressKeysInWindow(const char *title, const std::vector<std::string> &keys,
                       std::string *why)
{
    std::vector<KeySym> syms;
    for (const std::string &name : keys)
    {
        KeySym sym = XStringToKeysym(name.c_str());
        if (sym == NoSymbol)
        {
            *why = "unknown key name '" + name + "'";
            return false;
        }
        syms.push_back(sym);
    }
    x_connection_c x;
    Window win = FindWindowFor(x, title, why);
    if (!win)
        return false;
    SendKeys(x.dpy, win, syms);
    return Delivered(x, title, why);
}
}  // namespace krag_test
