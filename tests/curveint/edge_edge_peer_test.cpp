// Our edge-edge meetings beside OpenCASCADE's IntTools_EdgeEdge on seeded random pairs of line,
// arc and spline edges in one plane: every point the peer finds is one of ours within 1e-7 (its
// edge tolerance), and every one of ours it does not find lies on both edges (the peer misses
// some crossings of wavy splines). Pairs with a near-tangent meeting, which either side may see
// as a touch or a miss, are left out. Built in only where OpenCASCADE is installed; skipped
// otherwise.
#include <gtest/gtest.h>

#include "curveint/curve_pair_lists.h"
#include "curveint/edge_intersect_edge.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "runtime/settings/tolerance.h"
#include "tests/curveint/edge_pair_fixtures.h"
#include "tests/model/objects/model_step_fixture.h"
#include "tests/support/sanitized_build.h"

#if defined(KERNEL_TEST_OCCT_EDGE_EDGE) && __has_include(<IntTools_EdgeEdge.hxx>)
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRep_Tool.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Line.hxx>
#include <IntTools_CommonPrt.hxx>
#include <IntTools_EdgeEdge.hxx>
#include <IntTools_SequenceOfCommonPrts.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopoDS_Edge.hxx>
#include <gp_Ax2.hxx>
#include <gp_Elips.hxx>

#include <cmath>
#include <utility>
#include <vector>
#define TEST_WITH_OCCT 1
#endif

namespace {

#ifdef TEST_WITH_OCCT

using namespace edge_pairs;
using EdgeEdgePeerTest = RolledBackStepTest;

gp_Pnt pnt(const Point3 &p) { return gp_Pnt(p.x, p.y, p.z); }
gp_Dir dir(const Vector3 &v) { return gp_Dir(v.x, v.y, v.z); }

// The same edge for the peer: the same curve over the same curve parameters.
TopoDS_Edge peer_edge(const RandomEdge &made) {
  const CurveDef *curve = curve_of(made.edge);
  const Interval range = curve_range(made.edge);
  if (curve->kind() == CURVE_LINE) {
    const auto *line = static_cast<const LineDef *>(curve);
    Handle(Geom_Line) peer = new Geom_Line(pnt(line->root), dir(line->direction));
    return BRepBuilderAPI_MakeEdge(peer, range.low, range.high);
  }
  if (curve->kind() == CURVE_ELLIPSE) {
    const auto *e = static_cast<const EllipseDef *>(curve);
    const double major = vec3_length(e->major_axis);
    Handle(Geom_Ellipse) peer =
        new Geom_Ellipse(gp_Elips(gp_Ax2(pnt(e->centre), dir(e->normal), dir(e->major_axis)), major, major * e->ratio));
    return BRepBuilderAPI_MakeEdge(peer, range.low, range.high);
  }
  const int count = static_cast<int>(made.controls.size());
  const int spans = count - made.degree;
  TColgp_Array1OfPnt poles(1, count);
  for (int i = 0; i < count; ++i) poles.SetValue(i + 1, pnt(made.controls[i]));
  TColStd_Array1OfReal knots(1, spans + 1);
  TColStd_Array1OfInteger mults(1, spans + 1);
  for (int i = 0; i <= spans; ++i) {
    knots.SetValue(i + 1, i);
    mults.SetValue(i + 1, i == 0 || i == spans ? made.degree + 1 : 1);
  }
  Handle(Geom_BSplineCurve) peer = new Geom_BSplineCurve(poles, knots, mults, made.degree);
  return BRepBuilderAPI_MakeEdge(peer);
}

struct PeerAnswer {
  std::vector<Point3> points;
  bool has_pieces = false;
};

PeerAnswer peer_meetings(const TopoDS_Edge &a, const TopoDS_Edge &b) {
  PeerAnswer out;
  IntTools_EdgeEdge ee(a, b);
  ee.Perform();
  if (!ee.IsDone()) return out;
  Standard_Real first = 0, last = 0;
  Handle(Geom_Curve) curve = BRep_Tool::Curve(a, first, last);
  const IntTools_SequenceOfCommonPrts &parts = ee.CommonParts();
  for (int i = 1; i <= parts.Length(); ++i) {
    if (parts(i).Type() != TopAbs_VERTEX) {
      out.has_pieces = true;
      continue;
    }
    const gp_Pnt p = curve->Value(parts(i).VertexParameter1());
    out.points.emplace_back(p.X(), p.Y(), p.Z());
  }
  return out;
}

// The sine of the angle between the two curves' tangents at a meeting.
double crossing_sine(const CurvePairPoint &r, Edge *a, Edge *b) {
  UnitVector3 ua, ub;
  curve_of(a)->unit_tangent_at(&ua, r.param_a);
  curve_of(b)->unit_tangent_at(&ub, r.param_b);
  Vector3 c;
  return vec3_length(vec3_cross(c, ua, ub));
}

TEST_F(EdgeEdgePeerTest, SameMeetingsAsIntToolsEdgeEdge) {
  const int pairs_per_kind = sanitized_sample_count(20);
  // Meetings this close to a touch the peer may merge, split or miss within its tolerance.
  constexpr double STEEP = 0.05;
  constexpr double AGREE = 1e-7;
  EdgeGenerator gen{std::mt19937(1237)};
  int compared = 0;
  int peer_missed = 0;
  for (EdgeKind ka : {LINE, ARC, CUBIC, QUINTIC})
    for (EdgeKind kb : {LINE, ARC, CUBIC, QUINTIC}) {
      if (kb < ka) continue;
      for (int n = 0; n < pairs_per_kind; ++n) {
        SCOPED_TRACE(testing::Message() << KIND_NAMES[ka] << " against " << KIND_NAMES[kb] << ", pair " << n);
        const RandomEdge a = gen.edge(ka);
        const RandomEdge b = gen.edge(kb);
        CurvePairPoint *list = nullptr;
        ASSERT_EQ(edge_intersect_edge(a.edge, b.edge, &list, g_resolution, g_direction_tolerance), 0);
        std::vector<Point3> ours;
        std::vector<std::pair<double, double>> ours_params;
        bool shallow = false;
        for (const CurvePairPoint *r = list; r != nullptr; r = r->next) {
          ours.push_back(r->position);
          ours_params.emplace_back(r->param_a, r->param_b);
          shallow = shallow || crossing_sine(*r, a.edge, b.edge) < STEEP;
        }
        intersection_list_free(&list);
        const PeerAnswer theirs = peer_meetings(peer_edge(a), peer_edge(b));
        if (shallow || theirs.has_pieces) continue;
        ++compared;
        // Every meeting the peer finds is ours; one it misses must lie on both edges.
        const auto nearest = [](const Point3 &p, const std::vector<Point3> &y) {
          double best = INFINITY;
          for (const Point3 &q : y) best = std::fmin(best, gap(p, q));
          return best;
        };
        for (const Point3 &p : theirs.points)
          EXPECT_LT(nearest(p, ours), AGREE) << "we have no meeting near (" << p.x << ", " << p.y << ")";
        for (size_t i = 0; i < ours.size(); ++i) {
          if (nearest(ours[i], theirs.points) < AGREE) continue;
          ++peer_missed;
          EXPECT_LT(gap(point_on(curve_of(a.edge), ours_params[i].first), ours[i]), g_resolution);
          EXPECT_LT(gap(point_on(curve_of(b.edge), ours_params[i].second), ours[i]), g_resolution);
        }
      }
    }
  EXPECT_GT(compared, pairs_per_kind) << "most pairs are compared";
  RecordProperty("meetings_the_peer_missed", peer_missed);
}

#else

TEST(EdgeEdgePeerTest, SkippedWithoutOpenCascade) { GTEST_SKIP() << "OpenCASCADE is not installed"; }

#endif

}  // namespace
