// Grabbing what a program's window shows on the tests' X display.
#include "tests/support/x_grab.h"

#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

#include "plib/image_data.h"
#include "plib/image_png.h"
#include "tests/support/x_window.h"

namespace krag_test
{
// The position of a colour channel in a pixel value, from its mask.
static int MaskShift(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1))
    {
        mask >>= 1;
        shift++;
    }
    return shift;
}

// Reads the window found by `find` (its title or class in `key`).
static bool Grab(Window (*find)(Display *, Window, const char *), const char *key,
                 const char *what, std::vector<unsigned char> *rgb, int *w, int *h,
                 std::string *why)
{
    // The window may go away (a mode change) at any step: each failed
    // request is a window not found or not readable.
    x_connection_c x;
    Display *dpy = x.dpy;
    if (!dpy)
    {
        *why = "cannot open the X display";
        return false;
    }
    Window win = find(dpy, DefaultRootWindow(dpy), key);
    XWindowAttributes attr;
    if (!win || !XGetWindowAttributes(dpy, win, &attr))
    {
        *why = std::string("no window ") + what + " '" + key + "'";
        return false;
    }
    // A window not mapped yet has no picture to read.
    if (attr.map_state != IsViewable)
    {
        *why = std::string("the window ") + what + " '" + key + "' is not shown";
        return false;
    }

    XImage *image = XGetImage(dpy, win, 0, 0, attr.width, attr.height, AllPlanes, ZPixmap);
    if (!image)
    {
        *why = "XGetImage failed";
        return false;
    }

    *w = attr.width;
    *h = attr.height;
    rgb->assign((size_t)attr.width * attr.height * 3, 0);
    int shifts[3] = { MaskShift(image->red_mask), MaskShift(image->green_mask),
                      MaskShift(image->blue_mask) };
    unsigned long masks[3] = { image->red_mask, image->green_mask, image->blue_mask };
    for (int y = 0; y < attr.height; y++)
        for (int x = 0; x < attr.width; x++)
        {
            unsigned long pixel = XGetPixel(image, x, y);
            unsigned char *out = rgb->data() + ((size_t)y * attr.width + x) * 3;
            for (int c = 0; c < 3; c++)
            {
                unsigned long top = masks[c] >> shifts[c];
                out[c] = (unsigned char)(((pixel & masks[c]) >> shifts[c]) * 255 / (top ? top : 1));
            }
        }
    XDestroyImage(image);
    return true;
}

bool GrabWindow(const char *title, std::vector<unsigned char> *rgb, int *w, int *h,
                std::string *why)
{
    return Grab(FindTitledWindow, title, "titled", rgb, w, h, why);
}

bool GrabClassWindow(const char *res_name, std::vector<unsigned char> *rgb, int *w, int *h,
                     std::string *why)
{
    return Grab(FindClassWindow, res_name, "of class", rgb, w, h, why);
}

bool SaveGrabPNG(const std::string &path, const std::vector<unsigned char> &rgb, int w, int h)
{
    // Blocks keep the bottom row first.
    plib::image_data_c img(w, h, 3);
    for (int y = 0; y < h; y++)
        memcpy(img.pixels + (size_t)(h - 1 - y) * w * 3, rgb.data() + (size_t)y * w * 3,
               (size_t)w * 3);
    FILE *fp = fopen(path.c_str(), "wb");
    if (!fp)
        return false;
    bool ok = plib::PNG_Save(fp, &img, 6);
    return fclose(fp) == 0 && ok;
}
}
