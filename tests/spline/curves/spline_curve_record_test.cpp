/*
 * Writes curve holders through the model stream or the journal, reads them back and compares them
 * with the originals, and feeds hand-written records to the restore code to see which error each
 * one raises. The stream tests depend on three pieces of global state: the current stream, the
 * save version and the restore version. These must be set before a record is written or read, and
 * the helpers put the version numbers back afterwards. Exact comparison is used wherever the
 * storage kind survives the trip, and sampled points are compared in every case where a curve
 * comes back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "model/files/text_reader.h"
#include "model/files/text_writer.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "spline/curves/spl_curve_record.h"
#include "tests/spline/curves/spline_test_fixtures.h"

using namespace splgeom;

namespace {

constexpr Encoding ENCODINGS[] = {Encoding::TEXT, Encoding::BINARY, Encoding::TAGGED};
// The layout changes within this range: a 102 record opens with seven numbers, while a 105 record
// opens with words such as "polynomial 3 open".
constexpr int VERSIONS[] = {101, 102, 103, 104, 105};

TEST(SplineCurveRecord, HoldersRoundTripInEveryVersionAndEncoding) {
  std::vector<HolderKind> cases(std::begin(HOLDER_KINDS), std::end(HOLDER_KINDS));
  cases.push_back({"periodic circle of radius 1.5", [] { return circle_holder(1.5); }});
  // This is a holder whose curve is null, not a null holder, so reading h->curve below is valid.
  cases.push_back({"no curve", [] { return SplineCurveData::make(nullptr, CLOSURE_OPEN); }});
  for (const HolderKind &c : cases)
    for (Encoding e : ENCODINGS)
      for (int version : VERSIONS) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(static_cast<int>(e));
        SCOPED_TRACE(version);
        SplineCurveData *h = c.make();
        SplineCurveData *back = round_trip<SplineCurveData>(
            e, version, [&] { SplineCurveData::save(h); },
            [] { return SplineCurveData::restore(); });
        // A holder without a curve does not come back as an empty holder: restore returns null.
        if (h->curve == nullptr) {
          EXPECT_EQ(back, nullptr);
        } else {
          ASSERT_NE(back, nullptr);
          EXPECT_EQ(back->closure, h->closure);
          expect_same_points(h, back);
          // A homogeneous curve (-1) comes back with separate weights (1), so its stored numbers
          // differ although its shape does not. Its second control point is held as (0.7, 1.4, 0)
          // with weight 0.7 and returns as (1, 2, 0) with the same weight. Exact equality is
          // therefore asked only of the other kinds.
          if (h->curve->rational >= 0) {
            EXPECT_EQ(SplineCurveData::equals(h, back, 0.0), 1);
          } else {
            EXPECT_EQ(back->curve->rational, 1);
          }
          // The holder's closure and the library curve's own closure are separate fields; a
          // periodic holder must come back with 2 in the latter.
          if (h->closure == CLOSURE_PERIODIC) {
            EXPECT_EQ(back->curve->closure, 2);
          }
        }
        spl_host_curve_holder_destroy(&h);
        spl_host_curve_holder_destroy(&back);
      }
}

TEST(SplineCurveRecord, ParamHoldersRoundTripInEveryVersionAndEncoding) {
  for (Encoding e : ENCODINGS)
    for (int version : VERSIONS) {
      SCOPED_TRACE(static_cast<int>(e));
      SCOPED_TRACE(version);
      ParamCurveData *h = periodic_param_holder();
      ParamCurveData *back = round_trip<ParamCurveData>(
          e, version, [&] { ParamCurveData::save(h); }, [] { return ParamCurveData::restore(); });
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(ParamCurveData::equals(h, back, 0.0), 1);
      ParamCurveData::destroy(&h);
      ParamCurveData::destroy(&back);
    }
}

// Returns the exact text that write() produces at the given version. The stream lives in an inner
// block so that it is gone before the file is rewound and read.
std::string text_of(int version, const std::function<void()> &write) {
  const int saved = g_save_version;
  g_save_version = version;
  FILE *file = std::tmpfile();
  {
    TextModelStream stream(file);
    ms_set_current(&stream);
    write();
  }
  g_save_version = saved;
  std::string text;
  std::rewind(file);
  // The character is kept as an int so that EOF stays distinct from every byte value.
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
    text.push_back(static_cast<char>(c));
  std::fclose(file);
  return text;
}

// Knots are written as value and multiplicity pairs. One cubic span over [0, 1] stores 0 0 0 1 1
// 1, which gives the two pairs "0 3" and "1 3"; six stored knots at degree 3 go with 6 - 3 + 1 = 4
// control points.
TEST(SplineCurveRecord, ClampedCubicWritesTwoKnotPairs) {
  const double packed[12] = {0, 0, 0, 1, 1, 0, 2, 1, 0, 3, 0, 0};
  const double boundaries[2] = {0.0, 1.0};
  SplCurve *c = spl_curve_from_arrays(3, 0, 3, 1, 1, 0, packed, boundaries);
  const std::string text = text_of(105, [&] { save_spl_curve(c, 3); });
  EXPECT_NE(text.find("polynomial 3 open 2"), std::string::npos) << text;
  EXPECT_NE(text.find("0 3 1 3"), std::string::npos) << text;
  spl_curve_destroy(&c);
}

// The holder is built with rational flag -1, so the 1 in sixth place shows the conversion made on
// saving. Searching backwards from position 0 can match only at the very start of the text.
TEST(SplineCurveRecord, BeforeVersion103HomogeneousPointsAreWrittenWithFlagOne) {
  SplineCurveData *h = cubic_holder(-1);
  const std::string text = text_of(102, [&] { SplineCurveData::save(h); });
  // 0, form, dimension, degree, span count, rational flag, closure.
  EXPECT_EQ(text.rfind("0 0 3 3 3 1 0", 0), 0u) << text;
  spl_host_curve_holder_destroy(&h);
}

// A record in text form, read back at a version.
int restore_code(int version, const std::string &text, int dimension = 3) {
  FILE *file = std::tmpfile();
  std::fputs(text.c_str(), file);
  std::rewind(file);
  const int saved = g_restore_version;
  g_restore_version = version;
  // Stays 0 when the record restores without raising anything.
  int code = 0;
  {
    TextModelStream stream(file);
    ms_set_current(&stream);
    // The curve is destroyed inside the callable because it exists only if the restore succeeds.
    // An error ends up as a returned code, so the version and the file are still put back after a
    // damaged record.
    code = raised_code([&] {
      SplCurve *c = restore_spl_curve(dimension);
      spl_curve_destroy(&c);
    });
  }
  g_restore_version = saved;
  std::fclose(file);
  return code;
}

// A 105 record holds the degree, the closure, the number of knot pairs, the pairs and then the
// points. In the sound row, degree 1 with knots 0 and 1, each once, calls for two points. The "too
// few knots" row has degree 2, where one span needs four stored knots, but supplies two.
TEST(SplineCurveRecord, DamagedRecordsRaiseTheirCodes) {
  struct Case {
    const char *name;
    int version;
    int dimension;
    const char *text;
    // 0 means that nothing is raised; 14002 only marks the rows whose input ends too soon and is
    // not itself compared with the result.
    int code;
  } cases[] = {
      {"sound", 105, 3, "polynomial 1 open 2 0 1 1 1 0 0 0 1 1 1 ", 0},
      {"unknown first word", 105, 3, "cubic 1 open 2 0 1 1 1 0 0 0 1 1 1 ", 102007},
      {"unknown closure word", 105, 3, "polynomial 1 round 2 0 1 1 1 0 0 0 1 1 1 ", 102008},
      {"degree 0", 105, 3, "polynomial 0 open 2 0 1 1 1 0 0 0 ", 102001},
      {"negative degree", 105, 3, "polynomial -4 open 2 0 1 1 1 0 0 0 ", 102001},
      {"huge degree", 105, 3, "polynomial 100000 open 2 0 1 1 1 0 0 0 ", 102001},
      {"no knots", 105, 3, "polynomial 1 open 0 ", 102001},
      {"negative knot count", 105, 3, "polynomial 1 open -7 ", 102001},
      {"zero multiplicity", 105, 3, "polynomial 1 open 2 0 0 1 2 0 0 0 ", 102001},
      {"multiplicity above the order", 105, 3, "polynomial 1 open 2 0 3 1 1 0 0 0 ", 102001},
      {"knots decreasing", 105, 3, "polynomial 1 open 2 1 2 0 2 0 0 0 1 1 1 ", 102001},
      {"too few knots for a span", 105, 3, "polynomial 2 open 2 0 1 1 1 ", 102001},
      {"huge knot count, short data", 105, 3, "polynomial 1 open 2000000000 0 2 1 2 ", 14002},
      {"short point data", 105, 3, "polynomial 1 open 2 0 1 1 1 0 0 0 1 ", 14002},
      {"span count disagrees", 102, 3, "0 0 3 1 5 0 0 2 0 1 1 1 0 0 0 1 1 1 ", 102001},
      {"dimension differs", 102, 3, "0 0 2 1 1 0 0 2 0 1 1 1 0 0 1 1 ", 102002},
      {"bad rational flag", 102, 3, "0 0 3 1 1 7 0 2 0 1 1 1 0 0 0 1 1 1 ", 102001},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const int code = restore_code(c.version, c.text, c.dimension);
    if (c.code == 14002) {
      // The stream's own error for input that ends too soon, whatever its number.
      EXPECT_NE(code, 0);
      // Excluding 102001 shows that the record failed for lack of data and was not rejected for
      // its values.
      EXPECT_NE(code, 102001);
    } else {
      EXPECT_EQ(code, c.code);
    }
  }
}

// Journal records are read back in the order they were written: three curves, the last of them
// null, and then the parameter curve. The writer's block ends before the reader opens the same
// file by name.
TEST(SplineCurveRecord, JournalFormRoundTrips) {
  const char *name = "spline_curve_journal.txt";
  SplineCurveData *curves[] = {cubic_holder(1), circle_holder(), nullptr};
  {
    TextWriter writer;
    ASSERT_EQ(writer.open(name), 1);
    for (SplineCurveData *h : curves) SplineCurveData::journal_write(&writer, h);
    ParamCurveData *p = periodic_param_holder();
    ParamCurveData::journal_write(&writer, p);
    ParamCurveData::destroy(&p);
  }
  TextReader reader;
  ASSERT_EQ(reader.open(name), 1);
  for (SplineCurveData *h : curves) {
    SplineCurveData *back = nullptr;
    SplineCurveData::journal_read(&reader, &back);
    // A null curve still takes up a record, so it has to be read before moving on to the next one.
    if (h == nullptr) {
      EXPECT_EQ(back, nullptr);
      continue;
    }
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(SplineCurveData::equals(h, back, 0.0), 1);
    spl_host_curve_holder_destroy(&back);
  }
  ParamCurveData *p = nullptr;
  ParamCurveData::journal_read(&reader, &p);
  ParamCurveData *reference = periodic_param_holder();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ParamCurveData::equals(p, reference, 0.0), 1);
  // The journal ends here: a further record is damaged, not a crash.
  EXPECT_EQ(raised_code([&] {
              SplineCurveData *none = nullptr;
              SplineCurveData::journal_read(&reader, &none);
            }),
            102001);
  ParamCurveData::destroy(&p);
  ParamCurveData::destroy(&reference);
  // The loop variable is a reference to the pointer, so the destroy call acts on the array's own
  // entry; the last entry is null.
  for (SplineCurveData *&h : curves) spl_host_curve_holder_destroy(&h);
  reader.close();
  std::remove(name);
}

TEST(SplineCurveRecord, DebugPrintNamesTheCurve) {
  SplineCurveData *h = circle_holder();
  FILE *file = std::tmpfile();
  SplineCurveData::debug_print(h, "circle", file);
  SplineCurveData::debug_print(nullptr, "none", file);
  // With a null file, the test asks only that the call returns.
  SplineCurveData::debug_print(h, "circle", nullptr);
  std::rewind(file);
  std::string text;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
    text.push_back(static_cast<char>(c));
  std::fclose(file);
  EXPECT_NE(text.find("periodic"), std::string::npos);
  EXPECT_NE(text.find("circle"), std::string::npos);
  EXPECT_NE(text.find("none"), std::string::npos);
  // The print restores the curve's own library closure.
  EXPECT_EQ(h->curve->closure, 2);
  spl_host_curve_holder_destroy(&h);
}

}  // namespace
