// A non-rational clamped spline surface holder as OpenCASCADE's B-spline surface: the same
// control net (u first), degrees and knots, the full knot vectors folded into distinct knots and
// multiplicities. Include only where OpenCASCADE is linked in.
#pragma once

#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "runtime/values/vector_types.h"
#include "spline/surfaces/spline_surface_data.h"

namespace occt_spline {

// Distinct knots and how often each occurs in the full vector.
inline void fold_knots(const double *full, int count, std::vector<double> &knots, std::vector<int> &mults) {
  for (int i = 0; i < count; ++i) {
    if (!knots.empty() && std::fabs(full[i] - knots.back()) < 1e-12) {
      ++mults.back();
    } else {
      knots.push_back(full[i]);
      mults.push_back(1);
    }
  }
}

inline Handle(Geom_BSplineSurface) peer_surface(const SplineSurfaceData *holder) {
  int dimension = 0, rational_u = 0, rational_v = 0, closure_u = 0, closure_v = 0, flags_u = 0, flags_v = 0;
  int count_u = 0, count_v = 0, degree_u = 0, degree_v = 0, u_knot_count = 0, v_knot_count = 0;
  Point3 *points = nullptr;
  double *weights = nullptr, *u_full = nullptr, *v_full = nullptr;
  SplineSurfaceData::to_arrays(holder, &dimension, &rational_u, &rational_v, &closure_u, &closure_v, &flags_u,
                               &flags_v, &count_u, &count_v, &points, &weights, &degree_u, &u_knot_count, &u_full,
                               &degree_v, &v_knot_count, &v_full);
  TColgp_Array2OfPnt net(1, count_u, 1, count_v);
  for (int i = 0; i < count_u; ++i)
    for (int j = 0; j < count_v; ++j) {
      const Point3 &p = points[i * count_v + j];
      net.SetValue(i + 1, j + 1, gp_Pnt(p.x, p.y, p.z));
    }
  std::vector<double> uk, vk;
  std::vector<int> um, vm;
  fold_knots(u_full, u_knot_count, uk, um);
  fold_knots(v_full, v_knot_count, vk, vm);
  std::free(points);
  std::free(weights);
  std::free(u_full);
  std::free(v_full);
  TColStd_Array1OfReal u_knots(1, static_cast<int>(uk.size())), v_knots(1, static_cast<int>(vk.size()));
  TColStd_Array1OfInteger u_mults(1, static_cast<int>(um.size())), v_mults(1, static_cast<int>(vm.size()));
  for (std::size_t k = 0; k < uk.size(); ++k) {
    u_knots.SetValue(static_cast<int>(k) + 1, uk[k]);
    u_mults.SetValue(static_cast<int>(k) + 1, um[k]);
  }
  for (std::size_t k = 0; k < vk.size(); ++k) {
    v_knots.SetValue(static_cast<int>(k) + 1, vk[k]);
    v_mults.SetValue(static_cast<int>(k) + 1, vm[k]);
  }
  return new Geom_BSplineSurface(net, u_knots, v_knots, u_mults, v_mults, degree_u, degree_v);
}

}  // namespace occt_spline
