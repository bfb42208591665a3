/*
 * Relates boxes in parameter space to points on two surfaces, for a search that starts from pairs
 * of boxes. Boxes given in a spline piece's parameters are carried over to the surface's own
 * parameters by way of points in space, and a pair point belongs to a cell only when both its
 * halves, brought into range, lie in such boxes. A start is picked by sampling a parameter box for
 * the point nearest a box in space. Two small tests on a conic's coefficients tell whether it
 * vanishes at an offset and whether its gradient is negligible.
 */
#include "pointeval/surface_pairs/search_cell.h"

#include <cmath>

#include "geometry/surfaces/surface_def.h"
#include "pointeval/local_models/conic2.h"
#include "pointeval/evaluation/geometry_kind_tests.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "pointeval/surface_pairs/surface_pair_problem.h"
#include "pointeval/evaluation/surface_point.h"
#include "pointeval/evaluation/unset_value.h"
#include "spline/surfaces/spline_surface_data.h"

namespace {

// Multiple of g_direction_tolerance below which a conic's gradient vanishes.
constexpr double FLAT_GRADIENT_FACTOR = 100.0;

double axis_gap(double x, const Interval &i) {
  if (x < i.low) return i.low - x;
  if (x > i.high) return x - i.high;
  return 0.0;
}

// Coordinates inside the box add nothing: the point (3, 2, 0.5) against the unit cube gives 4 + 1
// + 0 = 5.
double squared_gap(const Point3 &p, const Box3 &b) {
  const double gx = axis_gap(p.x, b.x), gy = axis_gap(p.y, b.y), gz = axis_gap(p.z, b.z);
  return gx * gx + gy * gy + gz * gz;
}

bool needs_unset_hint(const SurfaceDef *s) {
  return surface_is_cone(s) != 0 || surface_is_sphere(s) != 0 || surface_is_torus(s) != 0;
}

}  // namespace

const ParamBox g_domain_cell_box(Param2(0.0, 0.0), Param2(1.0, 1.0));
const Param2 g_unset_param_hint(g_unset_double, g_unset_double);
const double g_flat_gradient_limit = FLAT_GRADIENT_FACTOR * g_direction_tolerance;

int SearchCell::contains(Conic2 *p) const {
  // The cast is unchecked, so p must be a SurfacePairConic.
  SurfacePointPair &pair = static_cast<SurfacePairConic *>(p)->pair;
  Param2 a, b;
  pair.first.param_in_range(a);
  pair.second.param_in_range(b);
  return first_box.contains_param(a) && second_box.contains_param(b) ? 1 : 0;
}

ParamBox map_node_box_to_surface(const SurfaceDef *surface, SplineSurfaceData *piece,
                                 const ParamBox &node_box) {
  if (surface_is_spline(surface) != 0) return node_box;
  const double t = g_direction_tolerance;
  // The corners are pulled inwards by the tolerance, so the piece is not evaluated exactly on the
  // node's border.
  const Param2 r(node_box.u.low + t, node_box.v.low + t), s(node_box.u.high - t, node_box.v.high - t);
  const Param2 *hint = needs_unset_hint(surface) ? &g_unset_param_hint : nullptr;
  const auto image = [&](double u, double v) {
    Point3 x;
    SplineSurfaceData::point_at(x, Param2(u, v), piece);
    Param2 out;
    surface->param_of_point(&out, &x, hint);
    return out;
  };
  Param2 low = image(r.u, r.v), high = image(s.u, s.v);
  // A coordinate an analytic surface cannot tell at one corner (an apex, a pole) comes from the
  // corners across.
  const Param2 across_1 = image(s.u, r.v), across_2 = image(r.u, s.v);
  if (low.u == g_unset_double) low.u = across_1.u != g_unset_double ? across_1.u : across_2.u;
  if (high.u == g_unset_double) high.u = across_2.u != g_unset_double ? across_2.u : across_1.u;
  if (low.v == g_unset_double) low.v = across_2.v != g_unset_double ? across_2.v : across_1.v;
  if (high.v == g_unset_double) high.v = across_1.v != g_unset_double ? across_1.v : across_2.v;
  return ParamBox(low, high);
}

void start_point_in_cell(SurfacePoint *p, const Box3 *space_box, const ParamBox *b) {
  const double ul = b->u.low, uh = b->u.high, um = 0.5 * (ul + uh);
  const double vl = b->v.low, vh = b->v.high, vm = 0.5 * (vl + vh);
  const Param2 samples[9] = {{um, vm}, {ul, vl}, {uh, vh}, {ul, vh}, {uh, vl},
                             {um, vl}, {um, vh}, {ul, vm}, {uh, vm}};
  // The start value is only a large bound; if no sample comes below it, the box's centre stays
  // chosen.
  double best = 1.0 / g_direction_tolerance;
  Param2 chosen = samples[0];
  for (const Param2 &uv : samples) {
    p->set_param(uv);
    p->evaluate(0);
    const double gap = squared_gap(p->position, *space_box);
    if (gap < g_resolution * g_resolution) return;
    if (gap < best) best = gap, chosen = uv;
  }
  // The loop leaves p at the last sample tried, so the best one has to be set again. The early
  // return needs no such step, as p already stands at the accepted sample.
  p->set_param(chosen);
}

int conic_vanishes_at_offset(const Conic2 *c, const ParamVec2 &offset) {
  const double x = offset.du, y = offset.dv;
  // The linear part is tested at half its value, so it may reach twice g_resolution, while the
  // whole value may not exceed g_resolution.
  const double l = c->c0 + x * c->c1 + y * c->c2;
  const double f = l + 0.5 * (c->c3 * x * x + c->c5 * y * y) + c->c4 * x * y;
  return std::fabs(l / 2.0) <= g_resolution && std::fabs(f) <= g_resolution ? 1 : 0;
}

int conic_gradient_negligible(const Conic2 *conic) {
  return conic->gradient_squared() <= g_flat_gradient_limit * g_flat_gradient_limit ? 1 : 0;
}
