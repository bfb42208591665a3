#pragma once
// MarchProblem: what the surface marcher intersects. A subclass answers every question that
// depends on the surfaces (the curve of a parameter line, where such a line meets the
// intersection, the points to start from, how to make a point record, whether two points may be
// joined, how to turn a traced chain or a single point into SurfaceIntersection records); the
// SurfaceMarcher it owns does the subdivision. Subclasses are made by their makers on the stack
// or the heap; the base is never made alone.

#include "runtime/values/box3.h"
#include "runtime/values/intersection_point.h"
#include "runtime/values/param2.h"
#include "runtime/values/vector_types.h"
#include "surfint/marching/march_constants.h"
#include "surfint/marching/march_point.h"

class CurveFitter;
class SurfaceDef;
class SurfaceMarcher;
struct SurfaceIntersection;

// The sense code of a side.
enum MarchSense : int {
  MARCH_SENSE_REVERSED = 0,  // the normal is opposite to Su x Sv
  MARCH_SENSE_ABSENT = 1,    // the side takes no part in the marching
  MARCH_SENSE_ALONG = 2,     // the normal is along Su x Sv
};

// One surface of a problem.
struct MarchSide {
  // Not owned; kept even when the side is made absent (a pair problem reads it), null only for
  // a null surface.
  const SurfaceDef *surface = nullptr;
  int sense = MARCH_SENSE_ABSENT;  // a MarchSense
  double period_u;                 // MARCH_DEFAULT_CONSTANT when not periodic or absent
  double period_v;

  MarchSide();
  bool present() const { return sense != MARCH_SENSE_ABSENT; }
};

class MarchProblem {
 public:
  // Both sides absent.
  MarchProblem();
  // Side i is present when its surface is not null and which is -1 or i: a null a makes which 1,
  // else a null b makes it 0, else a which above 1 becomes -1.
  MarchProblem(const SurfaceDef *a, const SurfaceDef *b, int which);
  // Deletes the marcher and every record still in the result list.
  virtual ~MarchProblem();
  MarchProblem(const MarchProblem &) = delete;
  MarchProblem &operator=(const MarchProblem &) = delete;

  // Fills the line's curve: the side's iso-parameter curve at the line's value (constant u for
  // codes 0 and 2, constant v for 1 and 3), trimmed to the line's range where it can be cut.
  virtual void make_line_curve(MarchLine *line);
  // Where the line's curve meets the intersection, in any order, each with its curve parameter,
  // the range of a spread contact, and the (u, v) on the other side's surface when known. The
  // list belongs to the caller.
  virtual IntersectionPoint *line_hits(MarchLine *line, SurfaceMarcher *marcher) = 0;
  // A branch of a start point inside the marcher's box to cut the box through (kind 3 or 5 for
  // side 0, 4 or 6 for side 1), already added to the marcher's point list; null when none.
  // Base: null.
  virtual MarchPoint *start_point(SurfaceMarcher *marcher);
  // The curve point at a position with its parameters on side 0 and side 1 (either may be null)
  // and kind, with its branches; null when the kind or the geometry gives no point.
  virtual MarchCurvePoint *make_point(const Point3 *position, const Param2 *a, const Param2 *b,
                                      int kind) = 0;
  // 1 when the intersection between two branches of one box may be taken as one simple arc.
  // Base: both end tangents and the chord agree in direction and the arc does not turn both ways.
  virtual int can_join(MarchPoint *from, MarchPoint *to);
  // The records of one traced chain. Base: the chain's curve from make_curve, one record per
  // usable piece, the ends at junction points sharing their end point; 20012 when a piece ends
  // inside the box, where the fit's samples did not settle (unless the problem is quiet).
  virtual SurfaceIntersection *curve_results(MarchLink *link, const Box3 *box);
  // The fitter of a traced curve through count points (negative: a closed chain of -count
  // points) with the tangent at each, and the parameters of each on the sides whose surface is
  // parametric (else null); the caller runs it and deletes it. Base: null.
  virtual CurveFitter *make_curve(int count, const Point3 *points, const UnitVector3 *tangents,
                                  const Param2 *params_a, const Param2 *params_b);
  // The record of an isolated intersection point, or null. Base: null.
  virtual SurfaceIntersection *point_result(MarchPoint *point, const Box3 *box);

  MarchSide sides[MARCH_SIDE_COUNT];
  SurfaceMarcher *marcher = nullptr;  // owned; set by the marcher's constructor
  int quiet = 0;  // set: marching errors abandon their box instead of being raised
  int max_depth = MARCH_MAX_DEPTH;  // nested cuts allowed below the top-level box
  SurfaceIntersection *results = nullptr;
};
