// Contact curves along the edges of a supported face: one record per edge whose neighbour lies on
// the other face's surface, on both surfaces and along the edge, with the kind and codes of the
// support's sense and the surface's defining value; null wherever the shortcut does not apply.

#include "surfint/general/ssi_support_edge_curves.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "geometry/curves/param_curve_def.h"
#include "geometry/entities/definition_entity_factory.h"
#include "geometry/entities/param_curve_entity.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/plane_def.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/point_entity.h"
#include "model/topology/surface_entity.h"
#include "model/topology/vertex.h"
#include "runtime/values/interval.h"
#include "runtime/values/transform.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spline_curve_data.h"
#include "tests/geometry/entities/entity_step_test_support.h"
#include "tests/pointeval/evaluation/curve_surface_fixtures.h"
#include "tests/support/point_distance.h"
#include "tests/surfint/spline_pair_fixtures.h"
#include "tests/surfint/general/supported_surface_fixture.h"

namespace {

using supported_fixture::SupportedSurfaceImpl;

// The supported face lies on the unit square S(u, v) = (u, v, 0), normal +z, bounded by four
// edges running round it counter-clockwise: e1 along v = 0 (its curve runs the other way), e2
// along u = 1 (on a reversed curve handle), e3 along v = 1 and e4 along u = 0. The faces across
// e1 and e2 lie on the floor z = 0, the one across e3 on the wall y = 1; e4 is free. The supported
// face's half-edges on e1 and e2 carry parameter curves (e2's through a reversed handle).
class SupportEdgeCurvesTest : public EntityStepTest {
 protected:
  enum FloorKind { PLANE_FLOOR, SPLINE_FLOOR };

  struct Scene {
    Face *supported;
    Face *floor_faces[2];  // across e1 and e2
    Face *wall_face;       // across e3
    Point3 edge_ends[2][2];  // e1 and e2, from start vertex to end vertex
    Point3 data_ends[2][2];  // where the splines of e1's and e2's curves start and end
  };

  static Point3 at(double x, double y) { return Point3(x, y, 0.0); }

  static std::unique_ptr<SurfaceDef> floor_surface(FloorKind kind) {
    if (kind == SPLINE_FLOOR)
      return std::make_unique<SplineSurfaceDef>(spline_pair_fixture::square_patch(2.0, 1, [](int, int) { return 0.0; }));
    const Point3 o(0, 0, 0);
    const Vector3 z(0, 0, 1);
    return std::make_unique<PlaneDef>(&o, &z);
  }
  static PlaneDef wall() {
    const Point3 o(0, 1, 0);
    const Vector3 y(0, 1, 0);
    return PlaneDef(&o, &y);
  }
  static PlaneDef far_plane() {
    const Point3 o(5, 0, 0);
    const Vector3 x(1, 0, 0);
    return PlaneDef(&o, &x);
  }

  // The supported surface along a defining curve whose supports are first and second.
  static SplineSurfaceDef supported_surface(const SurfaceDef &first, const SurfaceDef &second, double value) {
    const SplineCurveDef defining(csi_fixture::spline_line(Point3(0, 0, 0), Point3(1, 0, 0)), 1e-6, &first, &second,
                                  nullptr, nullptr);
    return SplineSurfaceDef(new SupportedSurfaceImpl(csi_fixture::plane_patch(), defining, value));
  }

  static SplineCurveDef exact_line(const Point3 &p, const Point3 &q) {
    return SplineCurveDef(csi_fixture::spline_line(p, q), 0.0, nullptr, nullptr, nullptr, nullptr);
  }

  static Edge *edge(Vertex *a, Vertex *b, const CurveDef &curve, int sense) {
    auto *e = new Edge(a, b, curve_def_make_entity(&curve), sense);
    a->add_edge(e);
    b->add_edge(e);
    return e;
  }

  // A face of one half-edge on e (its other use), on the surface with the sense given.
  static Face *neighbour(Edge *e, const SurfaceDef &surface, int sense) {
    auto *q = new HalfEdge(e, 1, nullptr, nullptr);
    q->set_next(q);
    q->set_previous(q);
    return new Face(new Loop(q, nullptr), nullptr, surface_def_make_entity(&surface), sense);
  }

  // displaced: e1's image keeps data half a unit down u and a handle offset that moves it back.
  static Scene scene(const SurfaceDef &supported_def, const SurfaceDef &floor, int floor_sense,
                     bool displaced = false) {
    change_step_begin(0);
    Vertex *v[4];
    const Point3 corners[4] = {at(0, 0), at(1, 0), at(1, 1), at(0, 1)};
    for (int i = 0; i < 4; ++i) v[i] = new Vertex(new PointEntity(corners[i]));
    SplineCurveDef e2_curve = exact_line(at(1, 1), at(1, 0));
    e2_curve.reverse();
    Edge *e1 = edge(v[0], v[1], exact_line(at(1, 0), at(0, 0)), 1);
    Edge *e2 = edge(v[1], v[2], e2_curve, 0);
    Edge *e3 = edge(v[3], v[2], exact_line(at(0, 1), at(1, 1)), 0);
    Edge *e4 = edge(v[3], v[0], exact_line(at(0, 1), at(0, 0)), 0);
    const std::pair<Edge *, int> uses[4] = {{e1, 0}, {e2, 0}, {e3, 1}, {e4, 0}};
    HalfEdge *first = nullptr, *last = nullptr;
    for (const auto &[e, sense] : uses) {
      last = new HalfEdge(e, sense, last, nullptr);
      if (first == nullptr) first = last;
    }
    last->set_next(first);
    first->set_previous(last);

    // A half-edge's image at s is the point of its edge's curve at s, or at -s where it runs
    // against that curve. e1's use runs against its curve C(t) = (1 - t, 0, 0): its image is
    // (1 + s, 0) over [-1, 0]. e2's runs along its reversed handle C(s) = (1, 1 + s, 0) over
    // [-1, 0]: its image is (1, 1 + s), through a reversed handle over data (1, 1 - p) on [0, 1].
    const SplineSurfaceData *patch = static_cast<const SplineSurfaceDef &>(supported_def).spline();
    ParamCurveData *across = ParamCurveData::iso_line_at_v(patch, 0.0);
    ParamCurveData::map_range(-1.0, 0.0, across);
    ParamCurveDef along_e1(across, 0.0, &supported_def);
    if (displaced) {
      const Point3 ends[2] = {Point3(-0.5, 0, 0), Point3(0.5, 0, 0)};
      const double weights[2] = {1.0, 1.0};
      const double knots[2] = {-1.0, 0.0};
      const ParamCurveDef low(ParamCurveData::from_arrays(1, 0, 0, 0, 2, ends, weights, 0.0, 2, knots, 1e-12), 0.0,
                              &supported_def);
      const ParamVec2 back(0.5, 0.0);
      low.shifted(&along_e1, &back);
    }
    ParamCurveData *down = ParamCurveData::iso_line_at_u(patch, 1.0);
    ParamCurveData::reverse(down);
    ParamCurveData::map_range(0.0, 1.0, down);
    ParamCurveDef along_e2(down, 0.0, &supported_def);
    along_e2.reverse();
    first->set_param_curve(new ParamCurveEntity(&along_e1));
    first->next->set_param_curve(new ParamCurveEntity(&along_e2));

    Scene s;
    s.supported = new Face(new Loop(first, nullptr), nullptr, surface_def_make_entity(&supported_def), 0);
    s.floor_faces[0] = neighbour(e1, floor, floor_sense);
    s.floor_faces[1] = neighbour(e2, floor, floor_sense);
    s.wall_face = neighbour(e3, wall(), 0);
    s.edge_ends[0][0] = corners[0];
    s.edge_ends[0][1] = corners[1];
    s.edge_ends[1][0] = corners[1];
    s.edge_ends[1][1] = corners[2];
    s.data_ends[0][0] = at(1, 0);
    s.data_ends[0][1] = at(0, 0);
    s.data_ends[1][0] = at(1, 1);
    s.data_ends[1][1] = at(1, 0);
    change_step_end(1, 0);
    return s;
  }

  static SurfaceIntersection *run(Face *a, Face *b, Transform *ta, Transform *tb) {
    change_step_begin(0);
    SurfaceIntersection *list = ssi_support_edge_curves(a, b, ta, tb);
    change_step_end(1, 0);
    return list;
  }

  static std::vector<SurfaceIntersection *> records(SurfaceIntersection *list) {
    std::vector<SurfaceIntersection *> out;
    for (SurfaceIntersection *r = list; r != nullptr; r = r->next) out.push_back(r);
    return out;
  }

  static Point3 moved(const Point3 &p, const Transform *t) {
    Point3 q;
    return point3_transform(q, p, t);
  }
};

// A parameter curve of the record's curve puts the curve's own points on its surface at every
// parameter.
void expect_param_curve_follows(const CurveDef &curve, const ParamCurveDef &image, const SurfaceDef &surface,
                                double allowed) {
  ASSERT_NE(image.implementation(), nullptr);
  Interval range;
  curve.param_range(&range, nullptr);
  for (int k = 0; k <= 16; ++k) {
    const double s = range.interpolate(k / 16.0);
    Param2 uv;
    image.uv_at(&uv, s);
    Point3 on_surface, on_curve;
    surface.point_at_param(&on_surface, &uv);
    curve.point_at(&on_curve, s, 0, 0);
    EXPECT_LT(distance(on_surface, on_curve), allowed) << "s = " << s;
  }
}

TEST_F(SupportEdgeCurvesTest, EachEdgeOnTheSupportGivesOneContactRecord) {
  struct Case {
    const char *name;
    FloorKind floor;
    int floor_sense;      // of the floor faces, the other face among them
    bool supported_first;  // the supported face is face_a
    double value;          // the supported surface's defining value
    bool moved;            // both faces placed by a translation
    bool displaced;        // e1's image held as shifted data and an offset
    int kind;
    int supported_code;
  } cases[] = {
      // Same sense: the supported surface's code is 2 exactly when the value is negative.
      {"plane floor, supported first", PLANE_FLOOR, 0, true, 1.0, false, false, SSI_SAME_NORMALS, REL_BEHIND},
      {"spline floor, supported second, moved", SPLINE_FLOOR, 0, false, 1.0, true, false, SSI_SAME_NORMALS,
       REL_BEHIND},
      {"plane floor, negative value", PLANE_FLOOR, 0, true, -0.5, false, false, SSI_SAME_NORMALS, REL_IN_FRONT},
      // The image's offset reaches the record's parameter curve.
      {"image with an offset", PLANE_FLOOR, 0, true, 1.0, false, true, SSI_SAME_NORMALS, REL_BEHIND},
      {"image with an offset, reversed spline floor", SPLINE_FLOOR, 1, false, 1.0, true, true,
       SSI_OPPOSITE_NORMALS, REL_IN_FRONT},
      // Reversed floor: the support matches only after reversal.
      {"reversed plane floor", PLANE_FLOOR, 1, true, 1.0, true, false, SSI_OPPOSITE_NORMALS, REL_IN_FRONT},
      {"reversed spline floor, negative, second", SPLINE_FLOOR, 1, false, -2.0, false, false, SSI_OPPOSITE_NORMALS,
       REL_BEHIND},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<SurfaceDef> floor = floor_surface(c.floor);
    const PlaneDef unrelated = far_plane();
    // The floor is the second support, so the first is tried and passed over.
    const SplineSurfaceDef supported_def = supported_surface(unrelated, *floor, c.value);
    const Scene s = scene(supported_def, *floor, c.floor_sense, c.displaced);
    Transform shift;
    transform_make_translation(shift, Vector3(0.25, -0.5, 3.0));
    Transform *t = c.moved ? &shift : nullptr;
    Face *other = s.floor_faces[0];
    SurfaceIntersection *list =
        c.supported_first ? run(s.supported, other, t, t) : run(other, s.supported, t, t);
    const std::vector<SurfaceIntersection *> found = records(list);
    ASSERT_EQ(found.size(), 2u);

    // The surfaces as the records describe them: placed, with their faces' senses.
    std::unique_ptr<SurfaceDef> placed_supported(s.supported->surface->transformed_definition(t, 0));
    std::unique_ptr<SurfaceDef> placed_floor(other->surface->transformed_definition(t, c.floor_sense));
    const int supported_index = c.supported_first ? 0 : 1;
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(k);
      const SurfaceIntersection *r = found[k];
      // The edge found last comes first: e2, then e1.
      const int e = 1 - k;
      EXPECT_EQ(r->kind, c.kind);
      for (int half = 0; half < 2; ++half) {
        EXPECT_EQ(r->relation[half][supported_index], c.supported_code);
        EXPECT_EQ(r->relation[half][1 - supported_index], c.supported_code == REL_BEHIND ? REL_IN_FRONT : REL_BEHIND);
      }
      EXPECT_EQ(r->start, nullptr);
      EXPECT_EQ(r->end, nullptr);
      EXPECT_EQ(r->split_count, 0);
      EXPECT_EQ(r->contact_surface, nullptr);
      ASSERT_NE(r->curve, nullptr);
      ASSERT_EQ(r->curve->kind(), CURVE_SPLINE);
      const auto &curve = static_cast<const SplineCurveDef &>(*r->curve);

      // The record's curve is the placed edge, running the way the edge's curve does: e1's curve
      // from its end vertex to its start, e2's from start to end.
      Interval range;
      curve.param_range(&range, nullptr);
      Point3 first, last;
      curve.point_at(&first, range.low, 0, 0);
      curve.point_at(&last, range.high, 0, 0);
      const Point3 &from = s.edge_ends[e][e == 0 ? 1 : 0];
      const Point3 &to = s.edge_ends[e][e == 0 ? 0 : 1];
      EXPECT_LT(distance(first, moved(from, t)), 1e-9);
      EXPECT_LT(distance(last, moved(to, t)), 1e-9);
      // After a reversed match its spline runs against the edge curve's, and its handle turns it
      // back.
      Interval data_range;
      SplineCurveData::param_range(data_range, curve.spline());
      Point3 data_first;
      SplineCurveData::point_at(data_first, data_range.low, curve.spline());
      const bool same_sense = c.kind == SSI_SAME_NORMALS;
      EXPECT_LT(distance(data_first, moved(s.data_ends[e][same_sense ? 0 : 1], t)), 1e-9);

      // Its surfaces are A and B, and its parameter curves put its points on them: always on the
      // supported surface, on the floor only when the floor is a spline surface.
      const SurfaceDef *a = c.supported_first ? placed_supported.get() : placed_floor.get();
      const SurfaceDef *b = c.supported_first ? placed_floor.get() : placed_supported.get();
      ASSERT_NE(curve.surface1(), nullptr);
      ASSERT_NE(curve.surface2(), nullptr);
      EXPECT_EQ(curve.surface1()->equals(a), 1);
      EXPECT_EQ(curve.surface2()->equals(b), 1);
      const int supported_n = supported_index + 1;
      const int floor_n = 2 - supported_index;
      ASSERT_EQ(curve.has_param_curve(supported_n), 1);
      const std::unique_ptr<ParamCurveDef> on_supported(curve.param_curve(supported_n));
      expect_param_curve_follows(curve, *on_supported, *placed_supported, 1e-9);
      if (c.floor == SPLINE_FLOOR) {
        ASSERT_EQ(curve.has_param_curve(floor_n), 1);
        const std::unique_ptr<ParamCurveDef> on_floor(curve.param_curve(floor_n));
        expect_param_curve_follows(curve, *on_floor, *placed_floor, 10 * g_fit_tolerance);
      } else {
        EXPECT_EQ(curve.has_param_curve(floor_n), 0);
      }
    }
    lib_free_surface_intersections(&list);
  }
}

// Where the shortcut does not apply the answer is null, in either order, and the work is left to
// the numerical intersection.
TEST_F(SupportEdgeCurvesTest, NoSupportedFaceOrNoMatchingSupportGivesNull) {
  const std::unique_ptr<SurfaceDef> floor = floor_surface(PLANE_FLOOR);
  const PlaneDef unrelated = far_plane();
  const PlaneDef wall_plane = wall();
  const SplineSurfaceDef on_floor = supported_surface(*floor, unrelated, 1.0);
  const SplineSurfaceDef elsewhere = supported_surface(unrelated, far_plane(), 1.0);
  const SplineSurfaceDef plain(csi_fixture::plane_patch());

  const Scene supported_scene = scene(on_floor, *floor, 0);
  const Scene unsupported_scene = scene(elsewhere, *floor, 0);
  const Scene plain_scene = scene(plain, *floor, 0);
  // A second supported face, on the floor's support as well.
  const Scene other_supported = scene(on_floor, *floor, 0);

  struct Case {
    const char *name;
    Face *a;
    Face *b;
  } cases[] = {
      {"both supported", supported_scene.supported, other_supported.supported},
      {"neither supported", plain_scene.supported, plain_scene.floor_faces[0]},
      {"supports differ from the floor", unsupported_scene.supported, unsupported_scene.floor_faces[0]},
      // The wall is no support, though the faces share e3.
      {"neighbour on a surface that is no support", supported_scene.supported, supported_scene.wall_face},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.a, c.b, nullptr, nullptr), nullptr);
    EXPECT_EQ(run(c.b, c.a, nullptr, nullptr), nullptr);
  }
  // The same supported face against the floor does find its edges.
  SurfaceIntersection *list = run(supported_scene.supported, supported_scene.floor_faces[1], nullptr, nullptr);
  EXPECT_EQ(records(list).size(), 2u);
  lib_free_surface_intersections(&list);
}

}  // namespace
