/*
 * Builds edges that belong to no wire or loop yet, from points, ellipse data or spline data. Each
 * maker settles the curve and its two end points, puts vertices there and passes them to a new
 * Edge. Ellipse and spline edges use one vertex for both ends when these nearly coincide. The
 * copying and interpolating makers only prepare spline data and leave the rest to
 * make_spline_edge, which becomes its owner.
 */
#include "operations/edges/edge_makers.h"

#include <cmath>

#include "geometry/entities/ellipse_curve.h"
#include "geometry/entities/line_curve.h"
#include "geometry/entities/spline_curve.h"
#include "geometry/spline/spline_curve_def.h"
#include "model/topology/edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spline_curve_data.h"
#include "runtime/values/vector_types.h"

static Vertex *vertex_at(const Point3 &position) { return new Vertex(new PointEntity(position)); }

Edge *make_straight_edge(const Point3 *start, const Point3 *end) {
  Vertex *start_vertex = vertex_at(*start);
  Vertex *end_vertex = vertex_at(*end);
  Vector3 span;
  UnitVector3 direction;
  vec3_normalise(direction, point3_diff(span, *end, *start));
  // The line holds just a start point and a unit direction, so the length of the edge is known
  // only from its vertices.
  return new Edge(start_vertex, end_vertex, new LineCurve(start, &direction), 0);
}

// The point where the ray from the centre at polar angle `angle` from the major axis meets the
// ellipse; minor_axis is radius_ratio times the normal crossed with the major axis.
static Point3 ellipse_point_at_polar_angle(const Point3 &centre, const Vector3 &major_axis, const Vector3 &minor_axis,
                                           double radius_ratio, double angle) {
  // Dividing by m turns the polar angle into the cosine and sine of the ellipse parameter. With
  // major axis (2,0,0), ratio 0.5 and 45 degrees, c / m is 0.447 and s / m is 0.894, giving the
  // point (0.894, 0.894), which does lie on the 45 degree ray.
  const double s = std::sin(angle);
  const double c = radius_ratio * std::cos(angle);
  const double m = std::sqrt(s * s + c * c);
  Vector3 along_major, along_minor;
  Point3 point;
  point3_add_vec(point, centre, vec3_scale(along_major, c / m, major_axis));
  return point3_add_vec_in_place(point, vec3_scale(along_minor, s / m, minor_axis));
}

Edge *make_ellipse_edge(const Point3 *centre, const Vector3 *normal, const Vector3 *major_axis, double radius_ratio,
                        double start_angle, double end_angle) {
  // Only the test takes the unit axis: the curve keeps the given vector, whose length is its radius.
  UnitVector3 unit_normal, unit_major;
  vec3_normalise(unit_normal, *normal);
  vec3_normalise(unit_major, *major_axis);
  // The dot product of the unit vectors is the sine of the deviation from a right angle. The test
  // precedes the first allocation, so a refusal leaves nothing behind.
  if (std::fabs(vec3_dot(unit_major, unit_normal)) > g_direction_tolerance) return nullptr;

  auto *ellipse = new EllipseCurve(centre, &unit_normal, major_axis, radius_ratio);
  Vector3 scaled_normal, minor_axis;
  // Normal (0,0,1), major axis (2,0,0) and ratio 0.5 give (0,1,0), whose length is the second
  // radius.
  vec3_cross(minor_axis, vec3_scale(scaled_normal, radius_ratio, unit_normal), *major_axis);
  const Point3 start_point =
      ellipse_point_at_polar_angle(*centre, *major_axis, minor_axis, radius_ratio, start_angle);
  const Point3 end_point = ellipse_point_at_polar_angle(*centre, *major_axis, minor_axis, radius_ratio, end_angle);
  Vertex *start_vertex = vertex_at(start_point);
  Vector3 gap;
  // Compared by distance because rounding can keep the ends of a full turn, 0 to 2 pi, from being
  // exactly equal.
  Vertex *end_vertex =
      vec3_length(point3_diff(gap, end_point, start_point)) < g_resolution ? start_vertex : vertex_at(end_point);
  return new Edge(start_vertex, end_vertex, ellipse, 0);
}

Edge *make_spline_edge(SplineCurveData *data, const Point3 *start, const Point3 *end) {
  // A zero fit tolerance and no surfaces choose the exact spline implementation.
  const SplineCurveDef definition(data, 0.0, nullptr, nullptr, nullptr, nullptr);
  auto *curve = new SplineCurve(&definition);
  Interval range;
  // The range supplies the parameters for whichever end the caller left null.
  SplineCurveData::param_range(range, definition.spline());
  Point3 start_point, end_point;
  if (start != nullptr)
    start_point = *start;
  else
    definition.point_at(&start_point, range.low, 0, 0);
  if (end != nullptr)
    end_point = *end;
  else
    definition.point_at(&end_point, range.high, 0, 0);
  Vertex *start_vertex = vertex_at(start_point);
  Vector3 gap;
  Vertex *end_vertex =
      vec3_length(point3_diff(gap, end_point, start_point)) < g_resolution ? start_vertex : vertex_at(end_point);
  return new Edge(start_vertex, end_vertex, curve, 0);
}

Edge *make_spline_edge_copy(const SplineCurveData *data, const Point3 *start, const Point3 *end) {
  // make_spline_edge takes over what it is given, so passing the caller's own data would leave it
  // with two owners.
  return make_spline_edge(SplineCurveData::copy(data), start, end);
}

Edge *make_interpolated_edge(int count, const Point3 points[], const Vector3 *start_tangent,
                             const Vector3 *end_tangent, double fit_tolerance) {
  SplineCurveData *data =
      SplineCurveData::interpolate(count, points, start_tangent, end_tangent, fit_tolerance, nullptr);
  // The given points are passed on rather than evaluated from the curve, so the vertices sit
  // exactly on them even when a positive tolerance lets the curve pass slightly beside them.
  return make_spline_edge(data, &points[0], &points[count - 1]);
}
