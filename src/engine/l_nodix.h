// The engine's glue to the nodes builder: builds the GWA file of a WAD that
// has no usable GL nodes, routing the builder's messages to the log and its
// progress to the start-up screen.
#ifndef KRAG_L_NODIX_H
#define KRAG_L_NODIX_H

#include "nodix/src/nodix.h"

// Builds GL nodes for every level of `source` into the GWA file `dest`
// (V2, fast partition choice); false after logging why when it fails.
bool NB_BuildNodes(const char *source, const char *dest);

// The callback table handed to the builder.
extern const buildfuncs_t krag_build_funcs;

#endif
