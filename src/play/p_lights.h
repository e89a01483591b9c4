// Sector lights and ambient sounds of the running level.
#ifndef KRAG_P_LIGHTS_H
#define KRAG_P_LIGHTS_H

class lightdef_c;
struct sector_s;
struct sfx_s;

// One light effect on one sector.
struct light_s
{
    const lightdef_c *type;
    sector_s *sector;
    // Tics to the next change; 0: idle, free for the next effect.
    int count;
    // The dark level (a fade's current level) and the bright level (a
    // set or fade's target).
    int minlight;
    int maxlight;
    // A glow's way: -1 darkening, +1 brightening.
    int direction;
    // Kept for save games.
    int fade_count;
};

// Starts a light effect on the sector, replacing the one it had; true.
bool EV_Lights(sector_s *sec, const lightdef_c *def);
// Sets the light of the tagged sectors; `bright` 0 means the brightest
// neighbour of the first tagged sector.
void EV_LightTurnOn(int tag, int bright);
// A new record appended to the active lights, for save games to fill.
light_s *P_NewLight();
// The active light effects, in the order they run.
int P_LightCount();
light_s *P_LightAt(int index);

// The sound starts every 8 tics at the sector.
void P_AddAmbientSFX(sector_s *sec, sfx_s *sound);

// Once a tic each.
void P_RunLights();
void P_RunAmbientSFX();

#endif
