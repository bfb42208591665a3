/*
 * Derives the side codes from the shape type: finite gives 1 and 2, outer the reverse, other types
 * 0 and 0.
 */
#include "operations/faces/surface_local_shape.h"

SurfaceLocalShape::SurfaceLocalShape(int shape_type)
    : type(shape_type),
      first_side(0),
      second_side(0),
      box_valid(0),
      box(),
      direction(0.0, 0.0, 0.0),
      cylinder_shape{1.0, 0.0} {
  if (shape_type == SHAPE_FINITE) {
    first_side = 1;
    second_side = 2;
  } else if (shape_type == SHAPE_OUTER) {
    first_side = 2;
    second_side = 1;
  }
}
