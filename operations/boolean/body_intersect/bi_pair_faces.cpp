/*
 * Pairs faces by two nested descents: the outer one goes through A's regions, shells and face
 * groups down to a single face, and pair_face then goes through B's in the same way for that face.
 * A's boxes are taken under the transform and B's without one, so they are compared in B's frame.
 * PairWalk carries the visit, the transform and B with its body box down both descents. A box that
 * misses prunes all that lies beneath it, and the visit is called from pair_face_b alone.
 */
#include "operations/boolean/body_intersect/bi_pair_faces.h"

#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/face_group.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_box.h"
#include "model/topology/topology_walk.h"
#include "operations/boolean/body_intersect/bi_module.h"
#include "runtime/messages/message_codes.h"

namespace {

// What every step of one walk needs: the visit, the placement of A and B's body box.
struct PairWalk {
  BiFacePairVisit visit;
  Transform *t;
  Body *b;
  // In B's own frame, computed once per walk. It stays empty when bi_pair_face_b starts a single
  // step, which does not read it.
  Box3 b_box;
};

// One guard per list walked: the same faces are walked again for every face of A.
TopologyCycleGuard list_guard() { return TopologyCycleGuard(MSG_TOPOLOGY_LIST_TOO_LONG); }

void pair_face_b(PairWalk &walk, Face *a, const Box3 &a_box, Face *b) {
  Box3 box;
  face_box(&box, b, nullptr);
  // Until here box is B's face box, afterwards the common part: with A from 0 to 4 and B from 3 to
  // 9 along x, the visit gets 3 to 4.
  if (box3_overlap(&a_box, &box) == 0) return;
  // B's face box becomes the intersection: A's face box is still needed for B's later faces.
  box3_intersect(box, &box, &a_box);
  if (FILE *stream = bi_trace(BI_TRACE_GRAPH)) {
    a_box.debug_print(" box of face of A", stream);
    box.debug_print(" box of the pair", stream);
  }
  // The box is a local of this call, so the pointer handed to the visit is good only until the
  // visit returns.
  walk.visit(a, walk.t, b, nullptr, &box);
}

// A face group of B: its own faces, then its child groups, depth first.
void pair_face_group_b(PairWalk &walk, Face *a, const Box3 &a_box, FaceGroup *group) {
  Box3 box;
  face_group_box(&box, group, nullptr);
  // A miss drops the child groups as well as the group's own faces, which relies on the group's
  // box enclosing both.
  if (box3_overlap(&a_box, &box) == 0) return;
  TopologyCycleGuard b_guard = list_guard();
  for (Face *b = group->first_own_face; b != nullptr; b = b->next) {
    b_guard.step(b);
    pair_face_b(walk, a, a_box, b);
  }
  TopologyCycleGuard child_guard = list_guard();
  for (FaceGroup *child = group->first_child; child != nullptr; child = child->next) {
    child_guard.step(child);
    pair_face_group_b(walk, a, a_box, child);
  }
}

void pair_face(PairWalk &walk, Face *a) {
  Box3 a_box;
  face_box(&a_box, a, walk.t);
  if (box3_overlap(&a_box, &walk.b_box) == 0) return;
  TopologyCycleGuard region_guard = list_guard();
  for (Region *region = walk.b->first_region; region != nullptr; region = region->next) {
    region_guard.step(region);
    TopologyCycleGuard shell_guard = list_guard();
    for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next) {
      shell_guard.step(shell);
      Box3 shell_b;
      shell_box(&shell_b, shell, nullptr);
      // Only this shell is passed over; a later shell of B may still overlap the face.
      if (box3_overlap(&shell_b, &a_box) == 0) continue;
      TopologyCycleGuard b_guard = list_guard();
      for (Face *b = shell->first_ungrouped_face; b != nullptr; b = b->next) {
        b_guard.step(b);
        pair_face_b(walk, a, a_box, b);
      }
      // Grouped faces are not in the ungrouped list walked above, so both lists are needed to
      // reach each face of the shell.
      TopologyCycleGuard group_guard = list_guard();
      for (FaceGroup *group = shell->first_group; group != nullptr; group = group->next) {
        group_guard.step(group);
        pair_face_group_b(walk, a, a_box, group);
      }
    }
  }
}

// A face group of A: skipped whole when its box misses B's.
void pair_face_group(PairWalk &walk, FaceGroup *group) {
  Box3 box;
  face_group_box(&box, group, walk.t);
  if (box3_overlap(&box, &walk.b_box) == 0) return;
  TopologyCycleGuard a_guard = list_guard();
  for (Face *a = group->first_own_face; a != nullptr; a = a->next) {
    a_guard.step(a);
    pair_face(walk, a);
  }
  TopologyCycleGuard child_guard = list_guard();
  for (FaceGroup *child = group->first_child; child != nullptr; child = child->next) {
    child_guard.step(child);
    pair_face_group(walk, child);
  }
}

}  // namespace

void bi_pair_faces(Body *a, Transform *t, Body *b, BiFacePairVisit visit) {
  PairWalk walk{visit, t, b, {}};
  body_box(&walk.b_box, b, nullptr);
  Box3 a_box;
  body_box(&a_box, a, t);
  // Bodies whose boxes are apart end here, before any face box is computed.
  if (box3_overlap(&a_box, &walk.b_box) == 0) return;
  TopologyCycleGuard region_guard = list_guard();
  for (Region *region = a->first_region; region != nullptr; region = region->next) {
    region_guard.step(region);
    TopologyCycleGuard shell_guard = list_guard();
    for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next) {
      shell_guard.step(shell);
      Box3 box;
      shell_box(&box, shell, t);
      if (box3_overlap(&box, &walk.b_box) == 0) continue;
      TopologyCycleGuard face_guard = list_guard();
      for (Face *face = shell->first_ungrouped_face; face != nullptr; face = face->next) {
        face_guard.step(face);
        pair_face(walk, face);
      }
      TopologyCycleGuard group_guard = list_guard();
      for (FaceGroup *group = shell->first_group; group != nullptr; group = group->next) {
        group_guard.step(group);
        pair_face_group(walk, group);
      }
    }
  }
}

void bi_pair_face_b(Face *a, const Box3 &a_box, Transform *ta, Face *b, BiFacePairVisit visit) {
  // The null body and the empty box are not read, since pair_face_b takes only the visit and the
  // transform from the walk. The caller must have built a_box under ta, or the overlap test would
  // mix two frames.
  PairWalk walk{visit, ta, nullptr, {}};
  pair_face_b(walk, a, a_box, b);
}
