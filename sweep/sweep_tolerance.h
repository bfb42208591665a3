#pragma once
// The tolerance of the profile offset a drafted sweep runs, registered at load with the value the
// resolution has then. Code below the sweep layer reads it by name through option_find.

#include "runtime/settings/named_option.h"

inline constexpr const char *SWEEP_TOLERANCE_OPTION_NAME = "sweep_tolerance";

extern NamedOption opt_sweep_tolerance;
