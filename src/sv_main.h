// Save slots: the folders under the save directory that hold save games.
#ifndef KRAG_SV_MAIN_H
#define KRAG_SV_MAIN_H

#include <string>

// Makes the slot folder when missing and deletes the save files in it.
void SV_ClearSlot(const char *folder);

class mapdef_c;

// Copies every file of one slot folder into another.
void SV_CopySlot(const char *from, const char *to);
// The folder name of a numbered slot.
const char *SV_SlotName(int slot);
// The path of a save file in a slot.
std::string SV_FileName(const char *slot, const char *name);
// The file name of a hub visit of that level.
const char *SV_MapName(const mapdef_c *map);

// Reading a save file: open, check the header and the contents, close.
bool SV_OpenReadFile(const char *path);
bool SV_VerifyHeader(int *version);
bool SV_VerifyContents();
void SV_CloseReadFile();

// Start-up: the field tables of the saved structures.
void SV_MainInit();

#endif
