// Save games: the generic save and load of every saved structure and
// array, and the save slots (the folders under the save directory that
// hold save games).
#ifndef KRAG_SV_MAIN_H
#define KRAG_SV_MAIN_H

#include <string>

class mapdef_c;

// Start-up: links the descriptions of the saved structures and arrays.
void SV_MainInit();

// Saving: between the globals chunk and the trailer.
void SV_BeginSave();
void SV_SaveEverything();
void SV_FinishSave();

// Loading: the structures, arrays and elements after the globals chunk.
void SV_BeginLoad(bool is_hub);
// False when the file's structures are damaged.
bool SV_LoadEverything();
// The same walk over the file without touching the game, the objects and
// players read into records of its own and checked against their ranges
// and each other: false when the file's structures or values are damaged.
// The caller then goes back to where it began.
bool SV_CheckEverything();
void SV_FinishLoad();
// Instead of SV_FinishLoad when the load stopped part-way: what was made
// for the file's arrays is dropped without being finished, so that the
// level can be taken down.
void SV_AbandonLoad();

// Slots: numbered 0 to SAVE_NUMSLOTS - 1.
constexpr int SAVE_NUMSLOTS = 1000;
// The folder name of a numbered slot, in a static buffer.
const char *SV_SlotName(int slot);
// The file name of a hub visit of that level, in a static buffer.
const char *SV_MapName(const mapdef_c *map);
// The path of a save file in a slot folder.
std::string SV_FileName(const char *folder, const char *name);
std::string SV_DirName(const char *folder);
// Makes the slot folder when missing and deletes the save files in it.
void SV_ClearSlot(const char *folder);
// Replaces the destination folder's save files by the source's: the copy
// is made in a new folder beside the destination and swapped in whole, so
// a failure leaves the destination as it was. False on failure.
bool SV_CopySlot(const char *from, const char *to);
// The copy in two steps: built beside the destination, then swapped in
// (or dropped). The destination is untouched until the swap.
bool SV_PrepareSlotCopy(const char *from, const char *to);
bool SV_CommitSlotCopy(const char *to);
void SV_AbandonSlotCopy(const char *to);
// Start-up: finishes or drops a slot swap that an interruption left.
void SV_RecoverSlots();

#endif
