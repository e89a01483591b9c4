// The HUD message line and the chat line.
#include "src/hu_stuff.h"

// not built yet: the message line and chat; messages reach only the console for now, and the chat line never opens.
bool chat_on = false;

void HU_StartMessage(const char *)
{
}

bool HU_Responder(event_t *)
{
    return false;
}

char HU_DequeueChatChar()
{
    return 0;
}

int show_messages = 1;
int key_talk = 0x74;

// not built yet: the message line's start-up and drawing.
void HU_Init()
{
}

void HU_Erase()
{
}

void HU_Drawer()
{
}

// not built yet: the message line's level start and tic.
void HU_Start()
{
}

void HU_Ticker()
{
}
