// Switches and buttons: the switch textures a used line flips to, and the
// buttons that flip back after a while.
#ifndef KRAG_P_SWITCH_H
#define KRAG_P_SWITCH_H

#include <vector>

struct line_s;
struct sfx_s;
class image_c;

// A pressed switch whose picture goes back when its timer runs out.
struct button_s
{
    line_s *line;
    // The surface of the line's first side: 1 upper, 2 middle, 3 lower.
    int where;
    const image_c *bimage;
    // Tics until the picture goes back; 0 marks a free record.
    int btimer;
    sfx_s *off_sound;
};

// Start-up, once the textures are known: the switch pictures.
void P_InitSwitchList();

// Flips the line's switch textures; a reusable one flips back later.
// `special_flags` is the line type's SPECIAL; `played` tells that the
// activation sound already played.
void P_ChangeSwitchTexture(line_s *line, bool reusable, int special_flags, bool played);
// The line's switch is pressed and waiting to flip back.
bool P_ButtonIsPressed(const line_s *line);
// Once a tic: pressed buttons count down and flip back.
void P_UpdateButtons();
// Level start: no button is pressed.
void P_ClearButtons();
// The button records, free ones included.
std::vector<button_s> &P_ActiveButtons();

#endif
