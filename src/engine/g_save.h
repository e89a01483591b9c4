// Saving and loading a whole game or a hub visit.
#ifndef KRAG_G_SAVE_H
#define KRAG_G_SAVE_H

#include <ctime>

// Writes a save file of the running level and game and reports it saved;
// false, with the old file kept, when it could not be written whole.
bool G_SaveGameToFile(const char *path, const char *description);
// The same without the report of success, for a save that is not yet
// where it belongs (a slot's is reported once the slot holds it).
bool G_WriteGameToFile(const char *path, const char *description);
// "Game successfully saved" in the log, "Game Saved!" on the message line.
void G_ReportGameSaved(const char *path);

// Reads a save file: a whole game, or (is_hub) only the current level.
// False when the file is refused: the refusal is printed and the running
// game goes on as it was. A whole game over a running level is kept in
// memory until the file's records are all in, so a file found bad only
// part-way gives it back; with no level running (title, intermission,
// finale) such a file leaves nothing running.
bool G_LoadGameFromFile(const char *path, bool is_hub);
// Checks a whole-game file as far as it can be known without changing the
// running game; false with the refusal printed.
bool G_CheckGameFile(const char *path);
// The message of the last refusal ("" when the last load or check passed).
const char *G_LoadRefusal();

// The clock whose time dates a save (null: the system's); tests pin it.
void G_SetSaveClock(std::time_t (*clock)());

#endif
