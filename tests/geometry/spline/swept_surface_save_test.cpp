// Saved and journal forms of the swept spline surfaces (revolved and translational): equal from
// version 103, the spline alone with its warning before; the journal reads back equal.

#include <memory>
#include <string>

#include "geometry/spline/exact_spline_surface_impl.h"
#include "geometry/spline/spline_curve_impl.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "runtime/error.h"
#include "runtime/message_codes.h"
#include "spline/surfaces/spline_surface_data.h"
#include "tests/geometry/entities/entity_save_test_support.h"
#include "tests/geometry/journal_file.h"
#include "tests/geometry/spline/spline_curve_fixtures.h"
#include "tests/geometry/spline/spline_curve_pair_holder.h"
#include "tests/geometry/spline/swept_surface_fixtures.h"

namespace {

// Drives each swept surface kind, one row of a table, through the model file and the journal.
// holder_of hangs the surface on a curve, the entity support turns the holder into bytes and back,
// and restored_surface digs the surface out again for comparison. What is expected splits at
// version 103: the row's own class and equality from there on, the plain spline class and the
// row's warning before. The warning list is shared state, so it has to be cleared before each save
// and read straight after it.
struct SweptKind {
  const char *name;
  SplineSurfaceDef (*make)();
  const char *class_name;
  int old_version_warning;  // raised when the file is older than 103
};

// A lambda without captures converts to the plain function pointer in make; the revolved row needs
// one because its maker takes a profile.
const SweptKind k_swept_kinds[] = {
    {"revolved", [] { return swept_fixture::revolved(swept_fixture::revolved_profile()); },
     REVOLVED_SPLINE_SURFACE_CLASS_NAME, MSG_PROC_SURFACE_REVOLVED_EXACT_OLD},
    {"translational", swept_fixture::swept_circle, TRANSLATIONAL_SPLINE_SURFACE_CLASS_NAME,
     MSG_PROC_SURFACE_SWEPT_EXACT_OLD},
};

// A curve on the surface carries the surface into the model file.
SplineCurvePairHolder *holder_of(const SplineSurfaceDef &surface) {
  auto *holder = new SplineCurvePairHolder;
  holder->first =
      new SplineCurveDef(spline_fixture::open_cubic(), 0.0, &surface, nullptr, nullptr, nullptr);
  return holder;
}

// Both casts are unchecked and hold only for a holder shaped like the one holder_of builds, where
// the surface was the first of the two surfaces given to the curve.
const SplineSurfaceDef *restored_surface(const SplineCurvePairHolder *holder) {
  const auto *curve = static_cast<const SplineCurveDef *>(holder->first);
  return static_cast<const SplineSurfaceDef *>(curve->implementation()->surface1);
}

// Compares 11 by 11 points, ends included, at the same parameters in both splines, so a copy with
// the same shape but another parametrisation fails. The ranges come from b.
void expect_same_spline(SplineSurfaceData *a, SplineSurfaceData *b) {
  Interval ur, vr;
  SplineSurfaceData::u_range(ur, b);
  SplineSurfaceData::v_range(vr, b);
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j) {
      const Param2 uv(ur.interpolate(i / 10.0), vr.interpolate(j / 10.0));
      Point3 p, q;
      SplineSurfaceData::point_at(p, uv, a);
      SplineSurfaceData::point_at(q, uv, b);
      EXPECT_LT(distance(p, q), 1e-14);
    }
}

class SweptSurfaceSaveTest : public entity_save_test::EntitySaveTest {};

TEST_P(SweptSurfaceSaveTest, RestoresEqualFrom103AndAsItsSplineBefore) {
  const int version = 100 + GetParam().minor;
  for (const SweptKind &kind : k_swept_kinds) {
    SCOPED_TRACE(kind.name);
    const SplineSurfaceDef surface = kind.make();
    // Cleared after the surface is made, so that a warning from making it or from the previous
    // kind is not taken for one from this save.
    clear_warnings();
    const std::string bytes = entity_save_test::save_one(holder_of(surface), GetParam().text);
    int *codes = nullptr;
    const int count = get_warnings(&codes);
    // codes is read only when count is above zero, since it starts null. Minor 2 gives version 102
    // and expects the row's warning; minor 3 gives 103 and expects 0, meaning no warning.
    EXPECT_EQ(count > 0 ? codes[0] : 0, version < 103 ? kind.old_version_warning : 0);
    const auto *back =
        static_cast<SplineCurvePairHolder *>(entity_save_test::restore_one(bytes, GetParam().text));
    ASSERT_NE(back, nullptr);
    const SplineSurfaceDef *restored = restored_surface(back);
    ASSERT_NE(restored, nullptr);
    ASSERT_NE(restored->implementation(), nullptr);
    if (version >= 103) {
      EXPECT_STREQ(restored->implementation()->class_name(), kind.class_name);
      EXPECT_EQ(restored->equals(&surface), 1);
      EXPECT_EQ(restored->fit_tolerance(), surface.fit_tolerance());
    } else {
      // The spline alone, point for point (the record does not keep which direction is
      // rational, only the weights).
      EXPECT_STREQ(restored->implementation()->class_name(), EXACT_SPLINE_SURFACE_CLASS_NAME);
      // The original goes second because the second argument supplies the sampled ranges.
      expect_same_spline(restored->spline(), surface.spline());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryEncodingAndVersion, SweptSurfaceSaveTest,
                         ::testing::ValuesIn(entity_save_test::k_encodings),
                         entity_save_test::encoding_test_name);

TEST(SweptSurface, JournalReadsBackEqual) {
  // The revolved case is a torus: a circle turned about an axis it does not meet.
  const SplineSurfaceDef surfaces[] = {
      swept_fixture::revolved(
          swept_fixture::circle(Point3(3, 0, 0), UnitVector3(0, 1, 0), Vector3(1, 0, 0))),
      swept_fixture::swept_circle()};
  for (const SplineSurfaceDef &surface : surfaces) {
    SCOPED_TRACE(surface.implementation()->class_name());
    JournalFile file;
    surface_def_journal_write(file.writer(), &surface);
    SurfaceDef *read = nullptr;
    surface_def_restore_text(file.reader(), &read);
    // Takes ownership before the assertions, so that an early return still frees the surface.
    std::unique_ptr<SurfaceDef> restored(read);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->equals(&surface), 1);
  }
}

}  // namespace
