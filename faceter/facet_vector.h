#pragma once
// The faceter keeps coordinates in double arrays (vertex records, callback outputs, matrix rows).
// These carry them to and from the kernel's vector values, so that the arithmetic on them is the
// kernel's own.

#include "runtime/values/vector_types.h"

inline Vector3 fct_vec3(const double v[3]) { return Vector3(v[0], v[1], v[2]); }
inline Point3 fct_point3(const double p[3]) { return Point3(p[0], p[1], p[2]); }

inline double *fct_store3(double out[3], const Vector3 &v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
  return out;
}

// Scales v to unit length when it is at least min_length long and says whether it did; a shorter
// vector, a zero one whatever the bound, or one of undefined length is left as it is.
inline bool fct_normalise_at_least(double v[3], double min_length) {
  const Vector3 w = fct_vec3(v);
  const double length = vec3_length(w);
  if (!(length >= min_length && length > 0.0)) return false;
  Vector3 unit;
  fct_store3(v, vec3_div(unit, w, length));
  return true;
}
