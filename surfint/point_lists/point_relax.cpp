/*
 * Moves a point toward the common curve of two surfaces or the common point of three by repeated
 * linear steps. Each step projects the current point onto the surfaces, replaces them by the
 * tangent planes at those feet, and solves for a point on the planes' common line; with three
 * surfaces it then slides along that line to the third plane. A step no longer than g_resolution
 * ends the iteration with success. The work is done on a local copy, and the caller's point is
 * written only on the paths that return 1.
 */
#include "surfint/point_lists/point_relax.h"

#include <cmath>

#include "geometry/surfaces/surface_def.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/trace_option.h"
#include "surfint/point_lists/point_list_constants.h"

TraceOption trace_point_relax("point_relax");

namespace {

constexpr unsigned TRACE_STEPS = 30;
constexpr unsigned TRACE_FEET = 35;

FILE *trace_at(unsigned level) { return trace_point_relax.at(level) ? g_debug_file : nullptr; }

void trace_point(unsigned level, const char *label, const Point3 &p) {
  if (FILE *stream = trace_at(level)) {
    std::fprintf(stream, "relax: %s ", label);
    point3_debug_print(p, stream);
    std::fputc('\n', stream);
  }
}

// The foot, normal and parameters of the current point on one surface; the parameters found are
// the next search's hint.
struct Foot {
  const SurfaceDef *surface;
  const Param2 *hint;
  Param2 uv;
  Point3 at;
  UnitVector3 normal;

  Foot(const SurfaceDef *s, const Param2 *first_hint) : surface(s), hint(first_hint) {}
  void find(const Point3 &p) {
    surface->project_point(&p, &at, &normal, nullptr, hint, &uv);
    // The first search uses the caller's hint, which may be null; later ones start from the
    // parameters just found. The pointer refers to this object's own member, so a Foot copied
    // after a search would still point into the original.
    hint = &uv;
    trace_point(TRACE_FEET, "foot", at);
  }
  // Signed height above the tangent plane at the foot, whereas distance measures the full length
  // to the foot.
  double offset(const Point3 &p) const {
    Vector3 d;
    return vec3_dot(point3_diff(d, p, at), normal);
  }
  double distance(const Point3 &p) const {
    Vector3 d;
    return vec3_length(point3_diff(d, p, at));
  }
};

// The point of the line common to the tangent planes at f and g nearest their feet's midpoint.
Point3 common_line_point(const Foot &f, const Foot &g, const Vector3 &u) {
  // Needs u, the cross product of the two normals, to be nonzero. For f at the origin with normal
  // x and g at (2, 4, 0) with normal y, sum is (4, 2, 0) and v is (2, -4, 0); the midpoint (1, 2,
  // 0) minus half of v is (0, 4, 0), which lies on both planes.
  Vector3 delta, sum, scaled, v;
  point3_diff(delta, g.at, f.at);
  vec3_add(sum, vec3_scale(sum, vec3_dot(delta, f.normal), g.normal),
           vec3_scale(scaled, vec3_dot(delta, g.normal), f.normal));
  vec3_cross(v, sum, u);
  Point3 x;
  point3_interpolate(x, 0.5, f.at, g.at);
  return point3_sub_vec_in_place(x, vec3_scale_in_place(v, 1.0 / (2.0 * vec3_dot(u, u))));
}

double gap(const Point3 &p, const Point3 &q) {
  Vector3 d;
  return vec3_length(point3_diff(d, p, q));
}

}  // namespace

int relax_point_two_surfaces(Point3 *point, double step_limit, const SurfaceDef *a, const SurfaceDef *b,
                             const Param2 *hint_a, const Param2 *hint_b) {
  trace_point(TRACE_STEPS, "two surfaces from", *point);
  Foot fa(a, hint_a), fb(b, hint_b);
  Point3 p0 = *point;
  for (int step = 0; step < SSI_RELAX_MAX_ITERATIONS; ++step) {
    fa.find(p0);
    fb.find(p0);
    Vector3 u;
    vec3_cross(u, fa.normal, fb.normal);
    // The normals are unit vectors, so this is the squared sine of their angle; the check also
    // protects the division in common_line_point.
    if (vec3_dot(u, u) < g_direction_tolerance) {
      // Tangent surfaces: no common line to step to; the point stands if it is on both.
      if (std::fabs(fa.offset(p0)) > g_resolution || std::fabs(fb.offset(p0)) > g_resolution) return 0;
      *point = p0;
      return 1;
    }
    const Point3 x = common_line_point(fa, fb, u);
    trace_point(TRACE_STEPS, "step to", x);
    const double moved = gap(x, p0);
    if (moved > 2.0 * step_limit) {
      trace_point(TRACE_STEPS, "step too long, stays at", *point);
      return 0;
    }
    // The move is measured between successive points, so settling means that new feet no longer
    // shift the solution.
    if (moved <= g_resolution) {
      *point = x;
      return 1;
    }
    p0 = x;
  }
  trace_point(TRACE_STEPS, "did not settle, stays at", *point);
  return 0;
}

int relax_point_three_surfaces(Point3 *point, double, const SurfaceDef *a, const SurfaceDef *b, const SurfaceDef *c,
                               const Param2 *hint_a, const Param2 *hint_b, const Param2 *hint_c) {
  trace_point(TRACE_STEPS, "three surfaces from", *point);
  Foot feet[3] = {Foot(a, hint_a), Foot(b, hint_b), Foot(c, hint_c)};
  Point3 p0 = *point;
  double best = 0.0;
  for (int step = 0; step < SSI_RELAX_MAX_ITERATIONS; ++step) {
    double d = 0.0;
    for (Foot &f : feet) {
      f.find(p0);
      d = std::fmax(d, f.distance(p0));
    }
    // The greatest of the three distances is held against the smallest value so far, not just the
    // previous one, so a slow climb is caught too. Distances of 5, 3 and 4 stop at the third step
    // if the resolution is below 1.
    if (step == 0) {
      best = d;
    } else if (d > best + g_resolution) {
      trace_point(TRACE_STEPS, "diverging, stays at", *point);
      return 0;
    } else {
      best = std::fmin(best, d);
    }
    // The line comes from the pair whose normals are the more apart.
    int first = 0, second = 1, remaining = 2;
    Vector3 u, v;
    vec3_cross(u, feet[0].normal, feet[1].normal);
    // Pair 0, 1 is kept unless the sine of its angle is small and pair 1, 2 does better; the
    // indices must change together with u, which the third-plane step relies on.
    if (vec3_length(u) < SSI_RELAX_PAIR_SWITCH) {
      vec3_cross(v, feet[1].normal, feet[2].normal);
      if (vec3_length(v) > vec3_length(u)) {
        u = v;
        first = 1, second = 2, remaining = 0;
      }
    }
    if (vec3_length(u) < g_direction_tolerance) {
      if (d > g_resolution) return 0;
      *point = p0;
      return 1;
    }
    Point3 x = common_line_point(feet[first], feet[second], u);
    const Foot &rest = feet[remaining];
    Vector3 to_foot;
    // g is the height still missing to the third plane and k the height gained per unit of u. With
    // g = 0.3 and k = 0.5, moving 0.6 along u closes the gap. When k is nearly zero, x is kept
    // only if it already lies on that plane within the resolution.
    const double g = vec3_dot(point3_diff(to_foot, rest.at, x), rest.normal);
    const double k = vec3_dot(u, rest.normal);
    if (k * k >= g_direction_tolerance) {
      Vector3 along;
      point3_add_vec_in_place(x, vec3_scale(along, g / k, u));
    } else if (std::fabs(g) > g_resolution) {
      trace_point(TRACE_STEPS, "line along the third plane, stays at", *point);
      return 0;
    }
    if (FILE *stream = trace_at(TRACE_FEET)) {
      std::fputs("relax: line ", stream);
      vec3_debug_print(u, stream);
      std::fputc('\n', stream);
    }
    trace_point(TRACE_FEET, "step to", x);
    if (gap(x, p0) <= g_resolution) {
      *point = x;
      return 1;
    }
    p0 = x;
  }
  trace_point(TRACE_STEPS, "did not settle, stays at", *point);
  return 0;
}
