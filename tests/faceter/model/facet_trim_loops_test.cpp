#include "faceter/model/facet_trim_loops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "faceter/facet_loop.h"
#include "faceter/model/facet_face_records.h"
#include "faceter/model/facet_face_work.h"
#include "faceter/model/facet_surface_class.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "../faceter_fixture.h"

namespace {

constexpr double k_two_pi = 2.0 * M_PI;

// Trim loops of hand-made chains: the chains are closed polylines in the stored parameters whose
// first and last points stand for one model vertex, as the loop collection makes them.
class FacetTrimLoopsTest : public FaceterCoreTest {
 protected:
  void SetUp() override {
    FaceterCoreTest::SetUp();
    fct_loop_module_init();
    box.clear();
  }
  void TearDown() override {
    fct_loop_nodes_release(&loops, 1, nullptr);
    if (domain != nullptr) {
      // The records go with the domain; their points are this fixture's, freed below.
      g_facet_domain_release_nodes_only = 1;
      domain->delete_all();
      g_facet_domain_release_nodes_only = 0;
      delete domain;
    }
    facet_face_work_release();
    for (FacetBoundaryPoint *point : points) delete point;
    fct_loop_module_term();
    FaceterCoreTest::TearDown();
  }

  FacetFaceDomain *make_domain(int surface_class, bool u_periodic, bool v_periodic) {
    domain = new FacetFaceDomain;
    domain->surface_class = surface_class;
    if (u_periodic) domain->u_range = Interval(0.0, k_two_pi);
    if (v_periodic) domain->v_range = Interval(0.0, k_two_pi);
    return domain;
  }

  // The points from a (included) towards b (excluded) in equal steps.
  static std::vector<Param2> side(Param2 a, Param2 b, int steps) {
    std::vector<Param2> out;
    for (int k = 0; k < steps; ++k) out.push_back(Param2(a.u + (b.u - a.u) * k / steps, a.v + (b.v - a.v) * k / steps));
    return out;
  }

  // A chain through the corners, each side sampled in steps.
  void add_chain(const std::vector<Param2> &corners, int steps) {
    std::vector<Param2> chain;
    for (size_t c = 0; c < corners.size(); ++c) {
      const std::vector<Param2> more = side(corners[c], corners[(c + 1) % corners.size()], steps);
      chain.insert(chain.end(), more.begin(), more.end());
    }
    add_polyline(chain);
  }

  // A chain of the points closed by a copy of the first; first and last name one model vertex.
  void add_polyline(const std::vector<Param2> &chain) {
    auto *record = new FacetLoopRecord;
    record->points = new PtrRing(&k_ptr_ring_boundary_points);
    record->box.clear();
    auto wrap = [](double x) { return x - k_two_pi * std::floor(x / k_two_pi); };
    for (const Param2 &p : chain) {
      add_point(record, wrap_u ? wrap(p.u) : p.u, wrap_v ? wrap(p.v) : p.v);
      // Model points of a flattened surface, so that a crossing's point is known in closed form.
      edge_points.push_back({FACET_EDGE_POINT_POSITION, 0.0, Point3(p.u, p.v, 0.0), nullptr});
      points.back()->edge_point = &edge_points.back();
      points.back()->flags |= FACET_BOUNDARY_POINT_EDGE_POINT;
    }
    add_point(record, wrap_u ? wrap(chain[0].u) : chain[0].u, wrap_v ? wrap(chain[0].v) : chain[0].v);
    static_cast<FacetBoundaryPoint *>(record->points->first()->element)->edge_point = &vertex_point;
    static_cast<FacetBoundaryPoint *>(record->points->last->element)->edge_point = &vertex_point;
    record->kind = record->points->count + 1;
    domain->append(record);
  }

  void add_point(FacetLoopRecord *record, double u, double v) {
    auto *point = new FacetBoundaryPoint;
    point->flags = FACET_BOUNDARY_POINT_PARAMS;
    point->u = u;
    point->v = v;
    record->points->append(point);
    record->box.add_point(u, v);
    points.push_back(point);
  }

  void build(const SurfaceDef *surface) {
    g_facet_domain_release_nodes_only = 1;
    loops = facet_face_trim_loops(surface, domain, &box);
  }

  // The area the loops enclose, an open loop closed along the border of [u0, u1] x [v0, v1]
  // (through the corner between its ends when they lie on two sides; the v sides need not be
  // named).
  double enclosed_area(double u0, double u1, double, double) const {
    double area = 0.0;
    for (FacetLoop *loop : fct_bounded(loops)) {
      std::vector<Param2> ring;
      FacetLoopNode *node = loop->first;
      for (int k = 0; node != nullptr && k < 100000; ++k) {
        ring.push_back(Param2(node->u, node->v));
        node = node->next;
        if (node == loop->first) break;
      }
      if ((loop->flags & FACET_LOOP_OPEN) != 0) {
        const Param2 end = ring.back(), start = ring.front();
        auto on_u_side = [&](const Param2 &p) { return std::fabs(p.u - u0) < 1e-9 || std::fabs(p.u - u1) < 1e-9; };
        if (on_u_side(end) != on_u_side(start))
          ring.push_back(on_u_side(end) ? Param2(end.u, start.v) : Param2(start.u, end.v));
      }
      for (size_t i = 0; i < ring.size(); ++i) {
        const Param2 &a = ring[i], &b = ring[(i + 1) % ring.size()];
        area += 0.5 * (a.u * b.v - b.u * a.v);
      }
    }
    return std::fabs(area);
  }

  // Every open loop's ends lie on the border of the rectangle.
  void expect_open_ends_on_border(double u0, double u1, double v0, double v1) const {
    auto on_border = [&](const FacetLoopNode *n) {
      return std::fabs(n->u - u0) < 1e-9 || std::fabs(n->u - u1) < 1e-9 || std::fabs(n->v - v0) < 1e-9 ||
             std::fabs(n->v - v1) < 1e-9;
    };
    for (FacetLoop *loop : fct_bounded(loops)) {
      if ((loop->flags & FACET_LOOP_OPEN) == 0) continue;
      EXPECT_TRUE(on_border(loop->first)) << loop->first->u << " " << loop->first->v;
      EXPECT_TRUE(on_border(fct_loop_last_of(loop)));
    }
  }

  // Every point of the domain's chains has a node of a loop of the list, at its parameters.
  void expect_points_on_nodes() const {
    for (FacetBoundaryPoint *point : points) {
      if ((point->flags & FACET_BOUNDARY_POINT_NODE) == 0) continue;
      ASSERT_NE(point->node, nullptr);
      bool found = false;
      for (FacetLoop *loop : fct_bounded(loops)) found = found || loop == point->loop;
      EXPECT_TRUE(found) << "the point's loop is one of the list";
    }
  }

  int open_count() const {
    int n = 0;
    for (FacetLoop *loop : fct_bounded(loops)) n += (loop->flags & FACET_LOOP_OPEN) != 0 ? 1 : 0;
    return n;
  }

  // Chains are given across the seam at 0 and wrapped into [0, 2 pi) as they are stored.
  bool wrap_u = false, wrap_v = false;
  std::deque<FacetEdgePoint> edge_points;
  FacetFaceDomain *domain = nullptr;
  FacetLoop *loops = nullptr;
  FacetUVBox box{};
  std::vector<FacetBoundaryPoint *> points;
  FacetEdgePoint vertex_point{FACET_EDGE_POINT_POSITION, 0.0, Point3(0, 0, 0),
                              reinterpret_cast<Vertex *>(&vertex_point)};
};

ConeDef cylinder() {
  const Point3 centre(0, 0, 0);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(1, 0, 0);
  return ConeDef(&centre, &normal, &major, 1.0, 1.0, 0.0, 1.0);
}

TEST_F(FacetTrimLoopsTest, CylinderBandBecomesSeamRunsAndCircleArcs) {
  // Bottom circle, seam up, top circle back, seam down: the seam edges lie on v = 0 and v = 2 pi.
  const ConeDef surface = cylinder();
  make_domain(FACET_SURFACE_CYLINDER, false, true);
  add_chain({Param2(0, k_two_pi), Param2(0, 0), Param2(2, 0), Param2(2, k_two_pi)}, 8);
  build(&surface);
  ASSERT_NE(loops, nullptr);
  EXPECT_EQ(g_face_seam_split[1], 1);
  EXPECT_NEAR(enclosed_area(0, 2, 0, k_two_pi), 2.0 * k_two_pi, 1e-9);
  expect_open_ends_on_border(0, 2, 0, k_two_pi);
  expect_points_on_nodes();
}

TEST_F(FacetTrimLoopsTest, LoopCrossingTheSeamOnceGivesTwoPiecesWithOneSharedModelPoint) {
  const ConeDef surface = cylinder();
  struct Case {
    double start;  // where the walk starts: inside a piece, or at the crossing's side
  };
  for (const Case c : {Case{0.5}, Case{1.0}}) {
    SCOPED_TRACE(c.start);
    make_domain(FACET_SURFACE_CYLINDER, false, true);
    // A square of side 1 centred on the seam, its corners' v wrapped into [0, 2 pi].
    wrap_v = true;
    std::vector<Param2> corners = {Param2(1, -0.5), Param2(1, 0.5), Param2(2, 0.5), Param2(2, -0.5)};
    if (c.start == 1.0) corners = {Param2(1, 0.5), Param2(2, 0.5), Param2(2, -0.5), Param2(1, -0.5)};
    add_chain(corners, 3);
    build(&surface);
    EXPECT_EQ(fct_loops_count(loops), 2);
    EXPECT_EQ(open_count(), 2);
    EXPECT_NEAR(enclosed_area(0, 3, 0, k_two_pi), 1.0, 1e-9);
    expect_open_ends_on_border(0, 3, 0, k_two_pi);
    expect_points_on_nodes();
    // Each crossing made two seam points sharing one model point, between its neighbours.
    int seam_points = 0;
    for (int k = 0; k <= g_face_work_points.count; ++k) {
      auto *point = static_cast<FacetBoundaryPoint *>(g_face_work_points.at(k));
      if (point->edge_point == nullptr) continue;
      ++seam_points;
      EXPECT_NEAR(point->edge_point->position.y, 0.0, 1e-12);
      EXPECT_TRUE(point->edge_point->position.x == 1.0 || point->edge_point->position.x == 2.0);
    }
    EXPECT_EQ(seam_points, 4);
    EXPECT_EQ(g_face_work_edge_points.count + 1, 2);
    fct_loop_nodes_release(&loops, 1, nullptr);
    if (domain != nullptr) {
      // The records go with the domain; their points are this fixture's, freed below.
      g_facet_domain_release_nodes_only = 1;
      domain->delete_all();
      g_facet_domain_release_nodes_only = 0;
      delete domain;
    }
    domain = nullptr;
    facet_face_work_release();
  }
}

TEST_F(FacetTrimLoopsTest, SphereLuneIsCutAtItsPole) {
  const Point3 centre(0, 0, 0);
  const SphereDef sphere(&centre, 1.0);
  make_domain(FACET_SURFACE_SPHERE, false, true);
  const double pole = M_PI / 2.0;
  // Up the meridian v = 1 to the pole, down v = 2, back along the equator.
  // The pole is one point of the chain, its longitude whatever the inversion gave.
  std::vector<Param2> chain = side(Param2(0, 1), Param2(pole, 1), 4);
  chain.push_back(Param2(pole, 0.0));
  const std::vector<Param2> down = side(Param2(pole, 2), Param2(0, 2), 4);
  chain.insert(chain.end(), down.begin() + 1, down.end());
  const std::vector<Param2> back = side(Param2(0, 2), Param2(0, 1), 4);
  chain.insert(chain.end(), back.begin(), back.end());
  add_polyline(chain);
  build(&sphere);
  EXPECT_EQ(fct_loops_count(loops), 1);
  EXPECT_EQ(open_count(), 1);
  EXPECT_NEAR(enclosed_area(-pole, pole, 0, k_two_pi), pole, 1e-9);
  expect_open_ends_on_border(-pole, pole, 0, k_two_pi);
  expect_points_on_nodes();
}

TEST_F(FacetTrimLoopsTest, MeridianOverThePoleGetsThePoleInserted) {
  const Point3 centre(0, 0, 0);
  const SphereDef sphere(&centre, 1.0);
  make_domain(FACET_SURFACE_SPHERE, false, true);
  const double pole = M_PI / 2.0;
  // A cap bounded by a circle of latitude 1.2 cut by the meridian through the pole: the chain
  // steps from v = 0.5 to v = 0.5 + pi at the pole without a point on it.
  wrap_v = true;
  std::vector<Param2> chain = {Param2(1.2, 0.5), Param2(1.4, 0.5), Param2(1.4, 0.5 + M_PI)};
  const std::vector<Param2> circle = side(Param2(1.2, 0.5 + M_PI), Param2(1.2, 0.5 + k_two_pi), 6);
  chain.insert(chain.end(), circle.begin(), circle.end());
  add_polyline(chain);
  build(&sphere);
  int pole_nodes = 0;
  for (FacetLoop *loop : fct_bounded(loops)) {
    FacetLoopNode *node = loop->first;
    for (int k = 0; node != nullptr && k < 1000; ++k) {
      if (std::fabs(node->u - pole) < 1e-12) ++pole_nodes;
      node = node->next;
      if (node == loop->first) break;
    }
  }
  EXPECT_EQ(pole_nodes, 2) << "the pole at both longitudes";
  expect_open_ends_on_border(-pole, pole, 0, k_two_pi);
  EXPECT_NEAR(enclosed_area(-pole, pole, 0, k_two_pi), (pole - 1.2) * M_PI, 1e-9);
}

TEST_F(FacetTrimLoopsTest, ConeLoopThroughTheApexTakesTheNeighboursV) {
  const Point3 centre(0, 0, 0);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(1, 0, 0);
  const ConeDef cone(&centre, &normal, &major, 1.0, 1.0, std::sqrt(0.5), std::sqrt(0.5));
  make_domain(FACET_SURFACE_CONE, false, true);
  const double apex = 3.0;
  domain->state = FACET_DOMAIN_CONE_APEX;
  domain->u_offset = apex;
  // From the base along v, up a ruling to the apex and down another.
  // The apex is one point of the chain, with any v.
  std::vector<Param2> chain = side(Param2(0, 1), Param2(0, 2), 4);
  const std::vector<Param2> up = side(Param2(0, 2), Param2(apex, 2), 4);
  chain.insert(chain.end(), up.begin(), up.end());
  chain.push_back(Param2(apex, 5.0));
  const std::vector<Param2> down = side(Param2(apex, 1), Param2(0, 1), 4);
  chain.insert(chain.end(), down.begin() + 1, down.end());
  add_polyline(chain);  build(&cone);
  EXPECT_EQ(open_count(), 1);
  EXPECT_NEAR(enclosed_area(0, apex, 0, k_two_pi), apex, 1e-9);
  expect_open_ends_on_border(0, apex, 0, k_two_pi);
}

TEST_F(FacetTrimLoopsTest, TorusLoopCrossingBothSeamsIsCutIntoFourCorners) {
  const Point3 centre(0, 0, 0);
  const Vector3 axis(0, 0, 1);
  const TorusDef torus(&centre, &axis, 5.0, 2.0);
  make_domain(FACET_SURFACE_TORUS, true, true);
  // Stored parameters relative to offsets of -pi: the surface's (0, 0) is stored (pi, pi)... the
  // square is centred on the stored corner (0, 0) instead.
  domain->u_shifted = domain->v_shifted = 1;
  domain->u_offset = domain->v_offset = -M_PI;
  wrap_u = wrap_v = true;
  add_chain({Param2(-0.5, -0.5), Param2(0.5, -0.5), Param2(0.5, 0.5), Param2(-0.5, 0.5)}, 3);
  build(&torus);
  EXPECT_EQ(g_face_seam_split[0], 1);
  EXPECT_EQ(g_face_seam_split[1], 1);
  EXPECT_EQ(fct_loops_count(loops), 4);
  // Nodes carry surface parameters: the rectangle is [-pi, pi] x [-pi, pi].
  EXPECT_NEAR(enclosed_area(-M_PI, M_PI, -M_PI, M_PI), 1.0, 1e-9);
  expect_open_ends_on_border(-M_PI, M_PI, -M_PI, M_PI);
}

TEST_F(FacetTrimLoopsTest, SpindleTorusIsCutAtItsAxisPoints) {
  // The tube of radius 2 about a circle of radius 1 meets the axis: the outer part between the two
  // axis points is faceted over the apex range of u, each axis point one point of the chain.
  const Point3 centre(0, 0, 0);
  const Vector3 axis(0, 0, 1);
  const TorusDef torus(&centre, &axis, 1.0, 2.0);
  Interval range;
  torus.u_range(&range, nullptr);
  const double a = range.high;
  ASSERT_GT(a, 0.0);
  make_domain(FACET_SURFACE_TORUS, false, true);
  domain->state = FACET_DOMAIN_TORUS_APEX_RANGE;
  domain->u_range = Interval(-a, a);
  std::vector<Param2> chain = {Param2(-a, 0.0)};
  for (int k = 1; k < 6; ++k) chain.push_back(Param2(-a + 2 * a * k / 6, 2.0));
  chain.push_back(Param2(a, 0.0));
  for (int k = 1; k < 6; ++k) chain.push_back(Param2(a - 2 * a * k / 6, 1.0));
  add_polyline(chain);
  build(&torus);
  EXPECT_EQ(fct_loops_count(loops), 2);
  EXPECT_EQ(open_count(), 2);
  // The axis points took their neighbours' v: the pieces run along v = 2 and v = 1 from one axis
  // end to the other.
  for (FacetLoop *loop : fct_bounded(loops)) {
    const FacetLoopNode *first = loop->first, *last = fct_loop_last_of(loop);
    EXPECT_NEAR(std::fabs(first->u - last->u), 2.0 * a, 1e-12);
    EXPECT_EQ(first->v, last->v);
    EXPECT_TRUE(first->v == 1.0 || first->v == 2.0);
  }
  expect_points_on_nodes();
}

TEST_F(FacetTrimLoopsTest, PlaneChainIsOneClosedLoopAndNoDomainGivesNone) {
  const ConeDef surface = cylinder();
  EXPECT_EQ(facet_face_trim_loops(&surface, nullptr, &box), nullptr);
  const Point3 origin(0, 0, 0);
  const Vector3 normal(0, 0, 1);
  const PlaneDef plane(&origin, &normal);
  make_domain(FACET_SURFACE_PLANE, false, false);
  add_chain({Param2(0, 0), Param2(1, 0), Param2(1, 1), Param2(0, 1)}, 2);
  build(&plane);
  ASSERT_EQ(fct_loops_count(loops), 1);
  EXPECT_EQ(loops->flags, FACET_LOOP_FACE | FACET_LOOP_CLOSED);
  EXPECT_EQ(fct_loop_node_count(loops), 8) << "the closing point takes the first node";
  EXPECT_NEAR(enclosed_area(0, 1, 0, 1), 1.0, 1e-12);
  expect_points_on_nodes();
  EXPECT_EQ(points.back()->node, points.front()->node);
}

TEST_F(FacetTrimLoopsTest, OtherSeamValue) {
  make_domain(FACET_SURFACE_TORUS, true, true);
  domain->v_range = Interval(0.0, 3.0);
  EXPECT_EQ(facet_other_seam_value(domain, 1, 0.0), k_two_pi);
  EXPECT_EQ(facet_other_seam_value(domain, 0, 1e-13), 3.0);
  EXPECT_EQ(facet_other_seam_value(domain, 0, 3.0), 0.0);
}

}  // namespace
