// Sector type definitions: what a sector special number means (secrets,
// physics, movers, lights, damage, exits, sounds and pushing), their
// container with its number cache, and the "SECTORS" kind.
#ifndef KRAG_QSL_SECTORS_H
#define KRAG_QSL_SECTORS_H

#include "qsl/lines.h"

enum sector_flag_e
{
    SECSP_WholeRegion = 0x1,
    SECSP_Proportional = 0x2,
    SECSP_PushAll = 0x8,
    SECSP_PushConstant = 0x10,
    SECSP_AirLess = 0x20,
    SECSP_Swimming = 0x40
};

class sectortype_c
{
public:
    sectortype_c();

    void Default();
    void CopyDetail(const sectortype_c &other);

    int number;
    bool secret;
    bool hub;
    float gravity;
    float friction;
    float viscosity;
    float drag;
    movplanedef_c f;
    movplanedef_c c;
    lightdef_c l;
    damage_c damage;
    int special;
    int e_exit;
    const colourmap_c *use_colourmap;
    sfx_s *ambient_sfx;
    sfx_s *splash_sfx;
    int appear;
    float push_speed;
    float push_zspeed;
    angle_t push_angle;

private:
    sectortype_c(const sectortype_c &) = delete;
    sectortype_c &operator=(const sectortype_c &) = default;
};

extern sectortype_c *default_sector;

class sectortype_container_c : public qsl_numbered_container_c<sectortype_c>
{
public:
    sectortype_container_c() : qsl_numbered_container_c<sectortype_c>(&default_sector) {}
};

extern sectortype_container_c sectortypes;

bool QSL_ReadSectors(const void *data, int size);
void QSL_SectorInit();
void QSL_SectorCleanUp();

void QSL_SectGetSpecialFlags(const char *value, void *destination);

#endif
