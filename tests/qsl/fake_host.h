// A stand-in host for the definitions under test: small action tables whose
// routines carry the play code's names but do nothing, no model animations,
// and a tangent computed the way the engine computes it.
#ifndef KRAG_TESTS_QSL_FAKE_HOST_H
#define KRAG_TESTS_QSL_FAKE_HOST_H

#include <cmath>

#include "qsl/host.h"
#include "qsl/states.h"

inline void P_ActStandardLook(mobj_s *) {}
inline void P_ActStandardChase(mobj_s *) {}
inline void P_ActJump(mobj_s *) {}
inline void P_ActDLightSet(mobj_s *) {}
inline void A_Raise(mobj_s *) {}
inline void A_Lower(mobj_s *) {}
inline void A_WeaponReady(mobj_s *) {}
inline void A_WeaponShoot(mobj_s *) {}
inline void A_WeaponShootSA(mobj_s *) {}
inline void A_WeaponKick(mobj_s *) {}
inline void A_ReFire(mobj_s *) {}
inline void A_Light1(mobj_s *) {}
inline void A_SetCrosshair(mobj_s *) {}

namespace qsl_test
{
inline const actioncode_t fake_thing_actions[] = {
    { "NOTHING", nullptr, nullptr },
    { "LOOKOUT", P_ActStandardLook, nullptr },
    { "CHASE", P_ActStandardChase, nullptr },
    { "JUMP", P_ActJump, QSL_StateGetJump },
    { nullptr, nullptr, nullptr },
};

inline const actioncode_t fake_weapon_actions[] = {
    { "NOTHING", nullptr, nullptr },
    { "RAISE", A_Raise, nullptr },
    { "LOWER", A_Lower, nullptr },
    { "READY", A_WeaponReady, nullptr },
    { "SHOOT", A_WeaponShoot, QSL_StateGetAttack },
    { "SEC_SHOOT", A_WeaponShootSA, QSL_StateGetAttack },
    { "KICK", A_WeaponKick, QSL_StateGetFloat },
    { "REFIRE", A_ReFire, nullptr },
    { "DLIGHT_SET", P_ActDLightSet, QSL_StateGetInteger },
    { "LIGHT1", A_Light1, nullptr },
    { "SETCROSS", A_SetCrosshair, QSL_StateGetFrame },
    { nullptr, nullptr, nullptr },
};

inline int NoModelAnimation(const char *)
{
    return -1;
}

// The engine's tangent: a full turn of 2^32 is 2 pi.
inline float Tangent(angle_t ang)
{
    return static_cast<float>(tan(ang * (M_PI / 2147483648.0)));
}

// Filled while the test program starts, before any test reads a definition.
inline const bool fake_host_installed = [] {
    qsl_host = { fake_thing_actions, fake_weapon_actions, NoModelAnimation, Tangent, nullptr };
    return true;
}();
}

#endif
