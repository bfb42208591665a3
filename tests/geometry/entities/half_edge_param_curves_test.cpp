// Parameter curves of half-edges on spline faces: every walker over a two-face spline sheet,
// references to a kept curve, the straight lines of the detailed mode by the surface's closures
// and marked boundaries, roll-back, and the face surfaces of fitted edge curves.

#include "geometry/entities/half_edge_param_curves.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/definition_entity_factory.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/entities/spline_curve.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "model/topology/body.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/surface_entity.h"
#include "model/topology/vertex.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"
#include "tests/geometry/entities/entity_step_test_support.h"
#include "tests/geometry/entities/spline_entity_fixtures.h"
#include "tests/support/point_distance.h"

namespace {

// A bicubic saddle over [0, 1] x [0, 2], two spans in v.
SplineSurfaceData *saddle() {
  std::vector<double> points;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 5; ++j) {
      const double x = i / 3.0, y = j / 2.0;
      points.insert(points.end(), {x, y, 0.4 * (x - 0.5) * (y - 1.0) + 0.1 * x * x});
    }
  const double u_knots[2] = {0.0, 1.0};
  const double v_knots[3] = {0.0, 1.0, 2.0};
  return SplineSurfaceData::make(
      spl_surf_from_arrays(3, 0, 3, 3, 1, 2, 1, 1, 0, 0, points.data(), u_knots, v_knots),
      CLOSURE_OPEN, CLOSURE_OPEN);
}

// The cylinder of radius 1 about z from z = 0 to 2: u along the axis, v around (periodic).
SplineSurfaceData *cylinder() {
  const double p[3] = {1, 0, 0};
  const double q[3] = {1, 0, 2};
  SplCurve *profile = spl_curve_make_line(p, q, 3);
  const double axis_point[3] = {0, 0, 0};
  const double axis[3] = {0, 0, 1};
  int status = 0;
  SplSurface *s =
      spl_surf_make_revolved(profile, axis_point, axis, 0.0, 2.0 * M_PI, 0, 0.0, &status);
  spl_curve_destroy(&profile);
  return SplineSurfaceData::make(s, CLOSURE_OPEN, CLOSURE_PERIODIC);
}

Point3 surface_point(const SplineSurfaceDef &s, double u, double v) {
  Point3 p;
  const Param2 uv(u, v);
  s.point_at_param(&p, &uv);
  return p;
}

SplineCurveDef exact_curve(SplineCurveData *spline) {
  return SplineCurveDef(spline, 0.0, nullptr, nullptr, nullptr, nullptr);
}

class HalfEdgeParamCurvesTest : public EntityStepTest {
 protected:
  static void roll_back_failed_step() {
    change_step_end(0, 0);
    change_step_begin(0);
    change_step_end(1, 0);
  }

  // Half-edges of a loop, in ring order.
  static std::vector<HalfEdge *> ring(const Face *face) {
    std::vector<HalfEdge *> out;
    HalfEdge *first = face->first_loop->first_half_edge;
    HalfEdge *h = first;
    do {
      out.push_back(h);
      h = h->next;
    } while (h != first);
    return out;
  }

  // The parameter curve of h agrees with its edge: S(uv(s)) = C(s) over the edge, s running
  // backwards along a half-edge that runs against its edge's curve.
  static void expect_on_edge(HalfEdge *h, const SurfaceDef &s, double tolerance) {
    ASSERT_NE(h->param_curve, nullptr);
    ParamCurveDef image;
    h->param_curve->definition(&image);
    ASSERT_NE(image.implementation(), nullptr);
    Interval range;
    h->edge->param_range(&range);
    const CurveDef *c = h->edge->curve->definition();
    const bool reversed = (h->edge->sense != 0) != (h->sense != 0);
    for (int k = 0; k <= 20; ++k) {
      const double e = range.low + (range.high - range.low) * k / 20;
      const double t = h->edge->sense == 1 ? -e : e;
      Param2 uv;
      image.uv_at(&uv, reversed ? -t : t);
      Point3 on_surface, on_curve;
      s.point_at_param(&on_surface, &uv);
      c->point_at(&on_curve, t, 0, 0);
      EXPECT_LT(distance(on_surface, on_curve), tolerance) << k;
    }
  }

  struct Sheet {
    Body *body;
    Face *faces[2];
    Edge *middle;
    CurveEntity *middle_curve;
  };

  // Two faces of one saddle, v in [0, 1] and [1, 2], sharing the edge along v = 1, which runs on
  // a fitted spline curve (kept on the saddle when on_surface is set); the other edges run on
  // exact iso curves. The second face's loop uses the middle edge against it.
  static Sheet two_face_sheet(const SplineSurfaceDef &surface, bool on_surface) {
    SplineSurfaceData *d = surface.spline();
    Vertex *v[6];
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 2; ++i) v[2 * j + i] = new Vertex(new PointEntity(surface_point(surface, i, j)));
    auto edge = [&](Vertex *a, Vertex *b, const CurveDef &def) {
      auto *e = new Edge(a, b, curve_def_make_entity(&def), 0);
      a->add_edge(e);
      b->add_edge(e);
      return e;
    };
    const SplineCurveDef along_v0 = exact_curve(SplineCurveData::from_surface_at_v(d, 0.0));
    const SplineCurveDef along_v2 = exact_curve(SplineCurveData::from_surface_at_v(d, 2.0));
    const SplineCurveDef across_u0 = exact_curve(SplineCurveData::from_surface_at_u(d, 0.0));
    const SplineCurveDef across_u1 = exact_curve(SplineCurveData::from_surface_at_u(d, 1.0));
    const SplineCurveDef middle(SplineCurveData::from_surface_at_v(d, 1.0), g_fit_tolerance,
                                on_surface ? &surface : nullptr, nullptr, nullptr, nullptr);
    Edge *bottom = edge(v[0], v[1], along_v0);
    Edge *mid = edge(v[2], v[3], middle);
    Edge *top = edge(v[4], v[5], along_v2);
    Edge *left_a = edge(v[0], v[2], across_u0);
    Edge *right_a = edge(v[1], v[3], across_u1);
    Edge *left_b = edge(v[2], v[4], across_u0);
    Edge *right_b = edge(v[3], v[5], across_u1);
    auto loop = [](std::vector<std::pair<Edge *, int>> uses) {
      HalfEdge *first = nullptr, *last = nullptr;
      for (auto [e, sense] : uses) {
        last = new HalfEdge(e, sense, last, nullptr);
        if (first == nullptr) first = last;
      }
      last->set_next(first);
      first->set_previous(last);
      return new Loop(first, nullptr);
    };
    // Both faces share the surface's implementation.
    Face *b = new Face(loop({{mid, 1}, {left_b, 0}, {top, 0}, {right_b, 1}}), nullptr,
                       surface_def_make_entity(&surface), 0);
    Face *a = new Face(loop({{bottom, 0}, {right_a, 0}, {mid, 0}, {left_a, 1}}), b,
                       surface_def_make_entity(&surface), 0);
    Body *body = new Body(new Region(new Shell(a, nullptr, nullptr), nullptr));
    return Sheet{body, {a, b}, mid, mid->curve};
  }

  // A face whose loop is the one edge on def from p to q (a closed edge when p == q).
  static Face *one_edge_face(const SplineSurfaceDef &surface, const CurveDef &def, const Point3 &p,
                             const Point3 *q, int sense) {
    Vertex *a = new Vertex(new PointEntity(p));
    Vertex *b = q != nullptr ? new Vertex(new PointEntity(*q)) : a;
    auto *e = new Edge(a, b, curve_def_make_entity(&def), sense);
    a->add_edge(e);
    if (b != a) b->add_edge(e);
    auto *h = new HalfEdge(e, 0, nullptr, nullptr);
    h->set_next(h);
    h->set_previous(h);
    return new Face(new Loop(h, nullptr), nullptr, surface_def_make_entity(&surface), 0);
  }
};

// Every walker reaches exactly the half-edges below its object; a vertex or an edge is ignored;
// the images lie on the surface along the edges, and a failed step takes them all away again.
TEST_F(HalfEdgeParamCurvesTest, WalkersGiveEveryHalfEdgeItsCurve) {
  const SplineSurfaceDef surface(saddle());
  change_step_begin(0);
  const Sheet sheet = two_face_sheet(surface, false);
  change_step_end(1, 0);
  struct Case {
    const char *name;
    ModelObject *object;
    int faces_reached;
  } cases[] = {
      {"body", sheet.body, 2},
      {"region", sheet.body->first_region, 2},
      {"shell", sheet.body->first_region->first_shell, 2},
      {"face", sheet.faces[1], 1},
      {"edge", sheet.middle, 0},
      {"vertex", sheet.middle->start_vertex, 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    change_step_begin(0);
    make_param_curves(k.object);
    for (int f = 0; f < 2; ++f) {
      // The face case reaches the second face only.
      const bool reached = k.faces_reached == 2 || (k.faces_reached == 1 && f == 1);
      for (HalfEdge *h : ring(sheet.faces[f])) {
        if (reached) {
          expect_on_edge(h, surface, 1e-6);
        } else {
          EXPECT_EQ(h->param_curve, nullptr);
        }
      }
    }
    roll_back_failed_step();
    for (int f = 0; f < 2; ++f)
      for (HalfEdge *h : ring(sheet.faces[f])) EXPECT_EQ(h->param_curve, nullptr);
    EXPECT_EQ(sheet.middle->curve, sheet.middle_curve);
  }
}

// An edge curve kept on the face's surface: the first half-edge rebuilds the edge's definition
// with its image in slot 1 and refers to it; the partner on the other face finds it and refers
// to it backwards without changing the edge again. Rolled back, the edge has its old curve.
TEST_F(HalfEdgeParamCurvesTest, SharedEdgeKeepsOneImageForBothFaces) {
  const SplineSurfaceDef surface(saddle());
  change_step_begin(0);
  const Sheet sheet = two_face_sheet(surface, true);
  change_step_end(1, 0);
  HalfEdge *first = ring(sheet.faces[0])[2];
  HalfEdge *second = ring(sheet.faces[1])[0];
  ASSERT_EQ(first->edge, sheet.middle);
  ASSERT_EQ(second->edge, sheet.middle);
  change_step_begin(0);
  half_edge_make_param_curve(&first, 0);
  CurveEntity *rebuilt = sheet.middle->curve;
  EXPECT_NE(rebuilt, sheet.middle_curve);
  ASSERT_EQ(rebuilt->definition()->has_param_curve(1), 1);
  ASSERT_NE(first->param_curve, nullptr);
  EXPECT_EQ(first->param_curve->reference_index(), 1);
  EXPECT_EQ(first->param_curve->referenced_curve(), rebuilt);
  half_edge_make_param_curve(&second, 0);
  EXPECT_EQ(sheet.middle->curve, rebuilt);
  ASSERT_NE(second->param_curve, nullptr);
  EXPECT_EQ(second->param_curve->reference_index(), -1);
  expect_on_edge(first, surface, 1e-6);
  expect_on_edge(second, surface, 1e-6);
  // A second call leaves a half-edge that has its curve alone.
  ParamCurveEntity *kept = first->param_curve;
  half_edge_make_param_curve(&first, 1);
  EXPECT_EQ(first->param_curve, kept);
  roll_back_failed_step();
  EXPECT_EQ(sheet.middle->curve, sheet.middle_curve);
  EXPECT_EQ(first->param_curve, nullptr);
  EXPECT_EQ(second->param_curve, nullptr);
}

// The detailed mode's rows: an iso edge on an open surface and a full circle on a surface closed
// in v give straight lines (the circle's across the whole v range); a curved edge, whose line
// midpoint leaves the curve, and any edge on a surface with marked boundaries both ways are
// projected instead. An edge of sense 1 is read over its curve's own range.
TEST_F(HalfEdgeParamCurvesTest, DetailedModeRows) {
  struct Case {
    const char *name;
    bool closed_surface;
    bool marked;
    bool curved;
    int sense;
    bool straight;
  } cases[] = {
      {"open surface, iso edge", false, false, false, 0, true},
      {"open surface, iso edge of sense 1", false, false, false, 1, true},
      {"open surface, curved edge", false, false, true, 0, false},
      {"marked both ways", false, true, false, 0, false},
      {"closed in v, equal ends", true, false, false, 0, true},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    // The curved edge lies in the plane z = 0, on a flat bicubic patch (x = u, y = v).
    const double flat[7] = {0, 0, 0, 0, 0, 0, 0};
    SplineSurfaceData *data =
        k.closed_surface ? cylinder()
        : k.curved       ? SplineSurfaceData::from_param_lists(Interval(0, 1), Interval(0, 1), flat)
                         : saddle();
    if (k.marked) {
      data->surface->boundary_flags_u = SPLINE_BOUNDARY_START;
      data->surface->boundary_flags_v = SPLINE_BOUNDARY_END;
    }
    const SplineSurfaceDef surface(data);
    SplineCurveData *spline;
    Point3 p, q;
    if (k.closed_surface) {
      spline = SplineCurveData::from_surface_at_u(data, 0.5);
      p = q = surface_point(surface, 0.5, 0.0);
    } else if (k.curved) {
      const Point3 points[3] = {surface_point(surface, 0.1, 0.2), surface_point(surface, 0.5, 0.4),
                                surface_point(surface, 0.8, 0.9)};
      spline = SplineCurveData::interpolate(3, points, nullptr, nullptr, 0.0, nullptr);
      p = points[0];
      q = points[2];
    } else {
      spline = SplineCurveData::from_surface_at_v(data, 0.7);
      p = surface_point(surface, 0.0, 0.7);
      q = surface_point(surface, 1.0, 0.7);
    }
    if (k.sense == 1) std::swap(p, q);
    const SplineCurveDef def = exact_curve(spline);
    change_step_begin(0);
    Face *face = one_edge_face(surface, def, p, k.closed_surface ? nullptr : &q, k.sense);
    HalfEdge *h = face->first_loop->first_half_edge;
    half_edge_make_param_curve(&h, 1);
    ASSERT_NE(h->param_curve, nullptr);
    ASSERT_EQ(h->param_curve->reference_index(), 0);
    const ParamCurveDef *image = h->param_curve->own_definition();
    Interval range, curve_range;
    image->param_range(&range);
    def.param_range(&curve_range, nullptr);
    if (k.straight) {
      Param2 a, b;
      image->uv_at(&a, range.low);
      image->uv_at(&b, range.high);
      if (k.closed_surface) {
        Interval v_range;
        SplineSurfaceData::v_range(v_range, data);
        EXPECT_NEAR(std::fabs(b.v - a.v), v_range.high - v_range.low, 1e-9);
        EXPECT_NEAR(a.u, b.u, 1e-12);
      } else {
        EXPECT_NEAR(a.v, 0.7, 1e-9);
        EXPECT_NEAR(b.v, 0.7, 1e-9);
        EXPECT_NEAR(std::fabs(b.u - a.u), 1.0, 1e-9);
      }
    }
    // Over the curve's range, read along the half-edge: backwards for an edge of sense 1.
    EXPECT_NEAR(range.low, k.sense == 1 ? -curve_range.high : curve_range.low, 1e-12);
    EXPECT_NEAR(range.high, k.sense == 1 ? -curve_range.low : curve_range.high, 1e-12);
    // The straight line is one span of degree 1; the projection's pieces are quadratic.
    ASSERT_NE(image->spline(), nullptr);
    EXPECT_EQ(image->spline()->curve->degree, k.straight ? 1 : 2);
    expect_on_edge(h, surface, 1e-6);
    change_step_end(1, 0);
  }
}

// Fitted edge curves without surfaces get those of their two faces; free edges of the sheet,
// with one half-edge, are skipped. The fixed lines on the standard error stream stay.
TEST_F(HalfEdgeParamCurvesTest, AttachFaceSurfacesSkipsFreeEdges) {
  const SplineSurfaceDef surface(saddle());
  change_step_begin(0);
  const Sheet sheet = two_face_sheet(surface, false);
  change_step_end(1, 0);
  // A free edge on a fitted curve: left alone.
  HalfEdge *free_half_edge = ring(sheet.faces[0])[0];
  const SplineCurveDef fitted(SplineCurveData::from_surface_at_v(surface.spline(), 0.0),
                              g_fit_tolerance, nullptr, nullptr, nullptr, nullptr);
  change_step_begin(0);
  free_half_edge->edge->set_curve(curve_def_make_entity(&fitted));
  CurveEntity *free_curve = free_half_edge->edge->curve;
  testing::internal::CaptureStderr();
  body_attach_edge_surfaces(sheet.body);
  const std::string written = testing::internal::GetCapturedStderr();
  EXPECT_EQ(free_half_edge->edge->curve, free_curve);
  const auto *middle = static_cast<const SplineCurveDef *>(sheet.middle->curve->definition());
  EXPECT_NE(sheet.middle->curve, sheet.middle_curve);
  EXPECT_NE(middle->surface1(), nullptr);
  EXPECT_NE(middle->surface2(), nullptr);
  // Both faces lie on one surface: its normals are parallel, which the lines say.
  EXPECT_NE(written.find("ordering the face surfaces"), std::string::npos) << written;
  EXPECT_NE(written.find("the face normals are parallel"), std::string::npos) << written;
  roll_back_failed_step();
  EXPECT_EQ(sheet.middle->curve, sheet.middle_curve);
}

TEST_F(HalfEdgeParamCurvesTest, SurfacesInOrderFollowTheTangent) {
  const PlaneDef ground = spline_entity_fixture::plane(Point3(0, 0, 0), Vector3(0, 0, 1));
  const PlaneDef wall = spline_entity_fixture::plane(Point3(0, 0, 0), Vector3(1, 0, 0));
  // nA x nB = z x x = +y.
  const SplineCurveDef along_y = spline_entity_fixture::edge_curve(Point3(0, 0, 0), Point3(0, 1, 0));
  const SplineCurveDef against_y =
      spline_entity_fixture::edge_curve(Point3(0, 1, 0), Point3(0, 0, 0));
  const Point3 p(0, 0.5, 0);
  EXPECT_EQ(edge_surfaces_in_order(p, 0.5, along_y, ground, wall), 1);
  EXPECT_EQ(edge_surfaces_in_order(p, 0.5, against_y, ground, wall), 0);
  EXPECT_EQ(edge_surfaces_in_order(p, 0.5, along_y, wall, ground), 0);
}

}  // namespace
