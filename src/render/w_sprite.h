// Sprites: the frames and rotations of every sprite name the state table
// uses, built at start-up from sprite images of the image definitions and
// from the sprite lumps of every WAD, newest first.
#ifndef KRAG_W_SPRITE_H
#define KRAG_W_SPRITE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "qsl/states.h"

class image_c;

// One frame: a single picture for all angles, or 8 or 16 rotations.
struct spriteframe_c
{
    bool finished = false;  // the frame got its pictures
    int rots = 0;           // 0 not yet known, 1, 8 or 16
    uint8_t flip[16] = {};  // slot i is drawn mirrored
    const image_c *images[16] = {};
    bool is_weapon = false;  // some weapon state shows this frame
};

class spritedef_c
{
public:
    char name[5] = {};
    // 1 + the highest frame a state uses; 0 when no frame was found.
    int numframes = 0;
    std::vector<spriteframe_c> frames;
};

// Entry 0 is no sprite and has no record.
extern std::vector<std::unique_ptr<spritedef_c>> sprites;
extern int numsprites;

void W_InitSprites();

// The finished frame, or none when it is beyond the sprite's frames or
// was never finished.
const spriteframe_c *W_GetSpriteFrame(int spr_num, int framenum);

// Whether the first state with a sprite in the ranges, range by range,
// finds a sprite that has frames.
bool W_CheckSpritesExist(const std::vector<state_range_t> &ranges);

#endif
