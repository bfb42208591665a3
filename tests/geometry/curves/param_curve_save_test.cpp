// Saved and journal forms of parameter-space curve definitions: both implementation kinds at every
// model version in every encoding, records older than the shared form read back as splines where
// the curve was, handles of one implementation restored shared, and class names no registration
// carries.

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "geometry/curves/param_curve_def.h"
#include "geometry/curves/spline_param_curve_impl.h"
#include "geometry/spline/handle_param_curve_impl.h"
#include "model/files/shared_def.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "tests/geometry/curves/param_curve_fixtures.h"
#include "tests/geometry/def_pair_holder.h"
#include "tests/geometry/entities/entity_save_test_support.h"
#include "tests/geometry/journal_file.h"

// Stands ahead of the traits because k_type_code takes its address as a constant expression, which
// needs an object of static storage already declared.
extern int g_type_param_curve_pair_holder;
int g_type_param_curve_pair_holder = TYPE_CODE_UNREGISTERED;

namespace {

// A parameter-curve field as its holders read it: the class name, then the fields.
ParamCurveDef *read_param_curve_field() {
  // One char more than the longest name, for the terminating zero.
  char name[DEF_NAME_MAX + 1];
  ms_read_name(name, sizeof name);
  // A null field is its name alone. Going on to restore the fields here would eat the start of
  // whatever follows, such as the holder's second field.
  if (std::strcmp(name, DEF_NULL_NAME) == 0) return nullptr;
  // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void. A wrong
  // name is reported and the read still goes on.
  EXPECT_STREQ(name, PARAM_CURVE_DEF_CLASS_NAME);
  return param_curve_def_restore();
}

}  // namespace

// A test-only model object with two parameter-curve fields.
struct ParamCurvePairTraits {
  using Def = ParamCurveDef;
  static constexpr const char *k_class_name = "ParamCurvePairHolderTest";
  static constexpr int *k_type_code = &g_type_param_curve_pair_holder;
  // Null is passed straight through, as holders save their empty fields by the same call. The
  // saved form must open with the class name or the null name, since read_param_curve_field reads
  // that first.
  static void save(const ParamCurveDef *def) { param_curve_def_save(def); }
  static ParamCurveDef *restore() { return read_param_curve_field(); }
  static ParamCurveDef *clone(const ParamCurveDef *def) {
    return def == nullptr ? nullptr : new ParamCurveDef(*def);
  }
};

using ParamCurvePairHolder = DefPairHolder<ParamCurvePairTraits>;

// Kept between the two unnamed namespaces: the macro writes explicit specialisations of a global
// template's statics, and these cannot be placed inside an unnamed namespace.
DEF_PAIR_HOLDER_DEFINE(ParamCurvePairHolder);

namespace {

using entity_save_test::encoding_test_name;
using entity_save_test::k_encodings;
using entity_save_test::restore_one;
using entity_save_test::save_one;

// Compared with 100 + minor, the major version being 1 in these tests: minor 5 gives 105 and the
// shared form, minors 2 to 4 give the older record.
constexpr int SHARED_FORM_VERSION = 105;
const ConeDef k_cylinder =
    spline_fixture::cylinder(Point3(0, 0, 0), UnitVector3(0, 0, 1), Vector3(1, 0, 0));
// Both parts are exact in binary, so the offset can be compared with EXPECT_EQ after a round trip.
const ParamVec2 k_offset(0.5, -0.25);

// The definition is made by a function and not stored, because the tests shift and reverse what
// they get. Each call hands out a fresh one.
struct KindCase {
  const char *name;
  ParamCurveDef (*make)();
  const char *class_name;
};

const KindCase k_kinds[] = {
    {"spline",
     [] { return ParamCurveDef(param_curve_fixture::open_cubic(), 1e-3, &k_cylinder); },
     SPLINE_PARAM_CURVE_CLASS_NAME},
    {"spline periodic",
     [] { return ParamCurveDef(param_curve_fixture::seam_line(0.5), 0.0, &k_cylinder); },
     SPLINE_PARAM_CURVE_CLASS_NAME},
    {"handle side 1",
     [] {
       // Surface and parameter curve fill the first of each pair of slots, and 1 selects them. The
       // spline curve is a local, so the returned definition has to keep alive whatever it needs
       // from it.
       const SplineCurveDef curve(spline_fixture::open_cubic(), 1e-3, &k_cylinder, nullptr,
                                  param_curve_fixture::open_cubic(), nullptr);
       return ParamCurveDef(&curve, 1);
     },
     HANDLE_PARAM_CURVE_CLASS_NAME},
    {"handle side 0",
     [] {
       // The mirror of the case above: the first slots are null, the second ones are filled, and 2
       // selects them.
       const SplineCurveDef curve(spline_fixture::open_cubic(), 0.0, nullptr, &k_cylinder, nullptr,
                                  param_curve_fixture::open_cubic());
       return ParamCurveDef(&curve, 2);
     },
     HANDLE_PARAM_CURVE_CLASS_NAME},
};

// The same points at parameters across the range.
void expect_same_curve(const ParamCurveDef &a, const ParamCurveDef &b) {
  Interval ra, rb;
  a.param_range(&ra);
  b.param_range(&rb);
  // The ends must agree exactly, because the samples below are placed on the range of a and used
  // for both curves.
  EXPECT_EQ(ra.low, rb.low);
  EXPECT_EQ(ra.high, rb.high);
  // Nine samples with both ends included: on a range from 0 to 1 they fall at 0, 0.125, 0.25 and
  // so on to 1.
  for (int i = 0; i <= 8; ++i) {
    const double s = ra.low + (ra.high - ra.low) * i / 8.0;
    Param2 p, q;
    a.uv_at(&p, s);
    b.uv_at(&q, s);
    // A small tolerance and not equality, since a curve whose offset was worked into its spline
    // may differ by rounding.
    EXPECT_LT(std::hypot(p.u - q.u, p.v - q.v), 1e-12) << s;
  }
  EXPECT_EQ(a.fit_tolerance(), b.fit_tolerance());
  // A failed ASSERT leaves only this helper, not the calling test. It is needed here to keep the
  // next line from dereferencing null.
  ASSERT_NE(b.surface(), nullptr);
  EXPECT_EQ(b.surface()->equals(a.surface()), 1);
}

class ParamCurveSaveTest : public entity_save_test::EntitySaveTest {
 protected:
  // The holder is never deleted here: it belongs to the step the fixture opened and goes with it.
  ParamCurvePairHolder *round_trip(ParamCurvePairHolder *holder) {
    const std::string bytes = save_one(holder, GetParam().text);
    // The cast checks nothing. It relies on the bytes holding the one holder just saved, and a
    // null result stays null for the caller to assert on.
    return static_cast<ParamCurvePairHolder *>(restore_one(bytes, GetParam().text));
  }
};

TEST_P(ParamCurveSaveTest, EveryKindRestoresTheSameCurve) {
  const int version = 100 + GetParam().minor;
  for (const KindCase &kind : k_kinds) {
    SCOPED_TRACE(kind.name);
    ParamCurveDef original = kind.make();
    // Source and result are the same object, so the shift is made in place. With the reversal
    // below, neither offset nor sense is left at its initial value, and losing either shows.
    original.shifted(&original, &k_offset);
    original.reverse();
    auto *holder = new ParamCurvePairHolder;
    // The holder owns and deletes its field, so it gets a copy and the original stays available
    // for the comparison.
    holder->first = new ParamCurveDef(original);
    const ParamCurvePairHolder *back = round_trip(holder);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->second, nullptr);
    ASSERT_NE(back->first, nullptr);
    const ParamCurveDef &restored = *back->first;
    ASSERT_NE(restored.implementation(), nullptr);
    EXPECT_TRUE(restored.is_reversed());
    // Compares evaluated points, so it holds for both record forms although they keep the offset
    // in different places.
    expect_same_curve(original, restored);
    if (version >= SHARED_FORM_VERSION) {
      EXPECT_STREQ(restored.implementation()->class_name(), kind.class_name);
      EXPECT_EQ(restored.implementation()->equals(original.implementation()), 1);
      EXPECT_EQ(restored.offset().du, k_offset.du);
      EXPECT_EQ(restored.offset().dv, k_offset.dv);
    } else {
      // The older record holds a spline where the offset put the curve.
      EXPECT_STREQ(restored.implementation()->class_name(), SPLINE_PARAM_CURVE_CLASS_NAME);
      // The offset is already in the spline's own points; restoring it as well would shift the
      // curve twice.
      EXPECT_EQ(restored.offset().du, PARAM_CURVE_DEFAULT_OFFSET);
      EXPECT_EQ(restored.offset().dv, PARAM_CURVE_DEFAULT_OFFSET);
    }
  }
}

TEST_P(ParamCurveSaveTest, TwoHandlesOfOneImplementationRestoreShared) {
  const ParamCurveDef original(param_curve_fixture::open_cubic(), 1e-3, &k_cylinder);
  auto *holder = new ParamCurvePairHolder;
  holder->first = new ParamCurveDef(original);
  holder->second = new ParamCurveDef(original);
  // Only the second handle is reversed, which shows that the sense belongs to the handle and not
  // to the shared implementation.
  holder->second->reverse();
  const ParamCurvePairHolder *back = round_trip(holder);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->first, nullptr);
  ASSERT_NE(back->second, nullptr);
  EXPECT_FALSE(back->first->is_reversed());
  EXPECT_TRUE(back->second->is_reversed());
  if (100 + GetParam().minor >= SHARED_FORM_VERSION) {
    EXPECT_EQ(back->first->implementation(), back->second->implementation());
  }
}

// The name function is needed because test names may not hold blanks: "text 105" becomes text_105.
INSTANTIATE_TEST_SUITE_P(EveryEncodingAndVersion, ParamCurveSaveTest,
                         ::testing::ValuesIn(k_encodings), encoding_test_name);

TEST(ParamCurveJournal, EveryKindReadsBackEqual) {
  for (const KindCase &kind : k_kinds) {
    SCOPED_TRACE(kind.name);
    ParamCurveDef original = kind.make();
    original.shifted(&original, &k_offset);
    original.reverse();
    // A new journal for each kind, so that a read left incomplete by one cannot upset the next.
    JournalFile file;
    param_curve_def_journal_write(file.writer(), &original);
    std::unique_ptr<ParamCurveDef> restored(param_curve_def_journal_read(file.reader()));
    ASSERT_NE(restored, nullptr);
    ASSERT_NE(restored->implementation(), nullptr);
    // Unlike the older model records, the journal keeps the kind: a handle comes back as a handle
    // and not as a spline.
    EXPECT_STREQ(restored->implementation()->class_name(), kind.class_name);
    EXPECT_EQ(restored->implementation()->equals(original.implementation()), 1);
    EXPECT_TRUE(restored->is_reversed());
    EXPECT_EQ(restored->offset().du, k_offset.du);
    EXPECT_EQ(restored->offset().dv, k_offset.dv);
  }
}

TEST(ParamCurveJournal, NullDefinitionAndNullImplementation) {
  JournalFile file;
  TextWriter *writer = file.writer();
  param_curve_def_journal_write(writer, nullptr);
  // Separates the two records, which are then read back in the order written.
  text_write_string(writer, " ");
  const ParamCurveDef empty;
  param_curve_def_journal_write(writer, &empty);
  TextReader *reader = file.reader();
  // The two nulls are different: no definition reads back as a null pointer, a definition without
  // implementation as an object.
  EXPECT_EQ(param_curve_def_journal_read(reader), nullptr);
  std::unique_ptr<ParamCurveDef> restored(param_curve_def_journal_read(reader));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->implementation(), nullptr);
}

TEST(ParamCurveJournal, UnknownImplementationNameIs31002) {
  JournalFile file;
  TextReader *reader =
      file.reader_of(std::string(PARAM_CURVE_DEF_CLASS_NAME) + " 0 DefNoSuchParamCurve 0 0 ");
  // The delete frees the result should the read return without raising, so a failing test does not
  // leak.
  EXPECT_EQ(raised_code([&] { delete param_curve_def_journal_read(reader); }),
            MSG_DEF_CLASS_NAME_UNKNOWN);
}

TEST(ParamCurveSaveBinary, UnknownImplementationNameIs31001) {
  change_abort_open_steps();
  // Version 105, because only the shared form names the implementation's class in the record.
  set_save_version(1, 5);
  opt_save_untagged_binary.set_int(1);
  change_step_begin(0);
  auto *holder = new ParamCurvePairHolder;
  holder->first = new ParamCurveDef(param_curve_fixture::open_cubic(), 1e-3, &k_cylinder);
  std::string bytes = save_one(holder, 0);
  const std::string name = SPLINE_PARAM_CURVE_CLASS_NAME;
  const std::size_t at = bytes.find(name);
  ASSERT_NE(at, std::string::npos);
  bytes[at + name.size() - 1] = 'X';  // same length, no registration carries it
  EXPECT_EQ(raised_code([&] { restore_one(bytes, 0); }), MSG_DEF_CLASS_UNKNOWN_BINARY);
  // Ends the step as the fixture's TearDown does; this plain TEST has no fixture to do it.
  change_step_end(0, 1);
  ms_set_current(nullptr);
  g_save_version = 0;
}

}  // namespace
