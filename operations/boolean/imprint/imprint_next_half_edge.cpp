#include "operations/boolean/imprint/imprint_next_half_edge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "geometry/entities/edge_geometry.h"
#include "model/objects/object_list.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "operations/boolean/imprint/imprint_constants.h"
#include "operations/boolean/imprint/imprint_fan.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr unsigned FAN_TRACE = 30;

// The local frame at the vertex: y is the reference's reversed start direction projected into the
// tangent plane, x the direction a quarter turn from it about the normal.
struct FanFrame {
  Vector3 normal;
  Vector3 x;
  Vector3 y;
  double reference_measure = 0.0;  // (k_R x n) . y
  int side = 1;                    // 1: a direction tangent to the reference is ordered by curvature
};

Vector3 unit_of(const Vector3 &v) {
  const double length = vec3_length(v);
  return length > 0.0 ? Vector3(v.x / length, v.y / length, v.z / length) : v;
}

double curvature_tolerance(double g1, double g2) {
  return std::max(std::sqrt(std::fabs(g1 - g2) * g_resolution * k_imprint_curvature_factor),
                  g_direction_tolerance * PI);
}

Vector3 start_direction(const HalfEdge *half_edge) {
  UnitVector3 d;
  half_edge_start_tangent(&d, half_edge, nullptr);
  return Vector3(d);
}

// (k x n) . y for the curvature vector k.
double across_measure(const Vector3 &k, const FanFrame &frame) {
  Vector3 c;
  return vec3_dot(vec3_cross(c, k, frame.normal), frame.y);
}

double angle_of(const HalfEdge *half_edge, const FanFrame &frame) {
  const Vector3 d = start_direction(half_edge);
  return std::atan2(vec3_dot(d, frame.x), vec3_dot(d, frame.y));
}

// A direction within the angular tolerance of the reference's own goes to one end of the fan or
// the other by its curvature against the reference's.
void resolve_near_reference(AngleNode *node, const FanFrame &frame) {
  const double a = node->angle;
  if (!(a + PI < k_imprint_angle_tolerance || PI - a < k_imprint_angle_tolerance)) return;
  Vector3 k;
  half_edge_start_curvature(&k, node->half_edge, nullptr);
  node->measure = across_measure(k, frame);
  node->measure_computed = 1;
  const double g = node->measure, s = frame.reference_measure;
  const double tolerance = curvature_tolerance(g, s);
  if (!(tolerance > a + PI || tolerance > PI - a)) return;
  if (frame.side == 0) {
    node->angle = PI;
  } else if (g > s + g_direction_tolerance) {
    node->angle = -PI;
  } else if (g < s - g_direction_tolerance) {
    node->angle = PI;
  } else {
    raise_error(MSG_IMPRINT_DIRECTIONS_UNORDERED);
  }
}

// The measure two nearly equal directions are compared by: (n x k) . d, the curvature's turn
// away from the direction about the normal.
double comparison_measure(AngleNode *node, const FanFrame &frame) {
  if (node->measure_computed == 0) {
    Vector3 k, c;
    half_edge_start_curvature(&k, node->half_edge, nullptr);
    node->measure = vec3_dot(vec3_cross(c, frame.normal, k), start_direction(node->half_edge));
    node->measure_computed = 1;
  }
  return node->measure;
}

// True when the candidate goes before the placed half-edge; 4028 when they cannot be ordered.
bool goes_before(AngleNode *candidate, AngleNode *placed, const FanFrame &frame) {
  const double a = candidate->angle, f = placed->angle;
  if (f - k_imprint_angle_tolerance >= a) return true;
  if (!(a < f + k_imprint_angle_tolerance)) return false;
  const double mc = comparison_measure(candidate, frame);
  const double md = comparison_measure(placed, frame);
  const double tolerance = curvature_tolerance(mc, md);
  if (f - tolerance >= a) return true;
  if (!(a < f + tolerance)) return false;
  if (md - g_direction_tolerance > mc) return true;
  if (mc < md + g_direction_tolerance) raise_error(MSG_IMPRINT_DIRECTIONS_UNORDERED);
  return false;
}

// The next wire half-edge after from in the fan that is to be ordered: any, or one attached to
// attachment; stop when the walk reaches it first.
HalfEdge *next_candidate(HalfEdge *from, const Vertex *vertex, const HalfEdge *attachment, HalfEdge *stop) {
  HalfEdge *at = from;
  if (attachment == nullptr) return at;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  while (at != nullptr && at != stop) {
    walk.step();
    if (imprint_is_attached(at) && imprint_attachment(at) == attachment) return at;
    at = imprint_fan_next(at, vertex);
  }
  return at;
}

void link(HalfEdge *before, HalfEdge *after) {
  before->set_next(after);
  after->set_previous(before);
}

void trace_fan(const std::vector<AngleNode> &placed) {
  if (!trace_imprint.at(FAN_TRACE) || g_debug_file == nullptr) return;
  for (const AngleNode &node : placed) {
    std::fputs("imprint fan:", g_debug_file);
    imprint_angle_print(&node, g_debug_file);
    std::fputc('\n', g_debug_file);
    topology_print_ref(g_debug_file, "", node.half_edge, 0);
  }
}

}  // namespace

void imprint_angle_print(const AngleNode *node, FILE *stream) {
  std::fputs(" angle ", stream);
  debug_print_double_dir(node->angle, stream);
  if (node->measure_computed != 0) {
    std::fputs(" curvature ", stream);
    debug_print_double_dir(node->measure, stream);
  }
}

HalfEdge *imprint_next_half_edge(HalfEdge *body, HalfEdge *attachment, const Vector3 *normal, HalfEdge *wire,
                                 HalfEdge *stop, ObjectList *vertices) {
  Vertex *body_vertex = body->start_vertex();
  const Vertex *vertex = wire->start_vertex();
  if (imprint_is_point_edge(wire->edge)) {
    if (wire->partner != nullptr) imprint_clear_attachment(wire->partner);
    if (vertices != nullptr) vertices->add(body_vertex);
    return wire;
  }
  HalfEdge *candidate = next_candidate(imprint_fan_next(wire, vertex), vertex, attachment, stop);
  if (candidate == nullptr) raise_error(MSG_STITCH_RING_LINK_MISSING);
  if (candidate == stop) return wire;
  if (vertices != nullptr) vertices->add(body_vertex);

  HalfEdge *reference = imprint_is_point_edge(body->edge) ? wire : body;
  FanFrame frame;
  frame.normal = *normal;
  const Vector3 t = start_direction(reference);
  Vector3 c;
  frame.x = unit_of(vec3_cross(c, Vector3(-t.x, -t.y, -t.z), frame.normal));
  frame.y = unit_of(vec3_cross(c, frame.normal, frame.x));
  Vector3 k;
  half_edge_start_curvature(&k, reference, nullptr);
  frame.reference_measure = across_measure(k, frame);
  if (attachment != nullptr && !imprint_is_point_edge(reference->edge) && reference->previous != nullptr) {
    UnitVector3 e;
    half_edge_end_tangent(&e, reference->previous, nullptr);
    Vector3 gap;
    const double distance = vec3_length(vec3_sub(gap, Vector3(e), frame.y));
    if (distance >= k_imprint_angle_tolerance) {
      frame.side = 0;
    } else {
      Vector3 ke;
      half_edge_end_curvature(&ke, reference->previous, nullptr);
      frame.side = distance < curvature_tolerance(frame.reference_measure, across_measure(ke, frame)) ? 1 : 0;
    }
  }

  std::vector<AngleNode> placed;
  AngleNode first;
  first.half_edge = wire;
  if (wire == reference) {
    first.angle = PI;
  } else {
    first.angle = angle_of(wire, frame);
    resolve_near_reference(&first, frame);
  }
  placed.push_back(first);
  HalfEdge *anchor = wire;

  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  while (candidate != stop) {
    walk.step();
    AngleNode node;
    node.half_edge = candidate;
    node.angle = angle_of(candidate, frame);
    resolve_near_reference(&node, frame);

    // Out of the fan: the candidate and its partner arriving back at the vertex.
    HalfEdge *arriving = imprint_ring_ending_at(candidate, vertex, true);
    if (arriving == nullptr || candidate->previous == nullptr) raise_error(MSG_STITCH_RING_LINK_MISSING);
    HalfEdge *successor = arriving->next;
    link(candidate->previous, successor);

    size_t at = 0;
    while (at < placed.size() && !goes_before(&node, &placed[at], frame)) ++at;
    HalfEdge *before = at < placed.size() ? placed[at].half_edge
                                          : imprint_fan_next(placed.back().half_edge, vertex);
    if (before == nullptr || before->previous == nullptr) raise_error(MSG_STITCH_RING_LINK_MISSING);
    link(before->previous, candidate);
    link(arriving, before);
    placed.insert(placed.begin() + static_cast<long>(at), node);

    const bool before_anchor = at + 1 < placed.size() && placed[at + 1].half_edge == anchor;
    if (before_anchor) {
      imprint_clear_attachment(anchor);
      if (anchor == stop) {
        stop = candidate;
        if (successor == anchor) successor = candidate;
      }
      anchor = candidate;
    } else {
      imprint_clear_attachment(candidate);
    }
    candidate = successor == stop ? stop : next_candidate(successor, vertex, attachment, stop);
    if (candidate == nullptr) raise_error(MSG_STITCH_RING_LINK_MISSING);
  }
  trace_fan(placed);
  return anchor;
}
