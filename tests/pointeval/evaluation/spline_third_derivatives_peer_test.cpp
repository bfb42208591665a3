// Third derivatives of spline surfaces and curves compared with OpenCASCADE's D3 on the same
// splines, where it is installed.

#if defined(KERNEL_TEST_OCCT_D3) && __has_include(<Geom_BSplineSurface.hxx>)

#include <gtest/gtest.h>

#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "geometry/curves/ellipse_def.h"
#include "geometry/spline/curve_def_approximate.h"
#include "geometry/spline/spline_curve_def.h"
#include "pointeval/evaluation/spline_third_derivatives.h"
#include "spline/curves/spline_curve_data.h"
#include "tests/geometry/spline/spline_curve_fixtures.h"
#include "tests/pointeval/pointeval_fixtures.h"

namespace {

// A full knot vector as OpenCASCADE's distinct knots and multiplicities.
void knots_and_multiplicities(const double *full, int count, std::vector<double> &knots,
                              std::vector<int> &mults) {
  // Only bit-equal neighbours are merged, so the input must be sorted with repeats stored exactly.
  // For example {0, 0, 0, 0, 0.5, 1, 1, 1, 1} becomes knots {0, 0.5, 1} with multiplicities {4, 1,
  // 4}, whose sum is again count. Both vectors are appended to, so the caller has to pass them in
  // empty; the empty() test also keeps back() from being called before the first knot.
  for (int i = 0; i < count; ++i) {
    if (!knots.empty() && full[i] == knots.back()) {
      ++mults.back();
    } else {
      knots.push_back(full[i]);
      mults.push_back(1);
    }
  }
}

TColStd_Array1OfReal real_array(const std::vector<double> &values) {
  // The array is given bounds 1 to size, so element i of the vector lands at index i + 1. The same
  // shift applies wherever these tests fill an OpenCASCADE array.
  TColStd_Array1OfReal out(1, static_cast<int>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) out.SetValue(static_cast<int>(i) + 1, values[i]);
  return out;
}

TColStd_Array1OfInteger int_array(const std::vector<int> &values) {
  TColStd_Array1OfInteger out(1, static_cast<int>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) out.SetValue(static_cast<int>(i) + 1, values[i]);
  return out;
}

void expect_same(const gp_Vec &theirs, const Vector3 &mine) {
  // The allowed error grows with the size of the reference vector: for (3, -4, 0) scale is 8 and
  // each component may differ by 8e-9. The leading 1.0 keeps an absolute floor of 1e-9, so a zero
  // vector can still be matched.
  const double scale = 1.0 + std::fabs(theirs.X()) + std::fabs(theirs.Y()) + std::fabs(theirs.Z());
  EXPECT_NEAR(mine.x, theirs.X(), 1e-9 * scale);
  EXPECT_NEAR(mine.y, theirs.Y(), 1e-9 * scale);
  EXPECT_NEAR(mine.z, theirs.Z(), 1e-9 * scale);
}

TEST(SplineThirdDerivativesPeer, SurfacesAgreeWithOpenCascade) {
  for (const bool rational : {false, true}) {
    SCOPED_TRACE(rational);
    SplineSurfaceData *h = pointeval_fixture::wavy_bicubic(rational);
    int dimension, rational_u, rational_v, closure_u, closure_v, flags_u, flags_v;
    int count_u, count_v, degree_u, degree_v, u_count, v_count;
    Point3 *points = nullptr;
    double *weights = nullptr, *u_full = nullptr, *v_full = nullptr;
    // count_u and count_v are the pole counts, while u_count and v_count are the lengths of the
    // two full knot vectors; the names are easy to swap. The four arrays belong to the test
    // afterwards and are released with std::free at the end of each pass.
    SplineSurfaceData::to_arrays(h, &dimension, &rational_u, &rational_v, &closure_u, &closure_v,
                                 &flags_u, &flags_v, &count_u, &count_v, &points, &weights,
                                 &degree_u, &u_count, &u_full, &degree_v, &v_count, &v_full);
    TColgp_Array2OfPnt poles(1, count_u, 1, count_v);
    TColStd_Array2OfReal pole_weights(1, count_u, 1, count_v);
    for (int i = 0; i < count_u; ++i)
      for (int j = 0; j < count_v; ++j) {
        // Poles lie with v running fastest. With count_v = 4, pole (2, 1) is read from index 2 * 4
        // + 1 = 9 and stored at (3, 2).
        const Point3 &p = points[i * count_v + j];
        poles.SetValue(i + 1, j + 1, gp_Pnt(p.x, p.y, p.z));
        // A null weight array means a plain spline. Weights of one describe the same surface, so a
        // single constructor call serves both the plain and the rational case.
        pole_weights.SetValue(i + 1, j + 1, weights != nullptr ? weights[i * count_v + j] : 1.0);
      }
    std::vector<double> uk, vk;
    std::vector<int> um, vm;
    knots_and_multiplicities(u_full, u_count, uk, um);
    knots_and_multiplicities(v_full, v_count, vk, vm);
    // The constructor wants each knot once with its multiplicity, and for a non-periodic spline
    // the multiplicities must sum to poles + degree + 1 in each direction. The Handle counts
    // references, so peer needs no delete.
    Handle(Geom_BSplineSurface) peer = new Geom_BSplineSurface(
        poles, pole_weights, real_array(uk), real_array(vk), int_array(um), int_array(vm),
        degree_u, degree_v);
    // u and v differ at each place, so results with the two directions exchanged would not match
    // by symmetry of the parameters.
    for (const Param2 uv : {Param2(0.2, 0.3), Param2(0.7, 0.55), Param2(0.45, 0.9)}) {
      SCOPED_TRACE(uv.u);
      Point3 position;
      Vector3 d1[2], d2[3], d3[4];
      spline_surface_third_derivatives(uv, h, &position, d1, d2, d3);
      gp_Pnt q;
      // D3 returns the pure derivatives before the mixed ones, while d2 is ordered uu, uv, vv and
      // d3 is ordered uuu, uuv, uvv, vvv. The comparisons below therefore pair them by meaning and
      // not by position in the argument list.
      gp_Vec du, dv, duu, dvv, duv, duuu, dvvv, duuv, duvv;
      peer->D3(uv.u, uv.v, q, du, dv, duu, dvv, duv, duuu, dvvv, duuv, duvv);
      // Positions are turned into vectors so that they go through the same scaled comparison as
      // the derivatives.
      expect_same(gp_Vec(q.X(), q.Y(), q.Z()), Vector3(position.x, position.y, position.z));
      expect_same(du, d1[0]);
      expect_same(dv, d1[1]);
      expect_same(duu, d2[0]);
      expect_same(duv, d2[1]);
      expect_same(dvv, d2[2]);
      expect_same(duuu, d3[0]);
      expect_same(duuv, d3[1]);
      expect_same(duvv, d3[2]);
      expect_same(dvvv, d3[3]);
    }
    std::free(points);
    std::free(weights);
    std::free(u_full);
    std::free(v_full);
    SplineSurfaceData::destroy(&h);
  }
}

TEST(SplineThirdDerivativesPeer, CurvesAgreeWithOpenCascade) {
  const Point3 centre(0, 0, 0);
  const UnitVector3 normal(0, 0, 1);
  const Vector3 major(2, 0, 0);
  // Equal axes make this a circle of radius 2, and its arc supplies a curve whose weights matter.
  const EllipseDef circle(&centre, &normal, &major, 1.0);
  struct Case {
    const char *name;
    SplineCurveData *spline;
  };
  const Case cases[] = {{"plain cubic", spline_fixture::open_cubic()},
                        {"rational arc", curve_def_approximate(&circle, Interval(0.2, 2.9), 0.0,
                                                               nullptr)}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int dimension, degree, rational, point_count, knot_count;
    Point3 *points = nullptr;
    double *weights = nullptr, *full = nullptr;
    // The arrays are freed at the end of the pass, as for surfaces. A null weight array again
    // stands for weights of one.
    SplineCurveData::to_arrays(c.spline, &dimension, &degree, &rational, &point_count, &points,
                               &weights, &knot_count, &full);
    TColgp_Array1OfPnt poles(1, point_count);
    TColStd_Array1OfReal pole_weights(1, point_count);
    for (int i = 0; i < point_count; ++i) {
      poles.SetValue(i + 1, gp_Pnt(points[i].x, points[i].y, points[i].z));
      pole_weights.SetValue(i + 1, weights != nullptr ? weights[i] : 1.0);
    }
    std::vector<double> knots;
    std::vector<int> mults;
    knots_and_multiplicities(full, knot_count, knots, mults);
    Handle(Geom_BSplineCurve) peer = new Geom_BSplineCurve(poles, pole_weights, real_array(knots),
                                                           int_array(mults), degree);
    const SplineCurveDef def(c.spline, 0.0, nullptr, nullptr, nullptr, nullptr);
    Interval range;
    def.param_range(&range, nullptr);
    // Off the knots, where a rational arc's higher derivatives jump.
    for (const double s : {0.13, 0.41, 0.77}) {
      // The samples are fractions of each curve's own range, so one list fits both curves: on a
      // range of [0, 2] the fraction 0.41 gives t = 0.82.
      const double t = range.low + s * range.length();
      SCOPED_TRACE(t);
      Point3 position;
      Vector3 d1, d2, d3;
      spline_curve_third_derivatives(&def, t, &position, &d1, &d2, &d3);
      gp_Pnt q;
      gp_Vec v1, v2, v3;
      // Both sides are evaluated at the same t without any rescaling, which works because the peer
      // was built from the spline's own knots; a shifted or stretched knot vector would change
      // every derivative.
      peer->D3(t, q, v1, v2, v3);
      expect_same(gp_Vec(q.X(), q.Y(), q.Z()), Vector3(position.x, position.y, position.z));
      expect_same(v1, d1);
      expect_same(v2, d2);
      expect_same(v3, d3);
    }
    std::free(points);
    std::free(weights);
    std::free(full);
  }
}

}  // namespace

#endif
