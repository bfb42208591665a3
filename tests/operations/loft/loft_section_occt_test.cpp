// Knot insertion and degree raising of sections against OpenCASCADE's B-spline curve, where it
// is installed.
#ifdef KERNEL_TEST_OCCT_BSPLINE_CURVE

#include <gtest/gtest.h>

#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "operations/loft/loft_section.h"
#include "runtime/containers/homogeneous_array.h"

namespace {

// Plain data, so that each case can build a new section and change it freely. The flat knots must
// number points + degree - 1: the quadratic has 7 points and 7 + 2 - 1 = 8 knots.
struct Fixture {
  const char *name;
  int degree;
  std::vector<Point3> points;
  std::vector<double> weights;  // empty: not rational
  std::vector<double> knots;    // the section's flat knots
  int closed;
};

const std::vector<Fixture> &fixtures() {
  static const double r = std::sqrt(0.5);
  static const std::vector<Fixture> all = {
      {"rational quadratic arcs", 2,
       {Point3(2, 0, 0), Point3(2, 2, 0), Point3(0, 2, 0), Point3(-2, 2, 0), Point3(-2, 0, 0), Point3(-2, -2, 0.5), Point3(0, -2, 1)},
       {1, r, 1, r, 1, 0.7, 1.3},
       {0, 0, 1, 1, 2, 2, 3, 3},
       0},
      {"uneven cubic", 3,
       {Point3(0, 0, 0), Point3(1, 2, 0), Point3(2, -1, 1), Point3(4, 3, 0), Point3(5, 0, 2), Point3(7, 1, 1)},
       {},
       {0, 0, 0, 0.3, 1.7, 2, 2, 2},
       0},
      {"closed cubic", 3,
       {Point3(0, 0, 0), Point3(2, -1, 0), Point3(4, 1, 1), Point3(3, 4, 0), Point3(0, 5, 2), Point3(-2, 2, 1), Point3(0, 0, 0)},
       {},
       {0, 0, 0, 0.4, 1.1, 2.5, 3, 3, 3},
       1},
  };
  return all;
}

// An empty weight list becomes a null pointer, which selects the non-rational form.
LoftSection section_of(const Fixture &f) {
  LoftSection s;
  s.make_from_arrays(f.degree, static_cast<int>(f.points.size()), f.points.data(),
                     f.weights.empty() ? nullptr : f.weights.data(), f.knots.data(), f.closed);
  return s;
}

// The same curve as OpenCASCADE holds it: the clamped ends get one more copy.
Handle(Geom_BSplineCurve) peer_of(LoftSection &s) {
  const int n = s.point_count();
  TColgp_Array1OfPnt poles(1, n);
  TColStd_Array1OfReal weights(1, n);
  for (int i = 0; i < n; ++i) {
    Point3 p;
    s.position(i).cartesian(p);
    // OpenCASCADE's arrays are created here with bounds 1 to n, so section index i is peer index i
    // + 1 throughout.
    poles.SetValue(i + 1, gp_Pnt(p.x, p.y, p.z));
    weights.SetValue(i + 1, s.position(i).is_weighted() ? s.position(i).weight() : 1.0);
  }
  KnotArray &k = s.knots();
  TColStd_Array1OfReal values(1, k.count());
  TColStd_Array1OfInteger multiplicities(1, k.count());
  for (int i = 0; i < k.count(); ++i) {
    values.SetValue(i + 1, *k.value(i));
    // OpenCASCADE wants points + degree + 1 flat knots, two more than the section stores. For the
    // uneven cubic the multiplicities 3, 1, 1, 3 become 4, 1, 1, 4, which sum to 10 = 6 + 3 + 1.
    multiplicities.SetValue(i + 1, *k.multiplicity(i) + (i == 0 || i == k.count() - 1 ? 1 : 0));
  }
  return new Geom_BSplineCurve(poles, weights, values, multiplicities, s.degree());
}

// Poles can be compared directly because a curve's poles are unique once its degree and knots are
// fixed.
void expect_same_poles(LoftSection &s, const Handle(Geom_BSplineCurve) & peer) {
  // A count mismatch has to stop here, since the loop below would otherwise ask the peer for poles
  // it does not have.
  ASSERT_EQ(s.point_count(), peer->NbPoles());
  ASSERT_EQ(s.degree(), peer->Degree());
  for (int i = 0; i < s.point_count(); ++i) {
    Point3 p;
    s.position(i).cartesian(p);
    const gp_Pnt q = peer->Pole(i + 1);
    EXPECT_NEAR(p.x, q.X(), 1e-12) << i;
    EXPECT_NEAR(p.y, q.Y(), 1e-12) << i;
    EXPECT_NEAR(p.z, q.Z(), 1e-12) << i;
    const double w = s.position(i).is_weighted() ? s.position(i).weight() : 1.0;
    // Rational weights are fixed only up to a common factor, so each side is divided by its own
    // first weight.
    EXPECT_NEAR(w / s.position(0).weight(), peer->Weight(i + 1) / peer->Weight(1), 1e-12) << i;
  }
}

TEST(LoftSectionPeer, KnotInsertionGivesOpenCascadesPoles) {
  struct Case {
    double t;
    int m;
  } cases[] = {{0.45, 1}, {1.5, 2}, {0.3, 3}, {2.2, 2}, {0.05, 1}};
  for (const Fixture &f : fixtures())
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(f.name) + " at " + std::to_string(c.t));
      LoftSection s = section_of(f);
      // The peer is built from the section before the insertion, so each side inserts the knot by
      // its own algorithm.
      Handle(Geom_BSplineCurve) peer = peer_of(s);
      // The fixtures' ranges differ: 2.2 lies inside [0, 3] but past the uneven cubic's end at 2.
      if (c.t >= s.range_end()) continue;
      s.insert_knot(c.t, c.m);
      // Raised to the multiplicity, at most the degree, as the section does.
      peer->InsertKnot(c.t, std::min(c.m, f.degree), 0.0, false);
      expect_same_poles(s, peer);
    }
}

TEST(LoftSectionPeer, DegreeRaisingGivesOpenCascadesPoles) {
  for (const Fixture &f : fixtures())
    for (int k = 1; k <= 2; ++k) {
      SCOPED_TRACE(std::string(f.name) + " by " + std::to_string(k));
      LoftSection s = section_of(f);
      Handle(Geom_BSplineCurve) peer = peer_of(s);
      s.elevate_degree(k);
      // OpenCASCADE takes the degree to reach, the section the number of degrees to add: for the
      // quadratic and k = 2 these are 4 and 2.
      peer->IncreaseDegree(f.degree + k);
      expect_same_poles(s, peer);
    }
}

}  // namespace

#endif
