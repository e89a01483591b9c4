// Forces: wind, current and point pushers of the running level.
#ifndef KRAG_P_FORCE_H
#define KRAG_P_FORCE_H

#include <vector>

struct sector_s;

// One force of a sector that has the generalised push bit.
struct force_s
{
    bool is_point;
    // A sector force above the floor (wind), else at the floor (current).
    bool is_wind;
    // Centre, reach and strength of a point force.
    float point[3];
    float radius;
    float magnitude;
    // The momentum a sector force adds per tic.
    float mag[2];
    sector_s *sector;
};

// Owns its records: the level's end frees them, and the program's end those
// a last level left.
struct force_list_s : std::vector<force_s *>
{
    ~force_list_s();
};
extern force_list_s active_forces;

// A wind or current over the sector along (dx, dy), the control line's
// vector.
void P_AddSectorForce(sector_s *sec, bool is_wind, float dx, float dy);
// A point force at every point-force thing in the sector, reaching twice
// `length`.
void P_AddPointForce(sector_s *sec, float length);

// Once a tic, before the objects think.
void P_RunForces();

#endif
