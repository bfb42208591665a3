/*
 * Checks who holds the curve records of an IntersectionCurveAttribute: the backup copies the
 * partner object but leaves its curves null, so the attribute stays the only holder and the
 * records are freed once, with it.
 */
#include "model/attributes/intersection_curve_attribute.h"

#include <gtest/gtest.h>

#include "geometry/surfaces/surface_intersection_record.h"
#include "model/objects/change_record.h"
#include "model/objects/change_step.h"
#include "model/topology/face.h"
#include "tests/model/objects/test_widget.h"

namespace {

class IntersectionCurveAttributeTest : public ModelTest {};

// A point record, whose shared end point the attribute must release with the record.
SurfaceIntersection *point_record(SurfaceIntersection *next) {
  const Point3 at(1, 2, 3);
  return new SurfaceIntersection(&at, next);
}

TEST_F(IntersectionCurveAttributeTest, BackupHoldsNoCurvesAndTheAttributeFreesItsOwn) {
  change_step_begin(0);
  Face *face = new Face();
  Face *partner = new Face();
  // The inner record is made first and becomes the next of the outer one, giving a list of two.
  SurfaceIntersection *curves = point_record(point_record(nullptr));
  auto *attribute = new IntersectionCurveAttribute(face, partner, curves);
  change_step_end(1, 0);
  change_step_begin(0);
  // The attribute was committed before, so its backup can be reached through the change record of
  // this step.
  attribute->backup();
  const auto *backup = static_cast<const IntersectionCurveAttribute *>(attribute->change_record->backup);
  EXPECT_EQ(backup->partner_object, partner);
  EXPECT_EQ(backup->curves, nullptr);
  change_step_end(0, 1);
  EXPECT_EQ(attribute->curves, curves) << "roll-back leaves the records with the attribute";
  // Losing it frees both records (the sanitizer build checks nothing leaks).
  change_step_begin(0);
  attribute->lose();
  change_step_end(1, 0);
  // An empty step follows so that the freeing does not wait on the step that recorded the loss.
  change_step_begin(0);
  change_step_end(1, 0);
}

}  // namespace
