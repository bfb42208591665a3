/*
 * Checks how a face's spline surface is cut down to the part its loops use. Each case builds a
 * face with one parameter curve per half-edge, runs face_fit_surface, and then reads back where
 * those curves start and what ranges the surface has. The call returns the face when the surface
 * was replaced and null when it was kept, so a kept surface is also checked by its pointer. A
 * curve that cannot be cut raises a message code instead. The last case covers
 * param_curve_used_only_in_loop, which tells whether a curve has uses outside a given loop.
 */
#include "operations/faces/face_fit_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/entities/plane_surface.h"
#include "geometry/entities/spline_surface.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/param_box.h"
#include "tests/geometry/curves/param_curve_fixtures.h"
#include "tests/geometry/spline/spline_surface_fixtures.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/operations/face_fit_fixtures.h"
#include "tests/support/raised_code.h"

namespace {

using namespace face_fit_fixture;
using FaceFitSurfaceTest = RolledBackStepTest;

// Evaluates the parameter curve at the low end of its own range, whichever way the half-edge runs.
// The half-edge must have a parameter curve, as the pointer is not checked.
Param2 start_of(const HalfEdge *use) {
  ParamCurveDef curve;
  use->param_curve->definition(&curve);
  Interval range;
  curve.param_range(&range);
  Param2 uv;
  return *curve.uv_at(&uv, range.low);
}

// The loop spans one unit each way and has the seam at v = p in its middle. Uses 1 and 2 start
// beyond the seam, so they are expected at p + 0.5 instead of 0.5, which joins them to uses 0 and
// 3 at p - 0.5 without a jump.
TEST_F(FaceFitSurfaceTest, ALoopAcrossTheSeamBecomesContinuousAndTheSurfaceShrinks) {
  SeamBand band;
  const double p = band.period;
  ASSERT_GT(p, 0.0);
  ASSERT_EQ(face_fit_surface(band.face.face), band.face.face);
  const std::vector<Param2> starts = {{1, p - 0.5}, {1, p + 0.5}, {2, p + 0.5}, {2, p - 0.5}};
  for (std::size_t i = 0; i < starts.size(); ++i) {
    SCOPED_TRACE(i);
    const Param2 start = start_of(band.face.uses[i]);
    EXPECT_NEAR(start.u, starts[i].u, 1e-9);
    EXPECT_NEAR(start.v, starts[i].v, 1e-9) << "after the seam the curves are one period on";
  }
  SurfaceEntity *fitted = band.face.face->surface;
  ASSERT_NE(fitted, band.sphere);
  // The reference is the fixture's own definition, so nothing is read through the surface the face
  // has given up.
  const SurfaceDef *old_def = &band.def;
  const SurfaceDef *new_def = fitted->definition();
  Interval u, v;
  new_def->u_range(&u, nullptr);
  new_def->v_range(&v, nullptr);
  // The loop is 1 wide in u and in v, so 1.1 allows a small margin around it. In v the new range
  // must also contain both p - 0.5 and p + 0.5, and so reaches across the old seam.
  EXPECT_LT(u.high - u.low, 1.1);
  EXPECT_GE(u.low, 1.0 - 0.01);
  EXPECT_LE(u.high, 2.0 + 0.01);
  EXPECT_LT(v.high - v.low, 1.1) << "smaller than a period";
  EXPECT_LE(v.low, p - 0.5);
  EXPECT_GE(v.high, p + 0.5);
  // Equal parameters must give equal points on both surfaces. If the cut changed the
  // parametrization, the face's parameter curves would no longer lie under its edges.
  for (const Param2 &uv : {Param2(1.0, p - 0.5), Param2(1.5, p), Param2(2.0, p + 0.5), Param2(1.2, p + 0.3)}) {
    const Point3 before = point_at(*old_def, uv), after = point_at(*new_def, uv);
    EXPECT_NEAR(after.x, before.x, 1e-9);
    EXPECT_NEAR(after.y, before.y, 1e-9);
    EXPECT_NEAR(after.z, before.z, 1e-9);
  }
}

// A triangle from the north pole (u = 0): parameter values at the pole are ambiguous, so the jump
// in v where the loop passes through it is left alone.
TEST_F(FaceFitSurfaceTest, NothingMovesAtAPole) {
  const SplineSurfaceDef def = spline_surface_fixture::sphere();
  SurfaceEntity *sphere = new SplineSurface(&def);
  SplineFace face = spline_face(sphere, {{1, 0.5}, {1, 1.5}, {0, 1.5}},
                                {{{1, 0.5}, {1, 1.5}}, {{1, 1.5}, {0, 1.5}}, {{0, 0.5}, {1, 0.5}}});
  face_fit_surface(face.face);
  // The curve before this one ends at v = 1.5 and this one starts at v = 0.5, both at u = 0.
  // Closing that gap of 1 would move the curve although both ends are the same point in space.
  const Param2 start = start_of(face.uses[2]);
  EXPECT_NEAR(start.u, 0.0, 1e-9);
  EXPECT_NEAR(start.v, 0.5, 1e-9) << "the curve from the pole keeps its place";
}

// Use 1 is one of the curves that has to move by a period. Moving the shared curve in place would
// also shift it under the second half-edge.
TEST_F(FaceFitSurfaceTest, ASharedParameterCurveIsCopiedBeforeItMoves) {
  SeamBand band;
  ParamCurveEntity *shared = band.face.uses[1]->param_curve;
  HalfEdge *elsewhere = new HalfEdge(band.face.uses[1]->edge, 1, nullptr, nullptr);
  elsewhere->set_param_curve(shared);
  const Param2 before = start_of(elsewhere);
  ASSERT_EQ(face_fit_surface(band.face.face), band.face.face);
  EXPECT_NE(band.face.uses[1]->param_curve, shared);
  EXPECT_EQ(elsewhere->param_curve, shared);
  // Compared exactly, since a curve that was left alone gives the same number again.
  EXPECT_EQ(start_of(elsewhere).v, before.v) << "the other use keeps its curve";
  EXPECT_NEAR(start_of(band.face.uses[1]).v, band.period + 0.5, 1e-9);
}

// Each case expects both a null result and the same surface pointer as before.
TEST_F(FaceFitSurfaceTest, FacesThatDoNotShrinkKeepTheirSurfaces) {
  {
    SCOPED_TRACE("a face over its whole surface");
    const SplineSurfaceDef def = spline_surface_fixture::saddle();
    SurfaceEntity *saddle = new SplineSurface(&def);
    SplineFace face = spline_face(saddle, {{0, 0}, {1, 0}, {1, 2}, {0, 2}},
                                  {{{0, 0}, {1, 0}}, {{1, 0}, {1, 2}}, {{1, 2}, {0, 2}}, {{0, 2}, {0, 0}}});
    EXPECT_EQ(face_fit_surface(face.face), nullptr);
    EXPECT_EQ(face.face->surface, saddle);
  }
  {
    SCOPED_TRACE("a plane face");
    const Point3 origin(0, 0, 0);
    const UnitVector3 up(0, 0, 1);
    SurfaceEntity *plane = new PlaneSurface(&origin, &up);
    Face *face = new Face(nullptr, nullptr, plane, 0);
    EXPECT_EQ(face_fit_surface(face), nullptr);
    EXPECT_EQ(face->surface, plane);
  }
  {
    SCOPED_TRACE("a half-edge without a parameter curve");
    const SplineSurfaceDef def = spline_surface_fixture::saddle();
    SurfaceEntity *saddle = new SplineSurface(&def);
    SplineFace face = spline_face(saddle, {{0.25, 0.5}, {0.75, 0.5}, {0.75, 1.5}},
                                  {{{0.25, 0.5}, {0.75, 0.5}}, {{0.75, 0.5}, {0.75, 1.5}}, {{0.75, 1.5}, {0.25, 0.5}}});
    // The triangle covers 0.25 to 0.75 in u and 0.5 to 1.5 in v, less than the saddle's 0 to 1 by
    // 0 to 2, so there is room to shrink. The missing curve is what stops it.
    face.uses[2]->set_param_curve(nullptr);
    EXPECT_EQ(face_fit_surface(face.face), nullptr);
    EXPECT_EQ(face.face->surface, saddle);
  }
}

TEST_F(FaceFitSurfaceTest, APartialFaceOnAnOpenSurfaceGetsTheBoxOfItsLoop) {
  const SplineSurfaceDef def = spline_surface_fixture::saddle();
  SurfaceEntity *saddle = new SplineSurface(&def);
  SplineFace face = spline_face(saddle, {{0.25, 0.5}, {0.75, 0.5}, {0.75, 1.5}, {0.25, 1.5}},
                                {{{0.25, 0.5}, {0.75, 0.5}},
                                 {{0.75, 0.5}, {0.75, 1.5}},
                                 {{0.75, 1.5}, {0.25, 1.5}},
                                 {{0.25, 1.5}, {0.25, 0.5}}});
  ASSERT_EQ(face_fit_surface(face.face), face.face);
  Interval u, v;
  face.face->surface->definition()->u_range(&u, nullptr);
  face.face->surface->definition()->v_range(&v, nullptr);
  // The new range must lie strictly outside the loop on each side, by less than 0.05: the low end
  // of u falls between 0.2 and 0.25 and the high end between 0.75 and 0.8.
  EXPECT_LT(u.low, 0.25);
  EXPECT_GT(u.low, 0.2);
  EXPECT_GT(u.high, 0.75);
  EXPECT_LT(u.high, 0.8);
  EXPECT_LT(v.low, 0.5);
  EXPECT_GT(v.low, 0.45);
  EXPECT_GT(v.high, 1.5);
  EXPECT_LT(v.high, 1.55);
}

TEST_F(FaceFitSurfaceTest, ACurveThatCannotBeCutRaises) {
  const SplineSurfaceDef def = spline_surface_fixture::saddle();
  SurfaceEntity *saddle = new SplineSurface(&def);
  SplineFace face = spline_face(saddle, {{0.25, 0.5}, {0.75, 0.5}, {0.75, 1.5}},
                                {{{0.25, 0.5}, {0.75, 0.5}}, {{0.75, 0.5}, {0.75, 1.5}}, {{0.75, 1.5}, {0.25, 0.5}}});
  // A parameter curve over a range far from its edge's.
  const ParamCurveDef stray(param_curve_fixture::segment(0.25, 0.5, 0.75, 0.5, 100.0, 101.0), 0.0, &def);
  // The stray curve runs between the same parameter points as the one it replaces, (0.25, 0.5) and
  // (0.75, 0.5). The range of 100 to 101 is what differs, so the failure comes from that.
  face.uses[0]->set_param_curve(new ParamCurveEntity(&stray));
  EXPECT_EQ(raised_code([&] { face_fit_surface(face.face); }), MSG_SPLINE_FACE_TRIM_FAILED);
}

// The function is given just the curve and the loop, so a use elsewhere has to be found from the
// curve. Setting the curve on another half-edge is enough to change the answer.
TEST_F(FaceFitSurfaceTest, UsesOnlyInTheLoop) {
  SeamBand band;
  Loop *loop = band.face.face->first_loop;
  ParamCurveEntity *curve = band.face.uses[0]->param_curve;
  EXPECT_EQ(param_curve_used_only_in_loop(curve, loop), 1);
  band.face.uses[2]->set_param_curve(curve);
  EXPECT_EQ(param_curve_used_only_in_loop(curve, loop), 1) << "two uses, both in the loop";
  HalfEdge *outside = new HalfEdge(band.face.uses[0]->edge, 1, nullptr, nullptr);
  outside->set_param_curve(curve);
  EXPECT_EQ(param_curve_used_only_in_loop(curve, loop), 0);
}

}  // namespace
