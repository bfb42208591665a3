/*
 * Picks a construction from the kinds of a half-edge's surface and curve, then fills a loft
 * section in two steps: the position row from the edge curve, and row -1 from the surface. The
 * sphere, cone and torus routines compute row -1 in closed form and pass it to orient_into_face
 * for length and sign, while the generic route cuts the section into Bezier segments and takes the
 * sign from a cross product. The work is done in the surface definition's own coordinates, so the
 * body's transform comes last. These builders cast or use the surface unchecked and rely on
 * loft_half_edge_tangency_kind having been asked first.
 */
#include "operations/loft/loft_boundary_section.h"

#include <cmath>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/torus_def.h"
#include "model/topology/body.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/surface_entity.h"
#include "model/topology/transform_entity.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "operations/loft/loft_trace.h"
#include "operations/loft/spline_surface_ref.h"
#include "runtime/containers/homogeneous_array.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/transform.h"

namespace {

// A parameter curve of this fit tolerance is exact.
constexpr double EXACT_FIT_TOLERANCE = 0.0;
// Makes a joint's value the mean of the values the two segments give it.
constexpr double JOINT_FACTOR = 0.5;
constexpr int CORNER_COUNT = 4;

Face *face_of(HalfEdge *h) {
  Loop *loop = h->loop();
  return loop != nullptr ? loop->face : nullptr;
}

const SurfaceDef *surface_of(HalfEdge *h) {
  Face *face = face_of(h);
  return face != nullptr && face->surface != nullptr ? face->surface->definition() : nullptr;
}

const CurveDef *curve_of(HalfEdge *h) {
  Edge *edge = loft_half_edge_edge(h);
  return edge != nullptr && edge->curve != nullptr ? edge->curve->definition() : nullptr;
}

bool face_reversed(HalfEdge *h) {
  Face *face = face_of(h);
  return face != nullptr && face->sense() == 1;
}

// A wire's half-edge finds its body through the wire, another through face, shell and region; a
// gap in that chain gives null, which callers read as no transform.
Body *body_of(HalfEdge *h) {
  if (Wire *wire = h->wire()) return wire->body;
  Face *face = face_of(h);
  if (face == nullptr || face->shell == nullptr || face->shell->region == nullptr) return nullptr;
  return face->shell->region->body;
}

// Compares positions, not vertex identity, so two separate vertices at one place count as
// coincident. An edge lacking either vertex gives false, even if its curve closes on itself.
bool vertices_coincide(Edge *edge) {
  if (edge == nullptr || edge->start_vertex == nullptr || edge->end_vertex == nullptr) return false;
  const Point3 &a = edge->start_vertex->point->position, &b = edge->end_vertex->point->position;
  Vector3 d;
  return vec3_length(point3_diff(d, a, b)) < g_resolution;
}

// A vector of the position point's form: weighted (weight zero) when the point is.
HomogeneousPoint vector_like(const HomogeneousPoint &p, const Vector3 &v) {
  if (p.is_weighted()) return HomogeneousPoint(HP_VECTOR | HP_WEIGHTED | 4, {v.x, v.y, v.z, 0.0});
  return HomogeneousPoint(HP_VECTOR | 3, {v.x, v.y, v.z});
}

Vector3 vector_of(const HomogeneousPoint &h) { return Vector3(h.stored(0), h.stored(1), h.stored(2)); }

// Normalises the row of derivative vectors, makes it row -1 of the section, and turns it to
// point into the face: across the start tangent to the left of the face's normal.
void orient_into_face(LoftSection &section, GenericArray &row, HalfEdge *h) {
  homogeneous_array_normalise(row);
  section.row(-1) = row;
  Point3 start;
  section.position(0).cartesian(start);
  UnitVector3 normal, tangent;
  surface_of(h)->normal_at_point(&normal, &start, nullptr);
  if (face_reversed(h)) unit3_neg(normal, normal);
  loft_half_edge_start_tangent(tangent, h);
  Vector3 inward;
  vec3_cross(inward, normal, tangent);
  // Only the first vector is tested and the whole row takes its sign. Testing each vector by
  // itself could flip neighbours against each other and tear the row.
  if (vec3_dot(inward, vector_of(*homogeneous_array_point(row, 0))) < 0.0)
    for (int i = 0; i < row.count(); ++i) homogeneous_array_point(row, i)->scale_in_place(-1.0);
}

// The row the position points map to through f, of the section's length.
template <typename F>
GenericArray row_from_positions(LoftSection &section, F f) {
  const int n = section.point_count();
  GenericArray row;
  homogeneous_point_array(row, n, n);
  for (int i = 0; i < n; ++i) *homogeneous_array_point(row, i) = f(section.position(i));
  return row;
}

// The cast is unchecked: valid only where the curve kind is already known to be CURVE_ELLIPSE.
const EllipseDef *ellipse_of(HalfEdge *h) { return static_cast<const EllipseDef *>(curve_of(h)); }

}  // namespace

Edge *loft_half_edge_edge(HalfEdge *half_edge) {
  if (half_edge->edge != nullptr) return half_edge->edge;
  return half_edge->partner != nullptr ? half_edge->partner->edge : nullptr;
}

UnitVector3 &loft_half_edge_start_tangent(UnitVector3 &out, HalfEdge *half_edge) {
  out = UnitVector3();
  Edge *edge = loft_half_edge_edge(half_edge);
  const CurveDef *curve = curve_of(half_edge);
  if (curve == nullptr) return out;
  double s;
  if (half_edge->sense == 0)
    edge->start_param(&s);
  else
    edge->end_param(&s);
  // With edge sense set the curve runs against the edge and its parameter is the negated edge
  // parameter. For an edge range 2 to 5 with that sense, a half-edge of sense 0 starts at edge
  // parameter 2, so the curve is evaluated at -2.
  curve->unit_tangent_at(&out, edge->sense ? -s : s);
  // Each set sense turns the direction once, so two set senses cancel and only a single one
  // negates the tangent.
  if ((edge->sense != 0) != (half_edge->sense != 0)) unit3_neg(out, out);
  return out;
}

// Differs from loft_half_edge_closed_closed only in asking the curve whether it is periodic rather
// than merely closed; the generic section uses the other one.
int loft_half_edge_closed_periodic(HalfEdge *half_edge) {
  const CurveDef *curve = curve_of(half_edge);
  return curve != nullptr && vertices_coincide(loft_half_edge_edge(half_edge)) && curve->is_periodic() ? 1 : 0;
}

int loft_half_edge_closed_closed(HalfEdge *half_edge) {
  const CurveDef *curve = curve_of(half_edge);
  return curve != nullptr && vertices_coincide(loft_half_edge_edge(half_edge)) && curve->is_closed() ? 1 : 0;
}

TransformEntity *loft_half_edge_body_transform(HalfEdge *half_edge) {
  Body *body = body_of(half_edge);
  return body != nullptr ? body->transform : nullptr;
}

int loft_half_edge_spline_side(HalfEdge *half_edge) {
  const SurfaceDef *surface = surface_of(half_edge);
  if (half_edge->param_curve == nullptr || surface == nullptr || surface->kind() != SURF_SPLINE) return 0;
  ParamCurveDef pcurve;
  half_edge->param_curve->definition(&pcurve);
  // Only an exact parameter curve can be trusted to lie on the side; a fitted one may stray from
  // it between its ends.
  if (pcurve.implementation() == nullptr || pcurve.fit_tolerance() != EXACT_FIT_TOLERANCE) return 0;
  LoftSection line;
  line.from_param_curve_data(pcurve.spline());
  if (!line.is_filled() || !line.is_straight()) return 0;
  SplineSurfaceRef ref;
  ref.wrap(static_cast<const SplineSurfaceDef *>(surface)->spline());
  GenericArray corners;
  ref.corner_params(corners);
  const int last = line.point_count() - 1;
  // Indices of the corners where the line begins and ends; -1 means no corner matched. The first
  // match is kept.
  int b = -1, e = -1;
  for (int k = 0; k < CORNER_COUNT; ++k) {
    const HomogeneousPoint &c = *homogeneous_array_point(corners, k);
    if (b < 0 && homogeneous_points_equal(c, line.position(0))) b = k;
    if (e < 0 && homogeneous_points_equal(c, line.position(last))) e = k;
  }
  if (b < 0 || e < 0) return 0;
  // Neighbouring corners name a side, with the index wrapping round. Begin 1 and end 2 give 2,
  // begin 2 and end 1 give -2, and begin 3 and end 0 give 4. A diagonal, such as 0 to 2, or a line
  // with both ends at one corner matches nothing and gives 0.
  for (int i = 0; i < CORNER_COUNT; ++i) {
    const int c = (i + 1) % CORNER_COUNT;
    if (b == i && e == c) return i + 1;
    if (b == c && e == i) return -(i + 1);
  }
  return 0;
}

LoftTangencyKind loft_half_edge_tangency_kind(HalfEdge *half_edge, int no_tangency) {
  if (no_tangency || half_edge->owner == nullptr || half_edge->wire() != nullptr) return LOFT_TANGENCY_NONE;
  // Without a surface there is no tangent plane to meet.
  if (surface_of(half_edge) == nullptr) return LOFT_TANGENCY_NONE;
  // Asked before the curve is looked at, so a spline face's side is recognised whatever the edge's
  // curve is, even when there is none.
  if (loft_half_edge_spline_side(half_edge) != 0) return LOFT_TANGENCY_SPLINE_SIDE;
  const SurfaceDef *surface = surface_of(half_edge);
  const CurveDef *curve = curve_of(half_edge);
  if (curve == nullptr || curve->kind() != CURVE_ELLIPSE) return LOFT_TANGENCY_GENERAL;
  if (surface->kind() == SURF_SPHERE) return LOFT_TANGENCY_SPHERE_CIRCLE;
  if (surface->kind() == SURF_CONE) return LOFT_TANGENCY_CONE_CIRCLE;
  if (surface->kind() == SURF_TORUS) {
    const UnitVector3 &normal = static_cast<const EllipseDef *>(curve)->normal;
    const UnitVector3 &axis = static_cast<const TorusDef *>(surface)->axis;
    Vector3 cross;
    // A normal perpendicular to the axis means the circle's plane is parallel to the axis; a
    // vanishing cross product means the plane is perpendicular to it. A tilted circle passes
    // neither test and falls through to the general kind.
    if (std::fabs(vec3_dot(normal, axis)) < g_direction_tolerance) return LOFT_TANGENCY_TORUS_MERIDIAN;
    if (vec3_length(vec3_cross(cross, normal, axis)) < g_direction_tolerance) return LOFT_TANGENCY_TORUS_PARALLEL;
  }
  return LOFT_TANGENCY_GENERAL;
}

LoftSection &loft_section_of_half_edge(LoftSection &out, HalfEdge *half_edge) {
  loft_trace(LOFT_TRACE_STEPS, "loft_section_of_half_edge: %p", static_cast<void *>(half_edge));
  // Released first, so a half-edge without an edge yields an unfilled section;
  // loft_section_generic tests for that.
  out.release();
  Edge *edge = loft_half_edge_edge(half_edge);
  if (edge == nullptr) return out;
  const bool reverse = (half_edge->sense != 0) != (edge->sense != 0);
  double t0, t1;
  edge->start_param(&t0);
  edge->end_param(&t1);
  // Maps the edge range to curve parameters, keeping it ascending: 2 to 5 becomes -5 to -2. The
  // direction is not settled here but by the reversal below, which is needed when exactly one of
  // the two senses is set.
  if (edge->sense == 1) {
    const double start = -t1;
    t1 = -t0;
    t0 = start;
  }
  if (edge->curve != nullptr) {
    out.from_curve_def(edge->curve->definition(), t0, t1);
  } else {
    // A degenerate edge: the point, over the edge's range.
    const HomogeneousPoint p(edge->start_vertex->point->position, 0.0);
    out.make_line(p, p, 0);
    out.knots().map_range(1, t0, t1);
  }
  if (reverse) out.reverse();
  return out;
}

LoftSection &loft_section_from_spline_side(LoftSection &out, HalfEdge *half_edge) {
  loft_trace(LOFT_TRACE_STEPS, "loft_section_from_spline_side: %p", static_cast<void *>(half_edge));
  // Needs a nonzero side code, since 0 would give index -1. The sign is dropped, so codes 3 and -3
  // both select side 2; the running direction is taken from the face's sense instead.
  const int side = std::abs(loft_half_edge_spline_side(half_edge)) - 1;
  SplineSurfaceRef ref;
  ref.wrap(static_cast<const SplineSurfaceDef *>(surface_of(half_edge))->spline());
  ref.side_section(out, side);
  if (face_reversed(half_edge)) out.reverse();
  return out;
}

LoftSection &loft_section_sphere_circle(LoftSection &out, HalfEdge *half_edge) {
  loft_trace(LOFT_TRACE_STEPS, "loft_section_sphere_circle: %p", static_cast<void *>(half_edge));
  loft_section_of_half_edge(out, half_edge);
  const SphereDef *sphere = static_cast<const SphereDef *>(surface_of(half_edge));
  const EllipseDef *circle = ellipse_of(half_edge);
  const UnitVector3 major(circle->major_axis);
  Transform frame, to_local;
  transform_make_frame(frame, sphere->centre, circle->normal, major);
  transform_inverse(&frame, to_local);
  Point3 local_centre;
  point3_transform(local_centre, circle->centre, &to_local);
  // Signed distance of the circle's plane from the sphere's centre, zero for a great circle.
  const double h = local_centre.x;
  const double r = vec3_length(circle->major_axis);
  out.transform(&to_local);
  // In the frame the circle lies in the plane x = h: the direction across it in the sphere's
  // tangent plane is the point times the tangent, (R², -h y, -h z), scaled by 1 / h.
  GenericArray row = row_from_positions(out, [&](const HomogeneousPoint &p) {
    const double w = p.weight();
    // The vector is perpendicular to the radius at a point of the circle. With h = 3 and r = 4,
    // the point (3, 4, 0) gives (16/3, -4, 0), and the dot product is 16 - 16 = 0. A great circle
    // would divide by zero, but there the plane's normal is itself tangent to the sphere, so the x
    // direction serves.
    if (std::fabs(h) > g_resolution) return vector_like(p, Vector3(w * r * r / h, -w * p.y(), -w * p.z()));
    return vector_like(p, Vector3(w, 0.0, 0.0));
  });
  // The row is stored before the section is transformed back, so that positions and vectors return
  // to the sphere's coordinates together. orient_into_face must follow, because it asks the
  // surface for a normal at the section's first position.
  out.row(-1) = row;
  out.transform(&frame);
  GenericArray world = out.row(-1);
  orient_into_face(out, world, half_edge);
  return out;
}

LoftSection &loft_section_cone_circle(LoftSection &out, HalfEdge *half_edge) {
  loft_trace(LOFT_TRACE_STEPS, "loft_section_cone_circle: %p", static_cast<void *>(half_edge));
  loft_section_of_half_edge(out, half_edge);
  const ConeDef *cone = static_cast<const ConeDef *>(surface_of(half_edge));
  const EllipseDef &base = cone->base;
  const double r = vec3_length(base.major_axis);
  // A vanishing sine means parallel rulings and no apex. This case must be split off, as the apex
  // distance divides by the sine.
  const bool cylinder = std::fabs(cone->sin_half_angle) < g_direction_tolerance;
  // The apex lies back along the base normal by r times cosine over sine: with r = 3, sine 0.6 and
  // cosine 0.8 that is 4. For a cylinder this value stays at the base centre and is not used.
  Point3 apex = base.centre;
  Vector3 to_apex;
  if (!cylinder)
    point3_add_vec(apex, base.centre, vec3_scale(to_apex, -(cone->cos_half_angle * r / cone->sin_half_angle), base.normal));
  GenericArray row = row_from_positions(out, [&](const HomogeneousPoint &p) {
    const double w = p.weight();
    if (cylinder) return vector_like(p, Vector3(w * base.normal.x, w * base.normal.y, w * base.normal.z));
    // The ruling through the point: P - w A in the point's homogeneous form.
    return vector_like(p, Vector3(p.stored(0) - w * apex.x, p.stored(1) - w * apex.y, p.stored(2) - w * apex.z));
  });
  orient_into_face(out, row, half_edge);
  return out;
}

LoftSection &loft_section_torus_meridian(LoftSection &out, HalfEdge *half_edge) {
  loft_trace(LOFT_TRACE_STEPS, "loft_section_torus_meridian: %p", static_cast<void *>(half_edge));
  loft_section_of_half_edge(out, half_edge);
  // The circle's plane holds the torus axis, so the direction of rotation about the axis is the
  // plane's normal at every point of the circle. One vector therefore serves the whole row, scaled
  // by each point's weight.
  const UnitVector3 &n = ellipse_of(half_edge)->normal;
  GenericArray row = row_from_positions(out, [&](const HomogeneousPoint &p) {
    const double w = p.weight();
    return vector_like(p, Vector3(w * n.x, w * n.y, w * n.z));
  });
  orient_into_face(out, row, half_edge);
  return out;
}

// Multiplies, segment by segment, a normal running linearly between the segment's ends by the
// curve's derivative. Adjacent segments share a control point: degree 3 with three distinct knots
// has 7 points, segment 0 using 0 to 3 and segment 1 using 3 to 6. The normals are the surface's
// own, so the caller must account for a reversed face.
GenericArray &loft_cross_direction_row(GenericArray &out, LoftSection &section, const SurfaceDef *surface, int closed) {
  const int p = section.degree();
  const int n = section.point_count();
  KnotArray &knots = section.knots();
  const int d = knots.count();
  homogeneous_point_array(out, n, n);
  std::vector<Point3> P(n);
  for (int i = 0; i < n; ++i) section.position(i).cartesian(P[i]);
  std::vector<Vector3> result(n, Vector3(0.0, 0.0, 0.0));
  UnitVector3 normal_start, normal_end;
  surface->normal_at_point(&normal_start, &P[0], nullptr);
  // Binomial coefficients of degree p - 1 and p.
  std::vector<double> lower(p, 1.0), upper(p + 1, 1.0);
  // For degree 3, lower becomes 1, 2, 1 and upper 1, 3, 3, 1.
  for (int j = 1; j < p; ++j) lower[j] = lower[j - 1] * (p - j) / j;
  for (int m = 1; m <= p; ++m) upper[m] = upper[m - 1] * (p + 1 - m) / m;
  for (int k = 0; k + 1 < d && (k + 1) * p < n; ++k) {
    surface->normal_at_point(&normal_end, &P[(k + 1) * p], nullptr);
    const double span = *knots.value(k + 1) - *knots.value(k);
    // The hodograph: p control vectors of the segment's derivative.
    std::vector<Vector3> hodograph(p);
    for (int j = 0; j < p; ++j) {
      Vector3 step;
      point3_diff(step, P[k * p + j + 1], P[k * p + j]);
      vec3_scale(hodograph[j], p / span, step);
    }
    // The product of the linear normal and the hodograph under the cross product, degree p.
    const Vector3 normals[2] = {normal_start, normal_end};
    std::vector<Vector3> product(p + 1, Vector3(0.0, 0.0, 0.0));
    // Terms with i + j = m add up, weighted by lower[j] / upper[m]. For degree 3, product[1] is
    // 2/3 of the start normal times hodograph[1] plus 1/3 of the end normal times hodograph[0].
    for (int m = 0; m <= p; ++m) {
      for (int i = 0; i <= 1; ++i) {
        const int j = m - i;
        if (j < 0 || j >= p) continue;
        Vector3 term;
        vec3_cross(term, normals[i], hodograph[j]);
        vec3_add_in_place(product[m], vec3_scale_in_place(term, lower[j] / upper[m]));
      }
      const double length = vec3_length(product[m]);
      // A product too short to have a direction, as on an edge shrunk to a point, is left as it is
      // rather than divided by a length near zero.
      if (length > g_direction_tolerance) vec3_scale_in_place(product[m], 1.0 / length);
    }
    // From the second segment on, result[k * p] already holds the last vector of the segment
    // before, so it is averaged with this segment's first instead of being overwritten.
    if (k == 0)
      result[0] = product[0];
    else
      vec3_scale(result[k * p], JOINT_FACTOR, vec3_add_in_place(result[k * p], product[0]));
    for (int m = 1; m <= p; ++m) result[k * p + m] = product[m];
    // The joint's normal passes to the next segment, so both segments use the same one there.
    normal_start = normal_end;
  }
  // First and last control point are the same place on a closed edge; giving both the same vector
  // avoids a jump at the seam.
  if (closed) {
    Vector3 mean;
    vec3_scale(mean, JOINT_FACTOR, vec3_add(mean, result[0], result[n - 1]));
    result[0] = result[n - 1] = mean;
  }
  for (int i = 0; i < n; ++i)
    *homogeneous_array_point(out, i) = HomogeneousPoint(HP_VECTOR | 3, {result[i].x, result[i].y, result[i].z});
  // Averaging shortens vectors: two unit vectors at a right angle have a mean of length about
  // 0.71. Hence a second normalisation.
  homogeneous_array_normalise(out);
  return out;
}

LoftSection &loft_section_generic(LoftSection &out, HalfEdge *half_edge) {
  loft_trace(LOFT_TRACE_STEPS, "loft_section_generic: %p", static_cast<void *>(half_edge));
  loft_section_of_half_edge(out, half_edge);
  if (!out.is_filled()) return out;
  // Every distinct knot to full multiplicity: a chain of Bezier segments.
  std::vector<double> values;
  // The knot values are copied out first because insert_knot changes the array they come from.
  for (int i = 0; i < out.knots().count(); ++i) values.push_back(*out.knots().value(i));
  for (double value : values) out.insert_knot(value, out.degree());
  GenericArray row;
  loft_cross_direction_row(row, out, surface_of(half_edge), loft_half_edge_closed_closed(half_edge));
  // The row was built with the surface normal; a reversed face has the opposite one, which turns
  // the cross product round. No orient_into_face is needed, as the sign follows from the normal
  // and the running direction.
  if (face_reversed(half_edge))
    for (int i = 0; i < row.count(); ++i) homogeneous_array_point(row, i)->scale_in_place(-1.0);
  out.row(-1) = row;
  return out;
}

LoftSection &loft_boundary_section(LoftSection &out, HalfEdge *half_edge, int no_tangency) {
  switch (loft_half_edge_tangency_kind(half_edge, no_tangency)) {
    case LOFT_TANGENCY_NONE:
      loft_section_of_half_edge(out, half_edge);
      break;
    case LOFT_TANGENCY_SPLINE_SIDE:
      loft_section_from_spline_side(out, half_edge);
      break;
    case LOFT_TANGENCY_SPHERE_CIRCLE:
      loft_section_sphere_circle(out, half_edge);
      break;
    case LOFT_TANGENCY_CONE_CIRCLE:
      loft_section_cone_circle(out, half_edge);
      break;
    case LOFT_TANGENCY_TORUS_MERIDIAN:
      loft_section_torus_meridian(out, half_edge);
      break;
    // Circles around the torus axis have no closed form of their own here and share the generic
    // construction.
    case LOFT_TANGENCY_TORUS_PARALLEL:
    case LOFT_TANGENCY_GENERAL:
      loft_section_generic(out, half_edge);
      break;
  }
  // Must come after row -1 is finished: the builders compare the section with the untransformed
  // surface, and this moves the completed section as a whole.
  if (TransformEntity *placement = loft_half_edge_body_transform(half_edge)) out.transform(placement->transform());
  return out;
}
