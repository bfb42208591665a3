// Adaptors of bounded domains: the sides of a spline surface's box and of an n-sided patch's
// polygon, and where a surface point lies against them.

#include "pointeval/evaluation/spline_surface_adaptor.h"

#include <cmath>

#include "geometry/curves/curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/spline/spline_surface_impl.h"
#include "geometry/surfaces/surface_def.h"
#include "pointeval/evaluation/geometry_kind_tests.h"
#include "pointeval/evaluation/surface_point.h"
#include "pointeval/evaluation/surface_split_node.h"
#include "pointeval/evaluation/unset_value.h"
#include "runtime/settings/tolerance.h"
#include "spline/surfaces/spline_surface_data.h"

namespace {

// Box sides are numbered 0 to 3 as in BoxSide; the loops below count boundary indices in that
// order.
constexpr int BOX_SIDES = 4;

// Positive when b points counter-clockwise from a: (1, 0) with (0, 1) gives 1.
double plane_cross(const ParamVec2 &a, const ParamVec2 &b) { return a.du * b.dv - a.dv * b.du; }

// The speed of the surface across the lines of constant v (|Sv - (F/E) Su|) or of constant u.
double speed_across_v_lines(const SurfacePoint *p) {
  const double E = vec3_dot(p->Su, p->Su);
  // Without a usable Su there is no direction to project out, and F / E would divide by zero, so
  // the whole length of Sv counts.
  if (!(E > 0.0)) return vec3_length(p->Sv);
  const double F = vec3_dot(p->Su, p->Sv);
  Vector3 w;
  // Takes out of Sv its part along Su. With Su = (2, 0, 0) and Sv = (3, 4, 0), E = 4 and F = 6,
  // which leaves (0, 4, 0) and a speed of 4.
  vec3_sub(w, p->Sv, Vector3(F / E * p->Su.x, F / E * p->Su.y, F / E * p->Su.z));
  return vec3_length(w);
}

// The same projection with the roles of Su and Sv exchanged.
double speed_across_u_lines(const SurfacePoint *p) {
  const double G = vec3_dot(p->Sv, p->Sv);
  if (!(G > 0.0)) return vec3_length(p->Su);
  const double F = vec3_dot(p->Su, p->Sv);
  Vector3 w;
  vec3_sub(w, p->Su, Vector3(F / G * p->Sv.x, F / G * p->Sv.y, F / G * p->Sv.z));
  return vec3_length(w);
}

// The first free one of the two indices takes i.
void note_index(int *first, int *second, int i) {
  // -1 marks a free slot, so callers set both to -1 first. A third index is dropped.
  if (*first < 0) {
    *first = i;
  } else if (*second < 0) {
    *second = i;
  }
}

}  // namespace

// --- LinearParamMap ---------------------------------------------------------------------------

LinearParamMap::LinearParamMap(CurveAdaptor *curve_, SurfaceAdaptor *adaptor_,
                               const Param2 &start_, const Param2 &end_, int forward_)
    : curve(curve_), adaptor(adaptor_), start(start_), end(end_), forward(forward_) {}

// Maps the curve's range linearly onto the side. For range [2, 6], t = 3 gives s = 0.25, a quarter
// of the way from start to end. The range must not have zero length; t outside it extrapolates
// along the line.
Param2 LinearParamMap::eval(double t) const {
  const Interval &range = curve->range;
  const double s = (t - range.low) / range.length();
  return Param2((1.0 - s) * start.u + s * end.u, (1.0 - s) * start.v + s * end.v);
}

// The map is linear, so its derivative is the same at every t and no parameter is needed.
ParamVec2 LinearParamMap::derivative() const {
  const double length = curve->range.length();
  return ParamVec2((end.u - start.u) / length, (end.v - start.v) / length);
}

// Distances are in parameter units, not model length. Positive lies to the right of the way from
// start to end: for a side from (0, 0) to (4, 0), the point (1, -0.5) gives d0 = 0.5. On a
// counter-clockwise loop that is the outer side when forward is 1 and the inner side when it is 0.
int LinearParamMap::signed_distance(const Param2 &p, const ParamVec2 *first,
                                    const ParamVec2 *second, double *d0, double *d1,
                                    double *d2) const {
  const ParamDir2 e(ParamVec2(end.u - start.u, end.v - start.v));
  const ParamVec2 unit(e.du, e.dv);
  *d0 = plane_cross(ParamVec2(p.u - start.u, p.v - start.v), unit);
  // d1 and d2 stay untouched when their input is null, and second is looked at only when first is
  // given.
  if (first == nullptr) return 0;
  *d1 = plane_cross(*first, unit);
  if (second == nullptr) return 1;
  *d2 = plane_cross(*second, unit);
  return 2;
}

// --- SplineSurfaceAdaptor ---------------------------------------------------------------------

SplineSurfaceAdaptor &SplineSurfaceAdaptor::operator=(const SplineSurfaceAdaptor &other) {
  // Self-assignment must leave the current side alone; going on would drop it.
  if (this == &other) return *this;
  SurfaceAdaptor::operator=(other);
  // The cached side belongs to the surface and box held before the assignment. The other adaptor's
  // curve is not taken over, since each adaptor deletes its own.
  drop_boundary();
  return *this;
}

SplineSurfaceAdaptor::~SplineSurfaceAdaptor() { drop_boundary(); }

// curve_adaptor points at the deleted curve, so it is reset too, and index -1 makes the next
// request for a side from 0 up build it anew.
void SplineSurfaceAdaptor::drop_boundary() {
  delete boundary_curve;
  boundary_curve = nullptr;
  curve_adaptor = CurveAdaptor();
  boundary_index = -1;
}

// The region is ignored; the tree covers the adaptor's own box. A surface without spline data
// returns null and keeps the tree it had.
SurfaceSplitNode *SplineSurfaceAdaptor::build_split_tree(const Box3 *) {
  const SplineSurfaceData *spline = static_cast<const SplineSurfaceDef *>(surface)->spline();
  if (spline == nullptr) return nullptr;
  double fit_error = 0.0;
  SplineSurfaceData *piece = SplineSurfaceData::subsurface(spline, &box, 0.0, &fit_error);
  // When the part over the box cannot be cut out, a copy of the whole spline serves, so the tree
  // may then reach beyond the box.
  if (piece == nullptr) piece = SplineSurfaceData::copy(spline);
  // Pointers to the earlier tree die here.
  delete split_tree;
  return split_tree = new SurfaceSplitNode(piece);
}

// A side bounds the domain only if its direction is not periodic, where the two sides meet in a
// seam, and if it has not collapsed to a point.
bool SplineSurfaceAdaptor::side_present(int side) const {
  switch (side) {
    case BOX_SIDE_V_LOW:
      return (periodic_flags & ADAPTOR_PERIODIC_V) == 0 && v_low_degenerate() == 0;
    case BOX_SIDE_V_HIGH:
      return (periodic_flags & ADAPTOR_PERIODIC_V) == 0 && v_high_degenerate() == 0;
    case BOX_SIDE_U_LOW:
      return (periodic_flags & ADAPTOR_PERIODIC_U) == 0 && u_low_degenerate() == 0;
    default:
      return (periodic_flags & ADAPTOR_PERIODIC_U) == 0 && u_high_degenerate() == 0;
  }
}

int SplineSurfaceAdaptor::boundary_count() const {
  int count = 0;
  for (int side = 0; side < BOX_SIDES; ++side) count += side_present(side) ? 1 : 0;
  return count;
}

// Counts down through the present sides. With only the v-low side collapsed, index 0 is
// BOX_SIDE_V_HIGH and index 2 is BOX_SIDE_U_HIGH. A negative or too large index runs through the
// loop to -1.
int SplineSurfaceAdaptor::side_of_index(int i) const {
  for (int side = 0; side < BOX_SIDES; ++side) {
    if (!side_present(side)) continue;
    if (i-- == 0) return side;
  }
  return -1;
}

// The inverse of side_of_index: the index is the number of present sides numbered lower.
int SplineSurfaceAdaptor::index_of_side(int side) const {
  if (!side_present(side)) return -1;
  int index = 0;
  for (int s = 0; s < side; ++s) index += side_present(s) ? 1 : 0;
  return index;
}

// There is one record, rewritten for each new side, so a caller that needs two sides at once must
// copy what it needs from the first.
LinearParamMap *SplineSurfaceAdaptor::boundary(int i) {
  if (i == boundary_index) return &boundary_record;
  const int side = side_of_index(i);
  if (side < 0) return nullptr;
  // Must come before the new index is stored, because it resets boundary_index to -1.
  drop_boundary();
  boundary_index = i;
  const bool runs_in_u = side == BOX_SIDE_V_LOW || side == BOX_SIDE_V_HIGH;
  const Interval &range = runs_in_u ? box.u : box.v;
  const double fixed = side == BOX_SIDE_V_LOW    ? box.v.low
                       : side == BOX_SIDE_V_HIGH ? box.v.high
                       : side == BOX_SIDE_U_LOW  ? box.u.low
                                                 : box.u.high;
  // The curve may be null; the range and the end points are still filled in, so the record's (u,
  // v) mapping works without it.
  boundary_curve = runs_in_u ? surface->iso_curve_at_v(fixed) : surface->iso_curve_at_u(fixed);
  curve_adaptor.curve = boundary_curve;
  curve_adaptor.range = range;
  // The curve's parameter is the running surface parameter itself, so eval(t) on a side of
  // constant v gives (t, fixed).
  const Param2 start = runs_in_u ? Param2(range.low, fixed) : Param2(fixed, range.low);
  const Param2 end = runs_in_u ? Param2(range.high, fixed) : Param2(fixed, range.high);
  // The loop runs counter-clockwise in (u, v): along v-low with rising u, up u-high with rising v,
  // then back along v-high and u-low against their parameters.
  const int forward = side == BOX_SIDE_V_LOW || side == BOX_SIDE_U_HIGH ? 1 : 0;
  boundary_record = LinearParamMap(&curve_adaptor, this, start, end, forward);
  return &boundary_record;
}

void SplineSurfaceAdaptor::boundary_offsets(ParamVec2 *to_v_side, ParamVec2 *to_u_side,
                                            SurfacePoint *point) {
  *to_v_side = ParamVec2(g_unset_double, g_unset_double);
  *to_u_side = ParamVec2(g_unset_double, g_unset_double);
  // Brings the parameters into range first, so that the offsets start from there.
  Param2 uv;
  point->param_in_range(uv);
  if ((periodic_flags & ADAPTOR_PERIODIC_V) == 0) {
    // The signed step from the point to the nearer side; a tie goes to the high one. For v in [0,
    // 10], v = 3 gives -3 and v = 5 gives 5. A collapsed side counts here as well, while a
    // periodic direction keeps g_unset_double.
    const double dv = uv.v - box.v.low < box.v.high - uv.v ? box.v.low - uv.v : box.v.high - uv.v;
    *to_v_side = ParamVec2(0.0, dv);
  }
  if ((periodic_flags & ADAPTOR_PERIODIC_U) == 0) {
    const double du = uv.u - box.u.low < box.u.high - uv.u ? box.u.low - uv.u : box.u.high - uv.u;
    *to_u_side = ParamVec2(du, 0.0);
  }
}

// Collapsed sides are tested first by distance in space, then the remaining ones by parameter gap
// times surface speed. A point tol or more beyond a side gives 0 with both indices -1. A point
// near a corner gets two indices, the v side first.
int SplineSurfaceAdaptor::boundary_of_point(int *first, int *second, SurfacePoint *point,
                                            double tol) {
  *first = -1;
  *second = -1;
  // A surface closed in both directions has no boundary.
  if ((periodic_flags & (ADAPTOR_PERIODIC_U | ADAPTOR_PERIODIC_V)) ==
      (ADAPTOR_PERIODIC_U | ADAPTOR_PERIODIC_V))
    return 0;
  point->evaluate(1);
  const Param2 uv = point->uv;
  // A point on a collapsed side lies where the two sides beside it meet.
  struct Collapsed {
    int (SurfaceAdaptor::*test)() const;
    Param2 at;
    // The point's parameter lies past the collapsed side, outside the box.
    bool beyond;
    int neighbour1, neighbour2;
  };
  const Collapsed collapsed[] = {
      {&SurfaceAdaptor::v_low_degenerate, Param2(uv.u, box.v.low), uv.v < box.v.low,
       BOX_SIDE_U_LOW, BOX_SIDE_U_HIGH},
      {&SurfaceAdaptor::v_high_degenerate, Param2(uv.u, box.v.high), uv.v > box.v.high,
       BOX_SIDE_U_LOW, BOX_SIDE_U_HIGH},
      {&SurfaceAdaptor::u_low_degenerate, Param2(box.u.low, uv.v), uv.u < box.u.low,
       BOX_SIDE_V_LOW, BOX_SIDE_V_HIGH},
      {&SurfaceAdaptor::u_high_degenerate, Param2(box.u.high, uv.v), uv.u > box.u.high,
       BOX_SIDE_V_LOW, BOX_SIDE_V_HIGH},
  };
  const bool regular = point->classify() == SURFACE_POINT_REGULAR;
  for (const Collapsed &c : collapsed) {
    if ((this->*c.test)() == 0) continue;
    // Compares positions, because parameter lengths along a collapsed side say nothing about
    // distance in space.
    SurfacePoint on_side(this, c.at);
    on_side.evaluate(0);
    point->evaluate(1);
    const Vector3 d(on_side.position.x - point->position.x, on_side.position.y - point->position.y,
                    on_side.position.z - point->position.z);
    const double apart = vec3_length(d);
    // Nothing has been noted yet at this stage, so both indices are still -1.
    if (apart >= tol && c.beyond) return 0;
    // A neighbour that is periodic or collapsed yields -1, so the result can be 1 with no index
    // set, as at the pole of a surface closed in u. A regular point goes on to the tests below.
    if (apart < tol && !regular) {
      *first = index_of_side(c.neighbour1);
      *second = index_of_side(c.neighbour2);
      return 1;
    }
  }
  // The speeds below need independent derivatives, so a singular point away from the collapsed
  // sides counts as off the boundary.
  if (!regular) return 0;
  if ((periodic_flags & ADAPTOR_PERIODIC_V) == 0) {
    const double A = speed_across_v_lines(point);
    if (side_present(BOX_SIDE_V_LOW)) {
      // D estimates the distance in space past the side, positive outside. With v.low = 0, v =
      // 0.001 and A = 50, D is -0.05: on the side for tol 0.1, inside it for tol 0.01.
      const double D = (box.v.low - uv.v) * A;
      if (D >= tol) return 0;
      if (D > -tol) note_index(first, second, index_of_side(BOX_SIDE_V_LOW));
    }
    if (side_present(BOX_SIDE_V_HIGH)) {
      const double D = (uv.v - box.v.high) * A;
      // In a narrow box the v-low side may already be noted, so being outside here has to undo it.
      if (D >= tol) {
        *first = *second = -1;
        return 0;
      }
      if (D > -tol) note_index(first, second, index_of_side(BOX_SIDE_V_HIGH));
    }
  }
  if ((periodic_flags & ADAPTOR_PERIODIC_U) == 0) {
    const double A = speed_across_u_lines(point);
    if (side_present(BOX_SIDE_U_LOW)) {
      const double D = (box.u.low - uv.u) * A;
      // Outside in u overrules v sides noted above.
      if (D >= tol) {
        *first = *second = -1;
        return 0;
      }
      if (D > -tol) note_index(first, second, index_of_side(BOX_SIDE_U_LOW));
    }
    if (side_present(BOX_SIDE_U_HIGH)) {
      const double D = (uv.u - box.u.high) * A;
      if (D >= tol) {
        *first = *second = -1;
        return 0;
      }
      if (D > -tol) note_index(first, second, index_of_side(BOX_SIDE_U_HIGH));
    }
  }
  // note_index fills first before second, so testing first is enough.
  return *first >= 0 ? 1 : 0;
}

int SplineSurfaceAdaptor::on_boundary(int i, SurfacePoint *point, double tol) {
  // At a singular point the speeds are unreliable, so the collapsed-side logic of
  // boundary_of_point decides.
  if (point->classify() != SURFACE_POINT_REGULAR) {
    int first = -1, second = -1;
    return boundary_of_point(&first, &second, point, tol) != 0 && (first == i || second == i)
               ? 1
               : 0;
  }
  const int side = side_of_index(i);
  if (side < 0) return 0;
  point->evaluate(1);
  const double E = vec3_dot(point->Su, point->Su);
  const double G = vec3_dot(point->Sv, point->Sv);
  // Squared, since E and G are squared lengths.
  const double floor = g_resolution * g_resolution;
  double distance;
  if (side == BOX_SIDE_V_LOW || side == BOX_SIDE_V_HIGH) {
    const double fixed = side == BOX_SIDE_V_LOW ? box.v.low : box.v.high;
    const double speed = E > floor ? vec3_length(point->Sv) : speed_across_v_lines(point);
    distance = (point->uv.v - fixed) * speed;
  } else {
    const double fixed = side == BOX_SIDE_U_LOW ? box.u.low : box.u.high;
    const double speed = G > floor ? vec3_length(point->Su) : speed_across_u_lines(point);
    distance = (point->uv.u - fixed) * speed;
  }
  // Measures only against the side's parameter line; the other parameter is not checked against
  // the side's ends.
  return std::fabs(distance) < tol ? 1 : 0;
}

// A point past the box but within tol of the boundary is not outside.
int SplineSurfaceAdaptor::is_outside(SurfacePoint *point, double tol) {
  Param2 uv;
  point->param_in_range(uv);
  const bool out_u = (periodic_flags & ADAPTOR_PERIODIC_U) == 0 &&
                     (uv.u < box.u.low || uv.u > box.u.high);
  const bool out_v = (periodic_flags & ADAPTOR_PERIODIC_V) == 0 &&
                     (uv.v < box.v.low || uv.v > box.v.high);
  // A point within the box is settled here without evaluating the surface.
  if (!out_u && !out_v) return 0;
  int first = -1, second = -1;
  return boundary_of_point(&first, &second, point, tol) != 0 ? 0 : 1;
}

// The box test is strict and includes collapsed sides; the tolerance test then removes the band
// along the boundary. A point in that band is neither strictly inside nor outside.
int SplineSurfaceAdaptor::is_strictly_inside(SurfacePoint *point, double tol) {
  Param2 uv;
  point->param_in_range(uv);
  if ((periodic_flags & ADAPTOR_PERIODIC_U) == 0 && (uv.u <= box.u.low || uv.u >= box.u.high))
    return 0;
  if ((periodic_flags & ADAPTOR_PERIODIC_V) == 0 && (uv.v <= box.v.low || uv.v >= box.v.high))
    return 0;
  int first = -1, second = -1;
  return boundary_of_point(&first, &second, point, tol) != 0 ? 0 : 1;
}

// --- PatchSurfaceAdaptor ----------------------------------------------------------------------

PatchSurfaceAdaptor::PatchSurfaceAdaptor(const SurfaceDef *surface_, PatchDomain *patch_,
                                         const ParamBox *box_)
    : SplineSurfaceAdaptor(surface_, box_), patch(patch_) {}

SurfaceSplitNode *PatchSurfaceAdaptor::build_split_tree(const Box3 *) {
  // The adaptor deletes the previous root, so the one from split_root becomes its own to delete at
  // the next build.
  delete split_tree;
  return split_tree = patch->split_root(this);
}

// Each polygon side counts; the base's tests for periodic and collapsed sides play no part.
int PatchSurfaceAdaptor::boundary_count() const { return patch->side_count(); }

// Caches one side as the base does. The start corner's index wraps: with n = 5, side 0 starts
// where side (0 + 4) % 5 = 4 ends. The sides come in loop order, so forward is 1 throughout.
LinearParamMap *PatchSurfaceAdaptor::boundary(int i) {
  if (i == boundary_index) return &boundary_record;
  const int n = patch->side_count();
  if (i < 0 || i >= n) return nullptr;
  drop_boundary();
  boundary_index = i;
  Interval range;
  // Fills range as well, so it must run before the range is copied into the adaptor.
  boundary_curve = patch->side_curve(i, &range);
  curve_adaptor.curve = boundary_curve;
  curve_adaptor.range = range;
  // Side i runs from the corner where side i - 1 ends to the one where it ends itself.
  boundary_record = LinearParamMap(&curve_adaptor, this, patch->side_end_point((i + n - 1) % n),
                                   patch->side_end_point(i), 1);
  return &boundary_record;
}

void PatchSurfaceAdaptor::boundary_offsets(ParamVec2 *to_v_side, ParamVec2 *to_u_side,
                                           SurfacePoint *point) {
  point->evaluate(1);
  int first = -1, second = -1;
  // Only the offsets are wanted; the side indices are discarded.
  patch->locate_on_boundary(point->uv, point->Su, point->Sv, g_resolution, &first, &second,
                            to_v_side, to_u_side);
}

// Returns the number of sides found, not just 0 or 1 as the base does, so callers compare with 0.
int PatchSurfaceAdaptor::boundary_of_point(int *first, int *second, SurfacePoint *point,
                                           double tol) {
  point->evaluate(1);
  ParamVec2 to_v, to_u;
  return patch->locate_on_boundary(point->uv, point->Su, point->Sv, tol, first, second, &to_v,
                                   &to_u);
}

int PatchSurfaceAdaptor::on_boundary(int i, SurfacePoint *point, double tol) {
  int first = -1, second = -1;
  boundary_of_point(&first, &second, point, tol);
  return first == i || second == i ? 1 : 0;
}

// The boundary test comes first, so a point within tol of a side is not inside even when the
// polygon contains it.
int PatchSurfaceAdaptor::is_strictly_inside(SurfacePoint *point, double tol) {
  int first = -1, second = -1;
  if (boundary_of_point(&first, &second, point, tol) != 0) return 0;
  return patch->domain_contains(point->uv);
}

// Uses the same order as is_strictly_inside, so a point within tol of a side is neither inside nor
// outside.
int PatchSurfaceAdaptor::is_outside(SurfacePoint *point, double tol) {
  int first = -1, second = -1;
  if (boundary_of_point(&first, &second, point, tol) != 0) return 0;
  return patch->domain_contains(point->uv) != 0 ? 0 : 1;
}

// --- choosing the adaptor ---------------------------------------------------------------------

PatchDomain *surface_patch(const SurfaceDef *surface) {
  // The n-sided patch is the one implementation that is a domain; the others are told apart
  // without the cross-cast.
  SplineSurfaceImpl *implementation = surface_implementation(surface);
  if (implementation == nullptr || !implementation->is_sided_patch()) return nullptr;
  // SplineSurfaceImpl and PatchDomain are separate bases, so only a dynamic_cast can cross from
  // one to the other.
  return dynamic_cast<PatchDomain *>(implementation);
}

int surface_is_patch(const SurfaceDef *surface) {
  // surface_patch is asked only once the surface is known to be a spline.
  return surface_is_spline(surface) != 0 && surface_patch(surface) != nullptr ? 1 : 0;
}

SurfaceAdaptor *make_surface_adaptor(const SurfaceDef *surface, const ParamBox *box) {
  // Patches pass the spline test too, so they must be picked out before the plain spline case.
  if (PatchDomain *patch = surface_is_spline(surface) != 0 ? surface_patch(surface) : nullptr)
    return new PatchSurfaceAdaptor(surface, patch, box);
  if (surface_is_spline(surface) != 0) return new SplineSurfaceAdaptor(surface, box);
  return new AnalyticSurfaceAdaptor(surface, nullptr);
}
