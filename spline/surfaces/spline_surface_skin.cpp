// Spline surfaces through curve chains, between two curves, from a curve to a point and swept
// along spline paths, over the spline library's skinning and sweeping routines.

#include "spline/surfaces/spline_surface_skin.h"

#include <cmath>
#include <cstdlib>

#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/transform.h"
#include "runtime/values/vector_types.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"

extern TraceOption trace_spline_surface_data;

namespace {

constexpr int TRACE_FAILURES = 10;
constexpr int TRACE_DETAIL = 20;
constexpr int TRACE_POINTS = 30;
// Consecutive members of a chain closer than this on average (mean distance of corresponding
// control points) cannot be told apart across the skin.
constexpr double SKIN_LEAST_MEMBER_GAP = 1.0e-12;
// The inner sections of a blend lie this share of the start points' distance inwards.
constexpr double BLEND_SECTION_SPACING = 1.0 / 3.0;
// The sweep tolerance per unit of the profile's reach, on top of the fit tolerance.
constexpr double SWEEP_TOLERANCE_FACTOR = 10.0;

bool tracing(int level) { return trace_spline_surface_data.at(level) && g_debug_file != nullptr; }

int closure_of_curve(const SplineCurveData *c) {
  if (SplineCurveData::is_periodic(c) != 0) return CLOSURE_PERIODIC;
  if (SplineCurveData::is_closed(c) != 0) return CLOSURE_CLOSED;
  return CLOSURE_OPEN;
}

// Makes a curve a ring of its own again.
void unlink(SplCurve *c) { c->next = c->prev = c; }

// A composite of curves it owns, destroyed with them also when an error unwinds.
struct OwnedChain {
  SplComposite *chain = nullptr;
  ~OwnedChain() {
    if (chain != nullptr) spl_ccurve_destroy(&chain);
  }
};

// The start frame of a sweep: origin Pp, first axis normalised N x Tp, second from N.
Transform &start_frame(Transform &out, const Point3 &Pp, const UnitVector3 &Tp, const Vector3 &N) {
  Vector3 x;
  return transform_make_frame(out, Pp, UnitVector3(vec3_cross(x, N, Tp)), UnitVector3(N));
}

// A copy of the profile expressed in the frame.
SplineCurveData *profile_in_frame(const SplineCurveData *profile, const Transform &frame) {
  Transform inverse;
  transform_inverse(&frame, inverse);
  SplineCurveData *copy = SplineCurveData::copy(profile);
  SplineCurveData::transform(copy, &inverse);
  return copy;
}

}  // namespace

int spline_chain_make_compatible(SplComposite *chain) {
  if (spl_ccurve_all_compatible(chain) != 0) return 1;
  if (chain == nullptr || chain->first == nullptr) return 0;
  SplCurve *m = chain->first;
  for (int i = 0; i < chain->count; ++i, m = m->next) spl_curve_prepare_compatible(m);
  if (spl_ccurve_all_compatible(chain) != 0) return 1;
  // Each round carries the knots one member gathered to the next: after count - 1 rounds the
  // first member holds every knot and passes them all on.
  for (int round = 0; round < chain->count - 1; ++round) {
    SplCurve *other = chain->first->next;
    for (int i = 1; i < chain->count; ++i, other = other->next)
      spl_curve_make_compatible(chain->first, other);
  }
  return spl_ccurve_all_compatible(chain) != 0 ? 1 : 0;
}

SplSurface *spline_chain_skin(SplComposite *chain) {
  if (chain == nullptr || chain->count < 2) return nullptr;
  if (spline_chain_make_compatible(chain) == 0) raise_error(MSG_SKIN_CURVES_INCOMPATIBLE);
  int status = 0;
  // No cross tangents at either end (0, 0); open across at both (1, 1).
  SplSurface *s =
      spl_surf_skin_curves(chain->count, chain->first, SKIN_LEAST_MEMBER_GAP, 0, 0, 1, 1, &status);
  if (status != 0) {
    if (s != nullptr) spl_surf_destroy(&s);
    return nullptr;
  }
  return s;
}

SplineSurfaceData *SplineSurfaceData::skin_curves(int count, const SplineCurveData *const curves[]) {
  if (count < 2 || curves == nullptr) return nullptr;
  int degree = 0;
  bool rational = false;
  for (int i = 0; i < count; ++i) {
    if (curves[i] == nullptr || curves[i]->curve == nullptr) return nullptr;
    if (curves[i]->curve->degree > degree) degree = curves[i]->curve->degree;
    rational = rational || curves[i]->curve->rational != 0;
  }
  // Copies raised to one degree and rational form, so that the caller's curves stay as they
  // are and the chain's members share a shape. They are linked as a ring in list order and
  // wrapped whole, which keeps every copy's knots where they are.
  OwnedChain owned;
  SplCurve *first = nullptr;
  for (int i = 0; i < count; ++i) {
    SplCurve *c = spl_curve_copy(curves[i]->curve, nullptr, nullptr);
    spl_curve_raise_to_degree(c, degree);
    if (rational) spl_curve_make_rational(c);
    if (first == nullptr) {
      first = c;
    } else {
      c->prev = first->prev;
      c->next = first;
      first->prev->next = c;
      first->prev = c;
    }
  }
  owned.chain = spl_ccurve_from_curve(first);
  return import_surface(spline_chain_skin(owned.chain));
}

SplineSurfaceData *SplineSurfaceData::blend_two_curves(SplineCurveData *a, SplineCurveData *b) {
  if (a == nullptr || b == nullptr || a->curve == nullptr || b->curve == nullptr) return nullptr;
  SplineCurveData::make_compatible(a, b);
  Point3 pa, pb;
  SplineCurveData::start_point(pa, a);
  SplineCurveData::start_point(pb, b);
  Vector3 D;
  point3_diff(D, pb, pa);
  const double L = vec3_length(D);
  SplCurve *inner_a = nullptr;
  SplCurve *inner_b = nullptr;
  int count = 2;
  if (L > g_resolution) {
    const double e = L * BLEND_SECTION_SPACING;
    const double toward_b[3] = {e * D.x / L, e * D.y / L, e * D.z / L};
    const double toward_a[3] = {-toward_b[0], -toward_b[1], -toward_b[2]};
    inner_a = spl_curve_copy(a->curve, nullptr, nullptr);
    inner_b = spl_curve_copy(b->curve, nullptr, nullptr);
    spl_curve_translate(inner_a, toward_b);
    spl_curve_translate(inner_b, toward_a);
    count = 4;
  }
  SplCurve *ring[4] = {a->curve, inner_a, inner_b, b->curve};
  if (count == 2) ring[1] = b->curve;
  for (int i = 0; i < count; ++i) {
    ring[i]->next = ring[(i + 1) % count];
    ring[i]->prev = ring[(i + count - 1) % count];
  }
  SplSurface *s = spl_surf_skin_ring(count, a->curve);
  unlink(a->curve);
  unlink(b->curve);
  if (inner_a != nullptr) {
    unlink(inner_a);
    unlink(inner_b);
    spl_curve_destroy(&inner_a);
    spl_curve_destroy(&inner_b);
  }
  return import_surface(s);
}

SplineSurfaceData *SplineSurfaceData::from_curve_and_point(const Point3 &P,
                                                           const SplineCurveData *curve) {
  if (curve == nullptr || curve->curve == nullptr) return nullptr;
  Point3 C;
  SplineCurveData::mid_point(C, curve);
  Vector3 d;
  const double x = vec3_length(point3_diff(d, P, C));
  const double point[3] = {P.x, P.y, P.z};
  return import_surface(spl_surf_from_curve_and_point(curve->curve, point, 0.0, x, 0.0, 1.0));
}

SplineSurfaceData *SplineSurfaceData::sweep_core(const SplineCurveData *profile,
                                                 const SplineCurveData *path,
                                                 const SplineCurveData *guide) {
  if (profile == nullptr || path == nullptr || guide == nullptr || profile->curve == nullptr ||
      path->curve == nullptr || guide->curve == nullptr)
    return nullptr;
  const double origin[3] = {0.0, 0.0, 0.0};
  double corner[3];
  spl_curve_box(profile->curve);
  spl_box_farthest_corner(profile->curve->box, origin, corner, 3);
  const double reach = spl_vec_distance(origin, corner, 3);
  const double tolerance = reach * g_fit_tolerance * SWEEP_TOLERANCE_FACTOR;
  int status = 0;
  SplSurface *s = spl_surf_sweep(path->curve, guide->curve, profile->curve, tolerance, &status);
  if (status != 0 || s == nullptr) {
    if (tracing(TRACE_FAILURES)) std::fprintf(g_debug_file, "sweep failed: status %d\n", status);
    if (s != nullptr) spl_surf_destroy(&s);
    return nullptr;
  }
  spl_surf_swap_uv(s);
  return make(s, closure_of_curve(profile), closure_of_curve(path));
}

SplineSurfaceData *SplineSurfaceData::sweep_with_guide(const SplineCurveData *profile,
                                                       SplineCurveData *path,
                                                       const SplineCurveData *guide,
                                                       const UnitVector3 *fallback_normal) {
  if (profile == nullptr || path == nullptr || guide == nullptr) return nullptr;
  UnitVector3 plane_normal;
  const int code = SplineCurveData::polygon_plane(&path, &plane_normal);
  Vector3 N;
  vec3_neg(N, plane_normal);
  Point3 Pp, Pf;
  SplineCurveData::start_point(Pp, path);
  SplineCurveData::start_point(Pf, profile);
  Vector3 D;
  point3_diff(D, Pf, Pp);
  UnitVector3 Tp, Tf;
  SplineCurveData::start_tangent(Tp, path);
  SplineCurveData::start_tangent(Tf, profile);
  // No plane (0) and coinciding first points (-2) leave no normal to work from.
  if (code == 0 || code == -2) return nullptr;
  if (code == -1) {
    if (fallback_normal != nullptr) {
      N = *fallback_normal;
    } else {
      Vector3 across;
      N = UnitVector3(vec3_cross(across, UnitVector3(D), Tp));
    }
  }
  if (vec3_length(N) < g_resolution) N = Tf;
  Transform frame;
  start_frame(frame, Pp, Tp, N);
  SplineCurveData *local = profile_in_frame(profile, frame);
  SplineSurfaceData *result = sweep_core(local, path, guide);
  spl_host_curve_holder_destroy(&local);
  return result;
}

SplineSurfaceData *SplineSurfaceData::sweep_along_path(const SplineCurveData *profile,
                                                       SplineCurveData *path) {
  if (profile == nullptr || path == nullptr) return nullptr;
  UnitVector3 plane_normal;
  const int code = SplineCurveData::polygon_plane(&path, &plane_normal);
  Vector3 N;
  vec3_neg(N, plane_normal);
  if (tracing(TRACE_DETAIL))
    std::fprintf(g_debug_file, "sweep along path: plane code %d normal %g %g %g\n", code, N.x, N.y, N.z);
  if (code != 1) return nullptr;
  Point3 Pp;
  SplineCurveData::start_point(Pp, path);
  UnitVector3 Tp;
  SplineCurveData::start_tangent(Tp, path);
  Transform frame;
  start_frame(frame, Pp, Tp, N);
  SplineCurveData *local = profile_in_frame(profile, frame);
  // The guide runs beside the path along N, so that the frame keeps N as its second axis.
  SplineCurveData *guide = SplineCurveData::apply_vector_op(path, -N.x, -N.y, -N.z, 0.0);
  if (tracing(TRACE_DETAIL)) SplineCurveData::debug_print(guide, "sweep guide", g_debug_file);
  SplineSurfaceData *result = sweep_core(local, path, guide);
  spl_host_curve_holder_destroy(&local);
  spl_host_curve_holder_destroy(&guide);
  return result;
}

SplineCurveData *SplineSurfaceData::projected_boundary_curve(const SplineSurfaceData *holder,
                                                             const Vector3 &d, const Point3 &O,
                                                             const Vector3 &n) {
  if (holder == nullptr || holder->surface == nullptr) return nullptr;
  int dimension = 0, rational_u = 0, rational_v = 0, closure_u = 0, closure_v = 0;
  int flags_u = 0, flags_v = 0, count_u = 0, count_v = 0, degree_u = 0, degree_v = 0;
  int u_knot_count = 0, v_knot_count = 0;
  Point3 *points = nullptr;
  double *weights = nullptr, *u_knots = nullptr, *v_knots = nullptr;
  to_arrays(holder, &dimension, &rational_u, &rational_v, &closure_u, &closure_v, &flags_u, &flags_v,
            &count_u, &count_v, &points, &weights, &degree_u, &u_knot_count, &u_knots, &degree_v,
            &v_knot_count, &v_knots);
  // The signed d . n: with its size only, points on the far side of the plane would move away.
  const double a = vec3_dot(d, n);
  Point3 *boundary = static_cast<Point3 *>(std::malloc(sizeof(Point3) * static_cast<size_t>(count_u)));
  double *boundary_weights = nullptr;
  if (weights != nullptr)
    boundary_weights = static_cast<double *>(std::malloc(sizeof(double) * static_cast<size_t>(count_u)));
  for (int i = 0; i < count_u; ++i) {
    const Point3 &P = points[i * count_v];
    Vector3 to_plane;
    point3_diff(to_plane, O, P);
    const double along = vec3_dot(to_plane, n);
    const double t = std::fabs(a) >= g_direction_tolerance ? along / a : along;
    Vector3 step;
    point3_add_vec(boundary[i], P, vec3_scale(step, t, d));
    if (boundary_weights != nullptr) boundary_weights[i] = weights[i * count_v];
    if (tracing(TRACE_DETAIL))
      std::fprintf(g_debug_file, "boundary point %d: %g %g %g\n", i, boundary[i].x, boundary[i].y, boundary[i].z);
  }
  const int periodic = closure_u == CLOSURE_PERIODIC ? 1 : 0;
  const int closed = closure_u == CLOSURE_CLOSED || periodic != 0 ? 1 : 0;
  SplineCurveData *curve = SplineCurveData::from_arrays(
      degree_u, rational_u != 0 ? 1 : 0, closed, periodic, count_u, boundary, boundary_weights,
      g_resolution, u_knot_count, u_knots, g_direction_tolerance, &dimension);
  if (tracing(TRACE_DETAIL)) SplineCurveData::debug_print(curve, "projected boundary", g_debug_file);
  std::free(points);
  std::free(weights);
  std::free(u_knots);
  std::free(v_knots);
  std::free(boundary);
  std::free(boundary_weights);
  return curve;
}

int sweep_debug_print_points(int count, const Point3 *points, const Vector3 *vectors, const double *values) {
  if (!tracing(TRACE_POINTS)) return 0;
  std::fprintf(g_debug_file, "sweep points: %d\n", count);
  for (int i = 0; i < count; ++i)
    std::fprintf(g_debug_file, "%d %.17g (%.17g %.17g %.17g) (%.17g %.17g %.17g)\n", i, values[i], points[i].x,
                 points[i].y, points[i].z, vectors[i].x, vectors[i].y, vectors[i].z);
  return 0;
}
