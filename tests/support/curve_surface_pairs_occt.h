/*
 * Turns a PairNet into a peer curve and surface and intersects them, giving points to set beside
 * the crossings found by sampling. make_occt_pair copies the control points and weights into the
 * peer's 1-based arrays and folds each full knot vector into distinct knots with multiplicities.
 * occt_points then runs the peer's intersector on the resulting pair.
 */
#pragma once
// The random curve-surface pairs of curve_surface_pairs.h as OpenCASCADE B-splines, and the
// peer's intersection points of a pair. Included only where OpenCASCADE is installed.

#include <GeomAPI_IntCS.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include <vector>

#include "tests/support/curve_surface_pairs.h"

namespace csi_pairs {

struct OcctPair {
  Handle(Geom_BSplineCurve) curve;
  Handle(Geom_BSplineSurface) surface;
};

// A full knot vector as the peer's distinct knots and their multiplicities.
inline void occt_knots(const std::vector<double> &full, TColStd_Array1OfReal &knots,
                       TColStd_Array1OfInteger &mults, int *count) {
  *count = 0;
  // The vector must be sorted, so that equal knots are neighbours. {0, 0, 0, 0, 0.5, 1, 1, 1, 1}
  // becomes knots 0, 0.5, 1 with multiplicities 4, 1, 4; *count is also the 1-based slot of the
  // last knot written.
  for (size_t i = 0; i < full.size(); ++i) {
    if (*count > 0 && full[i] == knots.Value(*count)) {
      mults.SetValue(*count, mults.Value(*count) + 1);
    } else {
      ++*count;
      knots.SetValue(*count, full[i]);
      mults.SetValue(*count, 1);
    }
  }
}

// Sizes the arrays before occt_knots fills them, so both must use the same exact comparison of
// knots.
inline int distinct_count(const std::vector<double> &full) {
  int count = 0;
  for (size_t i = 0; i < full.size(); ++i)
    if (i == 0 || full[i] != full[i - 1]) ++count;
  return count;
}

inline OcctPair make_occt_pair(const PairNet &net) {
  const int n = static_cast<int>(net.curve_points.size());
  TColgp_Array1OfPnt poles(1, n);
  TColStd_Array1OfReal weights(1, n);
  for (int i = 0; i < n; ++i) {
    const Point3 &p = net.curve_points[i];
    poles.SetValue(i + 1, gp_Pnt(p.x, p.y, p.z));
    weights.SetValue(i + 1, net.curve_weights[i]);
  }
  const int ck = distinct_count(net.curve_knots);
  TColStd_Array1OfReal knots(1, ck);
  TColStd_Array1OfInteger mults(1, ck);
  int count = 0;
  occt_knots(net.curve_knots, knots, mults, &count);
  OcctPair pair;
  // The multiplicities must add up to poles + degree + 1: two spans give 5 poles and 4 + 1 + 4 =
  // 9.
  pair.curve = new Geom_BSplineCurve(poles, weights, knots, mults, 3);
  const int cu = net.spans_u + 3;
  const int cv = net.spans_v + 3;
  TColgp_Array2OfPnt surface_poles(1, cu, 1, cv);
  TColStd_Array2OfReal surface_weights(1, cu, 1, cv);
  for (int i = 0; i < cu; ++i)
    for (int j = 0; j < cv; ++j) {
      // The net is stored u major, so the stride is the v count, cv.
      const Point3 &p = net.surface_points[i * cv + j];
      surface_poles.SetValue(i + 1, j + 1, gp_Pnt(p.x, p.y, p.z));
      surface_weights.SetValue(i + 1, j + 1, net.surface_weights[i * cv + j]);
    }
  const int nu = distinct_count(net.u_knots);
  const int nv = distinct_count(net.v_knots);
  TColStd_Array1OfReal uk(1, nu), vk(1, nv);
  TColStd_Array1OfInteger um(1, nu), vm(1, nv);
  // count is only an output to satisfy the call here; the arrays already have their exact sizes.
  occt_knots(net.u_knots, uk, um, &count);
  occt_knots(net.v_knots, vk, vm, &count);
  pair.surface = new Geom_BSplineSurface(surface_poles, surface_weights, uk, vk, um, vm, 3, 3);
  return pair;
}

// The peer's intersection points; none when it reports failure.
inline std::vector<Point3> occt_points(const OcctPair &pair) {
  GeomAPI_IntCS peer(pair.curve, pair.surface);
  std::vector<Point3> out;
  if (!peer.IsDone()) return out;
  for (int i = 1; i <= peer.NbPoints(); ++i) {
    const gp_Pnt p = peer.Point(i);
    out.emplace_back(p.X(), p.Y(), p.Z());
  }
  return out;
}

}  // namespace csi_pairs
