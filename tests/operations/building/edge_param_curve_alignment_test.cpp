// Bringing an edge into line with its vertices: a spline edge whose vertex moved along its curve
// is cut to run exactly between the vertex points, its parameter curve passes through the
// vertices' surface parameters over the edge's range, a closed edge at one vertex spans a whole
// period, and a rolled-back step gives the model back as saved.
#include "operations/faces/face_surface_assignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/half_edge_param_curves.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/surfaces/surface_def.h"
#include "model/objects/change_step.h"
#include "model/topology/body.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/surface_entity.h"
#include "model/topology/vertex.h"
#include "runtime/values/interval.h"
#include "tests/faceter/model/facet_test_bodies.h"
#include "tests/model/objects/test_widget.h"
#include "tests/operations/curved_face_fixtures.h"
#include "tests/operations/saved_model_text.h"

namespace {

using curved_face_fixture::distance;

// The parameter taken here is the edge's own. An edge whose sense is set runs against its curve,
// so t = 0.3 on the edge is -0.3 on the curve; without the sign change such an edge would be
// evaluated at the wrong place.
Point3 curve_point(const Edge *edge, double t) {
  Point3 p;
  edge->curve->definition()->point_at(&p, edge->sense != 0 ? -t : t, 0, 0);
  return p;
}

class EdgeParamCurveAlignmentTest : public ModelTest {};

// Two steps are used per fraction: the first builds the faces and moves the vertex and is kept,
// the second aligns the edge and is rolled back. The text saved between them therefore describes
// the model with the vertex already moved.
TEST_F(EdgeParamCurveAlignmentTest, ASplineEdgeIsCutToItsVerticesWithItsParameterCurve) {
  for (double fraction : {0.7, 0.35}) {
    SCOPED_TRACE(fraction);
    change_step_begin(0);
    const std::vector<Face *> saddle = saddle_pair_build();
    Body *body = body_of_faces(saddle).body;
    for (Face *face : saddle) make_param_curves_face(face);
    HalfEdge *bottom_use = saddle[0]->first_loop->first_half_edge;
    Edge *bottom = bottom_use->edge;
    // The end vertex is moved along the curve, so the curve now runs on past it.
    Interval range;
    bottom->param_range(&range);
    const Point3 moved_to = curve_point(bottom, range.low + fraction * (range.high - range.low));
    // The vertex gets a new point while the curve is left as it was, so vertex and curve end
    // disagree until the alignment. With fraction 0.7 the last 30 percent of the curve lies beyond
    // the vertex, with 0.35 the last 65 percent.
    bottom->end_vertex->set_point(new PointEntity(moved_to));
    change_step_end(1, 0);
    const std::string before = saved_text(body);

    change_step_begin(0);
    // Kept so that the cut can be told from a change in place: the edge has to refer to another
    // curve entity afterwards.
    CurveEntity *old_curve = bottom->curve;
    edge_align_param_curves(bottom);
    EXPECT_NE(bottom->curve, old_curve);
    Interval curve_range;
    bottom->curve->definition()->param_range(&curve_range, nullptr);
    const Point3 &p0 = bottom->start_vertex->point->position;
    const Point3 &p1 = bottom->end_vertex->point->position;
    EXPECT_LT(distance(curve_point(bottom, curve_range.low), p0), 1e-12) << "the piece starts at the start vertex";
    EXPECT_LT(distance(curve_point(bottom, curve_range.high), p1), 1e-12) << "and ends at the end vertex";
    Interval edge_range;
    bottom->param_range(&edge_range);
    ASSERT_NE(bottom_use->param_curve, nullptr);
    ParamCurveDef image;
    bottom_use->param_curve->definition(&image);
    Interval image_range;
    image.param_range(&image_range);
    // The parameter curve has to share the edge's range, not merely its shape, since the loop
    // below evaluates it at the edge's own end parameters.
    EXPECT_NEAR(image_range.low, edge_range.low, 1e-12);
    EXPECT_NEAR(image_range.high, edge_range.high, 1e-12);
    const SurfaceDef *surface = saddle[0]->surface->definition();
    for (const auto &[t, p] : {std::pair{edge_range.low, p0}, std::pair{edge_range.high, p1}}) {
      Param2 uv;
      image.uv_at(&uv, t);
      Point3 on;
      surface->point_at_param(&on, &uv);
      EXPECT_LT(distance(on, p), 1e-9) << "the parameter curve passes through the vertex at " << t;
    }
    change_step_end(0, 1);
    EXPECT_EQ(saved_text(body), before);
  }
}

// With one vertex at both ends, a cut between the end points would leave nothing of the circle.
// The range has to come out as 2 * PI, and the curve entity has to be the same object as before.
TEST_F(EdgeParamCurveAlignmentTest, AClosedEdgeAtOneVertexSpansAWholePeriod) {
  change_step_begin(0);
  Face *band = curved_face_fixture::cylinder_band();
  body_of_faces({band});
  Edge *circle = band->first_loop->first_half_edge->edge;
  CurveEntity *curve = circle->curve;
  edge_align_param_curves(circle);
  Interval range;
  circle->param_range(&range);
  EXPECT_NEAR(range.high - range.low, 2 * curved_face_fixture::PI, 1e-12);
  EXPECT_EQ(circle->curve, curve) << "a whole circle is not cut";
  change_step_end(0, 1);
}

}  // namespace
