// The outline of a spline surface for a view, marched in the surface's parameter box: the
// outline's crossings with parameter lines come exactly, patch by patch, from the real roots of
// the patch's outline function with one parameter fixed; the box is cut along knot lines so that
// no box spans many patches; every traced chain is fitted through points relaxed onto the
// outline.

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "pointeval/polynomials/bivariate_poly_vector3.h"
#include "pointeval/polynomials/rational_poly_surface.h"
#include "pointeval/polynomials/spline_surface_patch_poly.h"
#include "runtime/values/interval.h"
#include "runtime/values/param2.h"
#include "runtime/polynomials/poly_roots.h"
#include "runtime/settings/tolerance.h"
#include "spline/surfaces/spline_surface_data.h"
#include "spline/surfaces/spline_surface_spans.h"
#include "surfint/pair_curve_hits/csi_algebraic.h"
#include "surfint/pair_curve_hits/csi_hits.h"
#include "surfint/plane_sections/outline_curve_fitter.h"
#include "surfint/plane_sections/plane_section.h"
#include "surfint/plane_sections/plane_section_spline.h"
#include "surfint/plane_sections/section_march_problem.h"
#include "surfint/records/ssi_record_list.h"
#include "surfint/marching/surface_marcher.h"

namespace {

// The knot cuts: a box is cut in u when it reaches over a quarter of the u spans or more, in v
// over an eighth, so that the boxes handed to the joining hold few patches each.
constexpr int KNOT_CUT_U_SHARE = 4;
constexpr int KNOT_CUT_V_SHARE = 8;

// The copy of the given surface's spline with its sense.
SplineSurfaceDef *private_copy(const SplineSurfaceDef *surface) {
  auto *copy = new SplineSurfaceDef(SplineSurfaceData::copy(surface->spline()));
  if (surface->is_reversed()) copy->reverse();
  return copy;
}

}  // namespace

PlaneSectionMarchProblem::PlaneSectionMarchProblem(const SplineSurfaceDef *surface, const SectionPlane &view_)
    : SectionMarchProblem(surface, view_), given(surface), own(private_copy(surface)) {
  sides[0].surface = own.get();
  span_count_u = spline_surface_span_count_u(own->spline());
  span_count_v = spline_surface_span_count_v(own->spline());
  spans_u.resize(span_count_u);
  spans_v.resize(span_count_v);
  for (int i = 0; i < span_count_u; ++i) spline_surface_span_u(spans_u[i], i, own->spline());
  for (int j = 0; j < span_count_v; ++j) spline_surface_span_v(spans_v[j], j, own->spline());
  patches.resize(static_cast<size_t>(span_count_u) * span_count_v);
  built.assign(patches.size(), 0);
}

PlaneSectionMarchProblem::~PlaneSectionMarchProblem() {
  // The marcher tree goes before the private surface its boxes were made from.
  delete marcher;
  marcher = nullptr;
}

void PlaneSectionMarchProblem::make_line_curve(MarchLine *line) {
  line->curve = line->direction % 2 == 0 ? own->iso_curve_at_u(line->value) : own->iso_curve_at_v(line->value);
}

int PlaneSectionMarchProblem::span_index(double value, bool along_u, Interval *span) const {
  const std::vector<Interval> &spans = along_u ? spans_u : spans_v;
  const int count = static_cast<int>(spans.size());
  int i = 0;
  while (i < count - 1 && spans[i].high < value) ++i;
  *span = spans[i];
  return i;
}

// F = (S_s x S_t) . (n + k (R - S)) on the patch S = P / w (P homogeneous): with
// S_s x S_t = (w P_s x P_t - w_s P x P_t - w_t P_s x P) / w^3 and the view vector
// ((n + k R) w - k P) / w, w^4 F / w = (w P_s x P_t - w_s P x P_t - w_t P_s x P) . (n + k R)
// - k (P_s x P_t) . P, since P x P_t and P_s x P are perpendicular to P. A positive weight keeps
// the sign of F. A polynomial patch (w = 1) gives F itself, formed as the triple product
// P_s . (P_t x (n + k R - k P)), whose inner product is a scaling for a parallel view.
const BivariatePolynomial &PlaneSectionMarchProblem::patch_function(int i, int j) {
  const size_t index = static_cast<size_t>(i) * span_count_v + j;
  if (built[index] != 0) return patches[index];
  RationalPolySurface patch(BivariatePolyVector3(), BivariatePolynomial(1.0));
  spline_surface_patch_poly(patch, i, j, own->spline());
  const BivariatePolyVector3 &P = patch.numerator;
  const BivariatePolynomial &w = patch.denominator;
  BivariatePolyVector3 Ps, Pt;
  P.derivative_s(Ps);
  P.derivative_t(Pt);
  Vector3 kR, c;
  vec3_add(c, view.normal, vec3_scale(kR, view.curvature, Vector3(view.root.x, view.root.y, view.root.z)));
  const BivariatePolyVector3 constant(c);
  BivariatePolynomial F;
  if (w.equals_constant(1.0)) {
    BivariatePolyVector3 q = constant;
    if (view.curvature != 0.0)
      q.subtract_assign(BivariatePolyVector3::scale(P, BivariatePolynomial(view.curvature)));
    F = BivariatePolyVector3::dot(Ps, BivariatePolyVector3::cross(Pt, q));
  } else {
    BivariatePolynomial ws, wt;
    w.derivative_s(ws);
    w.derivative_t(wt);
    const BivariatePolyVector3 normal = BivariatePolyVector3::cross(Ps, Pt);
    BivariatePolyVector3 homogeneous_normal = BivariatePolyVector3::scale(normal, w);
    homogeneous_normal.subtract_assign(BivariatePolyVector3::scale(BivariatePolyVector3::cross(P, Pt), ws));
    homogeneous_normal.subtract_assign(BivariatePolyVector3::scale(BivariatePolyVector3::cross(Ps, P), wt));
    F = BivariatePolyVector3::dot(homogeneous_normal, constant);
    if (view.curvature != 0.0) {
      BivariatePolynomial central = BivariatePolyVector3::dot(normal, P);
      F.subtract_assign(central.multiply_assign(BivariatePolynomial(view.curvature)));
    }
  }
  patches[index] = F;
  built[index] = 1;
  return patches[index];
}

namespace {

// A polynomial whose coefficients cannot sum to zero on [0, 1]: starting from c0, the
// coefficients of the other sign cannot bring it within the resolution.
bool keeps_sign(const Polynomial &p) {
  double sum = p.coefficient(0);
  if (std::fabs(sum) <= g_resolution) return false;
  const bool negative = sum < 0.0;
  for (int i = 1; i <= p.degree(); ++i) {
    const double c = p.coefficient(i);
    if ((c > 0.0) != negative || c == 0.0) continue;
    sum += c;
    if (negative ? sum >= 0.0 : sum <= 0.0) break;
  }
  return negative ? sum < -g_resolution : sum > g_resolution;
}

}  // namespace

IntersectionPoint *PlaneSectionMarchProblem::span_hits(const Polynomial &p, const Interval &span,
                                                       const MarchLine *line) {
  PolyRoot *roots = nullptr;
  const int count = poly_real_roots(p, 0.0, 1.0, g_resolution, &roots);
  std::unique_ptr<PolyRoot[]> owned(roots);
  IntersectionPoint *list = nullptr;
  for (int k = count - 1; k >= 0; --k) {
    const double x = span.low + (span.high - span.low) * roots[k].t;
    if (x < line->range.low || x > line->range.high) continue;
    Point3 P;
    line->curve->point_at(&P, x, 0, 0);
    const Param2 uv = line->direction % 2 == 0 ? Param2(line->value, x) : Param2(x, line->value);
    UnitVector3 N;
    own->normal_at_param(&N, &uv);
    Vector3 v;
    UnitVector3 V;
    vec3_normalise(V, view.view_vector(v, P));
    if (std::fabs(vec3_dot(N, V)) > g_resolution) continue;
    list = new IntersectionPoint(list, P, x, root_sign_to_state(roots[k].before), root_sign_to_state(roots[k].after));
    list->relation_after = root_sign_to_state(roots[k].after);
    list->surface_param = uv;
  }
  return list;
}

IntersectionPoint *PlaneSectionMarchProblem::line_hits(MarchLine *line, SurfaceMarcher *) {
  const bool u_line = line->direction % 2 == 0;
  Interval fixed_span;
  const int fixed = span_index(line->value, u_line, &fixed_span);
  const double f = (line->value - fixed_span.low) / (fixed_span.high - fixed_span.low);
  const int count = u_line ? span_count_v : span_count_u;
  IntersectionPoint *result = nullptr;
  for (int j = 0; j < count; ++j) {
    const Interval &span = u_line ? spans_v[j] : spans_u[j];
    if (span.high <= line->range.low) continue;
    const BivariatePolynomial &F = u_line ? patch_function(fixed, j) : patch_function(j, fixed);
    Polynomial p;
    u_line ? F.substitute_s(p, f) : F.substitute_t(p, f);
    if (!p.equals_constant(0.0) && !keeps_sign(p)) result = csi_hits_merge(result, span_hits(p, span, line));
    if (span.high >= line->range.high) break;
  }
  if (result != nullptr && line->curve->is_closed() != 0) result = csi_hits_close_seam(result);
  return result;
}

MarchPoint *PlaneSectionMarchProblem::start_point(SurfaceMarcher *marcher_) {
  const ParamBox &box = marcher_->sides[0].box;
  Interval span;
  const int i0 = span_index(box.u.low, true, &span), i1 = span_index(box.u.high, true, &span);
  const int j0 = span_index(box.v.low, false, &span), j1 = span_index(box.v.high, false, &span);
  const bool cut_u = i1 != i0 && KNOT_CUT_U_SHARE * (i1 - i0) >= span_count_u;
  const bool cut_v = j1 != j0 && KNOT_CUT_V_SHARE * (j1 - j0) >= span_count_v;
  if (!cut_u && !cut_v) return nullptr;
  Param2 at(box.u.high, box.v.high);
  if (cut_u) at.u = spans_u[i0 + (i1 - i0) / 2].high;
  if (cut_v) at.v = spans_v[j0 + (j1 - j0) / 2].high;
  Point3 P;
  own->point_at_param(&P, &at);
  MarchCurvePoint *point =
      marcher_->add_start_point(&P, &at, &at, cut_u && cut_v ? MARCH_POINT_START_0 : MARCH_POINT_CUT_ONCE_0);
  if (point == nullptr) return nullptr;
  MarchPoint *branch = point->branches;
  marcher_->push_point(branch);
  return branch;
}

CurveFitter *PlaneSectionMarchProblem::make_curve(int count, const Point3 *points, const UnitVector3 *tangents,
                                                  const Param2 *params_a, const Param2 *) {
  return new SplineOutlineCurveFitter(given, own.get(), view, count, points, tangents, g_fit_tolerance, params_a);
}

SurfaceIntersection *plane_section_spline(const SplineSurfaceDef *surface, const SectionPlane *view,
                                          const Box3 *box, PlaneDef **plane) {
  if (plane != nullptr) *plane = nullptr;
  // A handle without a surface has no outline.
  if (surface->spline() == nullptr) return nullptr;
  PlaneSectionMarchProblem problem(surface, *view);
  new SurfaceMarcher(&problem);
  problem.quiet = 1;
  SsiRecordList records(marcher_run(&problem, box));
  // An open outline carries its ends.
  for (SurfaceIntersection *r = records.head; r != nullptr; r = r->next) {
    if (r->curve == nullptr || r->curve->kind() != CURVE_SPLINE || r->curve->is_closed() != 0) continue;
    Interval range;
    r->curve->param_range(&range, nullptr);
    Point3 at;
    if (r->start == nullptr) {
      r->start = new IntersectionEndPoint(*r->curve->point_at(&at, range.low, 0, 0));
      intersection_end_point_hold(r->start);
      r->start_param = range.low;
    }
    if (r->end == nullptr) {
      r->end = new IntersectionEndPoint(*r->curve->point_at(&at, range.high, 0, 0));
      intersection_end_point_hold(r->end);
      r->end_param = range.high;
    }
  }
  return records.release();
}
