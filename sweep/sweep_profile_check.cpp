#include "sweep/sweep_profile_check.h"

#include <cmath>
#include <set>
#include <vector>

#include "curveint/edge_intersect_edge.h"
#include "geometry/entities/edge_geometry.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/surfaces/plane_def.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/topology_box.h"
#include "model/topology/topology_walk.h"
#include "curveint/containment/edge_containment.h"
#include "runtime/values/box3.h"
#include "runtime/values/curve_pair_point.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/transform.h"
#include "sweep/sweep_profile_plane.h"
#include "sweep/sweep_queries.h"

namespace {

// The half-edges of a ring or an open chain along next, from first.
std::vector<HalfEdge *> ring_from(HalfEdge *first) {
  std::vector<HalfEdge *> ring;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  for (HalfEdge *member = first;;) {
    walk.step();
    ring.push_back(member);
    if (member->next == nullptr || member->next == member || member->next == first) break;
    member = member->next;
  }
  return ring;
}

// The start of an open chain: back along previous links from the profile.
HalfEdge *chain_start(HalfEdge *profile) {
  HalfEdge *first = profile;
  TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  while (first->previous != nullptr && first->previous != first && first->previous != profile) {
    walk.step();
    first = first->previous;
  }
  return first;
}

// Every ring of the profile: the loops of its face, or its wire chain.
std::vector<std::vector<HalfEdge *>> profile_rings(HalfEdge *profile) {
  std::vector<std::vector<HalfEdge *>> rings;
  if (const Loop *loop = profile->loop(); loop != nullptr && loop->face != nullptr) {
    TopologyWalk walk(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (const Loop *l = loop->face->first_loop; l != nullptr; l = l->next) {
      walk.step();
      if (l->first_half_edge != nullptr) rings.push_back(ring_from(l->first_half_edge));
    }
  } else {
    rings.push_back(ring_from(chain_start(profile)));
  }
  return rings;
}

bool near(const Point3 &a, const Point3 &b) { return point_distance(a, b) <= g_resolution; }

// Whether a meeting at p is the vertex where one half-edge runs into the other.
bool at_joint(const HalfEdge *a, const HalfEdge *b, const Point3 &p) {
  return (a->next == b && near(half_edge_end(a), p)) || (b->next == a && near(half_edge_end(b), p));
}

// Whether the two half-edges meet anywhere else, or overlap along a piece.
bool meet_off_joint(HalfEdge *a, HalfEdge *b) {
  CurvePairPoint *list = nullptr;
  if (edge_intersect_edge(a->edge, b->edge, &list, g_resolution, g_direction_tolerance) != 0) return false;
  bool off = false;
  for (const CurvePairPoint *hit = list; hit != nullptr && !off; hit = hit->next)
    off = hit->relation_before == PAIR_COINCIDENT || hit->relation_after == PAIR_COINCIDENT ||
          !at_joint(a, b, hit->position);
  intersection_list_free(&list);
  return off;
}

}  // namespace

void sweep_check_profile_simple(HalfEdge *profile) {
  std::vector<HalfEdge *> half_edges;
  for (const std::vector<HalfEdge *> &ring : profile_rings(profile))
    for (HalfEdge *h : ring)
      if (h->edge != nullptr && h->edge->curve != nullptr) half_edges.push_back(h);
  std::set<const Edge *> edges;
  std::vector<Box3> boxes;
  boxes.reserve(half_edges.size());
  for (HalfEdge *h : half_edges) {
    // One edge twice in the profile is a slit of no width.
    if (!edges.insert(h->edge).second) raise_error(MSG_SWEEP_FACES_SELF_INTERSECT);
    Box3 box;
    boxes.push_back(*edge_box(&box, h->edge, nullptr));
  }
  // Each pair once; boxes apart cannot meet.
  for (std::size_t i = 0; i < half_edges.size(); ++i)
    for (std::size_t j = i + 1; j < half_edges.size(); ++j)
      if (box3_overlap(&boxes[i], &boxes[j]) != 0 && meet_off_joint(half_edges[i], half_edges[j]))
        raise_error(MSG_SWEEP_FACES_SELF_INTERSECT);
}

void sweep_check_path_leaves_plane(HalfEdge *profile, const Vector3 &path_direction) {
  if (profile->loop() != nullptr) return;  // a face's plane is checked against the path by the segment sweep
  const std::vector<HalfEdge *> ring = ring_from(profile);
  if (ring.back()->next != profile) return;
  Transform inverse;
  transform_inverse(object_body_transform(profile), inverse);
  Vector3 raw;
  const UnitVector3 tangent(vec3_transform(raw, path_direction, &inverse));
  PlaneSurface *plane = nullptr;
  if (sweep_profile_plane(profile, &plane, static_cast<int>(ring.size()), &tangent, 0) == 0 || plane == nullptr)
    return;
  const double along = std::fabs(vec3_dot(plane->plane_definition()->normal, tangent));
  plane->lose();
  if (along < g_direction_tolerance) raise_error(MSG_SWEEP_PATH_IN_PROFILE_PLANE);
}
