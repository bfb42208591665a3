// Torus and torus in general position: the marcher traces the curves, from start points that meet
// every curve: the points of both tubes along the common normals of the two spine circles, the
// crossings of A's axis and spine circle with B, and the branches through an apex of either torus
// lying on the other (or shared by both); an apex where the tori only touch is a point record.
// Equal tubes whose spines touch with axes not parallel touch along a tube circle, which the
// marcher is kept off (two lemons side by side also take the other starts, kept off the circle).
// Other pairs whose tubes touch along circles need contact analyses that are not handled yet:
// they raise 2001.
#include <cmath>
#include <cstdio>
#include <memory>

#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/polynomials/poly_roots.h"
#include "runtime/polynomials/rational_poly_curve.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "surfint/pair_curve_hits/csi_hit_list.h"
#include "surfint/records/ssi_record_list.h"
#include "surfint/torus_pairs/ssi_torus_torus.h"
#include "surfint/torus_pairs/singular_point_branches.h"
#include "surfint/torus_pairs/ssi_cone_torus.h"
#include "surfint/marching/surface_marcher.h"
#include "surfint/marching/surface_pair_march_problem.h"
#include "surfint/torus_pairs/torus_pair_march_problem.h"
#include "surfint/torus_pairs/torus_pair_circles.h"
#include "surfint/point_lists/near_singular_starts.h"
#include "surfint/torus_pairs/torus_pole_starts.h"
#include "surfint/torus_pairs/torus_spine_contact.h"

namespace {

constexpr unsigned TRACE_POINTS = 30;
constexpr unsigned TRACE_VECTORS = 35;
// The factor by which the crossings of two projected spine circles are found: with one half they
// are exactly the circles' two crossing points.
constexpr double HALF = 0.5;

FILE *trace_at(unsigned level) {
  return trace_surface_intersection.at(level) && g_debug_file != nullptr ? g_debug_file : nullptr;
}

void trace_text(unsigned level, const char *text) {
  if (FILE *out = trace_at(level)) std::fprintf(out, "torus-torus general: %s\n", text);
}

void not_handled(const char *what) {
  trace_text(TRACE_POINTS, what);
  raise_error(MSG_OPERATION_FAILED);
}

bool reaches_axis(const TorusDef *t) { return std::fabs(t->minor_radius) + g_resolution > t->major_radius; }

// The spine circle of a torus.
EllipseDef spine_circle(const TorusDef *t) {
  Vector3 major;
  vec3_scale(major, t->major_radius, torus_across_axis(t->axis));
  return EllipseDef(&t->centre, &t->axis, &major, 1.0);
}

// A half of the circle about c with major axis m and unit normal n, from c - s m (t = -1) through
// c - s (n x m) (t = 0) to c + s m (t = 1), as a rational quadratic; s is 1 or -1.
RationalPolyCurve spine_half(const Point3 &c, const Vector3 &m, const UnitVector3 &n, double s) {
  Vector3 k;
  vec3_cross(k, n, m);
  const Polynomial w(1.0, 0.0, 1.0);
  auto component = [&](double ci, double mi, double ki) {
    return Polynomial(ci - s * ki, 2.0 * s * mi, ci + s * ki);
  };
  const PolyVector3 numerator(component(c.x, m.x, k.x), component(c.y, m.y, k.y), component(c.z, m.z, k.z));
  return RationalPolyCurve(numerator, w);
}

struct Marching {
  const TorusDef *a, *b;
  SurfaceMarcher *marcher;
  int count = 0;
  // Where the spines touch, the contact circle about x across the spines' tangent: never walked,
  // its crossings started apart, so no start is made on it. A start found near it only through
  // the touching point, a double root, lies within about the root of the resolution.
  bool contact = false;
  Point3 x = Point3();
  UnitVector3 tangent = UnitVector3();
  double near = 0.0;
  bool on_contact_circle(const Point3 &p) const {
    if (!contact) return false;
    Vector3 d, along;
    point3_diff(d, p, x);
    const double off_plane = vec3_dot(d, tangent);
    vec3_sub(d, d, vec3_scale(along, off_plane, tangent));
    return std::hypot(vec3_length(d) - std::fabs(a->minor_radius), off_plane) < near;
  }
  void start(const Point3 &p, int kind) {
    if (on_contact_circle(p)) return;
    if (FILE *out = trace_at(TRACE_VECTORS)) {
      std::fprintf(out, "torus-torus general: start of kind %d at ", kind);
      point3_debug_print(p, out);
      std::fputc('\n', out);
    }
    MarchCurvePoint *item = marcher->add_start_point(&p, nullptr, nullptr, kind);
    if (item == nullptr) return;
    if (!marcher->push_branches(item)) {
      delete item;
      return;
    }
    ++count;
  }
};

// A candidate on torus t is no use where the tube reaching the axis leaves it off the surface or
// on the axis itself.
bool usable(const TorusDef *t, const Point3 &p) {
  if (!reaches_axis(t)) return true;
  if (!t->contains_point(&p, g_resolution, nullptr, nullptr)) return false;
  Vector3 v, c;
  return vec3_length(vec3_cross(c, point3_diff(v, p, t->centre), t->axis)) >= g_resolution;
}

// Whether p is an apex of t: on its axis, where its tube meets it.
bool at_apex(const TorusDef *t, const Point3 &p) {
  if (!reaches_axis(t)) return false;
  Vector3 v, c;
  return vec3_length(vec3_cross(c, point3_diff(v, p, t->centre), t->axis)) < g_resolution &&
         std::fabs(std::fabs(vec3_dot(v, t->axis)) - t->apex_height()) < g_resolution;
}

// The start points of one critical point x of A's spine: along each common normal to B's spine
// the tube points of A (kind on A) and of B (kind on B), one point on both where they meet.
void common_normal_starts(Marching &m, const Point3 &x) {
  const TorusDef *a = m.a, *b = m.b;
  const EllipseDef spine_a = spine_circle(a);
  UnitVector3 ta;
  spine_a.tangent_at_point(&ta, &x, nullptr);
  Vector3 v, along, c;
  point3_diff(v, x, b->centre);
  vec3_sub(v, v, vec3_scale(along, vec3_dot(v, b->axis), b->axis));
  if (vec3_length(v) < g_resolution) vec3_cross(v, ta, b->axis);
  if (vec3_length(v) < g_resolution) {
    trace_text(TRACE_POINTS, "critical point on B's axis skipped");
    return;
  }
  UnitVector3 radial;
  vec3_normalise(radial, v);
  const EllipseDef spine_b = spine_circle(b);
  for (double side : {1.0, -1.0}) {
    const Point3 mb = point3_offset(b->centre, side * b->major_radius, radial);
    Vector3 o;
    point3_diff(o, x, mb);
    if (std::fabs(vec3_dot(o, ta)) >= g_resolution) continue;
    UnitVector3 dir;
    if (vec3_length(o) < g_resolution) {
      UnitVector3 tb;
      spine_b.tangent_at_point(&tb, &mb, nullptr);
      vec3_cross(c, ta, tb);
      if (vec3_length(c) < g_direction_tolerance) {
        vec3_cross(c, g_y_axis, ta);
        if (vec3_length(c) < TORUS_CIRCLE_AXIS_SWITCH) vec3_cross(c, g_x_axis, ta);
      }
      vec3_normalise(dir, c);
    } else {
      vec3_normalise(dir, o);
    }
    const double ra = std::fabs(a->minor_radius), rb = std::fabs(b->minor_radius);
    Point3 on_a[2] = {point3_offset(x, ra, dir), point3_offset(x, -ra, dir)};
    Point3 on_b[2] = {point3_offset(mb, rb, dir), point3_offset(mb, -rb, dir)};
    int kind_a[2], kind_b[2];
    // An apex of the other torus is started by its own branches.
    for (int i = 0; i < 2; ++i) {
      kind_a[i] = usable(a, on_a[i]) && !at_apex(b, on_a[i]) ? SSI_START_ON_A : SSI_START_INVALID;
      kind_b[i] = usable(b, on_b[i]) && !at_apex(a, on_b[i]) ? SSI_START_ON_B : SSI_START_INVALID;
    }
    for (int i = 0; i < 2; ++i) {
      if (kind_a[i] == SSI_START_INVALID) continue;
      for (int j = 0; j < 2; ++j) {
        if (kind_b[j] != SSI_START_INVALID && point3_distance(on_a[i], on_b[j]) < g_resolution) {
          kind_a[i] = SSI_START_ON_BOTH;
          kind_b[j] = SSI_START_INVALID;
          break;
        }
      }
    }
    for (int i = 0; i < 2; ++i) {
      m.start(on_a[i], kind_a[i]);
      m.start(on_b[i], kind_b[i]);
    }
  }
}

// Where a curve of the passive torus A (its axis line, its spine circle) meets B: points on B.
void crossing_starts(Marching &m, const CurveDef *curve) {
  CurveBounds whole(curve, nullptr, nullptr);
  CsiHitList hits(g_csi_intersect(curve, m.b, &whole, nullptr));
  // An apex of either torus is served by its own starts.
  for (const IntersectionPoint *h = hits.head; h != nullptr; h = h->next) {
    if (usable(m.b, h->position) && !at_apex(m.a, h->position)) m.start(h->position, SSI_START_ON_B);
  }
}

// The critical points of the distance between the spines when the axes are parallel, or null
// after the spines' touching has been found (not handled yet).
void parallel_critical_points(const TorusDef *a, const TorusDef *b, Point3 *out, int *count) {
  Vector3 d, along;
  point3_diff(d, b->centre, a->centre);
  const double ta = vec3_dot(d, a->axis);
  vec3_sub(d, d, vec3_scale(along, ta, a->axis));
  const double q = vec3_length(d);
  const double big_a = std::fabs(a->major_radius), big_b = std::fabs(b->major_radius);
  const bool same_tubes = std::fabs(std::fabs(a->minor_radius) - std::fabs(b->minor_radius)) <= g_resolution;
  if (FILE *o = trace_at(TRACE_POINTS)) std::fprintf(o, "torus-torus general: q %g |Ra| %g |Rb| %g\n", q, big_a, big_b);
  *count = 0;
  if (q <= big_a + big_b - g_resolution) {
    if (std::fabs(big_a - big_b) + g_resolution < q) {
      const double p = (a->major_radius * a->major_radius - b->major_radius * b->major_radius) / q;
      const double k = (p + q) * HALF;
      UnitVector3 across;
      vec3_normalise(across, vec3_cross(along, a->axis, d));
      const Point3 l = point3_offset(a->centre, k / (k + HALF * (q - p)), d);
      const double h = std::sqrt(std::fmax(big_a * big_a - k * k, 0.0));
      out[(*count)++] = point3_offset(l, h, across);
      out[(*count)++] = point3_offset(l, -h, across);
    } else if (std::fabs(big_a - big_b) - g_resolution < q && std::fabs(ta) < g_resolution && same_tubes) {
      not_handled("spines touching inside with equal tubes: contact not handled yet");
    }
  } else if (q < big_a + big_b + g_resolution && std::fabs(ta) < g_resolution && same_tubes) {
    not_handled("spines touching outside with equal tubes: contact not handled yet");
  }
  if (q >= g_resolution) {
    UnitVector3 u;
    vec3_normalise(u, d);
    out[(*count)++] = point3_offset(a->centre, big_a, u);
    out[(*count)++] = point3_offset(a->centre, -big_a, u);
  }
}

}  // namespace

TorusPairMarchProblem::TorusPairMarchProblem(const TorusDef *a, const TorusDef *b) : SurfacePairMarchProblem(a, b, 1) {
  max_depth = MARCH_ANALYTIC_MAX_DEPTH;
}

MarchPoint *TorusPairMarchProblem::start_point(SurfaceMarcher *marcher_) {
  const SurfaceDef *b = sides[1].surface;
  const ParamBox &box = marcher_->sides[1].box;
  const Param2 uv(box.u.mid(), box.v.mid());
  // The turn of the normal from the box's middle to its corners and edge middles; an apex, where
  // the normal vanishes, is left out: the boxes along it shrink by their other points alone.
  UnitVector3 middle, n;
  b->normal_at_param(&middle, &uv);
  double turn = 0.0;
  for (double fu : {0.0, 0.5, 1.0}) {
    for (double fv : {0.0, 0.5, 1.0}) {
      const Param2 at(box.u.low + fu * box.u.length(), box.v.low + fv * box.v.length());
      b->normal_at_param(&n, &at);
      if (n.is_null()) continue;
      turn = std::fmax(turn, surface_angle_between(middle, n));
    }
  }
  if (turn <= TORUS_MARCH_PATCH_ANGLE) return nullptr;
  Point3 p;
  b->point_at_param(&p, &uv);
  MarchCurvePoint *item = marcher_->add_start_point(&p, &uv, &uv, SSI_START_SEED_B);
  if (item == nullptr || !marcher_->push_branches(item)) return nullptr;
  return item->branches;
}

MarchCurvePoint *TorusPairMarchProblem::make_point(const Point3 *p, const Param2 *uv_a, const Param2 *uv_b, int kind) {
  const auto *a = static_cast<const TorusDef *>(sides[0].surface);
  UnitVector3 na;
  a->normal_at_point(&na, p, nullptr);
  if (kind != SSI_START_CROSSING || !na.is_null()) return SurfacePairMarchProblem::make_point(p, uv_a, uv_b, kind);
  if (apexes_on_contact_circle) return nullptr;
  const SurfaceDef *b = sides[1].surface;
  Param2 found_uv;
  if (uv_b == nullptr) uv_b = b->param_of_point(&found_uv, p, nullptr);
  UnitVector3 nb;
  b->normal_at_point(&nb, p, uv_b);
  // An apex of both tori, met by a walk: its curves are started on B's collapsed edge.
  if (nb.is_null()) return nullptr;
  // The branches leave along A's tangent cone there. At a horn torus's centre the tube touches
  // the axis and no cone stands for it: the point is kept as a touching point.
  const std::unique_ptr<SurfaceDef> local(ssi_torus_local_surface(a, *p));
  SingularPointBranches found;
  if (local != nullptr && local->kind() == SURF_CONE) {
    found = singular_point_branches(static_cast<const ConeDef *>(local.get()), a, *p, b,
                                    TORUS_APEX_BRANCH_STEP * std::fabs(a->minor_radius));
    // Where the tori touch there alone, its point record is made beside the marcher.
    if (found.count == 0) return nullptr;
  }
  auto *item = new MarchCurvePoint(p, nullptr, uv_b, kind);
  a->safe_normal_at_point(&na, p, nullptr);
  item->normals[0] = na;
  item->normals[1] = nb;
  MarchPoint *last = nullptr;
  for (int i = 0; i < found.count; ++i) {
    MarchPoint *branch = singular_point_branch(found, i, a, b, 1, uv_b);
    item->add_branch(branch, last);
    last = branch;
  }
  if (last == nullptr) {
    item->kind = SSI_START_ISOLATED;
    item->add_branch(new MarchPoint(nullptr, nullptr, nullptr), nullptr);
  } else {
    // A's normal vanishes at the apex: a curve through it is fitted up to it from either side,
    // not across it, so its chains end there and share its end point.
    item->kind = MARCH_POINT_JUNCTION;
  }
  return item;
}

int torus_spine_critical_points(const RationalPolyCurve *half, double t_lo, double t_hi, const TorusDef *b,
                                Point3 **out) {
  *out = nullptr;
  const Polynomial &w = half->denominator;
  const PolyVector3 &n = half->numerator;
  // D = w (X - Cb), its part across B's axis, and the tangent numerator N' w - N w'.
  const PolyVector3 d = polyvec_subtract(n, polyvec_scale(w, PolyVector3(b->centre)));
  const PolyVector3 axis(Vector3(b->axis));
  const PolyVector3 dr = polyvec_subtract(d, polyvec_scale(polyvec_dot(d, axis), axis));
  PolyVector3 dn;
  Polynomial dw;
  n.derivative(dn);
  w.derivative(dw);
  const PolyVector3 t = polyvec_subtract(polyvec_scale(w, dn), polyvec_scale(dw, n));
  const Polynomial dr_t = polyvec_dot(dr, t), d_t = polyvec_dot(d, t);
  const Polynomial lhs = poly_multiply(poly_multiply(poly_multiply(w, w), poly_multiply(dr_t, dr_t)),
                                       Polynomial(b->major_radius * b->major_radius));
  const Polynomial rhs = poly_multiply(polyvec_dot(dr, dr), poly_multiply(d_t, d_t));
  Polynomial f = poly_subtract(lhs, rhs);
  double largest = 0.0;
  for (int i = 0; i <= f.degree(); ++i) largest = std::fmax(largest, std::fabs(f.coefficient(i)));
  if (largest == 0.0) return 0;
  f = poly_divide_scalar(f, largest);
  PolyRoot *roots = nullptr;
  const int count = poly_real_roots(f, t_lo, t_hi, g_direction_tolerance, &roots);
  std::unique_ptr<PolyRoot[]> held(roots);
  if (count == 0) return 0;
  *out = new Point3[count];
  for (int i = 0; i < count; ++i) (*out)[i] = half->evaluate(roots[i].t);
  return count;
}

SurfaceIntersection *ssi_torus_torus_general(const TorusDef *a, const TorusDef *b, SurfaceMarcher *marcher,
                                             std::vector<SingularPointFound> *apexes) {
  Point3 g[16];
  Point3 *found = g;
  std::unique_ptr<Point3[]> held;
  int count = 0;
  Vector3 c;
  vec3_cross(c, a->axis, b->axis);
  const double big = std::fmax(std::fabs(a->major_radius), std::fabs(b->major_radius));
  Marching m{a, b, marcher};
  if (vec3_length(c) < g_resolution / big) {
    parallel_critical_points(a, b, g, &count);
  } else {
    UnitVector3 j;
    vec3_normalise(j, c);
    Vector3 k, l;
    vec3_scale(k, a->major_radius, vec3_cross(c, a->axis, j));
    vec3_scale(l, b->major_radius, vec3_cross(c, b->axis, j));
    const EllipseDef spine_a = spine_circle(a), spine_b = spine_circle(b);
    auto on_spine = [](const EllipseDef &spine, const Point3 &centre, const Vector3 &v, Point3 *hit) {
      for (double s : {-1.0, 1.0}) {
        *hit = point3_offset(centre, s, v);
        if (spine.contains_point(hit, g_resolution, nullptr, nullptr)) return true;
      }
      return false;
    };
    Point3 ka, lb;
    if (on_spine(spine_b, a->centre, k, &ka) && on_spine(spine_a, b->centre, l, &lb) &&
        std::fabs(std::fabs(a->minor_radius) - std::fabs(b->minor_radius)) < g_resolution) {
      point3_add_vec(m.x, ka, vec3_scale(c, 0.5, point3_diff(c, lb, ka)));
      if (!ssi_torus_spine_contact_starts(a, b, marcher, m.x)) {
        not_handled("spines touching with equal tubes: contact not handled for these tori");
      }
      trace_text(TRACE_POINTS, "spines touching with equal tubes: the contact circle and its crossings");
      m.contact = true;
      static_cast<TorusPairMarchProblem *>(marcher->problem)->apexes_on_contact_circle = true;
      m.tangent = j;
      m.near = std::sqrt(g_resolution) * big;
      // Two lemons side by side (centres across x from each other; the only lemons marched here)
      // may also cross away from the circle, where the other starts find them. Ring and spindle
      // pairs and a lemon inside a lemon are traced from the circle's crossings alone: the other
      // starts, some on those crossing curves, make the marcher lose branches there.
      Vector3 to_a, to_b;
      point3_diff(to_a, m.x, a->centre);
      point3_diff(to_b, m.x, b->centre);
      if (b->major_radius > 0.0 || vec3_dot(to_a, to_b) > 0.0) return nullptr;
    }
    // Each half drops a root at its end point, which the other half counts at its start.
    const RationalPolyCurve halves[2] = {spine_half(a->centre, spine_a.major_axis, a->axis, 1.0),
                                         spine_half(a->centre, spine_a.major_axis, a->axis, -1.0)};
    Point3 *roots[2] = {nullptr, nullptr};
    int counts[2];
    for (int h = 0; h < 2; ++h) counts[h] = torus_spine_critical_points(&halves[h], -1.0, 1.0, b, &roots[h]);
    const std::unique_ptr<Point3[]> own0(roots[0]), own1(roots[1]);
    held.reset(new Point3[counts[0] + counts[1]]);
    found = held.get();
    for (int h = 0; h < 2; ++h) {
      const Point3 end = halves[h].evaluate(1.0);
      for (int i = 0; i < counts[h]; ++i) {
        if (point3_distance(roots[h][i], end) >= g_resolution) found[count++] = roots[h][i];
      }
    }
  }
  if (FILE *o = trace_at(TRACE_POINTS)) std::fprintf(o, "torus-torus general: %d critical points\n", count);
  for (int i = 0; i < count; ++i) common_normal_starts(m, found[i]);
  // A is the passive side: its axis and spine give points on B.
  const LineDef axis_line(&a->centre, &a->axis, 1.0);
  crossing_starts(m, &axis_line);
  if (!reaches_axis(a)) {
    const EllipseDef spine_a = spine_circle(a);
    crossing_starts(m, &spine_a);
  }
  // Every apex and a horn's centre lie on the contact circle, whose arcs are already answered.
  if (m.contact) return nullptr;
  // An apex of either torus on the other starts the branches through it; where the tori only
  // touch there, it is a point record.
  SsiRecordList touches;
  for (const TorusDef *t : {a, b}) {
    if (!reaches_axis(t)) continue;
    const TorusDef *other = t == a ? b : a;
    const double h = t->apex_height();
    for (double s : {1.0, -1.0}) {
      const Point3 apex = point3_offset(t->centre, s * h, t->axis);
      if (!other->contains_point(&apex, g_resolution, nullptr, nullptr)) {
        // A horn's centre has no tangent cone whose lines the curves would follow.
        if (std::fabs(std::fabs(t->minor_radius) - t->major_radius) >= g_resolution) {
          for (const Point3 &tip : near_singular_point_starts(t, apex, other, b, NEAR_SINGULAR_REACH * std::fabs(t->minor_radius)))
            m.start(tip, SSI_START_CROSSING);
        }
        continue;
      }
      UnitVector3 n;
      other->normal_at_point(&n, &apex, nullptr);
      const bool shared = n.is_null();
      const std::unique_ptr<SurfaceDef> local_a(ssi_torus_local_surface(a, apex)), local_b(ssi_torus_local_surface(b, apex));
      if (t == a && !shared) {
        if (local_a != nullptr && local_a->kind() == SURF_CONE) {
          const SingularPointBranches found = singular_point_branches(
              static_cast<const ConeDef *>(local_a.get()), a, apex, b, TORUS_APEX_BRANCH_STEP * std::fabs(a->minor_radius));
          apexes->push_back({apex, found});
          if (found.count == 0) {
            trace_text(TRACE_POINTS, "the tori touch at an apex alone");
            touches.push_front(singular_touching_record(apex, a, local_surface_direction(local_a.get(), apex), b,
                                                        found.along_smooth(n)));
            continue;
          }
        }
        m.start(apex, SSI_START_CROSSING);
        continue;
      }
      // Met first from A, a shared apex is started there once.
      if (t == b && shared) continue;
      // An apex of B: the edge of its parameter box that collapses there carries the branches.
      Interval u_range;
      b->u_range(&u_range, nullptr);
      const Param2 low(u_range.low, 0.0), high(u_range.high, 0.0);
      Point3 at_low, at_high;
      b->evaluate(&low, &at_low, nullptr, nullptr);
      b->evaluate(&high, &at_high, nullptr, nullptr);
      const double pole_u = point3_distance(at_low, apex) < point3_distance(at_high, apex) ? u_range.low : u_range.high;
      Vector3 along_a = local_surface_direction(local_a.get(), apex);
      if (shared) {
        const SingularPointBranches found = torus_shared_pole_starts(marcher, b, 1, a, apex, pole_u);
        apexes->push_back({apex, found});
        if (found.count > 0) {
          ++m.count;
          continue;
        }
      } else {
        const SingularPointBranches found = torus_pole_starts(marcher, b, 1, a, apex, pole_u);
        apexes->push_back({apex, found});
        if (found.count > 0) {
          ++m.count;
          continue;
        }
        along_a = found.along_smooth(n);
      }
      trace_text(TRACE_POINTS, "the tori touch at an apex alone");
      touches.push_front(singular_touching_record(apex, a, along_a, b, local_surface_direction(local_b.get(), apex)));
    }
  }
  if (FILE *o = trace_at(TRACE_POINTS)) std::fprintf(o, "torus-torus general: %d start points\n", m.count);
  return touches.release();
}
