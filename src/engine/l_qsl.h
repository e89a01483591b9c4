// The engine's glue to the definitions: fills the host table through which
// they bind state keywords to the play routines, find model animations and
// compute slopes.
#ifndef KRAG_L_QSL_H
#define KRAG_L_QSL_H

// Hands the definitions the engine's side of qsl_host; done before any
// definition is read.
void L_SetDefinitionHost();

#endif
