/*
 * Turns a closed shell's faces over when they point inward. shell_turn_outward asks
 * shell_is_closed first, because the point test in shell_faces_outward tells the orientation just
 * for a shell that bounds a volume; shell_turn_over then reverses each face.
 */
#include "operations/tidying/shell_orientation.h"

#include <cmath>
#include <vector>

#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/shell.h"
#include "model/topology/topology_box.h"
#include "model/topology/topology_walk.h"
#include "operations/tidying/face_reverse.h"
#include "curveint/containment/point_containment.h"
#include "runtime/values/box3.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"

// The half-edges round the half-edge's edge, in their ring's order, alternate in sense: one use
// each way where two faces meet, and where solids touch along an edge two or more faces each
// way, in turn, so that every face on the edge has the other side's face next to it.
bool edge_uses_alternate(const HalfEdge *h) {
  TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
  const HalfEdge *member = h;
  do {
    ring.step();
    const HalfEdge *partner = member->partner;
    // Senses 0, 1, 0, 1 pass. An odd ring such as 0, 1, 0 fails on the step from the last member
    // back to h.
    if (partner == nullptr || partner == member || partner->edge != h->edge || partner->sense == member->sense ||
        partner->loop() == nullptr)
      return false;
    member = partner;
  } while (member != h);
  return true;
}

bool shell_is_closed(const Shell *shell) {
  TopologyWalk faces(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (const Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
    faces.step();
    if (face->sidedness() != 0) return false;
    for (const Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
      const HalfEdge *h = loop->first_half_edge;
      TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
      do {
        ring.step();
        if (h->edge == nullptr || !edge_uses_alternate(h)) return false;
        h = h->next;
      } while (h != nullptr && h != loop->first_half_edge);
      // An open chain of half-edges leaves a gap in the boundary, so the shell is not closed.
      if (h == nullptr) return false;
    }
  }
  return true;
}

bool shell_faces_outward(Shell *shell) {
  Box3 box;
  shell_box(&box, shell, nullptr);
  Point3 low, high;
  box.low_corner(low);
  box.high_corner(high);
  const Vector3 diagonal(high.x - low.x, high.y - low.y, high.z - low.z);
  // Adding g_resolution keeps the point off the corner even when the diagonal has no length.
  const double step = SHELL_ORIENTATION_REACH * vec3_length(diagonal) + g_resolution;
  const Point3 beyond(high.x + step, high.y + step, high.z + step);
  // The point lies outside the shell's box, so it can count as inside just when the faces point
  // inward and the shell bounds the space around it.
  return point_in_shell(&beyond, shell, 0) != CONTAINMENT_INSIDE;
}

void shell_turn_over(Shell *shell) {
  // Collected before the first reversal, so that the walk does not run over faces being changed.
  std::vector<Face *> faces;
  TopologyWalk walk(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
    walk.step();
    faces.push_back(face);
  }
  for (Face *face : faces) face_reverse(face);
}

bool shell_turn_outward(Shell *shell) {
  if (shell == nullptr || shell->first_face() == nullptr || !shell_is_closed(shell) || shell_faces_outward(shell))
    return false;
  shell_turn_over(shell);
  return true;
}
