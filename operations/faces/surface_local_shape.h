#pragma once
// SurfaceLocalShape: how a loop lies on its face's surface, the summary that lets a containment
// question against the loop be answered from a box before any ray is fired.
#include "runtime/values/param_box.h"
#include "runtime/values/vector_types.h"

// type: what a point far away on the surface is to the loop.
enum SurfaceLocalShapeType : int {
  SHAPE_UNCLASSIFIED = 0,
  SHAPE_FINITE = 1,   // the loop bounds a finite region: a far point lies outside
  SHAPE_OUTER = 2,    // the loop bounds the outer part: a far point lies inside
  SHAPE_AROUND = 3,   // the loop winds around the surface about `direction`
};

struct SurfaceLocalShape {
  // The box empty, the side codes those of the type (0 and 0 for unclassified, around and any
  // other value), the box not valid.
  explicit SurfaceLocalShape(int shape_type);

  int type;
  int first_side;
  int second_side;
  int box_valid;   // 1: box holds the loop's parameter-space box, direction a parameter direction
  ParamBox box;
  Vector3 direction;  // for SHAPE_AROUND; with box_valid, (x, y) is a direction in (u, v)
  // Shape values (cosine, sine) of the cylinder about a surface axis through a circle, copied
  // along with the record.
  double cylinder_shape[2];
};
