/*
 * Offsets a curve sideways within a plane and builds the offset counterpart of a profile
 * half-edge. The side is the curve's tangent crossed with the plane direction, scaled by a signed
 * distance; points and definitions are computed separately but follow this same rule. Lines and
 * circles keep their kind, while other ellipses and splines go through the spline library.
 * half_edge_offset_piece combines both: the points become the new edge's vertices and the
 * definition its curve, which may be null when no offset exists.
 */
#include "operations/offsets/offset_curve.h"

#include <cmath>
#include <cstdio>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/entities/definition_entity_factory.h"
#include "geometry/spline/curve_def_approximate.h"
#include "geometry/spline/spline_curve_def.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"

TraceOption trace_offset_curve("trace_offset_curve");

const char *const OFFSET_TOLERANCE_OPTION = "sweep_tolerance";

namespace {

constexpr int TRACE_REFUSAL = 30;

Vector3 as_vector(const UnitVector3 &u) { return Vector3(u.x, u.y, u.z); }

void trace_refusal(const char *what) {
  if (trace_offset_curve.at(TRACE_REFUSAL) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "offset_curve: %s\n", what);
}

double point_distance(const Point3 &a, const Point3 &b) {
  Vector3 d;
  return vec3_length(point3_diff(d, a, b));
}

// The offset of a spline as a definition, or null when there is none.
CurveDef *spline_def_of_offset(SplineCurveData *offset) {
  if (offset == nullptr) return nullptr;
  // From here on the definition holds the spline data, and the callers no longer destroy it
  // themselves.
  return new SplineCurveDef(offset, 0.0, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

double offset_tolerance() {
  const NamedOption *option = option_find(OFFSET_TOLERANCE_OPTION);
  if (option == nullptr) return g_resolution;
  // An option of another kind gives 0, and then make_definition never takes its shortcut of
  // cloning the base, not even for distance 0.
  return option->kind == OPTION_DOUBLE ? option->double_value : 0.0;
}

// Only the pointer to the base is kept, so the base has to outlive this object. Without a range
// the base's own range is used.
OffsetCurve::OffsetCurve(const CurveDef *base_, const Vector3 &direction_, double distance_,
                         const Interval *range_)
    : base(base_), direction(direction_), distance(distance_), unset(0) {
  if (range_ != nullptr)
    range = *range_;
  else
    base->param_range(&range, nullptr);
}

OffsetCurve::OffsetCurve(const CurveDef *base_, const Vector3 &direction_, const Interval *range_)
    : OffsetCurve(base_, direction_, 0.0, range_) {
  unset = 1;
}

void OffsetCurve::add_distance(double value) {
  // Distances accumulate over calls, and even a value of 0 marks the distance as set.
  distance += value;
  unset = 0;
}

Point3 OffsetCurve::point_at(double t, Point3 *out) const {
  Point3 p;
  Vector3 d1;
  base->evaluate(t, &p, &d1, nullptr, 0, 0);
  Vector3 side;
  // Travel (1,0,0) with direction (0,0,1) gives the side (0,-1,0), so a positive distance lies to
  // the right of the travel when the direction points at the viewer.
  const UnitVector3 u(vec3_cross(side, d1, direction));
  Vector3 step;
  point3_add_vec_in_place(p, vec3_scale(step, distance, as_vector(u)));
  if (out != nullptr) *out = p;
  return p;
}

// The result is a new definition that the caller deletes, or null if the offset collapses, the
// spline library yields none or the curve kind is not handled.
CurveDef *OffsetCurve::make_definition() const {
  if (std::fabs(distance) < offset_tolerance()) return base->clone();
  switch (base->kind()) {
    case CURVE_LINE: {
      const auto *line = static_cast<const LineDef *>(base);
      Vector3 side;
      const UnitVector3 u(vec3_cross(side, as_vector(line->direction), direction));
      Vector3 step;
      Point3 root;
      point3_add_vec(root, line->root, vec3_scale(step, distance, as_vector(u)));
      return new LineDef(&root, &line->direction, 1.0);
    }
    case CURVE_ELLIPSE: {
      const auto *ellipse = static_cast<const EllipseDef *>(base);
      if (ellipse->ratio == 1.0) {
        const double radius = vec3_length(ellipse->major_axis);
        // A circle running about its normal has its side vector pointing outwards when the normal
        // agrees with the direction. Radius 5 and distance 2 then give 7, and 3 with the opposite
        // normal.
        const double grown = vec3_dot(as_vector(ellipse->normal), direction) > 0.0 ? radius + distance
                                                                                   : radius - distance;
        if (std::fabs(grown) <= g_resolution) return nullptr;
        Vector3 axis;
        // A negative grown radius turns the axis round: radius 5 offset by -7 gives factor -0.4, a
        // circle of radius 2 starting opposite, which is where point_at puts its points.
        vec3_scale(axis, grown / radius, ellipse->major_axis);
        return new EllipseDef(&ellipse->centre, &ellipse->normal, &axis, 1.0, 0.0);
      }
      // The offset of a true ellipse is not an ellipse, so the range is approximated by a spline
      // first and that spline is offset.
      SplineCurveData *approximation = curve_def_approximate(base, range, 0.0, nullptr);
      SplineCurveData *offset = spline_offset_in_plane(approximation, direction, distance);
      spl_host_curve_holder_destroy(&approximation);
      return spline_def_of_offset(offset);
    }
    case CURVE_SPLINE: {
      const auto *spline = static_cast<const SplineCurveDef *>(base);
      SplineCurveData *source = SplineCurveData::copy(spline->spline());
      // On a reversed definition the spline data runs against the travel, so the same side needs
      // the opposite sign; the result is reversed afterwards to follow the travel again.
      SplineCurveData *offset =
          spline_offset_in_plane(source, direction, spline->is_reversed() ? -distance : distance);
      spl_host_curve_holder_destroy(&source);
      if (offset == nullptr) return nullptr;
      Box3 box;
      SplineCurveData::box(box, offset, 0.0);
      // An offset whose box has a diagonal below the resolution has shrunk to a point and counts
      // as no offset.
      if (std::hypot(box.x.high - box.x.low, box.y.high - box.y.low, box.z.high - box.z.low) < g_resolution) {
        spl_host_curve_holder_destroy(&offset);
        return nullptr;
      }
      CurveDef *result = spline_def_of_offset(offset);
      if (spline->is_reversed()) result->reverse();
      return result;
    }
    default:
      return nullptr;
  }
}

// The input data stays with the caller, who destroys it afterwards; the result is a separate
// curve.
SplineCurveData *spline_offset_in_plane(SplineCurveData *data, const Vector3 &direction, double distance) {
  if (data == nullptr) return nullptr;
  UnitVector3 normal;
  const int rc = SplineCurveData::polygon_plane(&data, &normal);
  if (rc == 0 || rc == -2) {
    trace_refusal(rc == 0 ? "the control polygon is not planar" : "the first control points coincide");
    return nullptr;
  }
  // For this code the given direction takes the place of the polygon's normal.
  if (rc == -1) normal = UnitVector3(direction);
  int side = distance > 0.0 ? 1 : 0;
  // The side refers to the normal, which may point against the direction. A distance of -2 starts
  // as side 0 and becomes side 1 with an opposed normal, while the library gets the magnitude 2.
  if (vec3_dot(as_vector(normal), direction) < 0.0) side = 1 - side;
  const Vector3 plane_normal = as_vector(normal);
  SplineCurveData *result =
      SplineCurveData::offset(SplineOffsetRecord{data, std::fabs(distance), side, &plane_normal});
  if (result == nullptr) {
    trace_refusal("the spline has no offset");
    return nullptr;
  }
  if (SplineCurveData::is_periodic(data) && !SplineCurveData::is_periodic(result))
    SplineCurveData::mark_periodic(result);
  return result;
}

HalfEdge *half_edge_offset_piece(HalfEdge *h, double distance, const Vector3 &direction) {
  Edge *e = h->edge;
  // The edge's parameters, which for an edge against its curve are the negated curve parameters:
  // those of the reversed definition the offset runs over, whose travel is the edge's, so the side
  // needs no further turn.
  Interval range;
  e->param_range(&range);
  // The offset runs along the edge, so for a half-edge against it the sign must change. Half-edge
  // travel (1,0,0), direction (0,0,1) and distance 2 ask for (0,-2,0); the edge's side is (0,1,0),
  // and times -2 it gives the same.
  if (h->sense != 0) distance = -distance;
  const CurveDef *base = e->curve != nullptr ? e->curve->definition() : nullptr;
  CurveDef *curve = nullptr;
  Vertex *v0 = nullptr;
  Vertex *v1 = nullptr;
  if (base != nullptr) {
    // A clone is reversed so that the edge's own curve stays as it is.
    CurveDef *travel = base->clone();
    if (e->sense != 0) travel->reverse();
    const OffsetCurve offset(travel, direction, distance, &range);
    curve = offset.make_definition();
    const Point3 p0 = offset.point_at(range.low, nullptr);
    const Point3 p1 = offset.point_at(range.high, nullptr);
    // The offset refers to travel, so the definition and both points must be computed before this
    // delete.
    delete travel;
    v0 = new Vertex(new PointEntity(p0));
    const bool ends_meet = point_distance(p0, p1) <= g_resolution;
    // Ends that meet share one vertex, which makes the new edge closed.
    v1 = ends_meet ? v0 : new Vertex(new PointEntity(p1));
    if (curve != nullptr && curve->kind() == CURVE_SPLINE && !curve->is_closed() && !ends_meet) {
      // The spline offset covers the whole source spline, not just the edge's range, so it is cut
      // at both ends. split_at hands back the part before the cut and leaves the rest in curve:
      // the first part is dropped, the second kept.
      delete curve->split_at(curve->param_of_point(&p0, nullptr), &p0);
      CurveDef *kept = curve->split_at(curve->param_of_point(&p1, nullptr), &p1);
      delete curve;
      curve = kept;
    }
    // The piece runs with its source: on the reversed curve, back onto the source's sense.
    if (curve != nullptr && e->sense != 0) curve->reverse();
  } else {
    // A source edge without curve yields an edge whose two ends are one vertex without a point.
    v0 = new Vertex(nullptr);
    v1 = v0;
  }
  CurveEntity *entity = curve != nullptr ? curve_def_make_entity(curve) : nullptr;
  delete curve;
  // With no offset definition the edge still gets its two vertices but a null curve, which the
  // node built for an edge piece records as no_curve.
  auto *edge = new Edge(v0, v1, entity, e->sense);
  auto *piece = new HalfEdge(edge, h->sense, nullptr, nullptr);
  // Linked to itself at both ends, the piece is an open chain of one until it is joined to its
  // neighbours.
  piece->set_next(piece);
  piece->set_previous(piece);
  return piece;
}
