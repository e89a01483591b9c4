// The action table of thing states: each keyword a state may name, the
// play-simulation routine it runs and the parser of its argument.
#ifndef KRAG_QSL_THING_ACTIONS_H
#define KRAG_QSL_THING_ACTIONS_H

#include "qsl/states.h"

// Ends with a row whose name is null; the first row matching a keyword wins.
extern const actioncode_t thing_actions[];

#endif
