/*
 * Swaps the links of each half-edge in place, loop by loop, while the old next, saved beforehand,
 * carries the walk forward.
 */
#include "operations/tidying/face_reverse.h"

#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/topology_walk.h"
#include "runtime/messages/message_codes.h"

void face_reverse(Face *face) {
  face->set_sense(face->sense() == 0 ? 1 : 0);
  TopologyWalk loops(Loop::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next) {
    loops.step();
    HalfEdge *first = loop->first_half_edge;
    HalfEdge *last = nullptr;
    HalfEdge *half_edge = first;
    TopologyWalk ring(HalfEdge::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
    while (half_edge != nullptr) {
      ring.step();
      // Both links are read before either is overwritten, since next leads backwards afterwards.
      HalfEdge *next = half_edge->next;
      HalfEdge *previous = half_edge->previous;
      half_edge->reverse();
      half_edge->set_next(previous);
      half_edge->set_previous(next);
      last = half_edge;
      half_edge = next;
      // A closed ring leaves here with half_edge not null, so its loop keeps its first half-edge.
      if (half_edge == first) break;
    }
    // An open chain is entered from its far end once reversed.
    if (half_edge == nullptr && last != nullptr) loop->set_first_half_edge(last);
  }
}
