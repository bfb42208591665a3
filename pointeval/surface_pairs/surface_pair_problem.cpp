/*
 * Holds the working state for intersecting two surfaces: it decides which one leads, maps the
 * leader's parameter box to the unit square, and describes the contact near a point as a conic in
 * that square. One shared pair_conic carries the current point on both surfaces: conic_at places
 * the first point, moves the second one to it, and local_conic fills in the coefficients. The
 * order must be settled before the scaling is read, as the scaling belongs to the leading surface.
 * Accepted points become marched records that keep parameters and directions on both surfaces.
 */
#include "pointeval/surface_pairs/surface_pair_problem.h"

#include <cmath>
#include <new>

#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "pointeval/relations/distance_hessian.h"
#include "pointeval/evaluation/geometry_kind_tests.h"
#include "pointeval/local_models/marched_chain.h"
#include "pointeval/evaluation/spline_surface_adaptor.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "pointeval/evaluation/surface_split_node.h"
#include "pointeval/evaluation/vector_values.h"

namespace {

// The window of align_periods reaches half a period either side of the reference.
constexpr double PERIOD_WINDOW_FRACTION = 0.5;

// The extent that decides which of two splines comes first: the root's v extent once known,
// else its u extent.
double split_size(SurfaceAdaptor *adaptor, const Box3 *region) {
  // The tree is built on first need. An adaptor that yields none counts as size 0.
  SurfaceSplitNode *root = adaptor->split_tree;
  if (root == nullptr) root = adaptor->build_split_tree(region);
  if (root == nullptr) return 0.0;
  if (root->v_extent != g_unset_double) return root->v_extent;
  return root->u_extent_angle();
}

// A point of a parametric surface known only by its position takes its parameters.
void ensure_params(SurfacePoint &p) {
  if (p.uv.u == g_unset_double && p.level >= 0) p.locate(p.position);
}

// t moved by whole periods into [w - period, w]; counted, so a wild value cannot loop.
double into_window(double t, double w, double period) {
  // With period 10 and w 12 the window is [2, 12]: 27 is 15 above w, so two periods come off and
  // give 7; -5 is 7 below the window, so one period is added and gives 5.
  if (t > w) t -= period * std::ceil((t - w) / period);
  if (t < w - period) t += period * std::ceil((w - period - t) / period);
  return t;
}

void align_point(const SurfacePoint &reference, SurfacePoint &p) {
  const int flags = p.adaptor->periodic_flags;
  // Without parameters on both points there is nothing to align, and p is left as it is.
  if (flags == 0 || reference.uv.u == g_unset_double || p.uv.u == g_unset_double) return;
  Param2 uv = p.uv;
  const SurfaceDef *surface = p.adaptor->surface;
  if ((flags & ADAPTOR_PERIODIC_U) != 0) {
    // With period 360 and a reference at 350, the window is [170, 530], so a value of 10 becomes
    // 370 and the step across the seam stays short.
    const double period = surface->period_u();
    uv.u = into_window(uv.u, reference.uv.u + PERIOD_WINDOW_FRACTION * period, period);
  }
  if ((flags & ADAPTOR_PERIODIC_V) != 0) {
    const double period = surface->period_v();
    uv.v = into_window(uv.v, reference.uv.v + PERIOD_WINDOW_FRACTION * period, period);
  }
  // A point already in the window is not set again.
  if (uv.u != p.uv.u || uv.v != p.uv.v) p.set_param(uv);
}

// Drops the const because the queries on the pair take non-const points and may complete them. The
// conic must really be a SurfacePairConic.
SurfacePairConic *as_pair(const Conic2 *p) {
  return static_cast<SurfacePairConic *>(const_cast<Conic2 *>(p));
}

}  // namespace

void SurfacePairConic::set_adaptors(SurfaceAdaptor *first, SurfaceAdaptor *second) {
  pair.reset(first, second);
}

// Gives null when memory runs out, so callers must test the result.
Conic2 *SurfacePairConic::clone() const { return new (std::nothrow) SurfacePairConic(*this); }

SurfacePairProblem::SurfacePairProblem() = default;

SurfacePairProblem::SurfacePairProblem(SurfaceAdaptor *a, SurfaceAdaptor *b, const Box3 &region_, double tol_)
    : adaptor_a(a), adaptor_b(b), region(region_), tol(tol_) {
  // take_scaling reads the first surface of pair_conic, which order_pair puts there.
  order_pair();
  take_scaling();
}

// The order chosen by the other problem is copied, not worked out again. Its results are not taken
// over, since each problem deletes its own list.
SurfacePairProblem::SurfacePairProblem(const SurfacePairProblem &other)
    : FoundPointSet(other), adaptor_a(other.adaptor_a), adaptor_b(other.adaptor_b), region(other.region) {
  if (adaptor_a == nullptr || adaptor_b == nullptr) return;
  u_len = other.u_len, u_low = other.u_low, v_len = other.v_len, v_low = other.v_low;
  tol = other.tol;
  pair_conic.set_adaptors(other.pair_conic.pair.first.adaptor, other.pair_conic.pair.second.adaptor);
}

SurfacePairProblem::~SurfacePairProblem() {
  // Records still on the list die with the problem; a caller who wants to keep them must detach
  // them first.
  while (results != nullptr) {
    SurfaceIntersection *next = results->next;
    delete results;
    results = next;
  }
  clear();
}

void SurfacePairProblem::take_scaling() {
  const SurfaceAdaptor *first = pair_conic.pair.first.adaptor;
  u_len = first->box.u.length();
  u_low = first->box.u.low;
  v_len = first->box.v.length();
  v_low = first->box.v.low;
  periodicity = first->periodic_flags & FOUND_POINT_PERIODIC_BOTH;
}

void SurfacePairProblem::order_pair() {
  SurfaceAdaptor *a = adaptor_a, *b = adaptor_b;
  const SurfaceDef *sa = a->surface, *sb = b->surface;
  bool b_first;
  if (sa->is_parametric() != 0 && sb->is_parametric() != 0) {
    const int patch_a = surface_is_patch(sa), patch_b = surface_is_patch(sb);
    // Of two parametric surfaces a patch leads a non-patch. Otherwise b leads only if its split
    // size exceeds a's by at least g_direction_tolerance, so equal sizes keep a first.
    if (patch_a != patch_b)
      b_first = patch_b != 0;
    else
      b_first = split_size(b, &region) - g_direction_tolerance >= split_size(a, &region);
  } else if (sa->is_parametric() != 0) {
    b_first = false;
  } else if (sb->is_parametric() != 0) {
    b_first = true;
  } else {
    // Between two non-parametric surfaces a torus leads; if both or neither are tori, a stays
    // first.
    b_first = surface_is_torus(sa) == 0 && surface_is_torus(sb) != 0;
  }
  if (b_first)
    pair_conic.set_adaptors(b, a);
  else
    pair_conic.set_adaptors(a, b);
}

// With u_low 2 and u_len 4, a normalised 0.25 becomes 3, and to_normalised takes 3 back to 0.25.
// The inverse divides by the lengths, so neither may be zero.
Param2 SurfacePairProblem::to_real(const Param2 &st) const {
  return Param2(u_low + u_len * st.u, v_low + v_len * st.v);
}

Param2 SurfacePairProblem::to_normalised(const Param2 &uv) const {
  return Param2((uv.u - u_low) / u_len, (uv.v - v_low) / v_len);
}

ParamBox SurfacePairProblem::to_real_box(const ParamBox &b) const {
  const Param2 low = to_real(Param2(b.u.low, b.v.low)), high = to_real(Param2(b.u.high, b.v.high));
  return ParamBox(Interval(low.u, high.u), Interval(low.v, high.v));
}

ParamBox SurfacePairProblem::to_normalised_box(const ParamBox &b) const {
  const Param2 low = to_normalised(Param2(b.u.low, b.v.low));
  const Param2 high = to_normalised(Param2(b.u.high, b.v.high));
  return ParamBox(Interval(low.u, high.u), Interval(low.v, high.v));
}

// Expands the distance to the second surface, taken along the first, to second order in normalised
// parameters. The second point must already have been brought to the first one. Returns 0, leaving
// the conic's coefficients unset by this call, when no distance Hessian is available.
int SurfacePairProblem::local_conic() {
  SurfacePoint &p = pair_conic.pair.first;
  ensure_params(p);
  // Most callers have just evaluated the point to the second order.
  if (p.level < 2) p.evaluate(2);
  double d = 0.0;
  DistanceHessian h;
  if (pair_conic.pair.second.distance_hessian(&d, &h, &p.position) != DISTANCE_HESSIAN_SET) return 0;
  const Vector3 &n = h.normal;
  Vector3 m_su;
  h.apply(m_su, p.Su);
  // Value, first and second derivatives by the chain rule: a second derivative joins the Hessian's
  // term with the normal's product with the surface's own second derivative. Each differentiation
  // brings in one length, so with u_len 4 the first u term is scaled by 4 and the second by 16.
  double c[6] = {d,
                 vec3_dot(n, p.Su) * u_len,
                 vec3_dot(n, p.Sv) * v_len,
                 (h.quadratic_form(p.Su) + vec3_dot(n, p.Suu)) * u_len * u_len,
                 (vec3_dot(m_su, p.Sv) + vec3_dot(n, p.Suv)) * u_len * v_len,
                 (h.quadratic_form(p.Sv) + vec3_dot(n, p.Svv)) * v_len * v_len};
  // Negating all six coefficients keeps the zero curve and swaps its positive and negative sides,
  // which evens out the handedness of the first surface.
  if (p.adaptor->surface->is_left_handed() != 0)
    for (double &k : c) k = -k;
  pair_conic.set(c[0], c[1], c[2], c[3], c[4], c[5], to_normalised(p.uv));
  return 1;
}

SurfacePairConic *SurfacePairProblem::conic_at(const Param2 &st) {
  SurfacePointPair &pair = pair_conic.pair;
  // The stored tangent belongs to the previous point, and make_marched_point would reuse it if it
  // stayed.
  pair.clear_tangent();
  pair.first.set_param(to_real(st));
  pair.first.evaluate(2);
  if (pair.second.relax_to(pair.first.position) == 0) return nullptr;
  // The result points to the shared pair_conic, so the next evaluation overwrites it; clone it to
  // keep it.
  return local_conic() != 0 ? &pair_conic : nullptr;
}

Conic2 *SurfacePairProblem::conic_at_real(const Param2 &uv, const Param2 &second_guess) {
  // The guess has to be in place before point_at evaluates the pair.
  pair_conic.pair.second.set_param(second_guess);
  return point_at(to_normalised(uv));
}

void SurfacePairProblem::prepare_pair(SurfacePairConic *p) {
  FoundPointSet::prepare_point(p);
  // The first point follows from the conic's origin, while the second keeps its own parameters,
  // brought into range if they are set.
  p->pair.first.set_param(to_real(p->origin));
  SurfacePoint &second = p->pair.second;
  if (second.uv.u == g_unset_double) return;
  Param2 in_range;
  second.set_param(second.param_in_range(in_range));
}

void SurfacePairProblem::prepare_point(Conic2 *p) { prepare_pair(static_cast<SurfacePairConic *>(p)); }

// Only pair is moved; the reference stays fixed. Each surface is aligned by its own periods.
void SurfacePairProblem::align_periods(const SurfacePairConic *reference, SurfacePairConic *pair) {
  align_point(reference->pair.first, pair->pair.first);
  align_point(reference->pair.second, pair->pair.second);
}

void SurfacePairProblem::save_second_param() {
  SurfacePoint &second = pair_conic.pair.second;
  // The point may be known by position alone, so its parameters are found before they are saved
  // for restore_second_param.
  ensure_params(second);
  second_saved = second.uv;
}

void SurfacePairProblem::restore_second_param() { pair_conic.pair.second.set_param(second_saved); }

void SurfacePairProblem::copy_second_param(const SurfacePairConic *from) {
  pair_conic.pair.second.set_param(from->pair.second.uv);
}

void SurfacePairProblem::reseat_at(Conic2 *p) { copy_second_param(static_cast<SurfacePairConic *>(p)); }

// Tested apart from either_outside, so a 0 here does not by itself mean that the point is outside.
int SurfacePairProblem::both_strictly_inside(const Conic2 *p) {
  SurfacePointPair &pair = as_pair(p)->pair;
  return pair.first.adaptor->is_strictly_inside(&pair.first, g_resolution) != 0 &&
                 pair.second.adaptor->is_strictly_inside(&pair.second, g_resolution) != 0
             ? 1
             : 0;
}

int SurfacePairProblem::either_outside(const Conic2 *p) {
  SurfacePointPair &pair = as_pair(p)->pair;
  return pair.first.adaptor->is_outside(&pair.first, g_resolution) != 0 ||
                 pair.second.adaptor->is_outside(&pair.second, g_resolution) != 0
             ? 1
             : 0;
}

MarchedPoint *SurfacePairProblem::make_marched_point(const Conic2 *p, const ParamDir2 *direction,
                                                     MarchedPoint *neighbour) {
  SurfacePairConic *point = as_pair(p);
  SurfacePointPair &pair = point->pair;
  ensure_params(pair.first);
  ensure_params(pair.second);
  // The direction in the first surface's own parameters.
  const ParamDir2 own(u_len * direction->du, v_len * direction->dv);
  UnitVector3 t = pair.tangent();
  // At a singular point, or with no tangent stored, the tangent is the image of the direction
  // under the first surface's derivatives. With lengths 4 and 2, a direction (0.6, 0.8) becomes
  // (2.4, 1.6), giving 2.4 Su + 1.6 Sv before it is made a unit vector.
  if (point->kind == CONIC_KIND_SINGULAR_POINT || vector_is_unset(t)) {
    if (pair.first.level < 1) pair.first.evaluate(1);
    Vector3 image;
    vec3_add(image, vector_values::scaled(own.du, pair.first.Su),
             vector_values::scaled(own.dv, pair.first.Sv));
    t = UnitVector3(image);
    pair.set_tangent(t);
  }
  ParamDir2 second_direction;
  // The direction on the second surface keeps its default value if that surface is not parametric
  // or no parameter direction is found.
  if (pair.second.adaptor->surface->is_parametric() != 0) {
    Param2 d;
    pair.second.param_direction(d, t);
    if (d.u != g_unset_double) second_direction = ParamDir2(d.u, d.v);
  }
  MarchedPoint *record = new (std::nothrow) MarchedPoint;
  if (record == nullptr) return nullptr;
  record->param = p->origin;
  record->direction = *direction;
  record->next = nullptr;
  record->position = pair.midpoint();
  record->tangent = t;
  record->first_param = pair.first.uv;
  record->first_direction = own;
  record->second_param = pair.second.uv;
  record->second_direction = second_direction;
  // A neighbour passes on its step magnitudes; without one the last values of the trace are used,
  // which begin_trace resets to unset.
  record->start_magnitude = neighbour != nullptr ? neighbour->start_magnitude : last_start_magnitude;
  record->end_magnitude = neighbour != nullptr ? neighbour->end_magnitude : last_end_magnitude;
  return record;
}

// Opens a new chain and forgets the magnitudes of the previous trace, so that they do not reach
// the new chain's first point.
void SurfacePairProblem::begin_trace() {
  push_chain();
  last_start_magnitude = last_end_magnitude = g_unset_double;
}
