// The HUD message line (the latest player message at the top centre of the
// view for four seconds; Enter shows it again), each level's HUD set-up
// and the chat interface, which sends nothing.
#ifndef KRAG_HU_STUFF_H
#define KRAG_HU_STUFF_H

#include <string>

struct event_t;
class style_c;

// Makes `text` the current message, shown for 140 tics while messages are
// on; the console gets every message either way.
void HU_StartMessage(const char *text);

// The chat line is open and takes key events first; nothing opens it.
extern bool chat_on;
bool HU_Responder(event_t *ev);
void HU_QueueChatChar(char c);
// The next character typed into the chat line; always 0.
char HU_DequeueChatChar();

// Configuration settings: messages shown on the message line; the chat key.
extern int show_messages;
extern int key_talk;

// The current level's title, and the style of the automap's texts.
extern std::string w_map_title;
extern style_c *automap_style;

// Level start: a fresh message line and the level's title. One tic of the
// message line.
void HU_Start();
void HU_Ticker();

void HU_Init();
void HU_Erase();
void HU_Drawer();

// What the message line shows now; empty when it is off.
const char *HU_CurrentMessage();

#endif
