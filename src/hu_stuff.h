// The HUD message line and the chat line.
#ifndef KRAG_HU_STUFF_H
#define KRAG_HU_STUFF_H

// Shows `text` on the message line, unless the current message may not be
// overwritten.
void HU_StartMessage(const char *text);

struct event_t;

// The chat line is open and takes key events first.
extern bool chat_on;
bool HU_Responder(event_t *ev);
// The next character typed into the chat line; 0 when none.
char HU_DequeueChatChar();

// Configuration settings: messages shown on the message line; the chat key.
extern int show_messages;
extern int key_talk;

// Level start: a fresh message line. One tic of the message line.
void HU_Start();
void HU_Ticker();

void HU_Init();
void HU_Erase();
void HU_Drawer();

#endif
