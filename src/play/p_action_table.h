// The action tables of thing and weapon states: the keywords that states
// name, with the play routines they run and the parsers of their arguments.
#ifndef KRAG_P_ACTION_TABLE_H
#define KRAG_P_ACTION_TABLE_H

#include "qsl/states.h"

// Each ends with a row whose name is null; the first row matching a
// keyword wins.
extern const actioncode_t thing_actions[];
extern const actioncode_t weapon_actions[];

#endif
