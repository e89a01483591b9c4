// Save slots: the folders under the save directory that hold save games.
#ifndef KRAG_SV_MAIN_H
#define KRAG_SV_MAIN_H

// Makes the slot folder when missing and deletes the save files in it.
void SV_ClearSlot(const char *folder);

// Start-up: the field tables of the saved structures.
void SV_MainInit();

#endif
