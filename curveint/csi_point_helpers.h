#pragma once
// Small helpers the line and ellipse pair routines share.

#include "curveint/csi_hit_lists.h"
#include "runtime/values/vector_types.h"

// The point p + s d.
inline Point3 csi_offset_point(const Point3 &p, double s, const Vector3 &d) {
  Point3 out;
  Vector3 step;
  return point3_add_vec(out, p, vec3_scale(step, s, d));
}

// The state as seen from a surface of reversed sense when reversed is set: inside and outside
// exchanged.
inline int csi_sense_state(int state, bool reversed) { return reversed ? csi_swapped_state(state) : state; }
