#pragma once
// SurfaceIntersection: one curve, isolated contact point or whole-surface coincidence where two
// surfaces A and B meet; records form a singly linked list owned by whoever receives it.
//
// Conventions every producer keeps: a crossing curve runs along nA x nB of the caller's A and B;
// relation[half][surface] codes the left (half 0, side n_s x T) and right (half 1, side T x n_s)
// halves of each surface against the other (SSI_REL_*). Records and end points live on the
// runtime heap (std::malloc / std::free), so a consumer may destroy a record and free it itself.
#include <cstddef>
#include <cstdio>

#include "runtime/values/vector_types.h"

class CurveDef;
class ParamCurveDef;
class SurfaceDef;
class TraceOption;

// Kinds of a record.
constexpr int SSI_ORDINARY = 0;
constexpr int SSI_SAME_NORMALS = 1;
constexpr int SSI_OPPOSITE_NORMALS = 2;

// Relation codes; consumers may add codes 4 and 5 of their own.
constexpr int REL_NONE = 0;
constexpr int REL_BEHIND = 1;
constexpr int REL_IN_FRONT = 2;
constexpr int REL_ON = 3;

// Parameters of a record without curve. The start value doubles as the period that means "no
// period" in the wrap test, matching CurveDef::period's 0 for an aperiodic curve.
constexpr double SSI_PARAM_DEFAULT_START = 0.0;
constexpr double SSI_PARAM_DEFAULT_END = 1.0;

// Read by every pair intersector and the record printing.
extern TraceOption trace_surface_intersection;

// Polymorphic base of the data a consumer hangs on an end point; deleted with the end point.
class EndPointAttachment {
 public:
  virtual ~EndPointAttachment() = default;
};

// An end point shared by the records that start or end at it, counted by their references.
struct IntersectionEndPoint {
  explicit IntersectionEndPoint(const Point3 &at) : position(at) {}
  IntersectionEndPoint(const IntersectionEndPoint &) = delete;
  IntersectionEndPoint &operator=(const IntersectionEndPoint &) = delete;

  static void *operator new(std::size_t size);
  static void operator delete(void *memory);

  int use_count = 0;
  Point3 position;
  EndPointAttachment *attachment = nullptr;  // owned
};

// One more use of point, or one use given back (the last deletes it); null is ignored.
void intersection_end_point_hold(IntersectionEndPoint *point);
void intersection_end_point_release(IntersectionEndPoint *point);

struct SurfaceIntersection {
  // Takes curve over (may be null), links next and holds a use of start and of end (two when
  // they are one record). The parameters come from the curve; 20001 when an end lies before its
  // start on a curve without period.
  SurfaceIntersection(CurveDef *curve, SurfaceIntersection *next, IntersectionEndPoint *start,
                      IntersectionEndPoint *end);
  // A point record: a new end point at point as start and end, all codes REL_NONE.
  SurfaceIntersection(const Point3 *point, SurfaceIntersection *next);
  // Releases everything owned and both end points; neither frees the record nor follows next.
  ~SurfaceIntersection();
  SurfaceIntersection(const SurfaceIntersection &) = delete;
  SurfaceIntersection &operator=(const SurfaceIntersection &) = delete;

  static void *operator new(std::size_t size);
  static void operator delete(void *memory);

  void debug_print(FILE *out) const;

  // First, so the model's attributes can walk a list without knowing the record.
  SurfaceIntersection *next = nullptr;
  int kind = SSI_ORDINARY;
  int relation[2][2] = {{REL_BEHIND, REL_IN_FRONT}, {REL_IN_FRONT, REL_BEHIND}};
  double *split_params = nullptr;  // ascending, heap, owned
  int split_count = 0;
  IntersectionEndPoint *start = nullptr;
  double start_param = SSI_PARAM_DEFAULT_START;
  IntersectionEndPoint *end = nullptr;
  double end_param = SSI_PARAM_DEFAULT_START;
  CurveDef *curve = nullptr;
  ParamCurveDef *param_curve_a = nullptr;
  ParamCurveDef *param_curve_b = nullptr;
  SurfaceDef *contact_surface = nullptr;
  // Codes 1 or 2 for A and B that go with contact_surface.
  int contact_codes[2] = {0, 0};
};

// The unit cross product of a's and b's normals at p; the null vector where they are parallel.
// The hints are reserved (callers pass 0).
UnitVector3 *ssi_tangent_direction(UnitVector3 *out, const Point3 *p, const SurfaceDef *a,
                                   const SurfaceDef *b, int hint_a, int hint_b);

// Destroys and frees every record of the list and sets *list to null.
void lib_free_surface_intersections(SurfaceIntersection **list);
