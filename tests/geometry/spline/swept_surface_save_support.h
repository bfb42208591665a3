#pragma once
// The saved and journal forms of a swept spline surface, checked the same way for every kind: a
// curve on the surface carries it into the model file, and a version before 103 keeps only its
// spline.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "geometry/spline/exact_spline_surface_impl.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_curve_impl.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "runtime/messages/error.h"
#include "spline/surfaces/spline_surface_data.h"
#include "tests/geometry/entities/entity_save_test_support.h"
#include "tests/geometry/journal_file.h"
#include "tests/geometry/spline/spline_curve_fixtures.h"
#include "tests/geometry/spline/spline_curve_pair_holder.h"

namespace swept_save {

// A curve on the surface carries the surface into the model file.
inline SplineCurvePairHolder *holder_of(const SplineSurfaceDef &surface) {
  auto *holder = new SplineCurvePairHolder;
  holder->first =
      new SplineCurveDef(spline_fixture::open_cubic(), 0.0, &surface, nullptr, nullptr, nullptr);
  return holder;
}

inline const SplineSurfaceDef *restored_surface(const SplineCurvePairHolder *holder) {
  const auto *curve = static_cast<const SplineCurveDef *>(holder->first);
  return static_cast<const SplineSurfaceDef *>(curve->implementation()->surface1);
}

inline void expect_same_spline(SplineSurfaceData *a, SplineSurfaceData *b) {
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

// Saves the surface in the encoding and restores it: before 103 the warning old_warning and the
// spline alone, point for point; from 103 no warning and an equal surface of class_name. The
// restored surface goes to *restored when given, null where a check failed on the way.
inline void expect_round_trip(const SplineSurfaceDef &surface, const entity_save_test::Encoding &encoding,
                              int old_warning, const char *class_name,
                              const SplineSurfaceDef **restored = nullptr) {
  if (restored != nullptr) *restored = nullptr;
  const int version = 100 + encoding.minor;
  clear_warnings();
  const std::string bytes = entity_save_test::save_one(holder_of(surface), encoding.text);
  int *codes = nullptr;
  const int count = get_warnings(&codes);
  EXPECT_EQ(count > 0 ? codes[0] : 0, version < 103 ? old_warning : 0);
  const auto *back = static_cast<SplineCurvePairHolder *>(entity_save_test::restore_one(bytes, encoding.text));
  ASSERT_NE(back, nullptr);
  const SplineSurfaceDef *surface_back = restored_surface(back);
  ASSERT_NE(surface_back, nullptr);
  ASSERT_NE(surface_back->implementation(), nullptr);
  if (version >= 103) {
    EXPECT_STREQ(surface_back->implementation()->class_name(), class_name);
    EXPECT_EQ(surface_back->equals(&surface), 1);
  } else {
    // The spline alone, point for point (the record does not keep which direction is
    // rational, only the weights).
    EXPECT_STREQ(surface_back->implementation()->class_name(), EXACT_SPLINE_SURFACE_CLASS_NAME);
    expect_same_spline(surface_back->spline(), surface.spline());
  }
  if (restored != nullptr) *restored = surface_back;
}

// The journal form reads back equal.
inline void expect_journal_reads_back_equal(const SplineSurfaceDef &surface) {
  JournalFile file;
  surface_def_journal_write(file.writer(), &surface);
  SurfaceDef *read = nullptr;
  surface_def_restore_text(file.reader(), &read);
  std::unique_ptr<SurfaceDef> restored(read);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->equals(&surface), 1);
}

}  // namespace swept_save
