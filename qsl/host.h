// What the definitions need from the program that reads them: where their
// messages go and the switches that rule content errors, the play code's
// action routines that state keywords bind to, the model animations, and
// the angle maths. The definitions reach nothing of their host but this.
#ifndef KRAG_QSL_HOST_H
#define KRAG_QSL_HOST_H

#include "plib/math_angle.h"
#include "plib/report.h"

using plib::angle_t;

// Messages go through the base library's reporting seam, which the host
// hooks. These switches, set by the host, decide what a content problem
// does: end the program, pass silently, or pass without a warning.
extern bool strict_errors;
extern bool lax_errors;
extern bool no_warnings;

struct actioncode_t;

// The host fills every member before the first definition is read.
struct qsl_host_s
{
    // The keywords of thing and of weapon states with the play routines
    // they run; each table ends with a row whose name is null.
    const actioncode_t *thing_actions;
    const actioncode_t *weapon_actions;

    // The number of the model animation in the lump of that name, loaded
    // on first use; -1 when there is no such lump.
    int (*model_animation)(const char *lumpname);

    // The tangent of an angle exactly as the play simulation computes it,
    // so that slopes read from definitions match the game's own.
    float (*tangent)(angle_t ang);

    // Called after every entry, so that the host can stop a long read (a
    // quit signal ends the program there); null when it has nothing to do.
    void (*between_entries)();
};
extern qsl_host_s qsl_host;

#endif
