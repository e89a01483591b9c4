// Grabbing what a program's window shows on the tests' X display, as the
// display has it (XGetImage), so a test sees the frames the program swapped.
#ifndef KRAG_TESTS_X_GRAB_H
#define KRAG_TESTS_X_GRAB_H

#include <string>
#include <vector>

namespace krag_test
{
// The picture of the window titled `title`: 3 bytes (R G B) a pixel, top
// row first, into `rgb`, `w` and `h`; false with the reason when there is
// no such window or it cannot be read.
bool GrabWindow(const char *title, std::vector<unsigned char> *rgb, int *w, int *h,
                std::string *why);

// The same for the window whose class hint names `res_name`, for a
// program whose window has no title yet.
bool GrabClassWindow(const char *res_name, std::vector<unsigned char> *rgb, int *w, int *h,
                     std::string *why);

// Writes a grabbed picture as a PNG, for a person to look at.
bool SaveGrabPNG(const std::string &path, const std::vector<unsigned char> &rgb, int w, int h);
}

#endif
