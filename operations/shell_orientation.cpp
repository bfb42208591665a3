/*
 * Tests whether a shell's faces point outward by classifying a point beyond its box, and turns a
 * closed shell over when that outside point counts as inside.
 */
#include "operations/shell_orientation.h"

#include <cmath>
#include <vector>

#include "model/topology/face.h"
#include "model/topology/shell.h"
#include "model/topology/topology_box.h"
#include "model/topology/topology_walk.h"
#include "operations/boolean/boolean_operation.h"
#include "operations/tidying/face_reverse.h"
#include "curveint/containment/point_containment.h"
#include "runtime/values/box3.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"

bool shell_faces_outward(Shell *shell) {
  Box3 box;
  shell_box(&box, shell, nullptr);
  Point3 low, high;
  box.low_corner(low);
  box.high_corner(high);
  const Vector3 diagonal(high.x - low.x, high.y - low.y, high.z - low.z);
  // The g_resolution term keeps the step above zero even for a box without extent.
  const double step = SHELL_ORIENTATION_REACH * vec3_length(diagonal) + g_resolution;
  const Point3 beyond(high.x + step, high.y + step, high.z + step);
  return point_in_shell(&beyond, shell, 0) != CONTAINMENT_INSIDE;
}

void shell_turn_over(Shell *shell) {
  // The faces are gathered before any is reversed, so a reversal cannot disturb the walk along the
  // shell.
  std::vector<Face *> faces;
  TopologyWalk walk(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
    walk.step();
    faces.push_back(face);
  }
  for (Face *face : faces) face_reverse(face);
}

bool shell_turn_outward(Shell *shell) {
  // Closedness is tested before the facing, because an open shell bounds no inside to test
  // against.
  if (shell == nullptr || shell->first_face() == nullptr || !shell_is_closed(shell) || shell_faces_outward(shell))
    return false;
  shell_turn_over(shell);
  return true;
}
