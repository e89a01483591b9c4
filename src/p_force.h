// Forces: wind, current and point pushers of the running level.
#ifndef KRAG_P_FORCE_H
#define KRAG_P_FORCE_H

// Once a tic, before the objects think.
void P_RunForces();

#endif
