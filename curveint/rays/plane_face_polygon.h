#pragma once
// A plane face bounded by straight edges only, held as segments in an orthonormal frame of its
// plane, so that a point well away from the boundary is told inside from outside by the parity of
// a ray's crossings instead of the general point-in-face test. Parity tells the two sides apart
// only up to which one the face covers (an outer loop's inside, or the plane beyond a face of
// holes alone): that is taken once from point_in_face at a point beyond the face box.
#include <memory>
#include <vector>

#include "runtime/values/vector_types.h"

class Face;
class PlaneDef;

// How many resolutions a point must lie from every edge for the crossing count to answer: far
// beyond the reach of point_in_face's own boundary tolerances.
constexpr double PLANE_POLYGON_MARGIN_FACTOR = 1.0e4;

class PlaneFacePolygon {
 public:
  // Null unless the face has loops, every half-edge of them runs on a line between vertices that
  // meet its neighbours', the loops lie clear of one another and those nested an even number of
  // times run one way round and the others the other; plane is the face's surface definition.
  static std::unique_ptr<PlaneFacePolygon> make(Face *face, const PlaneDef *plane);

  // PIF_INSIDE or PIF_OUTSIDE, as point_in_face answers for the face, when the point lies in
  // the plane and farther than the margin from every edge; else PIF_UNDECIDED.
  int classify(const Point3 &point) const;

 private:
  struct Segment {
    double u0, v0, u1, v1;
  };
  // The segments of one loop, from first on in segments_.
  struct LoopRange {
    size_t first, count;
  };
  PlaneFacePolygon() = default;
  // The point's coordinates in the frame and its height over the plane.
  void frame_coordinates(const Point3 &point, double *u, double *v, double *height) const;
  // The parity (0 or 1) of the crossings of the ray from (u, v) along +u with the loops' segments
  // in range; -1 when (u, v) lies within margin of one of them.
  int crossing_parity(double u, double v, const LoopRange &range, double margin) const;

  Point3 origin_;
  UnitVector3 u_axis_, v_axis_, normal_;
  std::vector<Segment> segments_;
  int odd_answer_ = 0;   // the answer where the parity is odd
  int even_answer_ = 0;  // and where it is even
};
