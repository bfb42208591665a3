/*
 * Builds the two curves that bound the side face swept from one profile half-edge: the lateral
 * traced by its end vertex V, and the far curve where the face stops. The lateral is a line or
 * circle where the path allows it, otherwise an offset spline or the edge of a surface swept with
 * a moving frame, which is then left on the path's frame attribute. The far curve tries a rigid
 * copy, an iso-curve or a slid boundary row before it intersects the side and end surfaces. That
 * intersection reads the lateral from the half-edge after the profile, so the lateral must be
 * linked in first. Callers own the returned curves.
 */
#include "sweep/sweep_side_curves.h"

#include <cmath>
#include <memory>
#include <utility>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/entities/edge_geometry.h"
#include "geometry/entities/face_edge_direction.h"
#include "geometry/entities/sweep_frame_attribute.h"
#include "geometry/spline/curve_def_approximate.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "model/topology/half_edge.h"
#include "runtime/values/curve_pair_point.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/transform.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/curves/spline_curve_intersect.h"
#include "spline/surfaces/spline_surface_data.h"
#include "surfint/records/ssi_intersect.h"
#include "sweep/sweep_ellipses.h"
#include "sweep/sweep_queries.h"
#include "sweep/sweep_splines.h"

namespace {

// Where a straight path spline is rebuilt through three points.
constexpr double SWEEP_STRAIGHT_PATH_INNER_FRACTION = 0.5;

// 1 when the curve meets itself anywhere but where a closed curve closes.
bool crosses_itself(SplineCurveData *curve) {
  CurvePairPoint *meetings = spline_curve_self_intersect(&curve);
  Point3 start;
  SplineCurveData::start_point(start, curve);
  const bool closed = SplineCurveData::is_closed(curve) != 0;
  bool crossing = false;
  // For an open curve the first meeting settles it. For a closed one, a meeting within
  // g_resolution of the start is only the closure and is passed over.
  for (const CurvePairPoint *p = meetings; p != nullptr && !crossing; p = p->next)
    crossing = !(closed && point_distance(p->position, start) < g_resolution);
  intersection_list_free(&meetings);
  return crossing;
}

// The lateral as an exact spline definition; it must not cross itself.
CurveDef *lateral_from_spline(SplineCurveData *lateral) {
  // The holder owns the spline from the first line, so a raise does not leak it, and the exchange
  // below hands it on to the definition. Null is accepted here and raised as a missing lateral,
  // which is why lateral_by_sweep passes its result on unchecked.
  SplineCurveHolderOwner owner(lateral);
  if (owner.holder == nullptr) raise_error(MSG_SWEEP_NO_LATERAL_CURVE);
  if (crosses_itself(owner.holder)) raise_error(MSG_SWEEP_LATERAL_SELF_CROSSING);
  return new SplineCurveDef(std::exchange(owner.holder, nullptr), 0.0, nullptr, nullptr, nullptr, nullptr);
}

// The lateral of V along an elliptic path; null when V lies on a circular path's axis.
CurveDef *lateral_about_ellipse(const HalfEdge *path, const Point3 &v, const Point3 &path_start) {
  const EllipseDef *ellipse = half_edge_ellipse(path);
  // A ratio away from 1 means a true ellipse, whose parallel curve is not an ellipse, so V's
  // lateral is made by offsetting the path's spline by V's distance from the path start.
  if (std::fabs(ellipse->ratio - 1.0) >= g_direction_tolerance) {
    const SweepSpline path_spline = sweep_path_spline(path, sweep_frame_of(path), false);
    Vector3 offset;
    point3_diff(offset, v, path_start);
    SplineCurveData *lateral = SplineCurveData::offset_toward({path_spline.get(), &offset});
    // The library gives no offset where it would fold over itself.
    if (lateral == nullptr) raise_error(MSG_SWEEP_LATERAL_SELF_CROSSING);
    return lateral_from_spline(lateral);
  }
  const UnitVector3 &axis = ellipse->normal;
  Vector3 from_centre;
  const Vector3 radial = radial_part(point3_diff(from_centre, v, ellipse->centre), axis);
  // On the axis V does not move, so there is no curve to build. Null is an ordinary result here,
  // not a failure.
  if (vec3_length(radial) < g_resolution) return nullptr;
  Vector3 moved, toward_centre;
  const Vector3 along = radial_part(point3_diff(moved, v, path_start), axis);
  radial_part(point3_diff(toward_centre, ellipse->centre, path_start), axis);
  // Both vectors are measured from the path start, square to the axis. With a path radius of 10, V
  // lying 4 towards the centre gets a circle of radius 6, while V lying 12 towards it has passed
  // the axis and raises. V lying 12 away from the centre has a negative dot product and is
  // accepted.
  if (vec3_dot(along, toward_centre) > 0.0 && vec3_length(along) > vec3_length(ellipse->major_axis))
    raise_error(MSG_SWEEP_LATERAL_SELF_CROSSING);  // V lies beyond the axis
  auto *circle = new EllipseDef;
  sweep_circle_through_point(circle, ellipse, &v);
  // The circle was derived from the path's curve, not from the half-edge, so it is turned where
  // the half-edge runs against that curve. The lateral then runs the way the sweep goes.
  if (half_edge_against_curve(path) != 0) circle->reverse();
  return circle;
}

// A straight spline along the path spline's chord, its ends tangent to it.
SplineCurveData *straight_path_spline(const SplineCurveData *path) {
  Point3 points[3];
  SplineCurveData::start_point(points[0], path);
  SplineCurveData::end_point(points[2], path);
  point3_interpolate(points[1], SWEEP_STRAIGHT_PATH_INNER_FRACTION, points[0], points[2]);
  Vector3 tangent;
  // Half the chord serves as the tangent at both ends: for a path from 0 to 10 the middle point is
  // 5 and the tangent has length 5.
  point3_diff(tangent, points[2], points[1]);
  return SplineCurveData::interpolate(3, points, &tangent, &tangent, g_fit_tolerance * k_sweep_refit_factor, nullptr);
}

// The line spline from the end of the half-edge before the profile to its end vertex.
SplineCurveData *chord_before(const HalfEdge *profile, int count) {
  const HalfEdge *before = profile;
  // The ring is walked forward count - 1 times to reach the predecessor: with 4 half-edges, three
  // steps. A wrong count would start the chord at another vertex.
  for (int i = 1; i < count; ++i) before = before->next;
  Point3 ends[2] = {half_edge_end(before), half_edge_end(profile)};
  return SplineCurveData::interpolate(2, ends, nullptr, nullptr, 0.0, nullptr);
}

// The lateral as the far side of the profile swept along the path spline with a moving frame; the
// swept surface is kept on the frame for the side face.
CurveDef *lateral_by_sweep(const HalfEdge *profile, const HalfEdge *path, const Point3 &v, const UnitVector3 &direction,
                           int first_open, int count, double measure) {
  const bool measured = measure >= g_direction_tolerance;
  SweepFrameAttribute *frame = sweep_frame_of(path);
  SweepSpline path_spline = sweep_path_spline(path, frame, true);
  if (path_spline.get() == nullptr) raise_error(MSG_SWEEP_NO_LATERAL_CURVE);
  UnitVector3 normal;
  const SweepPolygonShape shape = spline_polygon_shape(path_spline.get(), &normal);
  // A straight path needs a swept surface only when measure reaches the tolerance; otherwise V's
  // lateral is simply a line. Past this point, POLYGON_STRAIGHT therefore implies a measured
  // sweep.
  if (shape == POLYGON_STRAIGHT && !measured) return new LineDef(&v, &direction, 1.0);
  if (shape == POLYGON_NOT_PLANE || shape == POLYGON_START_DOUBLE) raise_error(MSG_SWEEP_SPLINE_PATH_NOT_PLANAR);
  if (shape == POLYGON_STRAIGHT) {
    SplineCurveData *straight = straight_path_spline(path_spline.get());
    // With a frame, the straight spline replaces the frame's curve and belongs to the frame, so
    // path_spline only borrows it. Without one, path_spline owns it. A null spline also takes the
    // second branch, which leaves the frame's curve in place until the check below raises.
    if (frame != nullptr && straight != nullptr) {
      spl_host_curve_holder_destroy(&frame->curve_a);
      frame->set_curve_a(straight);
      path_spline = SweepSpline(straight, false);
    } else {
      path_spline = SweepSpline(straight, true);
    }
    if (path_spline.get() == nullptr) raise_error(MSG_SWEEP_NO_LATERAL_CURVE);
  }
  // Either choice ends at V, and that is what makes the surface's edge at the high end of u the
  // lateral of V.
  const SplineCurveHolderOwner profile_spline(first_open != 0 ? chord_before(profile, count)
                                                              : half_edge_spline(profile));
  if (profile_spline.holder == nullptr) raise_error(MSG_SWEEP_NO_LATERAL_CURVE);
  // A straight path lies in many planes, so its shape fixes no normal. The frame's tangent stands
  // in for it or, without a frame, the start tangent of the profile spline.
  if (shape == POLYGON_STRAIGHT) {
    if (frame != nullptr)
      normal = UnitVector3(frame->tangent);
    else
      SplineCurveData::start_tangent(normal, profile_spline.holder);
  }
  const SweepSpline orientation = sweep_orientation_curve(path_spline.get(), frame, normal, measured ? measure : 0.0);
  if (orientation.get() == nullptr) raise_error(MSG_SWEEP_NO_ORIENTATION_CURVE);
  SplineSurfaceData *swept = sweep_oriented(profile_spline.holder, path_spline.get(), orientation.get(), normal, true);
  if (swept == nullptr) raise_error(MSG_SWEEP_NO_SIDE_SURFACE);
  std::unique_ptr<SurfaceDef> surface(new SplineSurfaceDef(swept));
  Interval u;
  SplineSurfaceData::u_range(u, swept);
  // The edge is extracted while the surface still exists. With a frame the surface is then handed
  // over for the side face to use; without one it is destroyed on return, and the lateral remains
  // as a curve of its own.
  SplineCurveData *lateral = SplineCurveData::from_surface_at_u(swept, u.high);
  if (frame != nullptr) sweep_frame_prepare(frame, surface.release());
  return lateral_from_spline(lateral);
}

}  // namespace

CurveDef *sweep_side_curve_general(const HalfEdge *profile, const HalfEdge *path, const Point3 *path_start,
                                   const UnitVector3 *direction, int *degenerate, int first_open, int count,
                                   double measure) {
  *degenerate = 0;
  const Point3 v = half_edge_end(profile);
  // The shortcuts by curve kind hold only below the tolerance. A measured sweep goes through the
  // swept surface even along a line or an ellipse.
  if (measure < g_direction_tolerance) {
    switch (half_edge_curve_kind(path)) {
      case CURVE_LINE:
        return new LineDef(&v, direction, 1.0);
      // The flag is raised for every elliptic path, whether a curve or null comes back, so on its
      // own it does not say that the lateral collapsed. A null result does.
      case CURVE_ELLIPSE:
        *degenerate = 1;
        return lateral_about_ellipse(path, v, *path_start);
      default:
        break;
    }
  }
  return lateral_by_sweep(profile, path, v, *direction, first_open, count, measure);
}

CurveDef *sweep_section_through(SurfaceDef *side, SurfaceDef *end, const Point3 *through, Box3 *box) {
  SurfaceIntersection *list = ssi_intersect(side, nullptr, nullptr, end, nullptr, nullptr, box);
  // Frees the list on return and on a raise alike. A curve that is to survive must first be taken
  // out of its record.
  struct ListOwner {
    SurfaceIntersection *list;
    ~ListOwner() { lib_free_surface_intersections(&list); }
  } owner{list};
  if (list == nullptr) raise_error(MSG_SWEEP_NO_FAR_CURVE);
  // A single result is accepted without testing that it passes through the point. Among several,
  // the first curve containing the point within g_resolution wins, and null tells the caller that
  // none did.
  SurfaceIntersection *chosen = list->next == nullptr ? list : nullptr;
  for (SurfaceIntersection *r = list; chosen == nullptr && r != nullptr; r = r->next) {
    if (r->curve != nullptr && r->curve->contains_point(through, g_resolution, nullptr, nullptr) != 0) chosen = r;
  }
  if (chosen == nullptr) return nullptr;
  // Meeting in an isolated point gives no curve to bound a face with.
  if (chosen->curve == nullptr) raise_error(MSG_SWEEP_NO_FAR_CURVE);
  // Emptying the record's pointer keeps the list's cleanup from freeing the curve, which now
  // belongs to the caller.
  return std::exchange(chosen->curve, nullptr);
}

namespace {

UnitVector3 tangent_at(const CurveDef *curve, const Point3 &p) {
  UnitVector3 t;
  curve->tangent_at_point(&t, &p, nullptr);
  return t;
}

// The direction a far curve runs in at p: along the side surface and the end surface, side normal
// first, as a section of the two runs.
double along_section(const SurfaceDef *side, const SurfaceDef *end, const Point3 &p, const Vector3 &tangent) {
  Vector3 across;
  // The cross product of the two normals is tangent to both surfaces. With a side normal of
  // (0,1,0) and an end normal of (0,0,1) it is (1,0,0), so a curve running towards positive x
  // gives a positive result and one running back a negative one.
  return vec3_dot(vec3_cross(across, surface_normal_at(side, p), surface_normal_at(end, p)), tangent);
}

// The middle is that of the parameter range, which need not be half the curve's length.
Point3 mid_point(const CurveDef *curve, Interval *range_out = nullptr) {
  Interval range;
  curve->param_range(&range, nullptr);
  if (range_out != nullptr) *range_out = range;
  Point3 p;
  return *curve->point_at(&p, range.mid(), 0, 0);
}

// Every spline far curve runs along the section at its middle.
CurveDef *orient_spline(CurveDef *curve, const SurfaceDef *side, const SurfaceDef *end) {
  // Null and curves of other kinds pass through untouched, so callers can wrap any result without
  // checking it.
  if (curve == nullptr || curve->kind() != CURVE_SPLINE) return curve;
  Interval range;
  const Point3 mid = mid_point(curve, &range);
  Vector3 d;
  curve->derivative_at(&d, range.mid(), 0, 0);
  if (along_section(side, end, mid, d) < 0.0) curve->reverse();
  return curve;
}

// The side surface's far iso-curve, starting at the far point of the profile's end vertex.
CurveDef *far_iso_curve(const SurfaceDef *side, const SurfaceDef *end, const Point3 &far_end) {
  Interval v;
  side->v_range(&v, nullptr);
  CurveDef *curve = side->iso_curve_at_v(v.high);
  if (curve == nullptr) return nullptr;
  Interval range;
  curve->param_range(&range, nullptr);
  Point3 start;
  curve->point_at(&start, range.low, 0, 0);
  // A start away from the far point means the curve runs the other way round. On a closed curve
  // both ends coincide and the distance says nothing, so there the section direction at the start
  // decides.
  if (point_distance(start, far_end) > g_resolution) {
    curve->reverse();
  } else if (curve->is_closed() != 0 || curve->is_periodic() != 0) {
    Vector3 d;
    curve->derivative_at(&d, range.low, 0, 0);
    if (along_section(side, end, start, d) < 0.0) curve->reverse();
  }
  return curve;
}

// The profile's curve carried rigidly to the end of a square segment; null where only the side
// surface can give the far curve.
CurveDef *rigid_far_copy(const HalfEdge *path, const HalfEdge *profile) {
  const CurveDef *source = half_edge_definition(profile);
  const UnitVector3 t0 = half_edge_start_direction(path);
  const UnitVector3 t1 = half_edge_end_direction(path);
  Vector3 shift, turn_axis;
  point3_diff(shift, half_edge_end(path), half_edge_start(path));
  vec3_cross(turn_axis, t0, t1);
  const bool path_elliptic = half_edge_curve_kind(path) == CURVE_ELLIPSE;
  Transform move;
  // Equal directions at both ends need no turn, so the shift from path start to path end is
  // enough. The dot product is tested too because a half turn also has a vanishing cross product,
  // yet must be rotated.
  if (vec3_length(turn_axis) < g_resolution && vec3_dot(t0, t1) > 0.0) {
    transform_make_translation(move, shift);
  } else {
    const bool path_circular =
        path_elliptic && std::fabs(half_edge_ellipse(path)->ratio - 1.0) < g_direction_tolerance;
    if (source->kind() == CURVE_SPLINE || (source->kind() == CURVE_ELLIPSE && !path_circular)) return nullptr;
    const UnitVector3 k = path_elliptic ? half_edge_ellipse_normal(path) : UnitVector3(turn_axis);
    // The angle is signed about k. Turning from (1,0,0) to (0,1,0) about (0,0,1) gives atan2(1,
    // 0), a quarter turn. A three-quarter turn comes out as minus a quarter, which leaves the copy
    // in the same final position.
    const double angle = std::atan2(vec3_dot(turn_axis, k), vec3_dot(t0, t1));
    const Point3 v = half_edge_end(profile);
    if (path_elliptic) {
      // V's own circle about the path's axis, entered at the path's end direction.
      const EllipseDef *ellipse = half_edge_ellipse(path);
      EllipseDef through_v;
      sweep_circle_through_point(&through_v, ellipse, &v);
      Vector3 to_centre, end_radius, from_centre;
      point3_diff(to_centre, through_v.centre, v);
      point3_diff(end_radius, half_edge_end(path), ellipse->centre);
      const double v_radius = vec3_length(point3_diff(from_centre, v, through_v.centre));
      const double start_radius = vec3_length(point3_diff(from_centre, half_edge_start(path), ellipse->centre));
      // The path's end radius is stretched to V's distance from the axis. For a circle of radius
      // 10 about the origin, turning from (10,0,0) to (0,10,0), V at (12,0,0) has to_centre
      // (-12,0,0) and a scaled end radius of (0,12,0). The shift is (-12,12,0) and V lands on
      // (0,12,0).
      vec3_scale_in_place(end_radius, v_radius / start_radius);
      vec3_add(shift, to_centre, end_radius);
    }
    // Turn about the axis through V, then move V to its far point.
    Transform to_origin, turn, back;
    transform_make_translation(to_origin, Vector3(-v.x, -v.y, -v.z));
    transform_make_rotation(turn, angle, k);
    transform_make_translation(back, Vector3(v.x + shift.x, v.y + shift.y, v.z + shift.z));
    Transform first;
    // The order matters: V goes to the origin, the turn leaves it there, and the last move puts it
    // on its far point. Turning before the first move would swing V away.
    transform_compose(first, &to_origin, &turn);
    transform_compose(move, &first, &back);
  }
  CurveDef *copy = source->clone();
  // The copy must run opposite to the profile half-edge, so that it starts at V's far point. A
  // curve the half-edge already runs against has that direction and is left alone.
  if (half_edge_against_curve(profile) == 0) copy->reverse();
  copy->transform(&move);
  return copy;
}

// A closed section curve made to start at p.
CurveDef *start_closed_at(CurveDef *curve, const Point3 &p, const SurfaceDef *side, const SurfaceDef *end) {
  if (curve->is_closed() == 0 && curve->is_periodic() == 0) return curve;
  if (curve->kind() == CURVE_ELLIPSE) {
    auto *ellipse = static_cast<EllipseDef *>(curve);
    // Only an exact circle can have its major axis aimed at p without changing shape. The point
    // must lie on the circle, since the new axis also sets the radius.
    if (ellipse->ratio == 1.0) point3_diff(ellipse->major_axis, p, ellipse->centre);
    return curve;
  }
  if (curve->kind() != CURVE_SPLINE) return curve;
  Interval range;
  curve->param_range(&range, nullptr);
  SplineCurveHolderOwner after(curve_def_approximate(curve, range, g_fit_tolerance, nullptr));
  if (after.holder == nullptr) return curve;
  const double t = SplineCurveData::closest_param(&p, 0.0, after.holder, nullptr);
  // The curve is cut at the parameter nearest p and its pieces are joined in swapped order. Over a
  // range of 0 to 1 with a cut at 0.3, the result runs from 0.3 to 1 and then from 0 to 0.3.
  SplineCurveHolderOwner before(SplineCurveData::split(&after.holder, t, &p, nullptr));
  SplineCurveData *restarted = SplineCurveData::append(std::exchange(after.holder, nullptr),
                                                       std::exchange(before.holder, nullptr));
  if (restarted == nullptr) return curve;
  if (SplineCurveData::is_periodic(restarted) == 0) SplineCurveData::mark_periodic(restarted);
  // The tolerance is read before the old curve is deleted. On success the argument is gone, so
  // callers must continue with the returned pointer; the earlier exits return the argument itself.
  const double fit_tolerance = curve->fit_tolerance();
  delete curve;
  return new SplineCurveDef(restarted, fit_tolerance, side, end, nullptr, nullptr);
}

// Where the side surface meets the end surface, through the far point.
CurveDef *far_section(SurfaceDef *side, SurfaceDef *end, const Point3 &far_end, const HalfEdge *profile, Box3 *box) {
  CurveDef *section = sweep_section_through(side, end, &far_end, box);
  if (section == nullptr) return nullptr;
  CurveDef *curve = start_closed_at(section, far_end, side, end);
  // The section runs along its surfaces' normals; the lateral arriving at the far point says which
  // way the end surface faces.
  const HalfEdge *lateral = profile->next;
  const CurveDef *lateral_curve = half_edge_definition(lateral);
  // A lateral without a definition gives no arriving direction, and the section then keeps the
  // direction it came with.
  if (lateral_curve != nullptr) {
    UnitVector3 arriving = tangent_at(lateral_curve, far_end);
    if (half_edge_against_curve(lateral) != 0) unit3_neg(arriving, arriving);
    if (vec3_dot(arriving, surface_normal_at(end, far_end)) < 0.0) curve->reverse();
  }
  return curve;
}

}  // namespace

CurveDef *sweep_side_curve(SurfaceDef *side, SurfaceDef *end, const Point3 *far_end, const HalfEdge *path,
                           const HalfEdge *profile, int square, Box3 *box, double measure) {
  const bool measured = measure >= g_direction_tolerance;
  const bool end_plane = end->kind() == SURF_PLANE;
  CurveDef *curve = nullptr;
  Vector3 across;
  // The plane must be square to the path's end direction, facing either way, since only the length
  // of the cross product is tested. A rigid copy is returned without further orientation because
  // rigid_far_copy has already set its direction.
  if (!measured && end_plane && square != 0 &&
      vec3_length(vec3_cross(across, surface_normal_at(end, *far_end), half_edge_end_direction(path))) < g_direction_tolerance) {
    curve = rigid_far_copy(path, profile);
    if (curve != nullptr) return curve;
    if (side->kind() == SURF_SPLINE) return orient_spline(far_iso_curve(side, end, *far_end), side, end);
  }
  // A measured sweep that ends on a plane takes its far curve from the side surface's own end and
  // never tries the rigid copy.
  if (measured && end_plane) return orient_spline(far_iso_curve(side, end, *far_end), side, end);
  const CurveDef *path_curve = half_edge_definition(path);
  if (!measured && end_plane && side->kind() == SURF_SPLINE && half_edge_curve_kind(profile) == CURVE_LINE &&
      path_curve->kind() == CURVE_SPLINE && path_curve->fit_tolerance() < g_direction_tolerance) {
    // Slide the side spline's first row along the line onto the end plane.
    const auto *plane = static_cast<const PlaneDef *>(end);
    Vector3 along;
    half_edge_line_direction(&along, profile);
    const Vector3 normal = plane->normal;
    SplineCurveData *slid = SplineSurfaceData::projected_boundary_curve(
        static_cast<const SplineSurfaceDef *>(side)->spline(), along, plane->root, normal);
    // A null result is not an error here; control falls through to the intersection below.
    if (slid != nullptr) {
      curve = new SplineCurveDef(slid, 0.0, nullptr, nullptr, nullptr, nullptr);
      curve->reverse();
      return orient_spline(curve, side, end);
    }
  }
  // The general case intersects the surfaces. For a spline section the direction at its middle has
  // the last word, whatever far_section chose; other kinds keep far_section's choice. Null still
  // means that none of several sections passed through the far point.
  return orient_spline(far_section(side, end, *far_end, profile, box), side, end);
}
