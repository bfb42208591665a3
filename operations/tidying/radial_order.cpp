/*
 * Sorts the half-edges that share an edge by the angle at which their faces leave it, measured at
 * the edge's middle. edge_update_param_curves gathers the partner ring, measures each member
 * against the first with radial_angle, sorts the entries and writes the partner links back.
 * radial_angle raises an error where a face, surface or curve is absent, so those are checked
 * before measuring starts, and no link changes until the sort is finished.
 */
#include "operations/tidying/radial_order.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>
#include <vector>

#include "geometry/entities/edge_geometry.h"
#include "geometry/surfaces/surface_def.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/surface_entity.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_radial_order("trace_radial_order");

namespace {

constexpr unsigned TRACE_STEPS = 30;
constexpr double ANGLE_START = 0.0;
constexpr double FULL_TURN = 2.0 * std::numbers::pi;

const SurfaceDef *face_surface_of(const HalfEdge *h) {
  const Loop *loop = h->loop();
  if (loop == nullptr) raise_error(MSG_HALF_EDGE_OWNER_NOT_LOOP);
  const Face *face = loop->face;
  if (face == nullptr || face->surface == nullptr || face->surface->definition() == nullptr)
    raise_error(MSG_HALF_EDGE_NO_FACE);
  return face->surface->definition();
}

bool face_reversed(const HalfEdge *h) { return h->loop()->face->sense() == 1; }

// True when every member can be measured, so that ordering cannot fail halfway.
bool measurable(const std::vector<HalfEdge *> &ring) {
  for (const HalfEdge *h : ring) {
    const Loop *loop = h->loop();
    if (loop == nullptr || loop->face == nullptr || loop->face->surface == nullptr ||
        loop->face->surface->definition() == nullptr)
      return false;
  }
  return true;
}

// The partner ring from first in ring order; empty when it does not come back to first.
std::vector<HalfEdge *> partner_ring(HalfEdge *first) {
  std::vector<HalfEdge *> ring;
  HalfEdge *member = first;
  do {
    // A member met twice before first comes round, as in first, a, b, a, means the ring does not
    // close.
    for (const HalfEdge *seen : ring)
      if (seen == member) return {};
    ring.push_back(member);
    member = member->partner;
  } while (member != nullptr && member != first);
  // A half-edge without a partner is a ring of one, but a longer chain that runs out is not a
  // ring.
  if (member == nullptr && ring.size() > 1) return {};
  return ring;
}

struct RadialEntry {
  HalfEdge *half_edge;
  double angle;
  double curvature;
};

bool comes_before(const RadialEntry &later, const RadialEntry &earlier) {
  const double tolerance = g_direction_tolerance;
  // True when the entry behind must move ahead. Angles within tolerance count as equal and leave
  // the choice to the curvature, then to the sense; full ties stay in place.
  if (std::fabs(later.angle - earlier.angle) >= tolerance) return later.angle < earlier.angle;
  if (std::fabs(later.curvature - earlier.curvature) >= tolerance) return later.curvature < earlier.curvature;
  return earlier.half_edge->sense == 1 && later.half_edge->sense == 0;
}

// Two-way bubble sort: stable, and the passes alternate so that an entry far from its place
// travels in one pass whichever way it must go.
void sort_entries(std::vector<RadialEntry> &entries) {
  // Index of the last adjacent pair: three entries give 1, for pairs 0-1 and 1-2; fewer than two
  // make the loop empty.
  const int last = static_cast<int>(entries.size()) - 2;
  bool forward = true;
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    for (int step = 0; step <= last; ++step) {
      const int e = forward ? step : last - step;
      if (!comes_before(entries[e + 1], entries[e])) continue;
      std::swap(entries[e], entries[e + 1]);
      exchanged = true;
      if (trace_radial_order.at(TRACE_STEPS) && g_debug_file != nullptr)
        std::fprintf(g_debug_file, "radial order: exchanged entries %d and %d\n", e, e + 1);
    }
    forward = !forward;
  }
}

}  // namespace

Vector3 *side_direction(Vector3 *out, HalfEdge *h, Vector3 normal, Vector3 tangent) {
  // Normal z and tangent x give y; a reversed h uses minus x and gives minus y, and a reversed
  // face as well gives y again.
  if (face_reversed(h)) vec3_neg(normal, normal);
  if (h->sense == 1) vec3_neg(tangent, tangent);
  Vector3 across;
  UnitVector3 unit;
  vec3_normalise(unit, vec3_cross(across, normal, tangent));
  return &(*out = unit);
}

double side_curvature(HalfEdge *h, Point3 point, Vector3 tangent) {
  double curvature = -face_surface_of(h)->normal_curvature(&point, &tangent, nullptr);
  // A reversed h on a reversed face gets both flips and ends with the first sign.
  if (face_reversed(h)) curvature = -curvature;
  if (h->sense == 1) curvature = -curvature;
  return curvature;
}

double radial_angle(HalfEdge *reference, HalfEdge *h, double *curvature) {
  Edge *edge = h->edge;
  if (edge == nullptr || reference->edge == nullptr) raise_error(MSG_HALF_EDGE_NO_EDGE);
  if (edge->curve == nullptr) raise_error(MSG_HALF_EDGE_NO_CURVE);
  const SurfaceDef *reference_surface = face_surface_of(reference);
  const SurfaceDef *surface = face_surface_of(h);

  Point3 point;
  edge_mid_point(&point, edge, nullptr);
  UnitVector3 unit_tangent;
  edge_mid_tangent(&unit_tangent, edge, nullptr);
  const Vector3 tangent = unit_tangent;

  UnitVector3 reference_normal, normal;
  reference_surface->normal_at_point(&reference_normal, &point, nullptr);
  surface->normal_at_point(&normal, &point, nullptr);
  Vector3 reference_side, side, turn;
  side_direction(&reference_side, reference, reference_normal, tangent);
  side_direction(&side, h, normal, tangent);

  // The triple product is the sine and the dot product the cosine of the turn about the tangent.
  // atan2 answers from minus pi to pi, so minus pi/2 becomes 3 pi/2.
  double angle = std::atan2(vec3_dot(vec3_cross(turn, reference_side, side), tangent), vec3_dot(reference_side, side));
  if (angle < ANGLE_START) angle += FULL_TURN;
  // Rounding can turn an angle of zero into a tiny negative one, which the line above lifts to
  // just under a full turn; without this a face level with the reference would sort last.
  if (std::fabs(angle - FULL_TURN) <= g_direction_tolerance) angle = ANGLE_START;
  *curvature = side_curvature(h, point, tangent);
  if (trace_radial_order.at(TRACE_STEPS) && g_debug_file != nullptr)
    std::fprintf(g_debug_file, "radial order: angle %.15g curvature %.15g\n", angle, *curvature);
  return angle;
}

void edge_update_param_curves(Edge *edge) {
  HalfEdge *first = edge->half_edge;
  if (first == nullptr || first->loop() == nullptr || first->loop()->face == nullptr) return;
  const std::vector<HalfEdge *> ring = partner_ring(first);
  const int count = static_cast<int>(ring.size());
  // Two members have a single cyclic order, so there is nothing to sort.
  if (count <= 2 || edge->curve == nullptr || !measurable(ring)) return;

  std::vector<RadialEntry> entries(count);
  entries[0] = {first, ANGLE_START, 0.0};
  // Called for the curvature; the angle of first to itself stays ANGLE_START.
  radial_angle(first, first, &entries[0].curvature);
  for (int i = 1; i < count; ++i) {
    entries[i].half_edge = ring[i];
    entries[i].angle = radial_angle(first, ring[i], &entries[i].curvature);
  }
  sort_entries(entries);

  for (int e = 0; e < count; ++e) {
    // The modulo closes the ring, with the last entry leading to the first. An entry tied with
    // first may sort ahead of it, which does not matter in a closed ring.
    HalfEdge *next = entries[(e + 1) % count].half_edge;
    if (entries[e].half_edge->partner == next) continue;
    entries[e].half_edge->set_partner(next);
    if (trace_radial_order.at(TRACE_STEPS) && g_debug_file != nullptr)
      std::fprintf(g_debug_file, "radial order: entry %d now precedes entry %d\n", e, (e + 1) % count);
  }
}
