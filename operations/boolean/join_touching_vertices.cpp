/*
 * Finds vertices of different shells that lie at one point and fuses them, along with the shells
 * and regions they belong to. The shells of the body are collected first, then each gets its box
 * and vertex list, and only then are pairs compared and joined. The joins therefore work from
 * lists taken before the topology changed.
 */
#include "operations/boolean/join_touching_vertices.h"

#include <deque>

#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_box.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "operations/stitching/stitch_by_attributes.h"
#include "operations/stitching/stitch_join.h"
#include "operations/tidying/merge_redundant.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/box3.h"
#include "runtime/values/vector_types.h"

namespace {

struct ShellVertices {
  explicit ShellVertices(Shell *of) : shell(of) {}
  Shell *shell;
  Box3 box;
  ObjectList vertices;
};

const Point3 *position_of(ModelObject *object) {
  auto *vertex = static_cast<Vertex *>(object);
  return vertex->point != nullptr ? &vertex->point->position : nullptr;
}

// Joins vertex from (of another shell) into into: the edges of both at one vertex, one listed
// per fan, and the two shells and regions one.
void join_vertex(Vertex *from, Vertex *into) {
  // stitch_merge_shells takes half-edges, so one edge is picked from each vertex while the two are
  // still apart. A vertex without an edge or half-edge is left unjoined.
  Edge *from_edge = from->edge(0);
  Edge *into_edge = into->edge(0);
  if (from_edge == nullptr || into_edge == nullptr || from_edge->half_edge == nullptr ||
      into_edge->half_edge == nullptr)
    return;
  stitch_merge_shells(from_edge->half_edge, into_edge->half_edge);
  stitch_merge_vertices(from, into, nullptr);
  stitch_tidy_vertex(into);
}

}  // namespace

void boolean_join_touching_vertices(Body *body) {
  // A deque leaves its elements where they are as it grows at the end, so no ObjectList is moved
  // or copied.
  std::deque<ShellVertices> shells;
  TopologyWalk regions(Region::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Region *region = body->first_region; region != nullptr; region = region->next) {
    regions.step();
    TopologyWalk walk(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next) {
      walk.step();
      shells.emplace_back(shell);
    }
  }
  if (shells.size() < 2) return;
  for (ShellVertices &each : shells) {
    shell_box(&each.box, each.shell, nullptr);
    collect_shell_topology(each.shell, nullptr, nullptr, &each.vertices);
  }
  // Each pair is visited once: for three shells, 0-1, 0-2 and 1-2.
  for (size_t i = 0; i < shells.size(); ++i)
    for (size_t j = i + 1; j < shells.size(); ++j) {
      if (box3_overlap(&shells[i].box, &shells[j].box) == 0) continue;
      for (int a = 0; a < shells[i].vertices.count(); ++a) {
        ModelObject *kept = shells[i].vertices.get(a);
        const Point3 *at = position_of(kept);
        if (at == nullptr) continue;
        for (int b = 0; b < shells[j].vertices.count(); ++b) {
          ModelObject *other = shells[j].vertices.get(b);
          if (other == OBJECT_LIST_REMOVED || other == nullptr || other == kept) continue;
          const Point3 *there = position_of(other);
          // A distance of exactly g_resolution still joins.
          if (there == nullptr || point3_distance(*at, *there) > g_resolution) continue;
          // other leaves its list before it is merged into kept. The loop then goes on, so a
          // further vertex of this shell within reach joins kept too.
          shells[j].vertices.remove(other);
          join_vertex(static_cast<Vertex *>(other), static_cast<Vertex *>(kept));
        }
      }
    }
}
