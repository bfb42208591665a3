/*
 * Checks how an intersection record derives its parameter range from its curve and end points, and
 * how it shares those end points with other records. A record places its end points on the curve
 * when it is built, adds a hold for its start and another for its end, and drops both when it is
 * destroyed. The last hold to go frees the point and its attachment. The remaining tests compare
 * the printed text with the record's fields and free whole lists, where each record is built in
 * front of the previous one.
 */
#include "geometry/surfaces/surface_intersection_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "model/attributes/surface_intersection.h"
#include "runtime/messages/message_codes.h"
#include "tests/support/raised_code.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// The unit circle in the xy plane: parameter 0 at (1, 0, 0), pi / 2 at (0, 1, 0).
CurveDef *unit_circle() {
  const Point3 centre(0, 0, 0);
  const UnitVector3 normal = g_z_axis;
  const Vector3 major(1, 0, 0);
  return new EllipseDef(&centre, &normal, &major, 1.0, 0.0);
}

// The parameter along this line equals the x coordinate, so the cases below can read the expected
// values straight from their points.
CurveDef *x_axis_line() {
  const Point3 root(0, 0, 0);
  const UnitVector3 direction = g_x_axis;
  return new LineDef(&root, &direction, 1.0);
}

// Adds one to the caller's counter when it is destroyed, which makes the release of an end point
// visible. The counter is only borrowed and must outlive the attachment.
struct CountedAttachment : EndPointAttachment {
  explicit CountedAttachment(int *deaths_) : deaths(deaths_) {}
  ~CountedAttachment() override { ++*deaths; }
  int *deaths;
};

std::string printed(const SurfaceIntersection &record) {
  char *text = nullptr;
  size_t size = 0;
  // The stream stores the buffer address and the length through these two pointers. They are
  // reliable only after a flush or close, so the stream is closed before the text is copied, and
  // the buffer is then freed by hand.
  FILE *stream = open_memstream(&text, &size);
  record.debug_print(stream);
  std::fclose(stream);
  std::string result(text, size);
  std::free(text);
  return result;
}

TEST(SurfaceIntersectionRecord, ParametersFromTheEndPoints) {
  struct Case {
    const char *name;
    bool circle;
    Point3 start, end;
    bool same_end;
    double start_param, end_param;  // expected
    int error;
  };
  // A shared end point on a closed curve means one full turn, so the end is PI / 2 + 2 PI rather
  // than a range of zero length. An arc from PI / 2 to the point at parameter 0 gets one period
  // added and ends at 2 PI. A line has no period to add, so an end at 1 before a start at 2 is an
  // error.
  const Case cases[] = {
      {"closed through one point", true, {0, 1, 0}, {0, 1, 0}, true, PI / 2, PI / 2 + 2 * PI, 0},
      {"arc in order", true, {1, 0, 0}, {0, 1, 0}, false, 0.0, PI / 2, 0},
      {"arc ending before its start wraps", true, {0, 1, 0}, {1, 0, 0}, false, PI / 2, 2 * PI, 0},
      {"line ending before its start", false, {2, 0, 0}, {1, 0, 0}, false, 0, 0, MSG_SSI_END_BEFORE_START},
      {"line in order", false, {1, 0, 0}, {3, 0, 0}, false, 1.0, 3.0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    IntersectionEndPoint *start = new IntersectionEndPoint(c.start);
    // A closed case uses one object for both ends, not two points at equal positions, because the
    // use counts below depend on that sharing.
    IntersectionEndPoint *end = c.same_end ? start : new IntersectionEndPoint(c.end);
    start->use_count = 1;  // the test's own hold, so the points outlive a failed record
    // Adding instead of assigning matters when both ends are one object: the count is then 2
    // before the record exists, 4 while it lives and 2 afterwards. With separate ends the start
    // goes 1, 2, 1.
    end->use_count += 1;
    CurveDef *curve = c.circle ? unit_circle() : x_axis_line();
    SurfaceIntersection *record = nullptr;
    EXPECT_EQ(raised_code([&] { record = new SurfaceIntersection(curve, nullptr, start, end); }), c.error);
    if (c.error == 0) {
      // Stops the test here if no record was made, since the lines below read through the pointer.
      ASSERT_NE(record, nullptr);
      EXPECT_NEAR(record->start_param, c.start_param, 1e-12);
      EXPECT_NEAR(record->end_param, c.end_param, 1e-12);
      EXPECT_EQ(start->use_count, c.same_end ? 4 : 2);
      EXPECT_EQ(record->kind, SSI_ORDINARY);
      EXPECT_EQ(record->relation[0][0], REL_BEHIND);
      EXPECT_EQ(record->relation[1][0], REL_IN_FRONT);
      EXPECT_EQ(record->relation[0][1], REL_IN_FRONT);
      EXPECT_EQ(record->relation[1][1], REL_BEHIND);
      EXPECT_EQ(record->contact_codes[0], 0);
      EXPECT_EQ(record->contact_codes[1], 0);
      delete record;
    } else {
      EXPECT_EQ(record, nullptr);
    }
    // Both holds of the record are gone again, on success and on failure alike.
    EXPECT_EQ(start->use_count, c.same_end ? 2 : 1);
    // The test's own holds are not given back through the count, so the points are deleted
    // directly, and a shared one just once.
    if (!c.same_end) delete end;
    delete start;
  }
}

TEST(SurfaceIntersectionRecord, WithoutCurveTheDefaultParameters) {
  IntersectionEndPoint *point = new IntersectionEndPoint(Point3(1, 2, 3));
  // Without a curve there is nothing to measure the points against, so the range is the fixed
  // default one. The end takes its own default only when an end point is given; the bare record
  // below keeps the start value for both.
  SurfaceIntersection *with_end = new SurfaceIntersection(nullptr, nullptr, point, point);
  EXPECT_EQ(with_end->start_param, SSI_PARAM_DEFAULT_START);
  EXPECT_EQ(with_end->end_param, SSI_PARAM_DEFAULT_END);
  SurfaceIntersection bare(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(bare.end_param, SSI_PARAM_DEFAULT_START);
  delete with_end;
}

TEST(SurfaceIntersectionRecord, SharedEndPointsLiveUntilTheirLastRecord) {
  int deaths = 0;
  const Point3 at(1, 0, 0);
  // Building from a position makes a single end point that serves as start and end, so one record
  // already accounts for two holds.
  SurfaceIntersection *first = new SurfaceIntersection(&at, nullptr);
  IntersectionEndPoint *point = first->start;
  EXPECT_EQ(first->end, point);
  EXPECT_EQ(point->use_count, 2);
  EXPECT_EQ(first->relation[0][0] + first->relation[0][1] + first->relation[1][0] + first->relation[1][1], 0);
  EXPECT_EQ(first->start_param, SSI_PARAM_DEFAULT_START);
  EXPECT_EQ(first->end_param, SSI_PARAM_DEFAULT_END);
  point->attachment = new CountedAttachment(&deaths);
  // The second record adds two holds of its own, giving 4, and deleting the first takes two away.
  // The attachment must still be alive at that moment, which the count of deaths shows.
  SurfaceIntersection *second = new SurfaceIntersection(unit_circle(), first, point, point);
  EXPECT_EQ(point->use_count, 4);
  delete first;
  EXPECT_EQ(point->use_count, 2);
  EXPECT_EQ(deaths, 0);
  // The first record is already gone although the second was built in front of it. Destroying a
  // single record therefore must not follow its link to the next one.
  delete second;
  EXPECT_EQ(deaths, 1);  // and ASan sees the end point freed
}

TEST(SurfaceIntersectionRecord, BareRecordPrintsNoCurveKindAndCodes) {
  SurfaceIntersection bare(nullptr, nullptr, nullptr, nullptr);
  // The kind is set by hand to get a line other than the ordinary one. The relations are those the
  // constructor gives, even with no curve.
  bare.kind = SSI_OPPOSITE_NORMALS;
  EXPECT_EQ(printed(bare), "no curve\nkind opposite normals\nA left behind, right in front\n"
                           "B left in front, right behind\n");
  // These two values have no wording of their own, so the print falls back to the number instead
  // of dropping the entry.
  bare.relation[0][0] = 4;
  bare.relation[1][1] = 5;
  EXPECT_NE(printed(bare).find("A left code 4"), std::string::npos);
  EXPECT_NE(printed(bare).find("right code 5"), std::string::npos);
}

TEST(SurfaceIntersectionRecord, FullRecordPrintsItsParts) {
  // Made the way the model's attributes release it: on the runtime heap, destroyed, then freed.
  void *memory = std::malloc(sizeof(SurfaceIntersection));
  // The storage comes from malloc, so this record must not be passed to delete: the destructor and
  // the release of the memory are separate steps at the end of the test.
  SurfaceIntersection *record = ::new (memory) SurfaceIntersection(
      unit_circle(), nullptr, new IntersectionEndPoint(Point3(1, 0, 0)), new IntersectionEndPoint(Point3(0, 1, 0)));
  record->split_count = 1;
  // The array is allocated with malloc to suit a release by free. The test does not free it
  // itself, because it belongs to the record from here on.
  record->split_params = static_cast<double *>(std::malloc(sizeof(double)));
  record->split_params[0] = 0.25;
  const std::string text = printed(*record);
  EXPECT_EQ(text.find("no curve"), std::string::npos);
  EXPECT_NE(text.find("1 split parameters\n  0.25"), std::string::npos);
  EXPECT_NE(text.find("start point"), std::string::npos);
  EXPECT_NE(text.find("end point"), std::string::npos);
  // The model's attributes reach the same print through their hook.
  char *hooked = nullptr;
  size_t size = 0;
  FILE *stream = open_memstream(&hooked, &size);
  surface_intersection_print(record, stream);
  std::fclose(stream);
  EXPECT_EQ(std::string(hooked, size), text);
  std::free(hooked);
  // Runs the destruction only and leaves the storage itself alone, which is why free follows.
  // Swapping the two calls would read freed memory.
  surface_intersection_destroy(record);
  std::free(record);
}

TEST(SurfaceIntersectionRecord, FreeingAMixedListLeavesNull) {
  const Point3 at(0, 0, 0);
  // Each new record takes the old list as its tail, so the list ends up holding one bare record,
  // one with a curve and one made from a position. Freeing must cope with fields that are null in
  // some records and set in others.
  SurfaceIntersection *list = new SurfaceIntersection(&at, nullptr);
  list = new SurfaceIntersection(unit_circle(), list, nullptr, nullptr);
  list = new SurfaceIntersection(nullptr, list, nullptr, nullptr);
  lib_free_surface_intersections(&list);
  EXPECT_EQ(list, nullptr);
  // The list pointer is null by now, so this call checks that an empty list is accepted.
  lib_free_surface_intersections(&list);
}

}  // namespace
