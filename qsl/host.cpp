// The definitions' view of their host: the table the host fills and the
// content-error switches it sets.
#include "qsl/host.h"

qsl_host_s qsl_host = {};

bool strict_errors = false;
bool lax_errors = false;
bool no_warnings = false;
