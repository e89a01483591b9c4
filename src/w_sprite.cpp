// Sprite frames and rotations from user images and sprite lumps.
#include "src/w_sprite.h"

// not built yet: sprite frames.
void W_InitSprites()
{
}
