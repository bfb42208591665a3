#pragma once
// Bodies for the tests of the body intersection driver, built from the topology classes: blocks
// (prisms over rectangles), and the hand-built cylinder and torus of the faceter's fixtures. A
// change-log step must be open.
#include <vector>

#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "operations/body_transform.h"
#include "runtime/transform.h"
#include "tests/model/topology/prism_fixture.h"

namespace bi_driver_fixture {

// Moves the body's geometry by t, leaving it without placement.
inline void move_by_hand(Body *body, const Transform &t) {
  body_apply_transform(body, &t);
  body_set_transform_entity(body, nullptr, 0);
}

inline Transform translation(double x, double y, double z) {
  Transform t;
  transform_make_translation(t, Vector3(x, y, z));
  return t;
}

// The block [lo, hi], its geometry in place (no placement).
inline Body *block_body(const Point3 &lo, const Point3 &hi) {
  PrismModel prism = prism_build({{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}}, hi.z - lo.z);
  if (lo.z != 0.0) move_by_hand(prism.body, translation(0.0, 0.0, lo.z));
  return prism.body;
}

// Every face of the body in region, shell and shell order.
inline std::vector<Face *> faces_of(const Body *body) {
  std::vector<Face *> faces;
  for (Region *region = body->first_region; region != nullptr; region = region->next)
    for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next)
      for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) faces.push_back(face);
  return faces;
}

}  // namespace bi_driver_fixture
