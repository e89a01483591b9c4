// The play simulation's start-up, its level time and its settings.
#ifndef KRAG_P_SETUP_H
#define KRAG_P_SETUP_H

// Tics since the level started.
extern int leveltime;
// Configuration setting: obituaries are shown.
extern bool var_obituaries;

// Loads the level of currmap and spawns its things, filling the start
// lists.
void P_SetupLevel();

void P_Init();
void P_MapInit();
void P_InitSwitchList();

#endif
