/*
 * Runs bi_pair_faces over pairs of blocks and checks which face pairs reach its callback, in what
 * order and with which transforms and boxes. record_pair appends to the global g_visited, so each
 * walk is preceded by a clear and followed by checks that read the list back. Pairs are compared
 * as text labels built from each face's flat axis and its coordinate, which keeps the expected
 * sets free of pointers and visiting order. The order and the absence of repeats are checked
 * separately, since a set of labels would hide both.
 */
#include "operations/boolean/body_intersect/bi_pair_faces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/topology/topology_box.h"
#include "runtime/values/box3.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/boolean/body_intersect/bi_driver_fixtures.h"

namespace {

using namespace bi_driver_fixture;
using BiPairFacesTest = RolledBackStepTest;

struct VisitedPair {
  Face *a;
  Transform *ta;
  Face *b;
  Transform *tb;
  Box3 box;
};
// The callback has no context argument, so the pairs are gathered in a global, which holds the
// last walk's pairs until the next clear.
std::vector<VisitedPair> g_visited;

void record_pair(Face *a, Transform *ta, Face *b, Transform *tb, Box3 *box) {
  // The box arrives by pointer and is stored by value, so the record does not depend on the
  // caller's box after the call.
  g_visited.push_back({a, ta, b, tb, *box});
}

// "x=2" for a face of an axis-aligned block: the axis along which its box is flat, and where.
std::string plane_label(Face *face, const Transform *t) {
  Box3 box;
  face_box(&box, face, t);
  const Interval *axes[3] = {&box.x, &box.y, &box.z};
  // The blocks labelled here are at least 1 long on every axis, so an extent below 0.5 can only be
  // the flat one. Taking the midpoint cancels equal padding on both sides, and rounding turns
  // 1.9999 into 2.
  for (int i = 0; i < 3; ++i)
    if (axes[i]->high - axes[i]->low < 0.5) {
      const double at = 0.5 * (axes[i]->low + axes[i]->high);
      return std::string(1, static_cast<char>('x' + i)) + "=" + std::to_string(static_cast<int>(std::lround(at)));
    }
  return "?";
}

std::set<std::string> visited_labels(const Transform *ta) {
  std::set<std::string> labels;
  for (const VisitedPair &pair : g_visited) labels.insert(plane_label(pair.a, ta) + " " + plane_label(pair.b, nullptr));
  return labels;
}

// Faces of A in walk order, and no pair visited twice.
void expect_a_major_once(Body *a) {
  // The index may stay equal, because one face of A can meet several faces of B, but it may not go
  // back. Starting at -1 lets the first face, at index 0, pass.
  const std::vector<Face *> order = faces_of(a);
  std::set<std::pair<Face *, Face *>> seen;
  long last_index = -1;
  for (const VisitedPair &pair : g_visited) {
    EXPECT_TRUE(seen.insert({pair.a, pair.b}).second);
    const long index = std::find(order.begin(), order.end(), pair.a) - order.begin();
    EXPECT_GE(index, last_index);
    last_index = index;
  }
}

// A is [0, 2]^3 and B is [1, 3]^3, with A's face named first. A's face x=2 spans 0 to 2 in y and
// z, so it meets B's y=1 and z=1, but not y=3 or z=3, nor the parallel x=1.
const std::set<std::string> CORNER_OVERLAP = {"x=2 y=1", "x=2 z=1", "y=2 x=1", "y=2 z=1", "z=2 x=1", "z=2 y=1"};

TEST_F(BiPairFacesTest, FacesPairExactlyWhereTheirBoxesOverlap) {
  struct Case {
    const char *name;
    Point3 a_lo, a_hi, b_lo, b_hi;
    // Labels of the expected pairs. With B inside A the bodies' boxes overlap, yet A's faces at 0
    // and 4 never touch B's box from 1 to 2, so the set is empty.
    std::set<std::string> pairs;
  } cases[] = {
      {"overlapping corners", {0, 0, 0}, {2, 2, 2}, {1, 1, 1}, {3, 3, 3}, CORNER_OVERLAP},
      {"disjoint", {0, 0, 0}, {1, 1, 1}, {5, 5, 5}, {6, 6, 6}, {}},
      {"B inside A", {0, 0, 0}, {4, 4, 4}, {1, 1, 1}, {2, 2, 2}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Body *a = block_body(c.a_lo, c.a_hi);
    Body *b = block_body(c.b_lo, c.b_hi);
    g_visited.clear();
    bi_pair_faces(a, nullptr, b, record_pair);
    EXPECT_EQ(visited_labels(nullptr), c.pairs);
    expect_a_major_once(a);
    for (const VisitedPair &pair : g_visited) {
      EXPECT_EQ(pair.ta, nullptr);
      EXPECT_EQ(pair.tb, nullptr);
      // The pair's box lies in both face boxes.
      Box3 box_a, box_b;
      face_box(&box_a, pair.a, nullptr);
      face_box(&box_b, pair.b, nullptr);
      EXPECT_TRUE(box_a.contains_box(pair.box));
      EXPECT_TRUE(box_b.contains_box(pair.box));
    }
  }
}

TEST_F(BiPairFacesTest, PlacedFacesOfAPairAsIfMovedByHand) {
  Body *a = block_body({0, 0, 0}, {2, 2, 2});
  Body *b = block_body({0, 0, 0}, {2, 2, 2});
  Transform placement = translation(1, 1, 1);
  g_visited.clear();
  bi_pair_faces(b, &placement, a, record_pair);
  // b placed at [1, 3]^3 against a: the corner case seen from the other side.
  std::set<std::string> swapped;
  for (const VisitedPair &pair : g_visited) {
    EXPECT_EQ(pair.ta, &placement);
    // The placed body was passed first, so its faces are in pair.a. Its label is written second to
    // fit CORNER_OVERLAP, and needs the placement to read 1 instead of 0.
    swapped.insert(plane_label(pair.b, nullptr) + " " + plane_label(pair.a, &placement));
  }
  EXPECT_EQ(swapped, CORNER_OVERLAP);
}

TEST_F(BiPairFacesTest, AFaceBetweenTheShellsOfBMakesNoPair) {
  PrismModel near_block = prism_build({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1.0);
  PrismModel far_block = prism_build({{3, 0}, {4, 0}, {4, 1}, {3, 1}}, 1.0);
  // The far block's region is chained behind the near one's, giving one body with two separate
  // shells. The body's stored box is dropped because it cannot account for the region just added.
  near_block.region->set_next(far_block.region);
  far_block.region->set_body(near_block.body);
  near_block.body->set_box(nullptr);
  // A spans 1.5 to 2.5 in x, in the gap between the shells at 0 to 1 and 3 to 4. It lies within
  // the range of the whole body but touches neither shell.
  Body *a = block_body({1.5, 0.2, 0.2}, {2.5, 0.8, 0.8});
  g_visited.clear();
  bi_pair_faces(a, nullptr, near_block.body, record_pair);
  EXPECT_TRUE(g_visited.empty());
  // Against the far block alone the same A meets nothing; moved into it, it meets its faces.
  Body *inside = block_body({3.2, 0.2, 0.5}, {3.8, 0.8, 1.5});
  g_visited.clear();
  bi_pair_faces(inside, nullptr, near_block.body, record_pair);
  // Checked first, because the loop below would pass on an empty list.
  EXPECT_FALSE(g_visited.empty());
  for (const VisitedPair &pair : g_visited) EXPECT_EQ(pair.b->shell, far_block.shell);
}

}  // namespace
