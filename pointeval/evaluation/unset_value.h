#pragma once
// The marker of a double not yet computed: a large finite positive value above every distance,
// squared distance, tolerance and parameter the kernel computes. It is only copied and compared,
// so minimum searches may also start from it.
#include "runtime/values/param2.h"

inline constexpr double g_unset_double = 1.0e300;
inline constexpr Param2 g_unset_param2 = Param2(g_unset_double, g_unset_double);
