// Saved and journal forms of spline curve definitions: every implementation kind at every model
// version in every encoding, old records read back as the kinds the choice rule gives, shared
// implementations restored shared, and class names no registration carries.

#include <cstring>
#include <memory>
#include <string>

#include "geometry/spline/exact_spline_curve_impl.h"
#include "geometry/spline/intersection_curve_impl.h"
#include "geometry/spline/surface_curve_impl.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "tests/geometry/curves/curve_test_support.h"
#include "tests/geometry/entities/entity_save_test_support.h"
#include "tests/geometry/journal_file.h"
#include "tests/geometry/spline/spline_curve_fixtures.h"
#include "tests/geometry/spline/spline_curve_pair_holder.h"

// Each test sends spline curve definitions through a save and a restore, or a journal write and
// read, and checks what comes back by equality, sense and class name. One table of builders feeds
// both the parameterised model file test and the journal test, and the pair holder carries up to
// two definitions through a file. Two further tests present a class name without registration,
// once in a journal and once in binary bytes, and check the code raised. The type code has
// external linkage, as the holder's traits take its address at compile time.
int g_type_spline_curve_pair_holder = TYPE_CODE_UNREGISTERED;
DEF_PAIR_HOLDER_DEFINE(SplineCurvePairHolder);

namespace {

using entity_save_test::encoding_test_name;
using entity_save_test::k_encodings;
using entity_save_test::restore_one;
using entity_save_test::save_one;

// Kinds whose records keep every field at every version (a plane's u axis is not written before
// 103).
const ConeDef k_cylinder =
    spline_fixture::cylinder(Point3(0, 0, 0), UnitVector3(0, 0, 1), Vector3(1, 0, 0));
// About the x axis, where k_cylinder runs about z. The fixture cubic starts at the origin, on both
// axes, so it lies on neither cylinder: the tests compare stored fields, not fit.
const ConeDef k_crossing =
    spline_fixture::cylinder(Point3(0, 0, 0), UnitVector3(1, 0, 0), Vector3(0, 1, 0));

struct KindCase {
  const char *name;
  SplineCurveImpl *(*make)();
  // The class name restored from a file of a version before 105 (surface curves on the second
  // surface come back on the first).
  const char *class_name;
};

// The return types are spelled out because a lambda converts only to a function pointer with the
// same return type, and each body creates a different derived class.
const KindCase k_kinds[] = {
    {"exact", [] () -> SplineCurveImpl * { return new ExactSplineCurveImpl(spline_fixture::open_cubic(), &k_cylinder, nullptr, nullptr, nullptr); },
     EXACT_SPLINE_CURVE_CLASS_NAME},
    {"intersection", [] () -> SplineCurveImpl * { return new IntersectionCurveImpl(spline_fixture::open_cubic(), 1e-3, &k_cylinder, &k_crossing, nullptr, nullptr); },
     INTERSECTION_CURVE_CLASS_NAME},
    {"surface side 1", [] () -> SplineCurveImpl * { return new SurfaceCurveImpl(spline_fixture::open_cubic(), 1e-3, &k_cylinder, nullptr, 1); },
     SURFACE_CURVE_CLASS_NAME},
    {"surface side 0", [] () -> SplineCurveImpl * { return new SurfaceCurveImpl(spline_fixture::open_cubic(), 1e-3, &k_cylinder, nullptr, 0); },
     SURFACE_CURVE_CLASS_NAME},
};

class SplineCurveSaveTest : public entity_save_test::EntitySaveTest {
 protected:
  // Writes and reads with the same text flag. The cast is unchecked and holds because the single
  // object saved is a SplineCurvePairHolder.
  SplineCurvePairHolder *round_trip(SplineCurvePairHolder *holder) {
    const std::string bytes = save_one(holder, GetParam().text);
    return static_cast<SplineCurvePairHolder *>(restore_one(bytes, GetParam().text));
  }
};

TEST_P(SplineCurveSaveTest, EveryKindRestoresEqual) {
  // The parameter holds the minor number alone: 4 gives 104, 5 gives 105.
  const int version = 100 + GetParam().minor;
  for (const KindCase &kind : k_kinds) {
    SCOPED_TRACE(kind.name);
    SplineCurveDef original(kind.make());
    // Reversed before the save, so that a restore that lost the sense would show.
    original.reverse();
    auto *holder = new SplineCurvePairHolder;
    // The holder gets a clone, as original lives on the stack and is still needed for the
    // comparison.
    holder->first = original.clone();
    const SplineCurvePairHolder *back = round_trip(holder);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->first, nullptr);
    const auto *restored = static_cast<const SplineCurveDef *>(back->first);
    ASSERT_NE(restored->implementation(), nullptr);
    EXPECT_TRUE(restored->is_reversed());
    EXPECT_STREQ(restored->implementation()->class_name(), kind.class_name);
    // Only the row's name tells the two surface curve rows apart; their class names are the same.
    const bool side0 = std::strcmp(kind.name, "surface side 0") == 0;
    if (!side0 || version >= 105) {
      EXPECT_EQ(restored->equals(&original), 1);
    } else {
      // Read back on the first surface, the same surface and curve.
      const auto *impl = static_cast<const SurfaceCurveImpl *>(restored->implementation());
      // The side differs from the one saved, so the definitions cannot be compared as wholes; the
      // fields are checked singly.
      EXPECT_EQ(impl->side, 1);
      ASSERT_NE(impl->surface1, nullptr);
      EXPECT_EQ(impl->surface1->equals(&k_cylinder), 1);
      EXPECT_EQ(impl->surface2, nullptr);
      // Tolerance 0 asks for the spline data back exactly, in the text encodings too.
      EXPECT_EQ(SplineCurveData::equals(impl->spline, original.spline(), 0.0), 1);
    }
  }
}

TEST_P(SplineCurveSaveTest, TwoHandlesOfOneImplementationRestoreSharedFrom104) {
  SplineCurveDef original(spline_fixture::open_cubic(), 0.0, nullptr, nullptr, nullptr, nullptr);
  auto *holder = new SplineCurvePairHolder;
  holder->first = original.clone();
  holder->second = original.clone();
  const SplineCurvePairHolder *back = round_trip(holder);
  ASSERT_NE(back, nullptr);
  const auto *a = static_cast<const SplineCurveDef *>(back->first);
  const auto *b = static_cast<const SplineCurveDef *>(back->second);
  ASSERT_NE(a->implementation(), nullptr);
  EXPECT_EQ(a->equals(b), 1);
  // Equality is asked at every version run, identity of the implementation only from minor 4.
  if (GetParam().minor >= 4) {
    EXPECT_EQ(a->implementation(), b->implementation());
  }
}

INSTANTIATE_TEST_SUITE_P(EveryEncodingAndVersion, SplineCurveSaveTest,
                         ::testing::ValuesIn(k_encodings), encoding_test_name);

TEST(SplineCurveJournal, EveryKindReadsBackEqual) {
  for (const KindCase &kind : k_kinds) {
    SCOPED_TRACE(kind.name);
    SplineCurveDef original(kind.make());
    JournalFile file;
    curve_def_journal_write(file.writer(), &original);
    CurveDef *restored = nullptr;
    curve_def_restore_named(file.reader(), &restored);
    // The caller owns the restored definition; this deletes it at the end of each pass.
    std::unique_ptr<CurveDef> owner(restored);
    ASSERT_NE(restored, nullptr);
    // Holds for side 0 too: the journal keeps the side that model files before 105 do not.
    EXPECT_EQ(restored->equals(&original), 1);
  }
}

TEST(SplineCurveJournal, UnknownImplementationNameIs31002) {
  JournalFile file;
  // The record opens with a known definition kind, so reading gets as far as the implementation's
  // name and fails there.
  TextReader *reader = file.reader_of(std::string(SPLINE_CURVE_DEF_KIND_NAME) + " 0 DefNoSuchCurve ");
  CurveDef *restored = nullptr;
  EXPECT_EQ(raised_code([&] { curve_def_restore_named(reader, &restored); }),
            MSG_DEF_CLASS_NAME_UNKNOWN);
  EXPECT_EQ(restored, nullptr);
}

TEST(SplineCurveSaveBinary, UnknownImplementationNameIs31001) {
  // A plain TEST has no fixture to prepare the save, so version, encoding and change step are set
  // here first.
  change_abort_open_steps();
  set_save_version(1, 4);
  opt_save_untagged_binary.set_int(1);
  change_step_begin(0);
  SplineCurveDef original(spline_fixture::open_cubic(), 0.0, nullptr, nullptr, nullptr, nullptr);
  auto *holder = new SplineCurvePairHolder;
  holder->first = original.clone();
  std::string bytes = save_one(holder, 0);
  const std::string name = EXACT_SPLINE_CURVE_CLASS_NAME;
  // The class name stands in the bytes as plain characters, so it can be found and altered in
  // place.
  const std::size_t at = bytes.find(name);
  ASSERT_NE(at, std::string::npos);
  bytes[at + name.size() - 1] = 'X';  // same length, no registration carries it
  EXPECT_EQ(raised_code([&] { restore_one(bytes, 0); }), MSG_DEF_CLASS_UNKNOWN_BINARY);
  change_step_end(0, 1);
  ms_set_current(nullptr);
  g_save_version = 0;
}

}  // namespace
