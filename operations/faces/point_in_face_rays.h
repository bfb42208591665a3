#pragma once
// What the point-in-face routines of every surface kind share: their fixed values, the crossing
// list of one ray and the verdict of a chosen crossing.
#include <memory>

#include "geometry/entities/face_boundary_intersect_records.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/values/box3.h"
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"

class CurveDef;
class CurveSurfaceHit;
class Loop;
class SurfaceDef;

// Fraction of an edge's range between the boundary samples of the plane test (samples at 1, 2
// and 3 times it, so all three lie inside the range); also the |s2| above which the cone's second
// stage cuts with a plane rather than a cylinder.
constexpr double PIF_SAMPLE_FRACTION = 0.25;
// Where between the test point and its target the cone's cutting plane takes its normal; the
// least |f x x axis| for which the sphere's fallback ray stays with the x axis.
constexpr double PIF_MID_FRACTION = 0.5;
// Parameter scale of the ray lines and radius ratio of the ray circles: unit speed, true circles.
constexpr double PIF_RAY_SCALE = 1.0;
constexpr double PIF_CIRCLE_RATIO = 1.0;
// The reserved field of the ellipses made here.
constexpr double PIF_ELLIPSE_FIELD = 0.0;
// Shape values (sine, cosine) of the apex-free cylinder through a circle, along its normal or
// against it.
constexpr double PIF_CYLINDER_SIN = 0.0;
constexpr double PIF_CYLINDER_ALONG = 1.0;
constexpr double PIF_CYLINDER_AGAINST = -1.0;

// The crossings of a ray curve with a face boundary cut by a surface that holds the ray, ordered
// along the ray. Owns the ray's record (the curve handed over, and the end points' uses) and every
// crossing.
class PifCrossings {
 public:
  // ray: a heap curve taken over; start and end: end points of the ray's bounded part, or null.
  // The loops from first_loop (only it when all_loops is 0) are cut inside search_box.
  PifCrossings(Loop *first_loop, int all_loops, const Transform *t, const SurfaceDef *cutter,
               CurveDef *ray, IntersectionEndPoint *start, IntersectionEndPoint *end,
               const Box3 &search_box);
  ~PifCrossings();
  PifCrossings(const PifCrossings &) = delete;
  PifCrossings &operator=(const PifCrossings &) = delete;

  CurveSurfaceHit *first() const { return hits_.holder.first; }
  // Drops the crossings before first_kept (a crossing of this list).
  void drop_before(CurveSurfaceHit *first_kept) { hits_.drop_before(first_kept); }

 private:
  // Frees its crossings however the gathering ends.
  struct HitList {
    HitList() : holder{nullptr, nullptr} {}
    ~HitList() { drop_before(nullptr); }
    void drop_before(CurveSurfaceHit *first_kept);
    CurveSurfaceHitHolder holder;
  };
  std::unique_ptr<SurfaceIntersection> record_;
  HitList hits_;
};

// Whether param (within tolerance, in the ray's parameter) lies on a stretch of the ray that runs
// along the boundary: up to a crossing whose state before is on the boundary, from the crossing
// before it, or around the seam of a closed ray.
bool pif_along_boundary(const CurveSurfaceHit *list, double param, double tolerance, bool closed);
// The answer a chosen crossing gives for point: none undecided; within g_resolution on the
// boundary; else by the state of the ray just before it.
int pif_hit_verdict(const CurveSurfaceHit *hit, const Point3 &point);
// The answer of a ray state: inside, outside, or (on the boundary, undecided) undecided.
int pif_state_verdict(int state);
