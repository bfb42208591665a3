#pragma once
// Bodies, shells and face groups of bare faces for the tests of the topology containers and of
// flattening face groups.

#include <vector>

#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/face_group.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/wire.h"

namespace face_container_fixture {

inline Face *bare_face(Face *next = nullptr) { return new Face(nullptr, next, nullptr, 0); }

// A body holding one region holding one shell of the given faces.
inline Body *one_shell_body(Face *faces, FaceGroup *groups = nullptr) {
  Body *body = new Body();
  Region *region = new Region(new Shell(faces, groups, nullptr), nullptr);
  body->set_first_region(region);
  region->set_body(body);
  return body;
}

inline Wire *add_wire(Body *body) {
  Wire *wire = new Wire(nullptr, body->first_wire);
  wire->set_body(body);
  body->set_first_wire(wire);
  return wire;
}

// Groups three deep below the first top-level group, a second top-level group beside it, and two
// faces of the shell's own.
struct NestedGroups {
  Body *body = nullptr;
  Shell *shell = nullptr;
  std::vector<Face *> depth_first;  // the shell's own faces, then each group's before its children's
};

inline NestedGroups nested_groups() {
  Face *own_second = bare_face();
  Face *own_first = bare_face(own_second);
  Face *deepest = bare_face();
  Face *middle = bare_face();
  Face *top_second = bare_face();
  Face *top_first = bare_face(top_second);
  Face *beside = bare_face();
  Face *middle_sibling = bare_face();
  FaceGroup *third = new FaceGroup(deepest, nullptr, nullptr);
  FaceGroup *second_sibling = new FaceGroup(middle_sibling, nullptr, nullptr);
  FaceGroup *second = new FaceGroup(middle, third, second_sibling);
  FaceGroup *beside_group = new FaceGroup(beside, nullptr, nullptr);
  FaceGroup *top = new FaceGroup(top_first, second, beside_group);
  NestedGroups result;
  result.shell = new Shell(own_first, top, nullptr);
  result.body = new Body();
  Region *region = new Region();
  result.body->set_first_region(region);
  region->set_first_shell(result.shell);
  result.shell->set_region(region);
  result.depth_first = {own_first, own_second, top_first, top_second, middle, deepest, middle_sibling, beside};
  return result;
}

}  // namespace face_container_fixture
