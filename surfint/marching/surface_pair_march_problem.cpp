/*
 * Builds the start points, line hits, fitted curves and single-point records for marching along
 * the intersection of two surfaces. A start point gets its parameters first, then the normals
 * stored in it, and the angle between those normals decides whether it receives crossing branches
 * or goes to the contact analysis, which reads the same stored normals. Both sides of the pair are
 * held in sides[0] and sides[1], and nearly every step reads them, passing null parameters for a
 * side that is not present. Joins and fits work on points the march has already linked, while a
 * point left alone becomes a contact record judged by normals and curvatures computed afresh.
 */
#include "surfint/marching/surface_pair_march_problem.h"

#include <cmath>
#include <vector>

#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/curve_def.h"
#include "geometry/spline/intersection_curve_fitter.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "surfint/marching/march_touching_hits.h"
#include "surfint/marching/surface_marcher.h"

namespace {

// Null when the option is below the level, so callers test the stream and print in one if
// statement.
FILE *pair_trace_stream(unsigned level) {
  return trace_surface_intersection.at(level) ? g_debug_file : nullptr;
}

// The unit normal of a side's surface at (the foot of) p; the null vector where it has none.
Vector3 side_normal(const MarchSide &side, const Point3 *p, const Param2 *hint) {
  UnitVector3 n;
  side.surface->normal_at_point(&n, p, hint);
  return n;
}

// For unit vectors this is the sine of the angle between them, so it is near 0 for parallel and
// for opposite normals alike, and 0 when either vector is null.
double cross_length(const Vector3 &a, const Vector3 &b) {
  Vector3 c;
  return vec3_length(vec3_cross(c, a, b));
}

// The image of t in a side's parameter plane, (0, 0) on a side without parameters.
ParamDir2 image_on(const MarchSide &side, const Vector3 &t, const Param2 *uv) {
  ParamDir2 d;
  if (uv != nullptr) side.surface->param_direction(&d, &t, uv);
  return d;
}

ParamDir2 negated(const ParamDir2 &d) { return ParamDir2::from_unit_components(-d.du, -d.dv); }

// Appends a branch after `last` (first in the ring for null) and returns it.
MarchPoint *attach(MarchCurvePoint *item, MarchPoint *last, const UnitVector3 *t, const ParamDir2 *pa,
                   const ParamDir2 *pb, int sense) {
  auto *branch = new MarchPoint(t, pa, pb);
  branch->direction_code = sense;
  item->add_branch(branch, last);
  return branch;
}

// The fitter of a marched chain: the fitter reads its directions when it fits, and the chain's
// are unit tangents, so it keeps its own copy of them as vectors.
struct MarchedDirections {
  std::vector<Vector3> directions;
};
// The base order matters: MarchedDirections comes first so that its vector is filled before
// directions.data() is handed to the fitter, and is destroyed after it. A negative count is passed
// on unchanged, but its absolute value sizes the copy.
class MarchedCurveFitter final : private MarchedDirections, public IntersectionCurveFitter {
 public:
  MarchedCurveFitter(const SurfaceDef *a, const SurfaceDef *b, int count, const Point3 *points,
                     const UnitVector3 *tangents, const Param2 *params_a, const Param2 *params_b)
      : MarchedDirections{std::vector<Vector3>(tangents, tangents + (count < 0 ? -count : count))},
        IntersectionCurveFitter(a, b, count, points, directions.data(), g_fit_tolerance, params_a, params_b) {}
};

void attach_empty(MarchCurvePoint *item) { attach(item, nullptr, nullptr, nullptr, nullptr, MARCH_BRANCH_UNDIRECTED); }

}  // namespace

SurfacePairMarchProblem::SurfacePairMarchProblem(const SurfaceDef *a, const SurfaceDef *b, int which)
    : MarchProblem(a, b, which) {}

MarchCurvePoint *SurfacePairMarchProblem::make_point(const Point3 *p, const Param2 *uv_a, const Param2 *uv_b,
                                                     int kind) {
  if (kind == SSI_START_INVALID) return nullptr;
  const MarchSide &A = sides[0], &B = sides[1];
  Param2 found_a, found_b;
  // Missing parameters are searched for only on a present side that the kind concerns. A point
  // given on B alone need not lie on A, so A's parameters then stay null.
  if (uv_a == nullptr && A.present() && kind != SSI_START_ON_B && kind != SSI_START_SEED_B)
    uv_a = A.surface->param_of_point(&found_a, p, nullptr);
  if (uv_b == nullptr && B.present() && kind != SSI_START_ON_A && kind != SSI_START_SEED_A)
    uv_b = B.surface->param_of_point(&found_b, p, nullptr);
  if (FILE *out = pair_trace_stream(35)) {
    std::fprintf(out, "pair start item of kind %d at ", kind);
    point3_debug_print(*p, out);
    std::fputc('\n', out);
  }
  auto *item = new MarchCurvePoint(p, uv_a, uv_b, kind);
  if (kind < SSI_START_CROSSING || kind > SSI_START_INVALID) return item;

  switch (kind) {
    case SSI_START_CROSSING:
    case SSI_START_ON_BOTH: {
      item->normals[0] = side_normal(A, p, uv_a);
      item->normals[1] = side_normal(B, p, uv_b);
      // A null normal gives length 0 and so never counts as crossing; such a point goes on to the
      // contact analysis, which deletes the item and returns null.
      const bool crossing = cross_length(item->normals[0], item->normals[1]) >= g_direction_tolerance;
      if (kind == SSI_START_ON_BOTH && crossing) {
        delete item;
        return nullptr;
      }
      if (crossing) {
        Vector3 c;
        UnitVector3 t;
        vec3_normalise(t, vec3_cross(c, item->normals[0], item->normals[1]));
        const Vector3 tv = t;
        const ParamDir2 pa = image_on(A, tv, uv_a), pb = image_on(B, tv, uv_b);
        // Both branches carry the same tangent and images and differ only in their sense. Passing
        // the first to the second call fixes their order in the ring.
        MarchPoint *arriving = attach(item, nullptr, &t, &pa, &pb, MARCH_BRANCH_LEAVING);
        attach(item, arriving, &t, &pa, &pb, MARCH_BRANCH_ENTERING);
        return item;
      }
      // A point expected to cross whose normals turn out parallel is handled as a contact from
      // here on, and the analysis may still change its kind to isolated.
      item->kind = SSI_START_ON_BOTH;
      return ssi_touching_analysis(this, item, uv_a, uv_b);
    }
    case SSI_START_ISOLATED:
      item->normals[0] = side_normal(A, p, uv_a);
      item->normals[1] = side_normal(B, p, uv_b);
      attach_empty(item);
      return item;
    case SSI_START_ON_A:
    case SSI_START_SEED_A:
    case SSI_START_ON_B:
    case SSI_START_SEED_B: {
      const int s = kind == SSI_START_ON_A || kind == SSI_START_SEED_A ? 0 : 1;
      if (!sides[s].present()) {
        delete item;
        return nullptr;
      }
      item->normals[s] = side_normal(sides[s], p, s == 0 ? uv_a : uv_b);
      attach_empty(item);
      return item;
    }
    default:
      return item;
  }
}

MarchCurvePoint *ssi_touching_analysis(const SurfacePairMarchProblem *problem, MarchCurvePoint *item,
                                       const Param2 *uv_a, const Param2 *uv_b) {
  const MarchSide &A = problem->sides[0], &B = problem->sides[1];
  const Vector3 nA = item->normals[0], nB = item->normals[1];
  if (vec3_length(nA) == 0.0 || vec3_length(nB) == 0.0) {
    delete item;
    return nullptr;
  }
  const Point3 *p = &item->position;
  UnitVector3 dA1, dA2, dB1, dB2;
  double kA1, kA2, kB1, kB2;
  A.surface->curvatures_at_point(p, &dA1, &kA1, &dA2, &kA2, uv_a);
  B.surface->curvatures_at_point(p, &dB1, &kB1, &dB2, &kB2, uv_b);
  // Principal curvatures are signed by their own surface's normal, so B's are negated when its
  // normal opposes A's; otherwise the differences below would compare curvatures measured in
  // opposite senses.
  const bool same_normals = vec3_dot(nA, nB) > 0.0;
  // Every curvature then refers to the side nA points to.
  if (!same_normals) kB1 = -kB1, kB2 = -kB2;
  Vector3 c3;
  // Both principal frames are made right-handed about nA. B's frame is then A's turned by one
  // angle with cosine c and sine s, which the formulas for U, V and W rely on.
  if (vec3_dot(vec3_cross(c3, dA1, dA2), nA) < 0.0) unit3_neg(dA2, dA2);
  if (vec3_dot(vec3_cross(c3, dB1, dB2), nA) < 0.0) unit3_neg(dB2, dB2);

  // The difference of the normal curvatures of A and B along x dA1 + y dA2 is
  // U x^2 - 2 V x y + W y^2.
  const double c = vec3_dot(dB1, dA1), s = vec3_dot(dB1, dA2);
  const double U = kA1 - c * c * kB1 - s * s * kB2;
  const double V = (kB1 - kB2) * s * c;
  const double W = kA2 - s * s * kB1 - c * c * kB2;
  // A quarter of the discriminant of the quadratic form. For a saddle with curvatures 1 and -1 on
  // a plane, U = 1, V = 0, W = -1 and D = 1, so two directions exist; for a sphere of curvature 1
  // on a plane, U = W = 1 and D = -1, so none do.
  const double D = V * V - U * W;
  if (FILE *out = pair_trace_stream(35))
    std::fprintf(out, "touching analysis: U %g V %g W %g D %g\n", U, V, W, D);
  // A D within the tolerance of zero, where the two directions would merge into one, also ends
  // here, which leaves a positive D for the square root.
  if (std::fabs(D) < g_direction_tolerance || D < 0.0) {
    // The curvature difference keeps one sign in every direction: the surfaces meet only here.
    item->kind = SSI_START_ISOLATED;
    attach_empty(item);
    return item;
  }
  const double q = std::sqrt(D);
  double x[2], y[2];
  // With U and W both negligible the form is just -2 V x y, which vanishes along the two principal
  // directions of A; the division below would have no usable denominator.
  if (std::fabs(U) < g_direction_tolerance && std::fabs(W) < g_direction_tolerance) {
    x[0] = 0.0, y[0] = 1.0, x[1] = 1.0, y[1] = 0.0;
  } else {
    // Solving for x/y divides by U and solving for y/x divides by W. Taking the larger keeps the
    // denominator at or above the tolerance. In the saddle example the two are equal in size, so W
    // = -1 is used, r is -1 and 1, and the directions are the diagonals (0.707, -0.707) and
    // (0.707, 0.707).
    const bool by_u = std::fabs(U) > std::fabs(W);
    const double denominator = by_u ? U : W;
    const double r[2] = {(q + V) / denominator, (V - q) / denominator};
    for (int i = 0; i < 2; ++i) {
      const double scale = 1.0 / std::sqrt(1.0 + r[i] * r[i]);
      x[i] = (by_u ? r[i] : 1.0) * scale;
      y[i] = (by_u ? 1.0 : r[i]) * scale;
    }
  }
  // Half the derivatives of the two normal curvatures along the angle decide which way the
  // intersection runs along the first pair; the second pair runs the other way.
  const double T1 = (kA2 - kA1) * x[0] * y[0];
  // The two brackets are the direction's coordinates in B's principal frame, so T2 is formed for B
  // as T1 is for A. In the saddle example T1 = -2 * 0.707 * -0.707 = 1 and T2 = 0, so with equal
  // normals the first pair is entering; with opposite normals the comparison is reversed.
  const double T2 = (kB2 - kB1) * (x[0] * c + y[0] * s) * (y[0] * c - x[0] * s);
  const int sense1 = (T2 < T1) == same_normals ? MARCH_BRANCH_ENTERING : MARCH_BRANCH_LEAVING;
  const int senses[2] = {sense1, sense1 == MARCH_BRANCH_ENTERING ? MARCH_BRANCH_LEAVING : MARCH_BRANCH_ENTERING};
  MarchPoint *last = nullptr;
  for (int i = 0; i < 2; ++i) {
    Vector3 a, b, sum;
    UnitVector3 t, minus_t;
    vec3_normalise(t, vec3_add(sum, vec3_scale(a, x[i], dA1), vec3_scale(b, y[i], dA2)));
    unit3_neg(minus_t, t);
    const Vector3 tv = t;
    const ParamDir2 pa = image_on(A, tv, uv_a), pb = image_on(B, tv, uv_b);
    // Reversing a tangent reverses its parameter image, so the surfaces are not asked again; the
    // (0, 0) of a side without parameters stays zero.
    const ParamDir2 minus_pa = negated(pa), minus_pb = negated(pb);
    last = attach(item, last, &t, &pa, &pb, senses[i]);
    last = attach(item, last, &minus_t, &minus_pa, &minus_pb, senses[i]);
  }
  return item;
}

IntersectionPoint *SurfacePairMarchProblem::line_hits(MarchLine *line, SurfaceMarcher *marcher_) {
  // Directions 0 and 1 give side 1, and directions 2 and 3 give side 0: the line is always
  // intersected with the side it does not belong to.
  const int other = 1 - line->direction / 2;
  const SurfaceDef *surface = marcher_->sides[other].patch;
  // The marcher's patch is preferred and the whole surface serves only when there is none. The
  // same choice is used for the intersection, the touching hits and the parameter search, so they
  // agree with each other.
  if (surface == nullptr) surface = sides[other].surface;
  if (line->curve == nullptr || surface == nullptr) return nullptr;
  Point3 P0, P1;
  line->curve->point_at(&P0, line->range.low, 0, 0);
  line->curve->point_at(&P1, line->range.high, 0, 0);
  // The curve is evaluated at both ends of its range because the bounds pair each end parameter
  // with its point.
  CurveBounds bounds(&P0, line->range.low, &P1, line->range.high);
  IntersectionPoint *hits = march_resolve_touching_hits(g_csi_intersect(line->curve, surface, &bounds, nullptr),
                                                        line->curve, line->range, surface);
  // The marcher reads a hit's parameters on a parametric other side, which not every
  // curve-surface routine fills in: they are found from the hit's position.
  if (sides[other].present() && sides[other].surface->is_parametric())
    for (IntersectionPoint *h = hits; h != nullptr; h = h->next)
      surface->param_of_point(&h->surface_param, &h->position, nullptr);
  if (FILE *out = pair_trace_stream(30)) {
    std::fprintf(out, "pair line hits of line %d at %g:\n", line->direction, line->value);
    for (const IntersectionPoint *h = hits; h != nullptr; h = h->next) h->debug_print(out);
  }
  return hits;
}

int SurfacePairMarchProblem::can_join(MarchPoint *from, MarchPoint *to) {
  // The base test runs first and its refusal is final; the arc test can only turn an accepted join
  // down.
  if (MarchProblem::can_join(from, to) == 0) return 0;
  if (march_arc_follows_curve(sides[0].surface, sides[1].surface, from->owner->position, from->tangent,
                              to->owner->position, to->tangent))
    return 1;
  if (FILE *out = march_trace_stream(30)) std::fputs("join refused: the curve leaves the arc\n", out);
  return 0;
}

// The fitter copies the tangents, so the caller's array may go once this returns. The points and
// parameters are handed on as plain pointers.
CurveFitter *SurfacePairMarchProblem::make_curve(int count, const Point3 *points, const UnitVector3 *tangents,
                                                 const Param2 *params_a, const Param2 *params_b) {
  return new MarchedCurveFitter(sides[0].surface, sides[1].surface, count, points, tangents,
                                sides[0].present() ? params_a : nullptr, sides[1].present() ? params_b : nullptr);
}

SurfaceIntersection *SurfacePairMarchProblem::point_result(MarchPoint *point, const Box3 *box) {
  const MarchCurvePoint *q = point->owner;
  const Point3 &P = q->position;
  if (!Box3::contains_point(box, P)) return nullptr;
  // An end point the chain point already has is reused, so records share it; a new one is not
  // stored back in the chain point. The record starts and ends at the same object.
  IntersectionEndPoint *end = q->end_point != nullptr ? q->end_point : new IntersectionEndPoint(P);
  auto *record = new SurfaceIntersection(nullptr, nullptr, end, end);
  const Param2 *hint_a = sides[0].present() ? &q->params[0] : nullptr;
  const Param2 *hint_b = sides[1].present() ? &q->params[1] : nullptr;
  const Vector3 nA = side_normal(sides[0], &P, hint_a), nB = side_normal(sides[1], &P, hint_b);
  // Vanishing normals are tested separately because their cross product is zero and would pass for
  // parallel.
  if (vec3_length(nA) == 0.0 || vec3_length(nB) == 0.0 || cross_length(nA, nB) > g_direction_tolerance) {
    for (auto &half : record->relation)
      for (int &code : half) code = REL_NONE;
    return record;
  }
  Vector3 h;
  vec3_cross(h, nA, g_x_axis);
  // For nA = (1, 0, 0) the first product is zero and gives no direction, while the y axis gives
  // (0, 0, 1). For nA = (0, 0, 1) the first product has length 1 and is kept.
  if (vec3_length(h) < SSI_POINT_AXIS_FALLBACK) vec3_cross(h, nA, g_y_axis);
  UnitVector3 w;
  vec3_normalise(w, h);
  // Both curvatures are taken across the same w, perpendicular to nA, so they describe one common
  // section and can be compared.
  const double kA = sides[0].surface->curvature_across_at_point(&P, &w, hint_a);
  const double kB = sides[1].surface->curvature_across_at_point(&P, &w, hint_b);
  if (vec3_dot(nA, nB) > 0.0) {
    record->kind = SSI_SAME_NORMALS;
    // With kA = 0.2 and kB = 0.5, A's code is REL_IN_FRONT and B's is REL_BEHIND. Equal curvatures
    // give REL_BEHIND for both.
    const int code_a = kB > kA ? REL_IN_FRONT : REL_BEHIND;
    const int code_b = kB < kA ? REL_IN_FRONT : REL_BEHIND;
    for (auto &half : record->relation) half[0] = code_a, half[1] = code_b;
  } else {
    record->kind = SSI_OPPOSITE_NORMALS;
    // kB is measured against the opposite normal, so its sign is turned before the comparison, and
    // both sides get the same code. With kA = kB = 0.5 the test is -0.5 < 0.5, giving
    // REL_IN_FRONT.
    const int code = -kB < kA ? REL_IN_FRONT : REL_BEHIND;
    for (auto &half : record->relation) half[0] = half[1] = code;
  }
  return record;
}
