// Saving and loading a whole game or a hub visit.
#ifndef KRAG_G_SAVE_H
#define KRAG_G_SAVE_H

// Writes a save file of the running level and game.
bool G_SaveGameToFile(const char *path, const char *description);
// Reads a save file: a whole game, or (is_hub) only the current level.
bool G_LoadGameFromFile(const char *path, bool is_hub);

#endif
