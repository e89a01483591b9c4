// Saving and loading a whole game or a hub visit.
#ifndef KRAG_G_SAVE_H
#define KRAG_G_SAVE_H

#include <ctime>

// Writes a save file of the running level and game; false, with the old
// file kept, when it could not be written whole.
bool G_SaveGameToFile(const char *path, const char *description);
// Reads a save file: a whole game, or (is_hub) only the current level.
bool G_LoadGameFromFile(const char *path, bool is_hub);
// The clock whose time dates a save (null: the system's); tests pin it.
void G_SetSaveClock(std::time_t (*clock)());

#endif
