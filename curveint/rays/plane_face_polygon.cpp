/*
 * Flattens a plane face into two-dimensional segments and then classifies points against them by
 * counting crossings. Building sets up the frame, projects the ends of each half-edge into it,
 * checks how the loops nest, and last asks the installed point-in-face query once which side even
 * parity means. Classifying uses only the stored frame, segments and answers, so a polygon
 * describes the face as it was when built.
 */
#include "curveint/rays/plane_face_polygon.h"

#include <cmath>

#include "geometry/curves/curve_def.h"
#include "geometry/surfaces/plane_def.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/topology_box.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "curveint/face_query_hooks.h"
#include "runtime/values/box3.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"

namespace {

double polygon_margin() { return PLANE_POLYGON_MARGIN_FACTOR * g_resolution; }

bool is_line_edge(const Edge *edge) {
  const CurveDef *curve = edge != nullptr && edge->curve != nullptr ? edge->curve->definition() : nullptr;
  return curve != nullptr && curve->kind() == CURVE_LINE;
}

const Point3 *vertex_position(const Vertex *vertex) {
  return vertex != nullptr && vertex->point != nullptr ? &vertex->point->position : nullptr;
}

}  // namespace

std::unique_ptr<PlaneFacePolygon> PlaneFacePolygon::make(Face *face, const PlaneDef *plane) {
  if (face->first_loop == nullptr) return nullptr;
  const double margin = polygon_margin();
  std::unique_ptr<PlaneFacePolygon> polygon(new PlaneFacePolygon());
  PlaneFacePolygon &p = *polygon;
  p.origin_ = plane->root;
  p.normal_ = plane->normal;
  Vector3 u, v;
  plane->default_u_direction(&u);
  p.u_axis_.assign_normalised(u);
  // Taking v as normal cross u makes the frame right-handed, so a loop running counterclockwise
  // about the normal has positive area below.
  p.v_axis_.assign_normalised(vec3_cross(v, p.normal_, p.u_axis_));

  std::vector<LoopRange> loops;
  std::vector<double> twice_areas;
  TopologyWalk loop_walk(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    loop_walk.step();
    const LoopRange range{p.segments_.size(), 0};
    double twice_area = 0.0;
    TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    HalfEdge *const first = loop->first_half_edge;
    HalfEdge *half_edge = first;
    // The body runs before the ring test, so a loop with no half-edge reaches the null check and
    // is refused rather than skipped.
    do {
      ring.step();
      if (half_edge == nullptr || !is_line_edge(half_edge->edge)) return nullptr;
      HalfEdge *next = half_edge->next;
      const Point3 *start = vertex_position(half_edge->start_vertex());
      const Point3 *end = vertex_position(half_edge->end_vertex());
      if (start == nullptr || end == nullptr || next == nullptr || next->start_vertex() != half_edge->end_vertex())
        return nullptr;
      Segment s;
      double height0 = 0.0, height1 = 0.0;
      p.frame_coordinates(*start, &s.u0, &s.v0, &height0);
      p.frame_coordinates(*end, &s.u1, &s.v1, &height1);
      if (std::fabs(height0) > margin || std::fabs(height1) > margin) return nullptr;
      p.segments_.push_back(s);
      // Shoelace sum: a counterclockwise square of side 2 with a corner at the origin gives 0 + 4
      // + 4 + 0 = 8, twice its area.
      twice_area += s.u0 * s.v1 - s.u1 * s.v0;
      half_edge = next;
    } while (half_edge != first);
    loops.push_back(LoopRange{range.first, p.segments_.size() - range.first});
    twice_areas.push_back(twice_area);
  }

  // A loop nested in an even number of others bounds the face's area on one side, the others on
  // the other side: parity then answers as the loops' own senses would.
  int even_sense = 0;
  for (size_t i = 0; i < loops.size(); ++i) {
    const Segment &corner = p.segments_[loops[i].first];
    int depth = 0;
    for (size_t j = 0; j < loops.size(); ++j) {
      if (j == i) continue;
      // Only the first corner of loop i is tested, so depth counts the other loops around that
      // corner; a corner within the margin of another loop refuses the face.
      const int parity = p.crossing_parity(corner.u0, corner.v0, loops[j], margin);
      if (parity < 0) return nullptr;
      depth += parity;
    }
    // The sign of a nearly zero area says nothing reliable about which way the loop runs.
    if (std::fabs(twice_areas[i]) <= margin * margin) return nullptr;
    // An outer loop of area +8 at depth 0 and a hole of -2 at depth 1 both give 1 and agree; a
    // hole of +2 would give -1 and refuse the face.
    const int sense = (twice_areas[i] > 0.0) == (depth % 2 == 0) ? 1 : -1;
    if (even_sense != 0 && sense != even_sense) return nullptr;
    even_sense = sense;
  }

  // Which side the face covers, from the general test at a point of the plane beyond the face box,
  // where no loop encloses the point.
  Box3 box;
  face_box(&box, face, nullptr);
  Point3 low, high;
  Vector3 diagonal;
  point3_diff(diagonal, box.high_corner(high), box.low_corner(low));
  const Segment &corner = p.segments_.front();
  // With the corner at u = 3 and a diagonal of 5, the box reaches u = 8 at most and the test point
  // lies at 14. The added 1 keeps it clear of the corner even if the diagonal is zero.
  const double reach = corner.u0 + 2.0 * vec3_length(diagonal) + 1.0;
  const Point3 beyond(p.origin_.x + reach * p.u_axis_.x + corner.v0 * p.v_axis_.x,
                      p.origin_.y + reach * p.u_axis_.y + corner.v0 * p.v_axis_.y,
                      p.origin_.z + reach * p.u_axis_.z + corner.v0 * p.v_axis_.z);
  const int outer = hooked_point_in_face(&beyond, face, nullptr, nullptr);
  if (outer != PIF_INSIDE && outer != PIF_OUTSIDE) return nullptr;
  p.even_answer_ = outer;
  // The point beyond the box has no crossings, so its answer belongs to even parity and the
  // opposite one to odd.
  p.odd_answer_ = outer == PIF_INSIDE ? PIF_OUTSIDE : PIF_INSIDE;
  return polygon;
}

void PlaneFacePolygon::frame_coordinates(const Point3 &point, double *u, double *v, double *height) const {
  Vector3 offset;
  point3_diff(offset, point, origin_);
  *u = vec3_dot(offset, u_axis_);
  *v = vec3_dot(offset, v_axis_);
  *height = vec3_dot(offset, normal_);
}

// Nearness to a segment wins over any crossings counted so far. A crossing needs ends on different
// sides of v, which also keeps dv from being zero in the division. In a square from 0 to 4, the
// point (1, 1) crosses only the side at u = 4, giving 1.
int PlaneFacePolygon::crossing_parity(double u, double v, const LoopRange &range, double margin) const {
  int odd = 0;
  for (size_t i = range.first; i < range.first + range.count; ++i) {
    const Segment &s = segments_[i];
    const double du = s.u1 - s.u0, dv = s.v1 - s.v0;
    const double wu = u - s.u0, wv = v - s.v0;
    const double length_sq = du * du + dv * dv;
    double t = length_sq > 0.0 ? (wu * du + wv * dv) / length_sq : 0.0;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    const double eu = wu - t * du, ev = wv - t * dv;
    if (eu * eu + ev * ev <= margin * margin) return -1;
    // Half-open in v, so a ray through a corner counts it once or not at all.
    if ((s.v0 > v) != (s.v1 > v) && s.u0 + (v - s.v0) * du / dv > u) odd ^= 1;
  }
  return odd;
}

int PlaneFacePolygon::classify(const Point3 &point) const {
  const double margin = polygon_margin();
  double u = 0.0, v = 0.0, height = 0.0;
  frame_coordinates(point, &u, &v, &height);
  if (std::fabs(height) > margin) return PIF_UNDECIDED;
  // The segments of all loops lie end to end, so one range covers them: a point in a hole crosses
  // both the hole and the outer loop, and comes out even.
  const int parity = crossing_parity(u, v, LoopRange{0, segments_.size()}, margin);
  if (parity < 0) return PIF_UNDECIDED;
  return parity == 1 ? odd_answer_ : even_answer_;
}
