// The start-up splash screen (-showsplash): coloured stars streaming out of
// the middle of the screen behind a black stencil whose holes spell the
// program's name, and a logo fading in and out below it, for about three
// seconds. Everything is generated or unpacked from built-in tables.
#ifndef KRAG_HU_SPLASH_H
#define KRAG_HU_SPLASH_H

#include <deque>

namespace plib
{
class image_data_c;
}

struct splash_star_t
{
    // Virtual position, 320 by 200.
    float x, y;
    // The splash time in milliseconds it was made at.
    float birth;
    float size;
    float r, g, b;
};

// Builds the textures, runs the splash to its end and deletes them.
void E_SplashScreen();

// The steps of E_SplashScreen: the textures and a fresh count of stars for
// a splash of colour scheme `color` (0..7: bit 4 full red, 2 full green,
// 1 full blue, a cleared bit halves that component; 0 grey); one frame for
// the time since the splash began, true when it is over; the textures
// deleted.
void E_SplashBegin(int color);
bool E_DrawSplash(int millies);
void E_SplashEnd();

// The stars in sight or about to be, oldest first.
const std::deque<splash_star_t> &E_SplashStars();
// How many stars were made since the splash began.
int E_SplashStarsMade();

// The 128 x 128 glow of one star and the 256 x 32 logo, as RGB blocks.
plib::image_data_c *E_SplashStarImage();
plib::image_data_c *E_SplashLogoImage();

#endif
