// Switches and buttons: the switch textures a used line flips to, and the
// buttons that flip back after a while.
#ifndef KRAG_P_SWITCH_H
#define KRAG_P_SWITCH_H

struct line_s;

// Flips the line's switch textures; a reusable one flips back later.
// `special_flags` is the line type's SPECIAL; `played` tells that the
// activation sound already played.
void P_ChangeSwitchTexture(line_s *line, bool reusable, int special_flags, bool played);
// The line's switch is pressed and waiting to flip back.
bool P_ButtonIsPressed(const line_s *line);

#endif
