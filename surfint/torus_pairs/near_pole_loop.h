#pragma once
// The small loop a smooth surface passing just beside a torus's pole cuts round it. Near the pole
// the torus is its tangent cone there and the other surface its tangent plane at its point nearest
// the pole. A plane that, moved through the pole, would meet the cone there alone cuts it in a
// loop round the pole when it lies on the nappe's side of the pole, and nowhere near when it lies
// on the other. Such a loop lies in a strip along the torus's collapsed edge, where no seed or box
// edge of the marcher need meet it: a march that missed it is run again from a start on it, and
// the traced answer must hold it.
#include "runtime/values/vector_types.h"

class SurfaceDef;
class TorusDef;
struct SurfaceIntersection;

struct NearPoleLoop {
  bool expected = false;  // the local picture says the loop exists
  bool started = false;   // start holds a point of it, on both surfaces
  Point3 start;
  double size = 0.0;      // the farthest the loop reaches from the pole, to first order
};

// The loop round the pole (at tube angle pole_u of the torus's edge that collapses there) cut by
// other, which passes the pole at a distance above the resolution and at most reach. Nothing is
// expected where other passes farther or through the pole, lies on the far side of it, or where
// its tangent plane comes within the direction tolerance of touching the tangent cone (the next
// orders decide there) or the loop would reach beyond reach. The start is on the torus's
// parameter line of constant v at a share of its v range that box cuts avoid, found by bisection.
NearPoleLoop near_pole_loop(const TorusDef *torus, const Point3 &pole, double pole_u, const SurfaceDef *other,
                            double reach);

// False when loop is expected and no curve of list passes within twice its size (and the fit
// tolerance) of the pole: the answer would lack it.
bool near_pole_loop_traced(const SurfaceIntersection *list, const NearPoleLoop &loop, const Point3 &pole);
