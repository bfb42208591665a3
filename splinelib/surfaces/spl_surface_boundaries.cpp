// Boundary flags of a newly made surface: the sides of the net that collapse to one point.

#include "splinelib/spline_library.h"

void spl_surf_mark_boundaries(SplSurface *surface) {
  // A side is degenerate exactly when its whole control line coincides; the flag words are
  // computed by the same test that the net constructors apply.
  spl_surf_set_boundary_flags(surface);
}
