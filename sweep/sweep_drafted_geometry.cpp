/*
 * Builds the lines, planes, cones and ruled spline surfaces that bound one drafted piece, and
 * finds where they meet the far surface. A lateral is a line from a profile vertex to its target,
 * cut with the far surface unless the piece is square and perpendicular, when the target itself is
 * the far point. Side and corner faces choose a plane or cone where the curve kinds allow it and
 * otherwise a surface ruled from splines. Results leave as raw pointers that the caller owns;
 * failures are raised or, for some surfaces, come back as null.
 */
#include "sweep/sweep_drafted_geometry.h"

#include <cmath>
#include <vector>
#include <memory>
#include <utility>

#include "curveint/csi_intersect.h"
#include "geometry/curves/curve_bounds.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/entities/edge_geometry.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "runtime/messages/error.h"
#include "runtime/values/intersection_point.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"
#include "sweep/sweep_queries.h"
#include "sweep/sweep_side_curves.h"
#include "sweep/sweep_splines.h"

namespace {

Vector3 between(const Point3 &from, const Point3 &to) {
  Vector3 d;
  return point3_diff(d, to, from);
}

// Parallel or zero input leaves no direction to normalise; plane_through tests its normal for that
// case.
UnitVector3 unit_cross(const Vector3 &a, const Vector3 &b) {
  Vector3 c;
  return UnitVector3(vec3_cross(c, a, b));
}

// The ratio is compared exactly, so an ellipse that is round only to within rounding is handled as
// a general curve.
bool is_circle(const HalfEdge *half_edge) {
  return half_edge_curve_kind(half_edge) == CURVE_ELLIPSE && half_edge_ellipse(half_edge)->ratio == 1.0;
}

void require_line_path(const DraftedPiece &piece) {
  if (half_edge_curve_kind(piece.path_copy) != CURVE_LINE) raise_error(MSG_SWEEP_PATH_NOT_STRAIGHT);
}

// Coincident points give no direction, so they are an error here and no degenerate line reaches
// the callers.
LineDef *line_toward(const Point3 &from, const Point3 &to) {
  const UnitVector3 direction(between(from, to));
  if (direction.is_null()) raise_error(MSG_SWEEP_NO_LATERAL_CURVE);
  return new LineDef(&from, &direction, 1.0);
}

PlaneDef *plane_through(const Point3 &p, const UnitVector3 &normal) {
  if (normal.is_null()) return nullptr;
  const Vector3 n = normal;
  return new PlaneDef(&p, &n);
}

// The circle of the arc half-edge with its parameter start moved opposite the arc's middle, so
// that a cone over it has its seam off the face the arc bounds; a closed circle as it is.
EllipseDef circle_seam_away(const HalfEdge *arc) {
  // A copy, so that turning the major axis below leaves the edge's own curve alone.
  EllipseDef circle = *half_edge_ellipse(arc);
  if (arc->start_vertex() == arc->end_vertex()) return circle;
  const HalfEdgeCurveCopy copy = half_edge_curve_copy(arc);
  Point3 mid;
  copy.curve->point_at(&mid, 0.5 * (copy.range.low + copy.range.high), 0, 0);
  // For an arc from 0 to 90 degrees the middle is at 45, so the major axis ends up at 225 degrees
  // with its old length. The arc is less than a full turn, so the point opposite its middle is
  // never on it.
  const UnitVector3 away(between(mid, circle.centre));
  vec3_scale(circle.major_axis, vec3_length(circle.major_axis), away);
  return circle;
}

// The cone over the circle of half-edge p whose rulings run from p to a circle of radius
// far_radius about far_centre (0 for an apex there). Its shape values follow the base's normal;
// their common sign makes the normal face the way the straight sweep's cylinders face: along p's
// normal in its direction of use crossed with the rulings.
ConeDef *cone_from_circle(const HalfEdge *p, const Point3 &far_centre, double far_radius) {
  const EllipseDef circle = circle_seam_away(p);
  const EllipseDef *base = &circle;
  const Vector3 axis = between(base->centre, far_centre);
  const double height = vec3_length(axis);
  // With the far centre in the base plane there is no axis to build a cone about.
  if (height < g_resolution) return nullptr;
  const double r = vec3_length(base->major_axis);
  // With r 3, far_radius 0 and height 4 the slant is 5, so the shape values come out as 0.6 and
  // 0.8 in size, the first negative where both signs agree.
  const double slant = std::sqrt(height * height + (far_radius - r) * (far_radius - r));
  const double toward_base_normal = vec3_dot(base->normal, axis) < 0.0 ? -1.0 : 1.0;
  // Taken from the normal in p's direction of use, which may oppose the curve's own. Where the two
  // disagree, both shape values change sign together.
  const double toward_use_normal = vec3_dot(half_edge_ellipse_normal(p), axis) < 0.0 ? -1.0 : 1.0;
  return new ConeDef(base, toward_base_normal * toward_use_normal * (far_radius - r) / slant,
                     toward_use_normal * height / slant);
}

// The ruled spline surface from p's curve to the point.
SurfaceDef *ruled_to_point(const HalfEdge *p, const Point3 &apex) {
  const SplineCurveHolderOwner curve(half_edge_spline(p));
  if (curve.holder == nullptr) return nullptr;
  SplineSurfaceData *data = SplineSurfaceData::from_curve_and_point(apex, curve.holder);
  if (data == nullptr) return nullptr;
  SurfaceDef *surface = new SplineSurfaceDef(data);
  surface->reverse();
  return surface;
}

SurfaceDef *ruled_between(const HalfEdge *p, const HalfEdge *d) {
  const HalfEdge *pair[] = {p, d};
  return sweep_ruled_surface(2, pair);
}

}  // namespace

// The null-ended bounds leave the curve unlimited. The position is copied out before the list of
// hits is freed.
int sweep_curve_hits_surface(const CurveDef *curve, const SurfaceDef *surface, Point3 *out) {
  CurveBounds bounds(nullptr, 0.0, nullptr, 0.0);
  IntersectionPoint *hits = csi_intersect(curve, surface, &bounds, nullptr);
  if (hits == nullptr) raise_error(MSG_SWEEP_LATERAL_MISSES_END);
  *out = hits->position;
  lib_free_intersection_points(hits);
  return 1;
}

int sweep_surface_section(SurfaceDef *side, SurfaceDef *end, Box3 *box, const Point3 *through, CurveDef **out) {
  CurveDef *section = sweep_section_through(side, end, through, box);
  if (section == nullptr) raise_error(MSG_SWEEP_NO_FAR_CURVE);
  *out = section;
  return 1;
}

SurfaceDef *sweep_ruled_surface(int count, const HalfEdge *const half_edges[]) {
  std::vector<SplineCurveData *> curves(static_cast<size_t>(count), nullptr);
  // Frees the splines on every way out, including the return when a later half-edge yields none.
  // The slots start null, so those not yet reached hold no stray pointer.
  struct CurvesOwner {
    std::vector<SplineCurveData *> &curves;
    ~CurvesOwner() {
      for (SplineCurveData *&curve : curves) spl_host_curve_holder_destroy(&curve);
    }
  } owner{curves};
  for (int i = 0; i < count; ++i) {
    curves[static_cast<size_t>(i)] = half_edge_spline(half_edges[i]);
    if (curves[static_cast<size_t>(i)] == nullptr) return nullptr;
  }
  SplineSurfaceData *data = SplineSurfaceData::skin_curves(count, curves.data());
  if (data == nullptr) return nullptr;
  SurfaceDef *surface = new SplineSurfaceDef(data);
  surface->reverse();
  return surface;
}

// The result is zeroed first, so each early return leaves the zero vector.
void sweep_curve_normal(UnitVector3 *out, const CurveDef *curve) {
  *out = UnitVector3();
  if (curve == nullptr) return;
  if (curve->kind() == CURVE_ELLIPSE) {
    *out = static_cast<const EllipseDef *>(curve)->normal;
  } else if (curve->kind() == CURVE_SPLINE) {
    const auto *spline = static_cast<const SplineCurveDef *>(curve);
    UnitVector3 normal;
    // A straight or twisted polygon fixes no single plane, so it gives no normal.
    if (spline_polygon_shape(spline->spline(), &normal) != POLYGON_PLANE) return;
    if (spline->is_reversed()) unit3_neg(normal, normal);
    *out = normal;
  }
}

int sweep_offset_inverts_arc(const HalfEdge *half_edge, double distance, const UnitVector3 &normal) {
  if (half_edge_curve_kind(half_edge) != CURVE_ELLIPSE) return 0;
  const Point3 start = half_edge_start(half_edge);
  // The offset goes sideways from the start tangent; a negative distance takes the other side.
  const Vector3 side = unit_cross(half_edge_start_direction(half_edge), normal);
  Vector3 offset;
  vec3_scale(offset, distance, side);
  Vector3 k;
  half_edge_ellipse(half_edge)->curvature_at_point(&k, &start, nullptr);
  const double curvature = vec3_length(k);
  if (curvature < g_resolution) return 0;
  // k points to the centre of curvature with length 1/radius, so the left side is the part of the
  // offset toward the centre and the right side the radius. With radius 2 an offset of 3 inward
  // gives 1.5 / 0.5 = 3 > 2 and returns 1; outward it gives -3 and returns 0.
  return vec3_dot(offset, k) / curvature > 1.0 / curvature + g_numeric_tolerance ? 1 : 0;
}

CurveDef *sweep_drafted_lateral(const DraftedPiece &piece, const HalfEdge *w, const Point3 &target, Point3 *far) {
  require_line_path(piece);
  // The two side surfaces that meet at a profile corner are both ruled through the vertex and the
  // end of its drafted half-edge, so the line between them is their intersection.
  std::unique_ptr<CurveDef> lateral(line_toward(half_edge_end(w), target));
  if (piece.square_perpendicular) {
    *far = target;
  } else {
    sweep_curve_hits_surface(lateral.get(), piece.far_surface, far);
  }
  return lateral.release();
}

SurfaceDef *sweep_drafted_side_surface(const DraftedPiece &piece, const HalfEdge *p, const HalfEdge *d,
                                       const Point3 &apex) {
  require_line_path(piece);
  const Point3 start = half_edge_start(p);
  const CurveKind p_kind = half_edge_curve_kind(p);
  const CurveKind d_kind = d != nullptr ? half_edge_curve_kind(d) : CURVE_LINE;
  // Two lines, or a line on a piece that is not square, take the plane through p and the ruling to
  // d's start. A line p facing a curved d on a square piece has no surface and returns null below.
  if (p_kind == CURVE_LINE && (!piece.square_perpendicular || d_kind == CURVE_LINE)) {
    const Point3 toward = d != nullptr ? half_edge_start(d) : apex;
    return plane_through(start, unit_cross(between(start, half_edge_end(p)), between(start, toward)));
  }
  if (p_kind == CURVE_LINE) return nullptr;
  if (d == nullptr) {
    // Off a square piece even a circle is ruled as a spline.
    if (piece.square_perpendicular && is_circle(p)) return cone_from_circle(p, apex, 0.0);
    return ruled_to_point(p, apex);
  }
  if (!piece.square_perpendicular) return ruled_between(p, d);
  // The cone needs only d's centre and major axis length, so d's ratio is not tested here.
  if (is_circle(p) && d_kind == CURVE_ELLIPSE) {
    const EllipseDef *far = half_edge_ellipse(d);
    return cone_from_circle(p, far->centre, vec3_length(far->major_axis));
  }
  // What falls through on a square piece is an ellipse that is not a circle, or a circle facing a
  // line; both return null.
  if ((is_circle(p) && d_kind == CURVE_SPLINE) || p_kind == CURVE_SPLINE) return ruled_between(p, d);
  return nullptr;
}

// New definitions stay in unique_ptrs until the surface is known to exist, so on an error no
// pointer has been handed to out, though a and b may already be written.
void sweep_corner_face_geometry(const DraftedPiece &piece, const Point3 &v, const HalfEdge *c, CornerGeometry *out) {
  require_line_path(piece);
  const Point3 c_start = half_edge_start(c), c_end = half_edge_end(c);
  std::unique_ptr<CurveDef> first(line_toward(v, c_start));
  std::unique_ptr<CurveDef> second(line_toward(v, c_end));
  std::unique_ptr<SurfaceDef> surface;
  std::unique_ptr<CurveDef> far;
  const bool straight = half_edge_curve_kind(c) == CURVE_LINE;
  if (piece.square_perpendicular) {
    out->a = c_start;
    out->b = c_end;
    if (straight) {
      // End before start, so the normal is opposite to that of start crossed with end.
      surface.reset(plane_through(v, unit_cross(between(v, c_end), between(v, c_start))));
    } else if (is_circle(c)) {
      // An ellipse that is not a circle, or a spline, leaves the surface null here and ends in the
      // error below.
      const EllipseDef circle = circle_seam_away(c);
      const EllipseDef *arc = &circle;
      const Vector3 axis = between(arc->centre, v);
      const double h = vec3_length(axis);
      const double r = vec3_length(arc->major_axis);
      const double slant = std::sqrt(r * r + h * h);
      const double toward_apex = vec3_dot(arc->normal, axis) < 0.0 ? -1.0 : 1.0;
      // The first shape value is negative because the radius shrinks toward v. With r 3 and h 4
      // the values are -0.6 and 0.8, the second negative when the arc's normal points away from v.
      auto cone = std::make_unique<ConeDef>(arc, -r / slant, toward_apex * h / slant);
      // The sign that puts the apex at v also decides the facing, which the piece's turn about
      // the path then settles.
      const Vector3 turn = unit_cross(half_edge_start_direction(c), UnitVector3(between(arc->centre, c_start)));
      if ((vec3_dot(turn, piece.end_tangent) > 0.0) != (toward_apex < 0.0)) cone->reverse();
      surface = std::move(cone);
    }
    // c already lies on the far surface; its curve is reversed because the far curve runs from b
    // to a.
    far.reset(half_edge_curve_def(c));
    if (far != nullptr) far->reverse();
  } else {
    sweep_curve_hits_surface(first.get(), piece.far_surface, &out->a);
    sweep_curve_hits_surface(second.get(), piece.far_surface, &out->b);
    if (straight) {
      surface.reset(plane_through(v, unit_cross(between(v, c_end), between(v, c_start))));
    } else {
      surface.reset(ruled_to_point(c, v));
    }
    if (surface != nullptr) {
      // Two planes meet in a line, so the far curve follows from the two hits without a surface
      // intersection.
      if (straight && piece.far_surface->kind() == SURF_PLANE) {
        far.reset(line_toward(out->b, out->a));
      } else {
        CurveDef *section = nullptr;
        sweep_surface_section(surface.get(), piece.far_surface, piece.box, &out->b, &section);
        far.reset(section);
        // The section may come back in either direction; it must reach b before a.
        if (far->param_of_point(&out->b, nullptr) > far->param_of_point(&out->a, nullptr)) far->reverse();
      }
    }
  }
  if (surface == nullptr) raise_error(MSG_SWEEP_NO_SIDE_SURFACE);
  out->first_lateral = first.release();
  out->second_lateral = second.release();
  out->surface = surface.release();
  out->far_curve = far.release();
}
