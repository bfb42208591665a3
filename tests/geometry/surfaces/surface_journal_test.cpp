// Journal text forms of the surface kinds and the kind registry: written, read back, equal; null
// fields, unknown and overlong kind names, and degenerate definitions refused.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "geometry/surfaces/torus_def.h"
#include "model/files/text_reader.h"
#include "model/files/text_writer.h"
#include "surface_test_support.h"
#include "tests/geometry/journal_file.h"

namespace {


// Takes ownership of what the reader builds. The pointer starts as null, so a null field gives an
// empty result, and a refusal leaves by way of the raised error before anything is wrapped.
std::unique_ptr<SurfaceDef> read_back(TextReader *reader) {
  SurfaceDef *restored = nullptr;
  surface_def_restore_text(reader, &restored);
  return std::unique_ptr<SurfaceDef>(restored);
}

// Returns makers rather than finished surfaces, so each test builds its own objects. The
// definitions are deliberately uneven, with tilted axes, negative radii and reversed sides, so
// that a field lost or swapped in the text shows up as an inequality.
std::vector<std::function<std::unique_ptr<SurfaceDef>()>> journal_cases() {
  return {
      [] {
        const Point3 root(1.25, -2, 3e-7);
        const Vector3 n = UnitVector3(1, 2, 3);
        auto plane = std::make_unique<PlaneDef>(&root, &n);
        // Reversal gives the plane a state that its constructor arguments do not express, so the
        // text has to carry it separately.
        plane->reverse();
        return std::unique_ptr<SurfaceDef>(std::move(plane));
      },
      [] {
        const Point3 centre(0.1, 0.2, 0.3);
        // A negative radius must keep its sign through the text. The reflection then changes the
        // sphere's axes and handedness from what the constructor set, so those have to be written
        // too.
        auto sphere = std::make_unique<SphereDef>(&centre, -2.5);
        Transform mirror;
        transform_make_reflection(mirror, Vector3(1, 1, 0));
        sphere->transform(&mirror);
        return std::unique_ptr<SurfaceDef>(std::move(sphere));
      },
      [] {
        const Point3 centre(5, 0, -1);
        const Vector3 axis = UnitVector3(0, 1, 1);
        return std::unique_ptr<SurfaceDef>(std::make_unique<TorusDef>(&centre, &axis, 4.0, -0.75));
      },
      [] {
        const Point3 centre(1, 2, 3);
        const UnitVector3 normal(0, 0, 1);
        // The major axis has length 1.5 and is perpendicular to the normal. The ratio of 0.5 makes
        // the section an ellipse, and the last two arguments satisfy 0.36 + 0.64 = 1.
        const Vector3 major(0, 1.5, 0);
        return std::unique_ptr<SurfaceDef>(
            std::make_unique<ConeDef>(&centre, &normal, &major, 0.5, 0.0, -0.6, 0.8));
      },
  };
}

TEST(SurfaceJournal, EveryKindReadsBackEqual) {
  for (const auto &make : journal_cases()) {
    const std::unique_ptr<SurfaceDef> original = make();
    SCOPED_TRACE(original->kind_name());
    JournalFile file;
    // The definition is written before the reader is asked for, since the reader goes over what
    // the writer has put into the same file.
    surface_def_journal_write(file.writer(), original.get());
    const std::unique_ptr<SurfaceDef> restored = read_back(file.reader());
    // Equality is called through the restored pointer below, so a null result has to end the test
    // here.
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->kind(), original->kind());
    EXPECT_EQ(restored->equals(original.get()), 1);
  }
}

TEST(SurfaceJournal, ANullFieldReadsBackNull) {
  JournalFile file;
  surface_def_journal_write(file.writer(), nullptr);
  EXPECT_EQ(read_back(file.reader()), nullptr);
}

TEST(SurfaceJournal, UnknownAndOverlongKindNamesAreRefused) {
  // "Plane" differs from a registered name only in case, and a cylinder has no name of its own
  // because it is stored as a cone. The two long names check that length alone neither overruns
  // the read nor gets cut down to a match.
  const std::string names[] = {"Plane", "cylinder", std::string(255, 'p'), std::string(300, 'p')};
  for (const std::string &name : names) {
    SCOPED_TRACE(name.size());
    JournalFile file;
    // The same run of numbers follows each name, and the expected code is about the kind, so the
    // name has to be judged before the fields are.
    TextReader *reader = file.reader_of(name + " 0 0 0 0 0 1 0 0 0 0 ");
    EXPECT_EQ(raised_code([&] { read_back(reader); }), MSG_SURFACE_KIND_UNKNOWN);
  }
}

TEST(SurfaceJournal, DegenerateDefinitionsAreRefused) {
  struct Case {
    const char *text;
    int code;
  };
  // The refusals come from two levels. Text that cannot be read as the needed numbers, such as nan
  // or a torus that stops after its first radius, is bad input. Numbers that read well but define
  // no surface, such as a zero normal, a zero radius or a cone angle pair of 0 and 0, get the code
  // of their own kind.
  const Case cases[] = {
      {"plane 0 0 0  0 0 0  1 0 0  0 ", MSG_SURFACE_PLANE_ZERO_NORMAL},
      {"torus 0 0 0  0 0 0  3 1  1 0 0  0 ", MSG_SURFACE_TORUS_ZERO_AXIS},
      {"sphere 0 0 0  0  1 0 0  0 0 1  0 ", MSG_SURFACE_RADIUS},
      {"sphere 0 0 0  nan  1 0 0  0 0 1  0 ", MSG_REPLAY_BAD_INPUT},
      {"cone 0 0 0  0 0 1  1 0 0  1  0 0  0 ", MSG_SURFACE_CONE_ANGLE},
      {"torus 0 0 0  0 0 1  3 ", MSG_REPLAY_BAD_INPUT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    JournalFile file;
    TextReader *reader = file.reader_of(c.text);
    EXPECT_EQ(raised_code([&] { read_back(reader); }), c.code);
  }
}

TEST(SurfaceKindRegistry, LookupsByCodeAndName) {
  // The null kind answers null by code and by name; the kinds without a stream form refuse.
  EXPECT_EQ(surface_kind_restore_by_code(SURFACE_KIND_NULL), nullptr);
  EXPECT_EQ(surface_kind_restore_by_name(SURFACE_KIND_NULL_NAME), nullptr);
  // No kind is registered under 99, so the lookup fails, unlike the null kind above, which is
  // known and answers null.
  EXPECT_EQ(raised_code([] { surface_kind_restore_by_code(99); }), MSG_SURFACE_KIND_UNKNOWN);
  EXPECT_EQ(raised_code([] { surface_kind_restore_by_name(nullptr); }),
            MSG_SURFACE_KIND_UNKNOWN);
  // The registered name is in lower case, and the lookup does not fold case.
  EXPECT_EQ(raised_code([] { surface_kind_restore_by_name("TORUS"); }),
            MSG_SURFACE_KIND_UNKNOWN);
  // Every analytic kind is registered under the name it answers.
  for (const auto &make : journal_cases()) {
    const std::unique_ptr<SurfaceDef> def = make();
    bool found = false;
    // Code and name must match on the same node. Finding them on two different nodes would mean
    // that a lookup by code and one by name give different kinds.
    for (const SurfaceKindNode *node = g_surface_kind_list; node != nullptr; node = node->next)
      if (node->code == def->kind() && std::string(node->name) == def->kind_name()) found = true;
    EXPECT_TRUE(found) << def->kind_name();
  }
}

TEST(SurfaceKindRegistry, AnUnregisteredNodeIsNoLongerFound) {
  // Constructing the node is enough to put it in the global list. It has no restore functions, so
  // a lookup finds it and reports a missing form, which differs from the error for an unknown
  // code.
  SurfaceKindNode node(77, "scratch_kind", nullptr, nullptr);
  EXPECT_EQ(raised_code([] { surface_kind_restore_by_code(77); }), MSG_STREAM_NO_FORM);
  // The node lives on this test's stack while the list is global. It has to be taken out before
  // the function returns, or the list would keep a pointer to a dead object.
  node.unregister();
  EXPECT_EQ(raised_code([] { surface_kind_restore_by_code(77); }), MSG_SURFACE_KIND_UNKNOWN);
  node.unregister();  // not in the list: nothing changes
}

}  // namespace
