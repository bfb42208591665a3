// Saved and journal forms of spline surface definitions: every model version in every encoding,
// the sense lost (with its warning) before version 103, implementations shared by two handles
// restored shared from 104, and class names no registration carries.

#include <memory>
#include <string>

#include "geometry/spline/exact_spline_surface_impl.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/surface_kind_node.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "spline/surfaces/spline_surface_data.h"
#include "tests/geometry/def_pair_holder.h"
#include "tests/geometry/entities/entity_save_test_support.h"
#include "tests/geometry/journal_file.h"
#include "tests/geometry/spline/spline_surface_fixtures.h"

// Puts surface handles through a write and a read and compares what comes back with the originals.
// The parameterised tests place one or two handles in a holder object, save it to bytes in the
// encoding under test and restore a new holder from those bytes; what they expect depends on the
// version's minor number. The journal tests write and read a bare handle through a file instead,
// and the last test searches printed text. The warning list is shared state: it is cleared before
// a save and read after the restore.
int g_type_spline_surface_pair_holder = TYPE_CODE_UNREGISTERED;

// A test-only model object with two surface definition fields.
struct SplineSurfacePairTraits {
  using Def = SurfaceDef;
  static constexpr const char *k_class_name = "SplineSurfacePairHolderTest";
  // Holds the variable's address, which is a constant expression; its value can still change at
  // run time.
  static constexpr int *k_type_code = &g_type_spline_surface_pair_holder;
  static void save(const SurfaceDef *def) { surface_def_save(def); }
  static SurfaceDef *restore() { return surface_def_restore(); }
  static SurfaceDef *clone(const SurfaceDef *def) { return surface_def_clone(def); }
};

using SplineSurfacePairHolder = DefPairHolder<SplineSurfacePairTraits>;

DEF_PAIR_HOLDER_DEFINE(SplineSurfacePairHolder);

namespace {

using entity_save_test::encoding_test_name;
using entity_save_test::k_encodings;
using entity_save_test::restore_one;
using entity_save_test::save_one;

// Scans the whole list, since other warnings may stand beside the wanted one; with a count of 0
// the pointer is never read.
bool warned(int code) {
  int *codes = nullptr;
  const int count = get_warnings(&codes);
  for (int i = 0; i < count; ++i)
    if (codes[i] == code) return true;
  return false;
}

class SplineSurfaceSaveTest : public entity_save_test::EntitySaveTest {
 protected:
  // The holder keeps the raw pointers it is given, so callers pass heap objects, never the address
  // of a local handle. Either may be null.
  const SplineSurfacePairHolder *round_trip(SurfaceDef *first, SurfaceDef *second) {
    auto *holder = new SplineSurfacePairHolder;
    holder->first = first;
    holder->second = second;
    // Without this, a warning left by an earlier pass of the caller's loop would count for this
    // one.
    clear_warnings();
    const std::string bytes = save_one(holder, GetParam().text);
    return static_cast<const SplineSurfacePairHolder *>(restore_one(bytes, GetParam().text));
  }
};

TEST_P(SplineSurfaceSaveTest, ReversedHandlesRestoreEqualFrom103AndExactWithoutSenseBefore) {
  // Minor 2 gives 102, so the sense is lost; minor 3 gives 103, so it is kept.
  const bool named = 100 + GetParam().minor >= 103;
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    SplineSurfaceDef original = spline_surface_fixture::sphere();
    if (reversed) original.reverse();
    const SplineSurfacePairHolder *back = round_trip(original.clone(), nullptr);
    ASSERT_NE(back, nullptr);
    // Checks both directions: a forward handle must not warn in any version, nor a reversed one
    // from 103.
    EXPECT_EQ(warned(MSG_SURFACE_REVERSED_NOT_SAVED), reversed && !named);
    EXPECT_EQ(back->second, nullptr);
    ASSERT_NE(back->first, nullptr);
    ASSERT_EQ(back->first->kind(), SURF_SPLINE);
    // The kind check above is what makes this downcast valid.
    const auto *restored = static_cast<const SplineSurfaceDef *>(back->first);
    ASSERT_NE(restored->implementation(), nullptr);
    EXPECT_STREQ(restored->implementation()->class_name(), EXACT_SPLINE_SURFACE_CLASS_NAME);
    EXPECT_EQ(restored->is_reversed(), reversed && named);
    EXPECT_EQ(SplineSurfaceData::equals(restored->spline(), original.spline(), 0.0), 1);
    EXPECT_EQ(restored->fit_tolerance(), EXACT_SPLINE_SURFACE_TOLERANCE);
  }
}

TEST_P(SplineSurfaceSaveTest, TwoHandlesOfOneImplementationRestoreSharedFrom104) {
  const SplineSurfaceDef original = spline_surface_fixture::saddle();
  SplineSurfaceDef reversed;
  original.reversed_copy(&reversed);
  const SplineSurfacePairHolder *back = round_trip(original.clone(), reversed.clone());
  ASSERT_NE(back, nullptr);
  const auto *a = static_cast<const SplineSurfaceDef *>(back->first);
  const auto *b = static_cast<const SplineSurfaceDef *>(back->second);
  ASSERT_NE(a->implementation(), nullptr);
  ASSERT_NE(b->implementation(), nullptr);
  EXPECT_EQ(a->equals(&original), 1);
  // Before 103 the second handle comes back unreversed, so only its implementation's presence is
  // checked.
  if (GetParam().minor >= 3) {
    EXPECT_EQ(b->equals(&reversed), 1);
  }
  // Version 103 may restore two equal but separate implementations, so pointer identity is
  // required only from minor 4.
  if (GetParam().minor >= 4) {
    EXPECT_EQ(a->implementation(), b->implementation());
  }
}

// An empty handle differs from a null field: the handle itself must come back, with a null
// implementation.
TEST_P(SplineSurfaceSaveTest, AHandleWithoutSurfaceRestoresWithoutOne) {
  const SplineSurfacePairHolder *back = round_trip(new SplineSurfaceDef, nullptr);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->first, nullptr);
  EXPECT_EQ(static_cast<const SplineSurfaceDef *>(back->first)->implementation(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(EveryEncodingAndVersion, SplineSurfaceSaveTest,
                         ::testing::ValuesIn(k_encodings), encoding_test_name);

TEST(SplineSurfaceJournal, HandlesReadBackEqual) {
  SplineSurfaceDef reversed = spline_surface_fixture::saddle();
  reversed.reverse();
  const SplineSurfaceDef cases[] = {spline_surface_fixture::sphere(), reversed, SplineSurfaceDef()};
  for (const SplineSurfaceDef &original : cases) {
    SCOPED_TRACE(original.is_reversed());
    JournalFile file;
    surface_def_journal_write(file.writer(), &original);
    SurfaceDef *restored = nullptr;
    surface_def_restore_text(file.reader(), &restored);
    // Takes ownership before the assertions, because a failing ASSERT returns from the test at
    // once.
    std::unique_ptr<SurfaceDef> owner(restored);
    ASSERT_NE(restored, nullptr);
    ASSERT_EQ(restored->kind(), SURF_SPLINE);
    const auto *def = static_cast<const SplineSurfaceDef *>(restored);
    EXPECT_EQ(def->is_reversed(), original.is_reversed());
    EXPECT_EQ(def->implementation() == nullptr, original.implementation() == nullptr);
    if (original.implementation() != nullptr) {
      EXPECT_EQ(restored->equals(&original), 1);
    }
  }
}

// The kind name is a real one, so the error comes from the class name after it; the output pointer
// must stay null.
TEST(SplineSurfaceJournal, UnknownImplementationNameIs31002) {
  JournalFile file;
  TextReader *reader =
      file.reader_of(std::string(SPLINE_SURFACE_DEF_KIND_NAME) + " 0 DefNoSuchSurface ");
  SurfaceDef *restored = nullptr;
  EXPECT_EQ(raised_code([&] { surface_def_restore_text(reader, &restored); }),
            MSG_DEF_CLASS_NAME_UNKNOWN);
  EXPECT_EQ(restored, nullptr);
}

// Both handles print into one file: the reversed saddle supplies the first three phrases, the
// empty handle the last.
TEST(SplineSurfaceDebugPrint, NamesSenseImplementationAndTolerance) {
  SplineSurfaceDef s = spline_surface_fixture::saddle();
  s.reverse();
  FILE *file = std::tmpfile();
  s.debug_print("S", file);
  SplineSurfaceDef().debug_print("E", file);
  // A stream needs repositioning between writing and reading.
  std::rewind(file);
  std::string text;
  // c stays an int until EOF is ruled out, so a byte of 255 cannot end the loop early.
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text.push_back(static_cast<char>(c));
  std::fclose(file);
  EXPECT_NE(text.find("reversed"), std::string::npos);
  EXPECT_NE(text.find(EXACT_SPLINE_SURFACE_CLASS_NAME), std::string::npos);
  EXPECT_NE(text.find("fit tolerance"), std::string::npos);
  EXPECT_NE(text.find("no implementation"), std::string::npos);
}

}  // namespace
