/*
 * Gets a drafted segment ready for its offset. The path copy is first straightened and lengthened
 * until it clears a slanted end; the caller then measures it for the draft distance and the shift
 * with which the profile is copied to the far end as a wire body. Links left on the copied
 * half-edges and vertices lead back to their sources, which is how the offset's pieces are later
 * matched to the profile.
 */
#include "sweep/sweep_drafted_copies.h"

#include <cmath>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/entities/edge_geometry.h"
#include "geometry/entities/line_curve.h"
#include "geometry/spline/spline_curve_def.h"
#include "model/attributes/sweep_link_attribute.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "model/topology/wire.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "sweep/sweep_drafted_geometry.h"
#include "sweep/sweep_edge_copy.h"
#include "sweep/sweep_queries.h"
#include "sweep/sweep_splines.h"

namespace {

// The copy's start vertex becomes vertex; the vertex it had is lost.
void start_copy_at(HalfEdge *copy, Vertex *vertex) {
  Edge *edge = copy->edge;
  Vertex *former = copy->start_vertex();
  if (former == vertex) return;
  if (copy->sense == 0) {
    edge->set_start_vertex(vertex);
  } else {
    edge->set_end_vertex(vertex);
  }
  // An edge closed on a single vertex still holds it at its other end, so it is lost only once
  // neither end uses it.
  if (former != edge->start_vertex && former != edge->end_vertex) former->lose();
}

}  // namespace

int sweep_prepare_path_copy(HalfEdge **path_copy, CurveDef **path_def, double box_diagonal, int perpendicular,
                            const UnitVector3 &n, int square, const UnitVector3 &end_normal) {
  HalfEdge *copy = *path_copy;
  Edge *edge = copy->edge;
  const Point3 end = half_edge_end(copy);
  const UnitVector3 tangent = half_edge_end_direction(copy);
  if (half_edge_is_straight(copy)) {
    // The line runs in the direction of travel, so both senses become 0; end and tangent had to be
    // read before this.
    edge->set_curve(new LineCurve(&end, &tangent));
    edge->set_sense(0);
    copy->set_sense(0);
  }
  if (square == 0 || perpendicular == 0) {
    const double along = vec3_dot(end_normal, tangent);
    // An end surface that contains the path's direction gives no length to reach it.
    if (std::fabs(along) < g_direction_tolerance) raise_error(MSG_SWEEP_MITRE_UNDEFINED);
    Vector3 across;
    // With n along the path, an end normal tilted 45 degrees and a diagonal of 10, this gives 10 *
    // 0.707 / 0.707 = 10. Parallel normals give 0.
    const double extension = box_diagonal * vec3_length(vec3_cross(across, n, end_normal)) / along;
    Vector3 step;
    Point3 moved;
    point3_add_vec(moved, end, vec3_scale(step, extension, tangent));
    copy->end_vertex()->set_point(new PointEntity(moved));
    edge->set_sense(edge->sense);  // drops the cached parameter range
  }
  // The old definition predates the new line and end point; the caller owns the replacement.
  delete *path_def;
  *path_def = half_edge_curve_def(copy);
  return 1;
}

void sweep_copy_far_profile(HalfEdge *profile, int count, int swept_count, Body **out, const Transform *transform,
                            double draft_distance, const UnitVector3 &offset_normal) {
  const std::vector<HalfEdge *> ring = sweep_ring_half_edges(profile);
  for (int i = 0; i < swept_count; ++i) {
    // Every arc is checked before anything is allocated, so a raise here leaves no half-built
    // wire.
    if (sweep_offset_inverts_arc(ring[static_cast<size_t>(i) % ring.size()], draft_distance, offset_normal) != 0)
      raise_error(MSG_SWEEP_DRAFT_FAILED);
  }
  auto *wire = new Wire();
  HalfEdge *first = nullptr, *last = nullptr;
  for (int i = 0; i < swept_count; ++i) {
    HalfEdge *source = ring[static_cast<size_t>(i) % ring.size()];
    HalfEdge *copy = nullptr;
    sweep_half_edge_copy(&copy, source, transform, 0);
    new SweepLinkAttribute(copy, source, copy, nullptr, nullptr);
    // The link sits on the end vertex because joining the copies discards start vertices.
    new SweepLinkAttribute(copy->end_vertex(), nullptr, nullptr, source->end_vertex(), copy->end_vertex());
    if (last != nullptr) {
      start_copy_at(copy, last->end_vertex());
      last->set_next(copy);
      copy->set_previous(last);
    } else {
      first = copy;
    }
    copy->set_wire(wire);
    last = copy;
  }
  // Equal counts mean a closed ring; an open profile's count is one higher, as with 4 half-edges
  // and a count of 5.
  if (count == swept_count) {
    start_copy_at(first, last->end_vertex());
    last->set_next(first);
    first->set_previous(last);
  } else {
    first->set_previous(first);
    last->set_next(last);
  }
  wire->set_first_half_edge(first);
  auto *body = new Body(wire);
  wire->set_body(body);
  *out = body;
}
