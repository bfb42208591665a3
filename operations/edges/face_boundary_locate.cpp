#include "operations/edges/face_boundary_locate.h"

#include <cmath>

#include "geometry/curves/curve_def.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"

// The distance within which a point counts as on an edge's curve: the default resolution, fixed so
// that the answer does not follow a caller's coarser setting.
static constexpr double ON_CURVE_TOLERANCE = 1.0e-8;

namespace {

bool near_vertex(const Point3 &point, const Vertex *vertex) {
  if (vertex == nullptr || vertex->point == nullptr) return false;
  Vector3 gap;
  return vec3_length(point3_diff(gap, point, vertex->point->position)) < g_resolution;
}

// The point on the curve inside the edge's range, a periodic curve's parameter moved up by whole
// periods into it.
bool within_edge(const Point3 &point, const Edge *edge) {
  const CurveDef *curve = edge->curve->definition();
  if (curve == nullptr) return false;
  double param = 0.0;
  if (curve->contains_point(&point, ON_CURVE_TOLERANCE, nullptr, &param) == 0) return false;
  const double period = curve->is_periodic() != 0 ? curve->period() : 0.0;
  double start = 0.0, end = 0.0;
  edge->compute_start_param(&start);
  edge->compute_end_param(&end);
  if (edge->sense != 0) param = -param;
  // A periodic curve's parameter moves up by the fewest whole periods that reach the start.
  if (param < start && period > 0.0) param += std::ceil((start - param) / period) * period;
  return param >= start && param <= end;
}

}  // namespace

bool face_boundary_locate(Point3 point, const Face *face, ModelObject **found) {
  TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (const Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    loops.step();
    HalfEdge *first = loop->first_half_edge;
    if (first == nullptr) continue;
    if (near_vertex(point, first->start_vertex())) {
      *found = first->start_vertex();
      return true;
    }
    TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (HalfEdge *half_edge = first; half_edge != nullptr;) {
      ring.step();
      if (half_edge->edge->curve != nullptr) {
        if (near_vertex(point, half_edge->end_vertex())) {
          *found = half_edge->end_vertex();
          return true;
        }
        if (within_edge(point, half_edge->edge)) {
          *found = half_edge;
          return true;
        }
      }
      half_edge = half_edge->next != first ? half_edge->next : nullptr;
    }
  }
  return false;
}
