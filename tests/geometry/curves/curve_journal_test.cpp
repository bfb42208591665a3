// Journal text forms of the value types and of the curve definitions: written, read back, equal.

#include <cstdio>
#include <memory>
#include <string>

#include <unistd.h>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/end_data_curve_def.h"
#include "geometry/curves/line_def.h"
#include "model/objects/value_journal.h"
#include "runtime/messages/message_codes.h"
#include "tests/geometry/curves/curve_test_support.h"
#include "tests/geometry/journal_file.h"

namespace {

// Hands the raw pointer from the restore call to a unique_ptr, so the caller owns the curve. The
// pointer starts null, which is also what the null marker must give back.
std::unique_ptr<CurveDef> read_back(JournalFile &file) {
  CurveDef *restored = nullptr;
  curve_def_restore_named(file.reader(), &restored);
  return std::unique_ptr<CurveDef>(restored);
}

}  // namespace

TEST(ValueJournal, PointsVectorsAndTransformsReadBackExactly) {
  JournalFile file;
  TextWriter *w = file.writer();
  // A third has no finite decimal form and -2e-300 needs a long exponent, so the exact comparisons
  // below hold only if the text carries enough digits to rebuild the same double.
  const Point3 p(1.0 / 3.0, -2e-300, 7e10);
  const Vector3 v(0.1, 0.2, -0.3);
  Transform t;
  transform_make_rotation(t, 0.3, UnitVector3(1, 1, 0));
  t.translation = Vector3(4, 5, 6);
  t.scale = 1.5;
  // Set by hand on a plain rotation. The flag must therefore travel in the text itself; working it
  // out again from the matrix would not give 1.
  t.reflection = 1;
  text_write_point3(w, p);
  text_write_vec3(w, v);
  // Written as a plain vector but read back as a unit vector: the length 5 is divided out, giving
  // (0, 0.6, 0.8).
  text_write_vec3(w, Vector3(0, 3, 4));
  text_write_transform(w, &t);
  text_write_transform(w, nullptr);
  // The text carries the values one after another, so the reads have to follow the order of the
  // writes.
  TextReader *r = file.reader();
  Point3 p2;
  Vector3 v2;
  UnitVector3 u;
  Transform t2, identity;
  // A null transform reads back as the identity. The odd scale set first shows that the read
  // really overwrites its target.
  identity.scale = 9.0;
  text_read_point3(r, &p2);
  text_read_vec3(r, &v2);
  text_read_unit3(r, &u);
  text_read_transform(r, &t2);
  text_read_transform(r, &identity);
  ASSERT_TRUE(r->ok());
  EXPECT_EQ(p2.x, p.x);
  EXPECT_EQ(p2.y, p.y);
  EXPECT_EQ(v2.z, v.z);
  EXPECT_NEAR3(u, Vector3(0, 0.6, 0.8), 1e-16);
  EXPECT_EQ(transform_equal(t, t2), 1);
  EXPECT_EQ(t2.rotation, t.rotation);
  EXPECT_EQ(t2.reflection, 1);
  EXPECT_EQ(t2.shear, 0);
  EXPECT_EQ(transform_equal(identity, Transform()), 1);
  // Five values were written and five read, so this sixth read finds nothing left.
  Vector3 beyond(9, 9, 9);
  EXPECT_FALSE(text_read_vec3(r, &beyond)->ok());
  EXPECT_EQ(beyond.x, 9.0) << "a failed read leaves the value";
}

TEST(CurveJournal, EveryKindWritesAndReadsBackEqual) {
  LineDef line;
  line.set_from_velocity(Point3(1, 2, 3), Vector3(0.5, -1, 2));
  const Point3 centre(1, -1, 0.5);
  const UnitVector3 normal(0, 0.6, 0.8);
  const Vector3 major(2, 0, 0);
  const EllipseDef ellipse(&centre, &normal, &major, 0.375);
  const CurveDef *cases[] = {&line, &ellipse};
  for (const CurveDef *c : cases) {
    SCOPED_TRACE(c->kind_name());
    JournalFile file;
    curve_def_journal_write(file.writer(), c);
    std::unique_ptr<CurveDef> restored = read_back(file);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->kind(), c->kind());
    EXPECT_EQ(restored->equals(c), 1);
  }
  // End-data curves never compare equal: compare the fields.
  const Point3 a(0, 0, 0), b(2, 1, 0);
  const UnitVector3 ta(1, 0, 0), tb(0, 1, 0);
  const Vector3 ka(0, 0.5, 0), kb(-0.5, 0, 0);
  const EndDataCurveDef ends(&a, &ta, &ka, &b, &tb, &kb);
  JournalFile file;
  curve_def_journal_write(file.writer(), &ends);
  std::unique_ptr<CurveDef> restored = read_back(file);
  ASSERT_NE(restored, nullptr);
  const auto &r = static_cast<const EndDataCurveDef &>(*restored);
  // A tolerance of 0.0 asks for a distance of exactly 0, so these fields must come back without
  // any rounding.
  EXPECT_NEAR3(r.end_point, b, 0.0);
  EXPECT_NEAR3(r.end_tangent, tb, 0.0);
  EXPECT_NEAR3(r.start_curvature, ka, 0.0);
}

TEST(CurveJournal, NullDefinitionIsTheNullMarker) {
  JournalFile file;
  curve_def_journal_write(file.writer(), nullptr);
  EXPECT_EQ(read_back(file), nullptr);
}

TEST(CurveJournal, BadInputsRaiseTheirCodes) {
  struct BadInput {
    const char *name;
    std::string text;
    int code;
  };
  // The numbers follow the kind name in field order. A line gives its root and then its velocity;
  // an ellipse gives centre, normal, major axis and ratio, so "0 0 0 0 0 1 1 0 0 0" has normal (0,
  // 0, 1), major axis (1, 0, 0) and ratio 0.
  const BadInput cases[] = {
      {"unknown kind", "parabola 1 2 3 ", MSG_CURVE_KIND_UNKNOWN},
      {"kind name longer than the buffer", std::string(300, 'l') + " 1 2 3", MSG_CURVE_KIND_UNKNOWN},
      {"a long word whose start is a kind name", "line" + std::string(260, 'x') + " 0 0 0 1 0 0",
       MSG_CURVE_KIND_UNKNOWN},
      {"line of zero velocity", "line 1 2 3 0 0 0 ", MSG_CURVE_ZERO_DIRECTION},
      {"ellipse of ratio 0", "ellipse 0 0 0 0 0 1 1 0 0 0 ", MSG_CURVE_ELLIPSE_RADIUS},
      {"ellipse of zero major axis", "ellipse 0 0 0 0 0 1 0 0 0 0.5 ", MSG_CURVE_ELLIPSE_RADIUS},
      {"truncated line", "line 1 2", MSG_REPLAY_BAD_INPUT},
      {"line with a word for a number", "line 1 2 3 x 0 0", MSG_REPLAY_BAD_INPUT},
      {"line with an infinite root", "line inf 0 0 1 0 0", MSG_REPLAY_BAD_INPUT},
      {"no word at all", "", MSG_REPLAY_BAD_INPUT},
  };
  for (const BadInput &c : cases) {
    SCOPED_TRACE(c.name);
    JournalFile file;
    TextReader *reader = file.reader_of(c.text.c_str());
    CurveDef *restored = nullptr;
    EXPECT_EQ(raised_code([&] { curve_def_restore_named(reader, &restored); }), c.code);
    // The raise has to come before the result is handed over; otherwise the caller would hold a
    // curve from a refused text.
    EXPECT_EQ(restored, nullptr);
  }
}

// The lookup by name minds case: "LINE" is refused although the line kind is registered. A null
// name raises the same code as an unknown one.
TEST(CurveRegistry, UnknownKeysAndNamesRaise7003) {
  EXPECT_EQ(raised_code([] { curve_def_node_by_key(99); }), MSG_CURVE_KIND_UNKNOWN);
  EXPECT_EQ(raised_code([] { curve_def_node_by_name("LINE"); }), MSG_CURVE_KIND_UNKNOWN);
  EXPECT_EQ(raised_code([] { curve_def_node_by_name(nullptr); }), MSG_CURVE_KIND_UNKNOWN);
  struct Registered {
    int key;
    const char *name;
  };
  const Registered kinds[] = {{CURVE_LINE, LINE_DEF_KIND_NAME},
                              {CURVE_ELLIPSE, ELLIPSE_DEF_KIND_NAME},
                              {CURVE_END_DATA, END_DATA_CURVE_DEF_KIND_NAME},
                              {CURVE_DEF_NULL_KEY, CURVE_DEF_NULL_NAME}};
  for (const Registered &k : kinds) {
    SCOPED_TRACE(k.name);
    // Compares node addresses: key and name must lead to the one registered node, not to two equal
    // ones.
    EXPECT_EQ(curve_def_node_by_key(k.key), curve_def_node_by_name(k.name));
  }
  EXPECT_EQ(curve_def_restore_by_key(CURVE_DEF_NULL_KEY), nullptr);
  EXPECT_EQ(curve_def_restore_by_name(CURVE_DEF_NULL_NAME), nullptr);
  EXPECT_EQ(raised_code([] { curve_def_restore_by_key(77); }), MSG_CURVE_KIND_UNKNOWN);
}
