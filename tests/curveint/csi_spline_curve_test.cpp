// Spline curves against planes, cylinders, cones, spheres and tori: on seeded random cubic and
// quintic B-spline curves (a third of them rational) the crossings are exactly those that dense
// sampling of each surface's own implicit function finds, at the same parameters and with the
// sides its sign gives, and, where OpenCASCADE is installed, every point GeomAPI_IntCS finds is one
// of them.
// And the cases the surface test and the reversed flag decide.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "curveint/csi_intersect.h"
#include "curveint/spline_curve_surface_intersect.h"
#include "geometry/curves/curve_bounds.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spline_curve_data.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/normal_ruled_surface_def.h"
#include "tests/spline/curves/spline_test_fixtures.h"
#include "tests/spline/surfaces/spline_surface_test_fixtures.h"
#include "tests/support/raised_code.h"
#include "tests/support/sanitized_build.h"

#if defined(KERNEL_TEST_OCCT_CSI) && __has_include(<GeomAPI_IntCS.hxx>)
#include <GeomAPI_IntCS.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Ax3.hxx>
#define TEST_WITH_OCCT 1
#endif

namespace {

constexpr double AGREEMENT = 1e-9;

struct Random {
  std::mt19937 engine;
  explicit Random(unsigned seed) : engine(seed) {}
  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine); }
  Point3 point(const Point3 &c, double r) {
    return Point3(c.x + uniform(-r, r), c.y + uniform(-r, r), c.z + uniform(-r, r));
  }
  UnitVector3 direction() {
    for (;;) {
      const Vector3 v(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
      if (vec3_length(v) > 0.2 && vec3_length(v) <= 1) return UnitVector3(v);
    }
  }
  UnitVector3 across(const UnitVector3 &n) {
    Vector3 c;
    for (;;) {
      if (vec3_length(vec3_cross(c, n, direction())) > 0.2) return UnitVector3(c);
    }
  }
};

// The span ends of a clamped curve of count points: uniform over [0, 1].
std::vector<double> span_ends(int degree, int count) {
  std::vector<double> ends;
  for (int i = 0; i <= count - degree; ++i) ends.push_back(static_cast<double>(i) / (count - degree));
  return ends;
}

// A clamped B-spline through arrays; rational with the weights given.
SplineCurveData *make_spline(int degree, const std::vector<Point3> &points, const std::vector<double> *weights) {
  const int n = static_cast<int>(points.size());
  const std::vector<double> ends = span_ends(degree, n);
  std::vector<double> knots;
  for (int i = 0; i < degree; ++i) knots.push_back(0.0);
  knots.insert(knots.end(), ends.begin(), ends.end());
  for (int i = 0; i < degree; ++i) knots.push_back(1.0);
  return SplineCurveData::from_arrays(degree, weights != nullptr ? 1 : 0, 0, 0, n, points.data(),
                                      weights != nullptr ? weights->data() : nullptr, 0.0,
                                      static_cast<int>(knots.size()), knots.data(), g_numeric_tolerance, nullptr);
}

// A surface with its own implicit function: positive on the normal (outside) side, zero exactly on
// the surface, and about the distance near it.
struct Truth {
  std::string name;
  std::unique_ptr<SurfaceDef> surface;
  std::function<double(const Point3 &)> side;
  Point3 centre;       // where random curves are drawn around
  Point3 singular;     // a cone's apex, where no crossing is classified
  bool has_singular = false;
#ifdef TEST_WITH_OCCT
  Handle(Geom_Surface) peer;
#endif
};

#ifdef TEST_WITH_OCCT
gp_Ax3 peer_frame(const Point3 &o, const UnitVector3 &axis) {
  return gp_Ax3(gp_Pnt(o.x, o.y, o.z), gp_Dir(axis.x, axis.y, axis.z));
}
#endif

double height_radial(const Point3 &x, const Point3 &o, const UnitVector3 &axis, double *radial) {
  Vector3 d;
  point3_diff(d, x, o);
  const double h = vec3_dot(d, axis);
  *radial = std::sqrt(std::max(0.0, vec3_dot(d, d) - h * h));
  return h;
}

Truth random_surface(Random &rng, int kind) {
  Truth t;
  const Point3 o = rng.point(Point3(0, 0, 0), 0.5);
  const UnitVector3 axis = rng.direction();
  t.centre = o;
  switch (kind) {
    case 0: {
      t.name = "plane";
      const Vector3 n(axis);
      t.surface = std::make_unique<PlaneDef>(&o, &n);
#ifdef TEST_WITH_OCCT
      t.peer = new Geom_Plane(peer_frame(o, axis));
#endif
      t.side = [o, axis](const Point3 &x) {
        Vector3 d;
        return vec3_dot(point3_diff(d, x, o), axis);
      };
      break;
    }
    case 1: {
      t.name = "sphere";
      const double r = rng.uniform(0.5, 2.0);
      t.surface = std::make_unique<SphereDef>(&o, r);
#ifdef TEST_WITH_OCCT
      t.peer = new Geom_SphericalSurface(peer_frame(o, axis), r);
#endif
      t.side = [o, r](const Point3 &x) {
        Vector3 d;
        return vec3_length(point3_diff(d, x, o)) - r;
      };
      break;
    }
    case 2:
    case 3: {
      const double a = rng.uniform(0.5, 1.5);
      const double half_angle = kind == 2 ? 0.0 : rng.uniform(0.3, 1.0);
      Vector3 major = rng.across(axis);
      vec3_scale_in_place(major, a);
      auto cone = std::make_unique<ConeDef>(&o, &axis, &major, 1.0, 1.0, std::sin(half_angle), std::cos(half_angle));
      if (kind == 2) {
        t.name = "cylinder";
        t.side = [o, axis, a](const Point3 &x) {
          double r;
          height_radial(x, o, axis, &r);
          return r - a;
        };
      } else {
        t.name = "cone";
        Point3 apex;
        cone->apex(&apex);
        t.singular = apex;
        t.has_singular = true;
        t.side = [apex, axis, half_angle](const Point3 &x) {
          double r;
          const double h = height_radial(x, apex, axis, &r);
          return r * std::cos(half_angle) - h * std::sin(half_angle);
        };
      }
      t.surface = std::move(cone);
#ifdef TEST_WITH_OCCT
      if (kind == 2) {
        t.peer = new Geom_CylindricalSurface(peer_frame(o, axis), a);
      } else {
        t.peer = new Geom_ConicalSurface(peer_frame(o, axis), half_angle, a);
      }
#endif
      break;
    }
    default: {
      t.name = "torus";
      const double tube = rng.uniform(0.3, 0.8), big = tube * rng.uniform(1.5, 3.0);
      const Vector3 a(axis);
      t.surface = std::make_unique<TorusDef>(&o, &a, big, tube);
#ifdef TEST_WITH_OCCT
      t.peer = new Geom_ToroidalSurface(peer_frame(o, axis), big, tube);
#endif
      t.side = [o, axis, big, tube](const Point3 &x) {
        double r;
        const double h = height_radial(x, o, axis, &r);
        return std::hypot(r - big, h) - tube;
      };
      Vector3 out = rng.across(axis);
      point3_add_vec(t.centre, o, vec3_scale_in_place(out, big));
      break;
    }
  }
  return t;
}

// The crossings of the curve by dense sampling of side, each bisected to the last bit; false when
// the case is too close to a contact for sampling to decide (a sampled near-zero without a change
// of sign, or two crossings too close together, or a pass near a singular point).
struct Crossing {
  double t;
  int before, after;
};
bool sampled_crossings(const CurveDef &curve, const Truth &s, int samples, std::vector<Crossing> *out) {
  constexpr double GRAZE = 2e-3;
  Interval range;
  curve.param_range(&range, nullptr);
  const auto side_at = [&](double t) {
    Point3 p;
    curve.point_at(&p, t, 0, 0);
    return s.side(p);
  };
  std::vector<double> ts(samples + 1), fs(samples + 1);
  for (int i = 0; i <= samples; ++i) {
    ts[i] = range.low + (range.high - range.low) * i / samples;
    fs[i] = side_at(ts[i]);
    if (s.has_singular) {
      Point3 p;
      Vector3 d;
      curve.point_at(&p, ts[i], 0, 0);
      if (vec3_length(point3_diff(d, p, s.singular)) < 0.05) return false;
    }
  }
  if (std::fabs(fs[0]) < GRAZE || std::fabs(fs[samples]) < GRAZE) return false;
  for (int i = 0; i < samples; ++i) {
    if ((fs[i] < 0) != (fs[i + 1] < 0)) {
      double lo = ts[i], hi = ts[i + 1];
      const bool low_negative = fs[i] < 0;
      for (int k = 0; k < 200 && lo < hi; ++k) {
        const double mid = 0.5 * (lo + hi);
        if (mid <= lo || mid >= hi) break;
        ((side_at(mid) < 0) == low_negative ? lo : hi) = mid;
      }
      const double t = 0.5 * (lo + hi);
      if (!out->empty() && t - out->back().t < 1e-3) return false;
      out->push_back({t, low_negative ? CS_INSIDE : CS_OUTSIDE, low_negative ? CS_OUTSIDE : CS_INSIDE});
    } else if (i > 0 && (fs[i - 1] < 0) == (fs[i] < 0) && std::fabs(fs[i]) < GRAZE &&
               std::fabs(fs[i]) <= std::fabs(fs[i - 1]) && std::fabs(fs[i]) <= std::fabs(fs[i + 1])) {
      return false;  // a near-zero between samples of one sign
    }
  }
  return true;
}

#ifdef TEST_WITH_OCCT
Handle(Geom_BSplineCurve) peer_curve(int degree, const std::vector<Point3> &points, const std::vector<double> *weights) {
  const int n = static_cast<int>(points.size());
  TColgp_Array1OfPnt poles(1, n);
  TColStd_Array1OfReal peer_weights(1, n);
  for (int i = 0; i < n; ++i) {
    poles.SetValue(i + 1, gp_Pnt(points[i].x, points[i].y, points[i].z));
    peer_weights.SetValue(i + 1, weights != nullptr ? (*weights)[i] : 1.0);
  }
  const std::vector<double> ends = span_ends(degree, n);
  const int count = static_cast<int>(ends.size());
  TColStd_Array1OfReal knots(1, count);
  TColStd_Array1OfInteger mults(1, count);
  for (int i = 0; i < count; ++i) {
    knots.SetValue(i + 1, ends[i]);
    mults.SetValue(i + 1, i == 0 || i == count - 1 ? degree + 1 : 1);
  }
  if (weights != nullptr) return new Geom_BSplineCurve(poles, peer_weights, knots, mults, degree);
  return new Geom_BSplineCurve(poles, knots, mults, degree);
}

bool near_one_of(const Point3 &p, const std::vector<Point3> &points) {
  for (const Point3 &q : points) {
    Vector3 d;
    if (vec3_length(point3_diff(d, p, q)) < AGREEMENT) return true;
  }
  return false;
}

// Every point the peer finds on the surface itself (a cone's other nappe is not the surface) is
// one of ours within AGREEMENT. The converse does not hold: on some curves the peer misses
// crossings that sampling finds and ours match.
void expect_peer_agrees(const Truth &s, const Handle(Geom_BSplineCurve) & curve, const std::vector<Point3> &ours) {
  GeomAPI_IntCS answer(curve, s.peer);
  ASSERT_TRUE(answer.IsDone());
  for (int i = 1; i <= answer.NbPoints(); ++i) {
    const gp_Pnt p = answer.Point(i);
    const Point3 q(p.X(), p.Y(), p.Z());
    if (std::fabs(s.side(q)) >= 1e-6) continue;
    EXPECT_TRUE(near_one_of(q, ours)) << "peer point " << q.x << " " << q.y << " " << q.z;
  }
}
#endif

struct CurveShape {
  const char *name;
  int degree;
  bool rational;
};

class SplineCurveSurfaceTest : public ::testing::TestWithParam<int> {};

// Every surface kind, every curve shape: the records are the sampled crossings.
TEST_P(SplineCurveSurfaceTest, CrossingsAreThoseSamplingFinds) {
  const int kind = GetParam();
  const CurveShape shapes[] = {{"cubic", 3, false}, {"quintic", 5, false}, {"rational cubic", 3, true}};
  const int cases = sanitized_sample_count(60);
  Random rng(1000u + kind);
  int decided = 0;
  for (const CurveShape &shape : shapes) {
    for (int c = 0; c < cases; ++c) {
      const Truth s = random_surface(rng, kind);
      const int spans = 2 + static_cast<int>(rng.uniform(0, 6));
      std::vector<Point3> points;
      std::vector<double> weights;
      for (int i = 0; i < spans + shape.degree; ++i) {
        points.push_back(rng.point(s.centre, 2.0));
        weights.push_back(rng.uniform(0.5, 2.0));
      }
      const SplineCurveDef curve(make_spline(shape.degree, points, shape.rational ? &weights : nullptr), 0.0,
                                 nullptr, nullptr, nullptr, nullptr);
      SCOPED_TRACE(s.name + " " + shape.name + " case " + std::to_string(c));
      std::vector<Crossing> expected;
      if (!sampled_crossings(curve, s, 400 * spans, &expected)) continue;
      ++decided;
      CurveBounds bounds(&curve, nullptr, nullptr);
      IntersectionPoint *found = csi_intersect(&curve, s.surface.get(), &bounds, nullptr);
      std::vector<const IntersectionPoint *> records;
      for (const IntersectionPoint *r = found; r != nullptr; r = r->next) records.push_back(r);
      ASSERT_EQ(records.size(), expected.size());
      for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(records[i]->parameter, expected[i].t, AGREEMENT) << "record " << i;
        EXPECT_EQ(records[i]->relation_before, expected[i].before) << "record " << i;
        EXPECT_EQ(records[i]->relation_after, expected[i].after) << "record " << i;
        Point3 on_curve;
        curve.point_at(&on_curve, records[i]->parameter, 0, 0);
        Vector3 d;
        EXPECT_LT(vec3_length(point3_diff(d, on_curve, records[i]->position)), AGREEMENT);
      }
#ifdef TEST_WITH_OCCT
      std::vector<Point3> ours;
      for (const IntersectionPoint *r : records) ours.push_back(r->position);
      expect_peer_agrees(s, peer_curve(shape.degree, points, shape.rational ? &weights : nullptr), ours);
#endif
      lib_free_intersection_points(found);
    }
  }
  // Sampling decides most random cases; a run that decided few would test little.
  EXPECT_GT(decided, 3 * cases / 2);
}

std::string surface_kind_name(const ::testing::TestParamInfo<int> &info) {
  static const char *const names[] = {"Plane", "Sphere", "Cylinder", "Cone", "Torus"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(EverySurfaceKind, SplineCurveSurfaceTest, ::testing::Range(0, 5), surface_kind_name);

// A planar cubic through three lobes in z = 0 from (0, 0, 0) to (3, 0, 0).
SplineCurveData *planar_cubic(double wobble) {
  const std::vector<Point3> points = {Point3(0, 0, 0),      Point3(0.5, 1, wobble), Point3(1, -1, -wobble),
                                      Point3(2, 1, wobble), Point3(2.5, -1, -wobble), Point3(3, 0, 0)};
  return make_spline(3, points, nullptr);
}

// A curve made as the intersection of a plane and a sphere lies in both, even where its fitted
// spline wanders off them within the fit tolerance (and off the sphere altogether here): each, and
// the sphere of the other sense, gives the coincident result of the bounds.
TEST(SplineCurveSurfaceCases, IntersectionCurveOnItsSurfacesIsCoincident) {
  const double fit = 1e-5;
  const Point3 origin(0, 0, 0);
  const Vector3 up(0, 0, 1);
  const PlaneDef plane(&origin, &up);
  const SphereDef sphere(&origin, 10.0), reversed_sphere(&origin, -10.0);
  const SplineCurveDef curve(planar_cubic(0.5 * fit), fit, &plane, &sphere, nullptr, nullptr);
  const Point3 start(0, 0, 0), end(3, 0, 0);
  struct Case {
    const char *name;
    const SurfaceDef *surface;
    bool bounded;
    int count, first_before, first_after;
  } cases[] = {{"plane, both ends given", &plane, true, 2, CS_ON, CS_ON},
               {"plane, open ends", &plane, false, 1, CS_ON_BEYOND_BOX, CS_ON_BEYOND_BOX},
               {"sphere, both ends given", &sphere, true, 2, CS_ON, CS_ON},
               {"sphere of the other sense, open ends", &reversed_sphere, false, 1, CS_ON_BEYOND_BOX,
                CS_ON_BEYOND_BOX}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CurveBounds bounds = c.bounded ? CurveBounds(&start, 0.0, &end, 1.0) : CurveBounds(&curve, nullptr, nullptr);
    if (!c.bounded) bounds.start.kind = bounds.end.kind = BOUND_OPEN;
    IntersectionPoint *found = csi_intersect(&curve, c.surface, &bounds, nullptr);
    int count = 0;
    for (const IntersectionPoint *r = found; r != nullptr; r = r->next) ++count;
    ASSERT_EQ(count, c.count);
    EXPECT_EQ(found->relation_before, c.first_before);
    EXPECT_EQ(found->relation_after, c.first_after);
    EXPECT_DOUBLE_EQ(found->parameter, 0.0);
    if (c.bounded) {
      EXPECT_DOUBLE_EQ(found->next->parameter, 1.0);
    }
    lib_free_intersection_points(found);
  }
  // The same spline without its surfaces crosses the plane at its wobbles.
  const SplineCurveDef plain(planar_cubic(0.5 * fit), 0.0, nullptr, nullptr, nullptr, nullptr);
  CurveBounds open(&plain, nullptr, nullptr);
  IntersectionPoint *crossings = csi_intersect(&plain, &plane, &open, nullptr);
  ASSERT_NE(crossings, nullptr);
  EXPECT_NE(crossings->relation_after, CS_ON);
  lib_free_intersection_points(crossings);
}

// A spline whose handle runs against its data: the crossing is reported at the handle's own
// parameter, from inside to outside along the handle.
TEST(SplineCurveSurfaceCases, ReversedSplineCrossesAtItsOwnParameter) {
  const Point3 origin(0, 0, 0);
  const Vector3 up(0, 0, 1);
  const PlaneDef plane(&origin, &up);
  // The data runs from z = 1 down to z = -1, so the reversed handle runs up through the plane.
  const std::vector<Point3> points = {Point3(0, 0, 1), Point3(0.3, 0.2, 0.4), Point3(0.6, -0.1, -0.5),
                                      Point3(1, 0, -1)};
  SplineCurveDef curve(make_spline(3, points, nullptr), 0.0, nullptr, nullptr, nullptr, nullptr);
  curve.reverse();
  CurveBounds bounds(&curve, nullptr, nullptr);
  IntersectionPoint *found = csi_intersect(&curve, &plane, &bounds, nullptr);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->next, nullptr);
  EXPECT_EQ(found->relation_before, CS_INSIDE);
  EXPECT_EQ(found->relation_after, CS_OUTSIDE);
  Interval range;
  curve.param_range(&range, nullptr);
  EXPECT_GE(found->parameter, range.low);
  EXPECT_LE(found->parameter, range.high);
  Point3 at;
  curve.point_at(&at, found->parameter, 0, 0);
  EXPECT_NEAR(at.z, 0.0, AGREEMENT);
  Vector3 d;
  EXPECT_LT(vec3_length(point3_diff(d, at, found->position)), AGREEMENT);
  lib_free_intersection_points(found);
}

struct RunCase {
  const char *name;
  std::vector<Point3> points;  // of a clamped curve of degree 1 or 2 in uniform knots
  int degree;
  std::vector<double> parameters;
  std::vector<int> before, after;
  bool touch;  // the one record is a touch, known only within a tangent range
};

// Against the plane z = 0 (normal +z): a polyline that lies in it over its middle span gives a
// coincident piece from knot to knot; one that lies in it from its start gives a piece from there;
// a parabola that touches it from above, or a corner at a knot from below, gives one touching record
// with a range about the touch; a crossing at a knot is one crossing.
TEST(SplineCurveSurfaceCases, PiecesAndTouchesOnAPlane) {
  const Point3 origin(0, 0, 0);
  const Vector3 up(0, 0, 1);
  const PlaneDef plane(&origin, &up);
  const RunCase cases[] = {
      {"in the plane over its middle span",
       {Point3(-1, 0, 1), Point3(0, 0, 0), Point3(1, 0, 0), Point3(2, 0, 1)},
       1,
       {1.0 / 3.0, 2.0 / 3.0},
       {CS_OUTSIDE, CS_ON},
       {CS_ON, CS_OUTSIDE},
       false},
      {"in the plane, then leaving below it",
       {Point3(-1, 0, 0), Point3(0, 0, 0), Point3(1, 0, -1)},
       1,
       {0.0, 0.5},
       {CS_ON, CS_ON},
       {CS_ON, CS_INSIDE},
       false},
      {"a parabola touching from above", {Point3(-1, 0, 1), Point3(0, 0, -1), Point3(1, 0, 1)}, 2, {0.5},
       {CS_TOUCH_OUTSIDE}, {CS_TOUCH_OUTSIDE}, true},
      {"a corner at a knot touching from below", {Point3(-1, 0, -1), Point3(0, 0, 0), Point3(1, 0, -1)}, 1, {0.5},
       {CS_TOUCH_INSIDE}, {CS_TOUCH_INSIDE}, true},
      {"crossing at a knot", {Point3(-1, 0, -1), Point3(0, 0, 0), Point3(1, 0, 1)}, 1, {0.5}, {CS_INSIDE},
       {CS_OUTSIDE}, false},
  };
  for (const RunCase &c : cases) {
    SCOPED_TRACE(c.name);
    const SplineCurveDef curve(make_spline(c.degree, c.points, nullptr), 0.0, nullptr, nullptr, nullptr, nullptr);
    CurveBounds bounds(&curve, nullptr, nullptr);
    IntersectionPoint *found = csi_intersect(&curve, &plane, &bounds, nullptr);
    std::vector<const IntersectionPoint *> records;
    for (const IntersectionPoint *r = found; r != nullptr; r = r->next) records.push_back(r);
    ASSERT_EQ(records.size(), c.parameters.size());
    for (size_t i = 0; i < records.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(records[i]->parameter, c.parameters[i], c.touch ? 1e-4 : AGREEMENT);
      EXPECT_EQ(records[i]->relation_before, c.before[i]);
      EXPECT_EQ(records[i]->relation_after, c.after[i]);
      EXPECT_EQ(records[i]->range_flag, c.touch ? 1 : 0);
      if (c.touch) {
        EXPECT_LT(records[i]->range_low, c.parameters[i]);
        EXPECT_GT(records[i]->range_high, c.parameters[i]);
      }
    }
    lib_free_intersection_points(found);
  }
}

// A curve that lies in the surface altogether, found so by the solve (not by the surfaces it was
// made on): the coincident result of its bounds. A closed one too, whose pieces join at its seam.
TEST(SplineCurveSurfaceCases, CurveInTheSurfaceIsCoincident) {
  const Point3 origin(0, 0, 0);
  const Vector3 up(0, 0, 1);
  const PlaneDef plane(&origin, &up);
  const SphereDef sphere(&origin, 1.0);
  // The unit circle about z as a closed rational spline: it lies in the plane and on the sphere.
  const std::vector<Point3> circle_points = {Point3(1, 0, 0),  Point3(1, 1, 0),   Point3(0, 1, 0),
                                             Point3(-1, 1, 0), Point3(-1, 0, 0),  Point3(-1, -1, 0),
                                             Point3(0, -1, 0), Point3(1, -1, 0),  Point3(1, 0, 0)};
  const double h = std::sqrt(0.5);
  const std::vector<double> circle_weights = {1, h, 1, h, 1, h, 1, h, 1};
  const double circle_knots[] = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
  struct Case {
    const char *name;
    const SurfaceDef *surface;
    bool closed;
  } cases[] = {{"planar cubic on the plane", &plane, false},
               {"circle on the plane", &plane, true},
               {"circle on the sphere", &sphere, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SplineCurveData *data =
        c.closed ? SplineCurveData::from_arrays(2, 1, 0, 0, 9, circle_points.data(), circle_weights.data(), 0.0, 12,
                                                circle_knots, g_numeric_tolerance, nullptr)
                 : planar_cubic(0.0);
    ASSERT_NE(data, nullptr);
    const SplineCurveDef curve(data, 0.0, nullptr, nullptr, nullptr, nullptr);
    Interval range;
    curve.param_range(&range, nullptr);
    Point3 start, end;
    curve.point_at(&start, range.low, 0, 0);
    curve.point_at(&end, range.high, 0, 0);
    CurveBounds given(&start, range.low, &end, range.high);
    IntersectionPoint *found = csi_intersect(&curve, c.surface, &given, nullptr);
    ASSERT_NE(found, nullptr);
    ASSERT_NE(found->next, nullptr);
    EXPECT_EQ(found->next->next, nullptr);
    EXPECT_EQ(found->relation_before, CS_ON);
    EXPECT_EQ(found->relation_after, CS_ON);
    EXPECT_DOUBLE_EQ(found->parameter, range.low);
    EXPECT_DOUBLE_EQ(found->next->parameter, range.high);
    lib_free_intersection_points(found);
  }
}

// Circles crossing planes through their centre, once at the seam: two crossings, in order, each
// where the circle meets the plane. A closed circle and a periodic one.
TEST(SplineCurveSurfaceCases, ClosedCurveCrossesAtItsSeam) {
  const std::vector<Point3> points = {Point3(1, 0, 0),   Point3(1, 1, 0),  Point3(0, 1, 0),
                                      Point3(-1, 1, 0),  Point3(-1, 0, 0), Point3(-1, -1, 0),
                                      Point3(0, -1, 0),  Point3(1, -1, 0), Point3(1, 0, 0)};
  const double h = std::sqrt(0.5);
  const std::vector<double> weights = {1, h, 1, h, 1, h, 1, h, 1};
  const double knots[] = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
  const SplineCurveDef closed(SplineCurveData::from_arrays(2, 1, 0, 0, 9, points.data(), weights.data(), 0.0, 12,
                                                           knots, g_numeric_tolerance, nullptr),
                              0.0, nullptr, nullptr, nullptr, nullptr);
  const SplineCurveDef periodic(splgeom::circle_holder(), 0.0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(periodic.period(), 0.0);
  const Point3 origin(0, 0, 0);
  struct Case {
    const char *name;
    const SplineCurveDef *circle;
    Vector3 normal;
  } cases[] = {{"closed, across the seam", &closed, Vector3(0, 1, 0)},
               {"closed, away from the seam", &closed, Vector3(1, 0, 0)},
               {"periodic, across the seam", &periodic, Vector3(0, 1, 0)},
               {"periodic, away from the seam", &periodic, Vector3(1, 0, 0)}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const PlaneDef plane(&origin, &c.normal);
    CurveBounds bounds(c.circle, nullptr, nullptr);
    IntersectionPoint *found = csi_intersect(c.circle, &plane, &bounds, nullptr);
    std::vector<const IntersectionPoint *> records;
    for (const IntersectionPoint *r = found; r != nullptr; r = r->next) records.push_back(r);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_LT(records[0]->parameter, records[1]->parameter);
    for (const IntersectionPoint *r : records) {
      Point3 at;
      c.circle->point_at(&at, r->parameter, 0, 0);
      EXPECT_NEAR(vec3_dot(Vector3(at.x, at.y, at.z), c.normal), 0.0, AGREEMENT);
      Vector3 d1;
      c.circle->derivative_at(&d1, r->parameter, 0, 0);
      const bool rising = vec3_dot(d1, c.normal) > 0;
      EXPECT_EQ(r->relation_before, rising ? CS_INSIDE : CS_OUTSIDE);
      EXPECT_EQ(r->relation_after, rising ? CS_OUTSIDE : CS_INSIDE);
    }
    lib_free_intersection_points(found);
  }
}

// A box keeps the crossings inside it and only those, at the same parameters.
TEST(SplineCurveSurfaceCases, BoxKeepsTheCrossingsInsideIt) {
  const Point3 origin(0, 0, 0);
  const Vector3 up(0, 0, 1);
  const PlaneDef plane(&origin, &up);
  const SplineCurveDef curve(planar_cubic(0.5), 0.0, nullptr, nullptr, nullptr, nullptr);
  CurveBounds open(&curve, nullptr, nullptr);
  IntersectionPoint *all = csi_intersect(&curve, &plane, &open, nullptr);
  const Box3 boxes[] = {Box3(Interval(1.2, 3.5), Interval(-2, 2), Interval(-1, 1)),
                        Box3(Interval(-1, 1.0), Interval(-2, 2), Interval(-1, 1))};
  for (const Box3 &box : boxes) {
    SCOPED_TRACE(box.x.low);
    std::vector<double> expected;
    for (const IntersectionPoint *r = all; r != nullptr; r = r->next)
      if (Box3::contains_point(&box, r->position)) expected.push_back(r->parameter);
    ASSERT_FALSE(expected.empty());
    CurveBounds bounds(&curve, nullptr, nullptr);
    IntersectionPoint *inside = csi_intersect(&curve, &plane, &bounds, &box);
    std::vector<double> found;
    for (const IntersectionPoint *r = inside; r != nullptr; r = r->next) found.push_back(r->parameter);
    lib_free_intersection_points(inside);
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i) EXPECT_NEAR(found[i], expected[i], AGREEMENT);
  }
  lib_free_intersection_points(all);
}

// Every pair these routines take raises 19001 for missing bounds, the spline surface's (whose
// search answers nothing yet) and the normal-ruled surface's included; a spline definition without
// curve meets nothing.
TEST(SplineCurveSurfaceCases, MissingBoundsRaise) {
  const Point3 origin(0, 0, 0);
  const Vector3 up(0, 0, 1), x(1, 0, 0);
  const UnitVector3 axis(0, 0, 1), along(1, 0, 0);
  const PlaneDef plane(&origin, &up);
  const SphereDef sphere(&origin, 1.0);
  const ConeDef cone(&origin, &axis, &x, 1.0, 1.0, 0.5, std::sqrt(0.75));
  const TorusDef torus(&origin, &up, 2.0, 0.5);
  const SplineSurfaceDef saddle(splgeom::saddle_holder());
  const LineDef line(&origin, &along, 1.0);
  const EllipseDef circle(&origin, &axis, &x, 1.0, 1.0);
  const NormalRuledSurfaceDef ruled(&line, &plane, nullptr);
  const SplineCurveDef spline(planar_cubic(0.1), 0.0, nullptr, nullptr, nullptr, nullptr);
  struct Case {
    const char *name;
    const CurveDef *curve;
    const SurfaceDef *surface;
  } cases[] = {{"spline, plane", &spline, &plane},   {"spline, sphere", &spline, &sphere},
               {"spline, cone", &spline, &cone},     {"spline, torus", &spline, &torus},
               {"spline, spline surface", &spline, &saddle}, {"line, spline surface", &line, &saddle},
               {"circle, spline surface", &circle, &saddle}, {"line, normal-ruled", &line, &ruled},
               {"circle, normal-ruled", &circle, &ruled}, {"spline, normal-ruled", &spline, &ruled}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(raised_code([&] { lib_free_intersection_points(csi_intersect(c.curve, c.surface, nullptr, nullptr)); }),
              19001);
  }
  // A definition without curve meets nothing.
  const SplineCurveDef without_curve;
  CurveBounds open(&line, nullptr, nullptr);
  EXPECT_EQ(csi_intersect(&without_curve, &torus, &open, nullptr), nullptr);
}

// The knot spans of a curve, in order, with the empty span of a double knot.
TEST(SplineCurveSurfaceCases, SpanIntervalsFollowTheKnots) {
  const std::vector<Point3> points = {Point3(0, 0, 0), Point3(1, 1, 0), Point3(2, -1, 0), Point3(3, 1, 0),
                                      Point3(4, -1, 0), Point3(5, 0, 0)};
  const double knots[] = {0, 0, 0, 0, 0.25, 0.25, 1, 1, 1, 1};
  SplineCurveData *data = SplineCurveData::from_arrays(3, 0, 0, 0, 6, points.data(), nullptr, 0.0, 10, knots,
                                                       g_numeric_tolerance, nullptr);
  ASSERT_NE(data, nullptr);
  struct Case {
    int index;
    double low, high;
  } cases[] = {{0, 0.0, 0.25}, {1, 0.25, 0.25}, {2, 0.25, 1.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index);
    Interval span;
    spline_curve_span(span, c.index, data);
    EXPECT_DOUBLE_EQ(span.low, c.low);
    EXPECT_DOUBLE_EQ(span.high, c.high);
  }
  Interval outside;
  EXPECT_TRUE(spline_curve_span(outside, 3, data).is_empty());
  EXPECT_TRUE(spline_curve_span(outside, -1, data).is_empty());
  const SplineCurveDef owner(data, 0.0, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace
