// Sector lights and ambient sounds of the running level.
#ifndef KRAG_P_LIGHTS_H
#define KRAG_P_LIGHTS_H

// Once a tic each.
void P_RunLights();
void P_RunAmbientSFX();

#endif
