// Vertical gaps and extra floors: the open height ranges through lines and
// sectors.
#ifndef KRAG_P_GAPS_H
#define KRAG_P_GAPS_H

struct sector_s;

// Recomputes the sector's sight gaps and the gaps of its lines.
void P_RecomputeGapsAroundSector(sector_s *sec);

#endif
