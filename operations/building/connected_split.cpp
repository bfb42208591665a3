/*
 * Separates topology that is not connected: the faces of a shell into several shells, and the
 * shells of a region into several regions. Connection between faces is found by spreading over
 * shared edges and vertices, while the nesting of shells is found by testing points against them.
 * Both splitters relink the singly linked lists and announce each new part with notify_split. The
 * region splitter takes each shell as one piece, so it separates material fully only where the
 * shells are already connected.
 */
#include "operations/building/connected_split.h"

#include <vector>

#include "model/attributes/attribute.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_box.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "operations/boolean/boolean_assembly.h"
#include "operations/tidying/face_group_flatten.h"
#include "curveint/containment/point_containment.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"

void collect_connected_faces(Face *face, ObjectList *faces) {
  faces->add(face);
  for (int i = 0; i < faces->count(); ++i) {
    auto *member = static_cast<Face *>(faces->get(i));
    TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (Loop *loop = member->first_loop; loop != nullptr; loop = loop->next) {
      loops.step();
      for (HalfEdge *half_edge : loop_ring(loop)) {
        TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
        for (HalfEdge *other = half_edge->partner; other != nullptr && other != half_edge; other = other->partner) {
          ring.step();
          if (other->loop() != nullptr) faces->add(other->loop()->face);
        }
        Vertex *vertex = half_edge->start_vertex();
        // Parts that meet only at a vertex are linked through its edge list. With one listed edge
        // there is a single fan, which the partner rings cover already.
        if (vertex == nullptr || vertex->edge_count() < 2) continue;
        for (int k = 0; k < vertex->edge_count(); ++k) {
          HalfEdge *first = vertex->edge(k)->half_edge;
          if (first != nullptr && first->loop() != nullptr) faces->add(first->loop()->face);
        }
      }
    }
  }
}

namespace {

// Moves the faces not connected to the shell's first face into one new shell, the next of
// previous_new; null when every face is connected.
Shell *split_off_unconnected(Shell *shell, Shell *previous_new) {
  for (;;) {
    ObjectList connected;
    collect_connected_faces(shell->first_face(), &connected);
    Face *kept = shell->first_face();
    Face *face = kept->next_in_shell();
    while (face != nullptr && connected.index_of(face) >= 0) {
      kept = face;
      face = face->next_in_shell();
    }
    if (face == nullptr) return nullptr;
    // Faces leave the plain face list only; groups are flattened into it first.
    if (shell->first_group != nullptr) {
      // Flattening changes the list the faces are in, so kept and face are found again from the
      // start.
      shell_flatten_groups(shell);
      continue;
    }
    Shell *made = nullptr;
    TopologyWalk faces(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    // With faces A, B, C, D and only C connected to A, B starts the new shell and A is linked to
    // C; then D is put in front of B. The old shell holds A, C and the new one D, B.
    while (face != nullptr) {
      faces.step();
      Face *following = face->next;
      if (connected.index_of(face) >= 0) {
        kept = face;
      } else {
        kept->set_next(following);
        if (made == nullptr) {
          face->set_next(nullptr);
          made = new Shell(face, nullptr, previous_new);
          made->set_region(shell->region);
          shell->set_box(nullptr);
        } else {
          face->set_next(made->first_ungrouped_face);
          made->set_first_face(face);
          face->set_shell(made);
        }
      }
      face = following;
    }
    return made;
  }
}

}  // namespace

Shell *split_shell_connected(Shell *shell) {
  Shell *head = nullptr;
  TopologyWalk passes(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Shell *current = shell; current != nullptr && current->first_face() != nullptr;) {
    passes.step();
    // Each pass leaves one connected part behind and the next works on the rest. Three parts take
    // three passes: two make a shell and the third finds nothing. The chain returned has the
    // newest shell first and leaves out the shell passed in.
    Shell *made = split_off_unconnected(current, head);
    if (made == nullptr) break;
    notify_split(current, made);
    head = made;
    current = made;
  }
  return head;
}

void split_shells_into_connected(Body *body) {
  TopologyWalk regions(Region::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Region *region = body->first_region; region != nullptr; region = region->next) {
    regions.step();
    TopologyWalk shells(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next) {
      shells.step();
      Shell *chain = split_shell_connected(shell);
      if (chain == nullptr) continue;
      Shell *tail = chain;
      while (tail->next != nullptr) tail = tail->next;
      // For a shell S followed by T and a chain N2, N1 the list becomes S, N2, N1, T. Going on
      // from the tail keeps the new shells from being examined again.
      tail->set_next(shell->next);
      shell->set_next(chain);
      shell = tail;
    }
  }
}

int shell_is_open(Shell *shell) {
  TopologyWalk faces(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
    faces.step();
    if (face->sidedness() == 1) continue;
    TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
      loops.step();
      for (HalfEdge *half_edge : loop_ring(loop)) {
        if (half_edge->partner != nullptr && half_edge->partner != half_edge) continue;
        const Edge *edge = half_edge->edge;
        // An unpartnered edge opens the shell unless it is a point edge, which has no curve and
        // the same vertex at both ends.
        if (edge != nullptr && (edge->curve != nullptr || edge->start_vertex != edge->end_vertex)) return 1;
      }
    }
  }
  return 0;
}

namespace {

// A closed shell holding the point; with_box: the shell's box is tested first.
bool closed_shell_holds(Shell *shell, const Point3 &p, int with_box) {
  return shell != nullptr && shell_is_open(shell) == 0 && point_in_shell(&p, shell, with_box) == CONTAINMENT_INSIDE;
}

// The point below the low corner of the shell's box, outside the shell whenever it is an outer one.
Point3 below_box(Shell *shell) {
  Box3 box;
  shell_box(&box, shell, nullptr);
  return {box.x.low - SPLIT_TEST_POINT_OFFSET, box.y.low - SPLIT_TEST_POINT_OFFSET, box.z.low - SPLIT_TEST_POINT_OFFSET};
}

void split_region(Region *region, Body *body) {
  std::vector<Region *> made;
  std::vector<Shell *> cavities;
  Shell *shell = region->first_shell;
  // The old region lets go of its shells first, so that it holds none when it is lost at the end.
  region->set_first_shell(nullptr);
  TopologyWalk shells(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  while (shell != nullptr) {
    shells.step();
    Shell *following = shell->next;
    const Point3 outside = below_box(shell);
    // A closed shell that does not have the point below its box outside it has its material on the
    // far side: it bounds a cavity. An open shell gets a region of its own instead.
    if (shell_is_open(shell) == 0 && point_in_shell(&outside, shell, 0) != CONTAINMENT_OUTSIDE) {
      cavities.push_back(shell);
    } else {
      shell->set_next(nullptr);
      auto *own = new Region(shell, nullptr);
      shell->set_region(own);
      Point3 inner;
      shell_test_point(&inner, shell, nullptr);
      // A region inside another's outer shell comes before it.
      auto at = made.begin();
      while (at != made.end() && !closed_shell_holds((*at)->first_shell, inner, 1)) ++at;
      // If A is listed and B lies inside it, the order becomes B, A. The search for a cavity's
      // host stops at the first holder, which is thus the innermost.
      made.insert(at, own);
    }
    shell = following;
  }
  if (made.empty()) raise_error(MSG_REGION_NO_OUTER_SHELL);
  for (Shell *cavity : cavities) {
    Point3 inner;
    shell_test_point(&inner, cavity, nullptr);
    Region *host = made.back();
    for (Region *candidate : made)
      if (closed_shell_holds(candidate->first_shell, inner, 1)) {
        host = candidate;
        break;
      }
    // Cavities go in after the first shell, which stays the outer one that closed_shell_holds is
    // given.
    cavity->set_next(host->first_shell->next);
    host->first_shell->set_next(cavity);
    cavity->set_region(host);
  }
  for (std::size_t i = 0; i < made.size(); ++i) {
    made[i]->set_next(i + 1 < made.size() ? made[i + 1] : body->first_region);
    made[i]->set_body(body);
    notify_split(region, made[i]);
  }
  body->set_first_region(made.front());
  region->set_body(nullptr);
  region->lose();
}

}  // namespace

void split_regions_into_connected(Body *body) {
  Region *region = body->first_region;
  // The list is built up again from empty by putting regions in front, so R1, R2, R3 with one
  // shell each end as R3, R2, R1.
  body->set_first_region(nullptr);
  TopologyWalk regions(Region::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  while (region != nullptr) {
    regions.step();
    Region *following = region->next;
    if (region->first_shell == nullptr || region->first_shell->next == nullptr) {
      region->set_next(body->first_region);
      body->set_first_region(region);
    } else {
      split_region(region, body);
    }
    region = following;
  }
}
