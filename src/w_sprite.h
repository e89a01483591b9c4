// Sprites: the frames and rotations of every sprite name the state table
// uses, built at start-up from sprite images of the image definitions and
// from the sprite lumps of every WAD, newest first.
#ifndef KRAG_W_SPRITE_H
#define KRAG_W_SPRITE_H

void W_InitSprites();

#endif
