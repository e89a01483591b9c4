// The configuration file: directories, tone banks, drum sets and the
// patch file of every program or drum note.
#ifndef SYNTH_SY_CONFIG_H
#define SYNTH_SY_CONFIG_H

// The patch named by the "default" keyword; empty when none.
extern char def_instr_name[256];

// 0 on success, -1 when the file cannot be opened or sources nest too
// deeply, -2 on an error in it (printed).
int read_config_file(const char *name);

#endif
