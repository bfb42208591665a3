// Merging planar sheets: the planes must coincide in space (within g_resolution apart and
// g_direction_tolerance of turn, either facing), the second sheet's loops, holes included, all
// end on the first sheet's face running the right way round it, and the second body goes; a
// failing merge changes nothing, and a rolled-back one gives back both sheets as saved.
#include "operations/building/planar_sheet_merge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/entities/plane_surface.h"
#include "model/objects/change_step.h"
#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/transform_entity.h"
#include "operations/faces/point_in_face.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/values/transform.h"
#include "tests/faceter/model/facet_test_bodies.h"
#include "tests/model/objects/test_widget.h"
#include "tests/operations/curved_face_fixtures.h"
#include "tests/operations/saved_model_text.h"
#include "tests/operations/edges/topology_construction_support.h"
#include "tests/support/raised_code.h"

namespace {

using curved_face_fixture::polygon_loop;

// The square [x0, x0 + 2] x [0, 2] in the plane z = height, with the square [x0 + 0.5, x0 + 1.5] x
// [0.5, 1.5] as a hole when asked; its loops run counter-clockwise round the face's normal, which
// is +z, or -z when flipped (the corners then go the other way).
Body *square_sheet(double x0, double height, bool flipped, bool holed, double tilt = 0.0) {
  auto z_at = [&](double x) { return height + tilt * (x - x0); };
  auto corners = [&](double a, double b, bool counter_clockwise) {
    std::vector<Point3> c = {{a, a - x0, 0}, {b, a - x0, 0}, {b, b - x0, 0}, {a, b - x0, 0}};
    if (!counter_clockwise) std::swap(c[1], c[3]);
    for (Point3 &p : c) p.z = z_at(p.x);
    return c;
  };
  Loop *hole = holed ? polygon_loop(corners(x0 + 0.5, x0 + 1.5, flipped), nullptr) : nullptr;
  Loop *outer = polygon_loop(corners(x0, x0 + 2.0, !flipped), hole);
  const Point3 root(x0, 0, height);
  const Vector3 normal = Vector3(-tilt, 0, 1);
  const UnitVector3 unit(normal);
  const UnitVector3 facing = flipped ? UnitVector3(-unit.x, -unit.y, -unit.z) : unit;
  Face *face = new Face(outer, nullptr, new PlaneSurface(&root, &facing), 0);
  return body_of_faces({face}).body;
}

Face *first_face(Body *body) { return body->first_region->first_shell->first_face(); }

class PlanarSheetMergeTest : public ModelTest {};

TEST_F(PlanarSheetMergeTest, CoplanarSheetsMergeWithEveryLoopOfTheSecond) {
  struct Case {
    const char *name;
    bool flipped;  // the second sheet faces -z
    bool holed;    // the second sheet has a hole
    double gap;    // height of the second sheet, in units of g_resolution
    bool placed;   // the second sheet's geometry is raised by 5 and placed back by its transform
  };
  const Case cases[] = {
      {"same facing", false, false, 0.0, false},
      {"opposite facing", true, false, 0.0, false},
      {"second with a hole", false, true, 0.0, false},
      {"opposite facing with a hole", true, true, 0.0, false},
      {"apart by a tenth of the resolution", false, false, 0.1, false},
      {"placed by its transform", false, true, 0.0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    Body *a = square_sheet(0.0, 0.0, false, false);
    const double height = c.gap * g_resolution;
    Body *b = square_sheet(3.0, c.placed ? height + 5.0 : height, c.flipped, c.holed);
    if (c.placed) {
      Transform down;
      transform_make_translation(down, Vector3(0, 0, -5.0));
      b->set_transform(new TransformEntity(&down));
    }
    Face *face_b = first_face(b);
    std::vector<Loop *> moved;
    for (Loop *loop = face_b->first_loop; loop != nullptr; loop = loop->next) moved.push_back(loop);
    change_step_end(1, 0);
    const std::string before = saved_text(a) + saved_text(b);

    change_step_begin(0);
    EXPECT_EQ(planes_coplanar(a, b), 1);
    Face *face_a = first_face(a);
    Loop *old_first = face_a->first_loop;
    EXPECT_EQ(planar_sheets_merge(a, b), face_a);
    std::vector<Loop *> loops;
    for (Loop *loop = face_a->first_loop; loop != nullptr; loop = loop->next) loops.push_back(loop);
    std::vector<Loop *> expected = moved;
    expected.push_back(old_first);
    EXPECT_EQ(loops, expected) << "the second sheet's loops in order, then the first's";
    for (Loop *loop : loops) {
      EXPECT_EQ(loop->face, face_a);
      EXPECT_TRUE(topology_construction::ring_is_closed(loop->first_half_edge));
    }
    // Where the merged face is decides the loops' directions as well as their presence.
    const struct {
      Point3 at;
      int expected;
    } probes[] = {
        {{1.0, 1.0, 0.0}, 1},                                // inside the first square
        {{3.2, 0.2, 0.0}, 1},                                // inside the second, off its hole
        {{4.0, 1.0, 0.0}, c.holed ? 3 : 1},                  // in the second square's hole
        {{2.5, 1.0, 0.0}, 3},                                // between the squares
    };
    for (const auto &probe : probes) {
      Point3 at = probe.at;
      EXPECT_EQ(point_in_face(&at, face_a, nullptr, nullptr), probe.expected)
          << "at " << at.x << ", " << at.y;
    }
    change_step_end(0, 1);
    EXPECT_EQ(saved_text(a) + saved_text(b), before);
  }
}

TEST_F(PlanarSheetMergeTest, SheetsWhosePlanesDoNotCoincideGive33022AndStayApart) {
  struct Case {
    const char *name;
    double gap;   // in units of g_resolution
    double tilt;  // slope of the second plane along x
  };
  const Case cases[] = {
      {"parallel, ten times the resolution apart", 10.0, 0.0},
      {"parallel, twice the resolution apart, facing the other way", -2.0, 0.0},
      {"turned by a thousandth", 0.0, 1e-3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    change_step_begin(0);
    Body *a = square_sheet(0.0, 0.0, false, false);
    Body *b = square_sheet(3.0, c.gap * g_resolution, c.gap < 0.0, false, c.tilt);
    change_step_end(1, 0);
    const std::string before = saved_text(a) + saved_text(b);
    change_step_begin(0);
    EXPECT_EQ(planes_coplanar(a, b), 0);
    EXPECT_EQ(raised_code([&] { planar_sheets_merge(a, b); }), MSG_SHEET_NOT_COPLANAR);
    change_step_end(0, 1);
    EXPECT_EQ(saved_text(a) + saved_text(b), before);
  }
}

TEST_F(PlanarSheetMergeTest, AFaceThatIsNotPlanarIsNeverCoplanar) {
  change_step_begin(0);
  Body *a = square_sheet(0.0, 0.0, false, false);
  Body *band = body_of_faces({curved_face_fixture::cylinder_band()}).body;
  EXPECT_EQ(planes_coplanar(a, band), 0);
  EXPECT_EQ(planes_coplanar(band, a), 0);
  change_step_end(0, 1);
}

}  // namespace
