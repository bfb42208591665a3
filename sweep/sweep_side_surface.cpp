/*
 * Builds the surface that one profile half-edge leaves behind as it moves along one path
 * half-edge. sweep_side_surface takes measured segments aside first, then chooses by the profile's
 * curve kind and after that by the path's, with a moving-frame spline where no simpler surface
 * fits. The shared state is the SweepFrameAttribute on the path: it may hold a prepared surface
 * that sweep_moving_frame hands out, so the branches that settle on a plane, cone, torus or sphere
 * delete it before they return.
 */
#include "sweep/sweep_side_surface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/entities/edge_geometry.h"
#include "geometry/entities/face_edge_direction.h"
#include "geometry/entities/sweep_frame_attribute.h"
#include "geometry/spline/revolved_spline_surface_impl.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/spline/translational_spline_surface_impl.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/topology_box.h"
#include "runtime/values/box3.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"
#include "sweep/sweep_ellipses.h"
#include "sweep/sweep_queries.h"
#include "sweep/sweep_splines.h"

TraceOption trace_sweep_surfaces("trace_sweep_surfaces");

namespace {

constexpr unsigned SWEEP_TRACE_REFUSALS = 30;
constexpr double FULL_TURN = 2.0 * std::numbers::pi;

void trace_refusal(const char *why) {
  if (trace_sweep_surfaces.at(SWEEP_TRACE_REFUSALS) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "sweep side surface: %s\n", why);
}

PlaneDef *plane_through(const Point3 &p, const UnitVector3 &normal) {
  const Vector3 n = normal;
  return new PlaneDef(&p, &n);
}

// The plane through p holding the directions d and e; null when they are parallel.
PlaneDef *plane_across(const Point3 &p, const Vector3 &d, const Vector3 &e) {
  Vector3 c;
  // The order of d and e fixes which way the plane faces: d = (1,0,0) and e = (0,1,0) give the
  // normal (0,0,1), and swapping them turns it over.
  const UnitVector3 normal(vec3_cross(c, d, e));
  if (normal.is_null()) {
    trace_refusal("profile and path directions parallel");
    return nullptr;
  }
  return plane_through(p, normal);
}

// The moving-frame sweep of the profile along the path's spline, oriented by the path polygon's
// normal (no twist). hand_normal: the normal also orients the frame along a straight path.
SurfaceDef *sweep_along_path_plane(const HalfEdge *profile, const HalfEdge *path, bool hand_normal) {
  SweepFrameAttribute *frame = sweep_frame_of(path);
  const SweepSpline path_spline = sweep_path_spline(path, frame, false);
  if (path_spline.get() == nullptr) return nullptr;
  UnitVector3 normal;
  spline_polygon_shape(path_spline.get(), &normal);
  // A null profile spline is left to sweep_moving_frame, which hands out a surface prepared on the
  // frame before it looks at the profile.
  const SplineCurveHolderOwner profile_spline(half_edge_spline(profile));
  return sweep_moving_frame(profile_spline.holder, path_spline.get(), frame, normal, 0.0, hand_normal);
}

// A measured segment: every profile edge is swept with a moving frame that twists by the measure.
SurfaceDef *measured_side_surface(const HalfEdge *profile, const HalfEdge *path, double measure) {
  SweepFrameAttribute *frame = sweep_frame_of(path);
  const SweepSpline path_spline = sweep_path_spline(path, frame, false);
  const SplineCurveHolderOwner profile_spline(half_edge_spline(profile));
  if (path_spline.get() == nullptr || profile_spline.holder == nullptr) return nullptr;
  UnitVector3 normal;
  // A path whose polygon is not a plane, a straight one included, gives no normal to orient the
  // frame. The frame's stored tangent stands in, or the profile's start tangent when the path
  // carries no frame.
  if (spline_polygon_shape(path_spline.get(), &normal) != POLYGON_PLANE) {
    if (frame != nullptr)
      normal = UnitVector3(frame->tangent);
    else
      SplineCurveData::start_tangent(normal, profile_spline.holder);
  }
  return sweep_moving_frame(profile_spline.holder, path_spline.get(), frame, normal, measure, true);
}

// The turn of a circular path from its start to its end about axis (a full turn when it closes).
double path_turn(const HalfEdge *path, const Point3 &centre, const UnitVector3 &axis) {
  Vector3 to_start, to_end, cross;
  const Vector3 a = radial_part(point3_diff(to_start, half_edge_start(path), centre), axis);
  const Vector3 b = radial_part(point3_diff(to_end, half_edge_end(path), centre), axis);
  // atan2 gives the signed angle from a to b, and a negative one is taken the long way round.
  // About the z axis, a start at (1,0,0) and an end at (0,-1,0) give cross -1 and dot 0, so -pi/2
  // becomes 3pi/2.
  double turn = std::atan2(vec3_dot(vec3_cross(cross, a, b), axis), vec3_dot(a, b));
  if (turn < 0.0) turn += FULL_TURN;
  // An angle near zero stands for a closed circle, not for an empty turn. The vertex test also
  // catches a closed path whose angle came out just below a full turn.
  if (turn < g_direction_tolerance || path->start_vertex() == path->end_vertex()) turn = FULL_TURN;
  return turn;
}

// The direction about the axis at the middle of a revolve that starts along from: a surface of
// revolution measured from there has its seam in the middle of the part not swept, away from the
// face's edges.
UnitVector3 seam_away(const Vector3 &from, const UnitVector3 &axis, double turn) {
  UnitVector3 start(radial_part(from, axis));
  if (start.is_null()) {
    // From a point on the axis: any direction across it.
    Vector3 across_x;
    // The helper axis must not be nearly parallel to axis, or the cross product would vanish: x
    // serves until |axis.x| reaches 0.9, and then y does.
    start = UnitVector3(unit3_cross_vec(across_x, axis, std::fabs(axis.x) < 0.9 ? g_x_axis : g_y_axis));
  }
  // A full turn leaves no unswept part to hide the seam in, so the start direction is kept.
  if (turn >= FULL_TURN - g_direction_tolerance) return start;
  Vector3 across;
  // start and side are perpendicular unit vectors across the axis, so the sum below is start
  // turned by half the turn. With axis z, start (1,0,0) and a turn of pi/2, side is (0,1,0) and
  // the result is about (0.707, 0.707, 0).
  const UnitVector3 side(unit3_cross_vec(across, axis, start));
  const double c = std::cos(0.5 * turn), s = std::sin(0.5 * turn);
  return UnitVector3(Vector3(c * start.x + s * side.x, c * start.y + s * side.y, c * start.z + s * side.z));
}

// A straight profile half-edge along an elliptic path.
SurfaceDef *line_along_ellipse(const HalfEdge *profile, const HalfEdge *path, const Box3 *box) {
  // The order of the tests matters: the cone at the end of the circular branch needs a line that
  // climbs along the axis, does not lie on it and is not skew to it, and the tests before it take
  // those cases out.
  const EllipseDef *ellipse = half_edge_ellipse(path);
  const UnitVector3 x = half_edge_ellipse_normal(path);
  const bool circular = std::fabs(ellipse->ratio - 1.0) < g_direction_tolerance;
  const Point3 p = half_edge_end(profile);
  const UnitVector3 d = half_edge_start_direction(profile);
  const UnitVector3 e = half_edge_start_direction(path);
  const Point3 a = half_edge_start(profile);
  Point3 m;
  // The middle of the line, not an end, places the cone's base circle: an end may lie on the axis,
  // where the circle would have no radius.
  point3_interpolate(m, k_sweep_interior_fraction, a, p);
  Vector3 v;
  point3_diff(v, p, a);
  Vector3 cross;
  // v keeps the line's full length, so this compares the climb between its two ends, not an angle,
  // with g_resolution.
  if (std::fabs(vec3_dot(v, x)) < g_resolution) {  // across the axis: an annulus
    UnitVector3 normal = x;
    // The normal is turned to the side of d x e, the same facing that plane_across gives.
    if (vec3_dot(vec3_cross(cross, d, e), x) < 0.0) unit3_neg(normal, normal);
    sweep_frame_drop_prepared(sweep_frame_of(path));
    return plane_through(m, normal);
  }
  Vector3 from_centre;
  point3_diff(from_centre, p, ellipse->centre);
  // Both tests are needed: a line parallel to the axis but off it sweeps a cylinder, and one that
  // only has its end on the axis sweeps a cone. Together they mean the line turns on itself and
  // sweeps nothing.
  if (circular && vec3_length(vec3_cross(cross, d, x)) < g_direction_tolerance &&
      vec3_length(vec3_cross(cross, from_centre, x)) < g_resolution) {
    trace_refusal("line on the axis");
    return nullptr;
  }
  if (circular) {
    const UnitVector3 w(radial_part(from_centre, x));
    Vector3 tangential;
    unit3_cross_vec(tangential, w, x);
    // tangential is the direction in which p moves as it turns. A part of d along it means the
    // line shares no plane with the axis, so its revolve is not a cone and the general builder
    // takes it.
    if (std::fabs(vec3_dot(d, tangential)) >= g_resolution) return sweep_side_surface_general(profile, path, box);
    // The line lies in a plane through the axis: a cone (or cylinder) on the circle through m.
    EllipseDef base;
    sweep_circle_through_point(&base, ellipse, &m);
    base.normal = x;
    UnitVector3 t;
    base.tangent_at_point(&t, &m, nullptr);
    // Sine and cosine carry the slope and the facing of the cone. With x = (0,0,1), t = (0,1,0)
    // and d = (0.6,0,0.8), d x t is (-0.8,0,0.6), so sine is -0.6 and cosine -0.8.
    double sine = -vec3_dot(UnitVector3(vec3_cross(cross, d, t)), x);
    double cosine = -vec3_dot(d, x);
    // v is not scaled to unit length, so this measures how much the two ends differ in distance
    // from the axis. Below g_resolution the slope is dropped and exact values make a true
    // cylinder.
    if (vec3_length(vec3_cross(cross, v, x)) < g_resolution) {
      sine = 0.0;
      cosine = cosine < 0.0 ? -1.0 : 1.0;
    }
    // The base measured from the middle of the turn keeps the cone's seam off the face.
    const UnitVector3 middle = seam_away(base.major_axis, x, path_turn(path, ellipse->centre, x));
    // seam_away returns a unit direction, so the old length is put back to keep the circle's
    // radius.
    vec3_scale(base.major_axis, vec3_length(base.major_axis), middle);
    sweep_frame_drop_prepared(sweep_frame_of(path));
    return new ConeDef(&base, sine, cosine);
  }
  return sweep_along_path_plane(profile, path, true);
}

// The angle a revolved side surface spans: the path's turn plus a margin for later trimming,
// short of closing on itself.
double revolve_angle(const HalfEdge *profile, const HalfEdge *path, const Point3 &centre, const UnitVector3 &axis,
                     double radius) {
  Vector3 to_start, to_end, cross;
  const Vector3 a = radial_part(point3_diff(to_start, half_edge_start(path), centre), axis);
  const Vector3 b = radial_part(point3_diff(to_end, half_edge_end(path), centre), axis);
  // The turn is measured by the same rule as in path_turn: negative angles wrap, and a closed path
  // counts as a full turn.
  double g = std::atan2(vec3_dot(vec3_cross(cross, a, b), axis), vec3_dot(a, b));
  if (g < 0.0) g += FULL_TURN;
  if (g < g_direction_tolerance || path->start_vertex() == path->end_vertex()) g = FULL_TURN;

  double margin = 0.0;
  if (const SweepFrameAttribute *frame = sweep_frame_of(path)) {
    const UnitVector3 t0 = half_edge_start_direction(path);
    const UnitVector3 t1 = half_edge_end_direction(path);
    // Clamping keeps acos from returning NaN when rounding lifts the dot product above 1. Parallel
    // vectors count as zero whichever way they point, so opposite ones add no margin.
    const auto angle_off = [&cross](const UnitVector3 &t, const Vector3 &n) {
      if (vec3_length(vec3_cross(cross, t, n)) <= g_resolution) return 0.0;
      return std::fabs(std::acos(std::clamp(vec3_dot(t, n), -1.0, 1.0)));
    };
    margin = angle_off(t0, frame->first_vector) + angle_off(t1, frame->second_vector);
  } else {
    Box3 box;
    edge_box(&box, profile->edge, nullptr);
    const double diagonal = std::hypot(box.x.length(), box.y.length(), box.z.length());
    // Without a frame the margin is the angle that the edge box's diagonal subtends at the given
    // radius: diagonal 1 at radius 1 gives pi/4.
    margin = std::atan2(diagonal, radius);
  }

  const double gap = FULL_TURN - g;
  // The full margin is used while it leaves the surface open: a turn of 1.5 with margin 0.5 gives
  // 2.0. With hardly any margin, or hardly any gap to a full turn, the turn itself is kept.
  if (margin + g < FULL_TURN) return g + margin;
  if (margin <= g_direction_tolerance || gap <= g_direction_tolerance) return g;
  double neighbour = 0.0;
  for (const HalfEdge *next : {profile->next, profile->previous}) {
    // A ring of one half-edge is its own neighbour, and an end of an open profile may have none;
    // both are passed over.
    if (next == nullptr || next == profile) continue;
    Interval range;
    neighbour = std::max(neighbour, next->edge->compute_param_range(&range)->length());
  }
  if (neighbour > g) return neighbour;
  // A turn of 6.0 leaves a gap of about 0.283. A margin of 0.4 would close it, but half of it,
  // 0.2, fits and gives 6.2; for a margin of 1.0 even half is too much, so half the gap is added,
  // giving about 6.14.
  if (k_sweep_margin_factor * margin < gap) return g + k_sweep_margin_factor * margin;
  return g + k_sweep_margin_factor * gap;
}

// The profile curve moved along a straight path; the path's range reaches across the box.
SurfaceDef *ruled_surface(const HalfEdge *profile, const HalfEdge *path, const Box3 *box) {
  const HalfEdgeCurveCopy r = half_edge_curve_copy(profile);
  const HalfEdgeCurveCopy p = half_edge_curve_copy(path);
  Interval path_range = p.range;
  // The path's curve is used without a null test, so both half-edges must already be known to have
  // curves. A straight path held as a spline keeps its own range.
  if (box != nullptr && p.curve->kind() == CURVE_LINE) {
    Interval extent;
    box3_range_along(extent, half_edge_start_direction(path), *box);
    Vector3 chord;
    const double length = vec3_length(point3_diff(chord, half_edge_end(path), half_edge_start(path)));
    // The first test guards the division below, and the second lets the range grow but not shrink.
    if (length > g_resolution && extent.length() > length) {
      // The range grows from its low end in proportion to the box: range [0,2] over a chord of 2
      // with a box extent of 10 becomes [0,10].
      const Interval reach(path_range.low, path_range.low + path_range.length() * extent.length() / length);
      interval_union(path_range, path_range, reach);
    }
  }
  return new SplineSurfaceDef(
      new TranslationalSplineSurfaceImpl(r.curve.get(), p.curve.get(), &r.range, &path_range, nullptr));
}

}  // namespace

SurfaceDef *sweep_side_surface(const HalfEdge *profile, const HalfEdge *path, const Box3 *box, double measure) {
  // This check must come first, because the builders below use the curves of both half-edges
  // without testing them again.
  if (half_edge_definition(profile) == nullptr || half_edge_definition(path) == nullptr) return nullptr;
  // The measure is tested before the curve kinds, so a measured segment gets a moving-frame spline
  // even where two straight edges would give a plane.
  if (measure >= g_direction_tolerance) return measured_side_surface(profile, path, measure);
  switch (half_edge_curve_kind(profile)) {
    case CURVE_LINE:
      break;
    case CURVE_ELLIPSE:
      return sweep_side_surface_elliptic(profile, path, box);
    default:
      return sweep_side_surface_general(profile, path, box);
  }
  const Point3 p = half_edge_end(profile);
  const UnitVector3 d = half_edge_start_direction(profile);
  const UnitVector3 e = half_edge_start_direction(path);
  switch (half_edge_curve_kind(path)) {
    case CURVE_LINE:
      sweep_frame_drop_prepared(sweep_frame_of(path));
      return plane_across(p, d, e);
    case CURVE_ELLIPSE:
      return line_along_ellipse(profile, path, box);
    case CURVE_SPLINE: {
      const SweepSpline path_spline = sweep_path_spline(path, sweep_frame_of(path), false);
      UnitVector3 n;
      const SweepPolygonShape shape = spline_polygon_shape(path_spline.get(), &n);
      // n is the normal of the path's plane. A line with a part along n is carried out of that
      // plane and needs the moving frame; a line within it, or a straight path, stays in one flat
      // surface built from the start directions.
      if (shape == POLYGON_PLANE && std::fabs(vec3_dot(n, d)) >= g_direction_tolerance)
        return sweep_along_path_plane(profile, path, true);
      if (shape == POLYGON_PLANE || shape == POLYGON_STRAIGHT) {
        sweep_frame_drop_prepared(sweep_frame_of(path));
        return plane_across(p, d, e);
      }
      trace_refusal("path polygon not plane");
      return nullptr;
    }
    default:
      return nullptr;
  }
}

SurfaceDef *sweep_side_surface_elliptic(const HalfEdge *profile, const HalfEdge *path, const Box3 *box) {
  switch (half_edge_curve_kind(path)) {
    case CURVE_LINE: {
      Vector3 along;
      half_edge_line_direction(&along, path);
      const UnitVector3 direction(along);
      sweep_frame_drop_prepared(sweep_frame_of(path));
      return sweep_elliptic_cylinder(profile, &direction);
    }
    case CURVE_ELLIPSE:
      // The comparison is exact, unlike the tolerance in line_along_ellipse, so a ratio only
      // slightly off 1 goes to the moving frame.
      if (half_edge_ellipse(path)->ratio == 1.0) return sweep_revolve_ellipse(profile, path, box);
      return sweep_along_path_plane(profile, path, false);
    case CURVE_SPLINE: {
      const SweepSpline path_spline = sweep_path_spline(path, sweep_frame_of(path), false);
      UnitVector3 n;
      // A spline path with a straight polygon is treated as a line, which gives a cylinder in
      // place of a spline surface.
      if (spline_polygon_shape(path_spline.get(), &n) == POLYGON_STRAIGHT) {
        const UnitVector3 direction = half_edge_start_direction(path);
        sweep_frame_drop_prepared(sweep_frame_of(path));
        return sweep_elliptic_cylinder(profile, &direction);
      }
      return sweep_along_path_plane(profile, path, true);
    }
    default:
      return nullptr;
  }
}

ConeDef *sweep_elliptic_cylinder(const HalfEdge *profile, const UnitVector3 *direction) {
  const EllipseDef *ellipse = half_edge_ellipse(profile);
  const double k = vec3_dot(half_edge_ellipse_normal(profile), *direction);
  const Vector3 normal = *direction;
  // Cutting at right angles to the direction gives the cylinder's true section. A circle of radius
  // 1 whose normal is tilted 60 degrees from the direction projects to an ellipse with half-axes 1
  // and 0.5.
  const PlaneDef section_plane(&ellipse->centre, &normal);
  EllipseDef section;
  ellipse_project_to_plane(&section, ellipse, &section_plane);
  // Sine 0 means no taper, and the sign of the cosine sets the facing according to whether the
  // profile's normal runs with or against the direction.
  return new ConeDef(&section, 0.0, k > 0.0 ? 1.0 : -1.0);
}

SurfaceDef *sweep_revolve_ellipse(const HalfEdge *profile, const HalfEdge *path, const Box3 *) {
  const EllipseDef *ellipse = half_edge_ellipse(profile);
  const EllipseDef *circle = half_edge_ellipse(path);
  const UnitVector3 x = half_edge_ellipse_normal(path);
  const Point3 &q = ellipse->centre;
  const double s = vec3_length(ellipse->major_axis);
  Vector3 cross;
  // A torus or sphere needs a round profile whose plane stands square to the path's start tangent.
  // Any other ellipse falls through to the revolved spline.
  if (std::fabs(ellipse->ratio - 1.0) < g_numeric_tolerance &&
      vec3_length(vec3_cross(cross, ellipse->normal, half_edge_start_direction(path))) < g_direction_tolerance) {
    Vector3 from_centre;
    const Vector3 w = radial_part(point3_diff(from_centre, q, circle->centre), x);
    const double f = vec3_length(w);
    Point3 mid;
    half_edge_mid_point(&mid, profile, nullptr);
    const bool along_curve = half_edge_against_curve(profile) == 0;
    sweep_frame_drop_prepared(sweep_frame_of(path));
    if (f >= g_direction_tolerance) {
      const Vector3 h = radial_part(point3_diff(from_centre, mid, circle->centre), x);
      Point3 centre;
      // Taking the radial offset away from the profile's centre leaves the point on the axis at
      // the same height, which is the torus centre.
      point3_sub_vec(centre, q, w);
      const Vector3 axis = x;
      // The major radius is negative when the arc's middle lies across the axis from the circle's
      // centre. With the centre 1 from the axis, radius 3 and the middle at -2, h and w point
      // opposite ways and the radius passed is -1.
      auto *torus = new TorusDef(&centre, &axis, vec3_dot(h, w) < 0.0 ? -f : f, s);
      torus->ref_direction = seam_away(w, x, path_turn(path, circle->centre, x));
      const bool turned = vec3_dot(unit3_cross_vec(cross, x, h), ellipse->normal) > 0.0;
      // The torus is turned over when the circle's direction at the arc's middle and the
      // half-edge's sense disagree, so its facing follows the half-edge and not the stored curve.
      if (turned != along_curve) torus->reverse();
      return torus;
    }
    auto *sphere = new SphereDef(&q, s);
    // Poles on the revolve axis, the seam away from the face.
    sphere->pole = x;
    Vector3 off_axis;
    sphere->ref_direction = seam_away(point3_diff(off_axis, mid, q), x, path_turn(path, circle->centre, x));
    UnitVector3 mid_tangent;
    half_edge_mid_tangent(&mid_tangent, profile, nullptr);
    // The facing follows the half-edge's direction at its middle: running up the axis reverses the
    // sphere.
    if (vec3_dot(x, mid_tangent) > 0.0) sphere->reverse();
    return sphere;
  }
  const SplineCurveHolderOwner spline(half_edge_spline(profile));
  if (spline.holder == nullptr) return nullptr;
  const double angle = revolve_angle(profile, path, circle->centre, x, s);
  SplineSurfaceData *revolved = SplineSurfaceData::make_revolved(spline.holder, circle->centre, x, 0.0, angle, nullptr);
  // The revolved data passes to the new surface, while the profile spline is released on return.
  return revolved != nullptr ? new SplineSurfaceDef(revolved) : nullptr;
}

SurfaceDef *sweep_side_surface_general(const HalfEdge *profile, const HalfEdge *path, const Box3 *box) {
  switch (half_edge_curve_kind(path)) {
    case CURVE_LINE:
      return ruled_surface(profile, path, box);
    case CURVE_ELLIPSE: {
      const EllipseDef *circle = half_edge_ellipse(path);
      // Only an exact circle is revolved; another ellipse takes the moving frame along its plane.
      if (circle->ratio != 1.0) return sweep_along_path_plane(profile, path, true);
      const HalfEdgeCurveCopy r = half_edge_curve_copy(profile);
      const UnitVector3 x = half_edge_ellipse_normal(path);
      const Interval angles(0.0, revolve_angle(profile, path, circle->centre, x, vec3_length(circle->major_axis)));
      sweep_frame_drop_prepared(sweep_frame_of(path));
      // The revolve is built over the profile's own curve and range, with no spline approximation,
      // and its angles start at 0 from the profile's position.
      return new SplineSurfaceDef(new RevolvedSplineSurfaceImpl(r.curve.get(), &circle->centre, &x, &r.range, &angles));
    }
    case CURVE_SPLINE: {
      const SplineCurveHolderOwner profile_spline(half_edge_spline(profile));
      const SweepSpline path_spline = sweep_path_spline(path, sweep_frame_of(path), false);
      UnitVector3 n;
      const bool profile_straight = spline_polygon_shape(profile_spline.holder, &n) == POLYGON_STRAIGHT;
      const bool path_straight = spline_polygon_shape(path_spline.get(), &n) == POLYGON_STRAIGHT;
      // With a straight path, a bent profile gives a ruled surface and a straight profile a plane.
      // A bent path needs the moving frame whatever the profile.
      if (path_straight && !profile_straight) return ruled_surface(profile, path, box);
      if (path_straight) {
        sweep_frame_drop_prepared(sweep_frame_of(path));
        return plane_across(half_edge_end(profile), half_edge_start_direction(profile), half_edge_start_direction(path));
      }
      return sweep_along_path_plane(profile, path, true);
    }
    default:
      return nullptr;
  }
}
