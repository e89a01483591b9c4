// Where things live and what gets mounted: the home, game, definition,
// cache, save and screenshot directories, the IWAD and the resource WAD,
// the data files named on the command line, and the resource WAD's version.
#ifndef KRAG_E_DIRS_H
#define KRAG_E_DIRS_H

#include <string>
#include <vector>

extern std::string home_dir;
extern std::string game_dir;
extern std::string qsl_dir;
extern std::string cfgfile;
extern std::string cache_dir;
extern std::string save_dir;
extern std::string shot_dir;
// The IWAD's file name without directory and extension.
extern std::string iwad_base;

// Where packages install IWADs, searched after the IWAD and game
// directories and before the user's data directories.
extern std::vector<std::string> iwad_install_dirs;

void InitDirectories();
void IdentifyVersion();
void AddCommandLineFiles();
void AddSingleCmdLineFile(const char *name);
void SpecialWadVerify();

#endif
