#include "sweep/sweep_tolerance.h"

#include "runtime/settings/tolerance.h"

// The drafted sweep sets it before each offset and back to the resolution afterwards.
NamedOption opt_sweep_tolerance(SWEEP_TOLERANCE_OPTION_NAME, g_resolution);
