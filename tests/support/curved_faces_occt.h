#pragma once
// OpenCASCADE faces matching the curved faces of tests/operations/curved_face_fixtures.h on the
// frame of the xy plane, for peer comparisons. Included only where OpenCASCADE is installed.

#include <BRepBuilderAPI_MakeFace.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax3.hxx>

namespace curved_faces_occt {

constexpr double PI = 3.14159265358979323846;
// Tolerance given to every peer face built here.
constexpr double PEER_TOLERANCE = 1e-7;

// The bicubic saddle of the spline fixtures over [0, 1] x [0, 2] (one span in u, two in v).
inline Handle(Geom_BSplineSurface) saddle() {
  TColgp_Array2OfPnt poles(1, 4, 1, 5);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 5; ++j) {
      const double x = i / 3.0, y = j / 2.0;
      poles.SetValue(i + 1, j + 1, gp_Pnt(x, y, 0.4 * (x - 0.5) * (y - 1.0) + 0.1 * x * x));
    }
  TColStd_Array1OfReal u_knots(1, 2), v_knots(1, 3);
  TColStd_Array1OfInteger u_mults(1, 2), v_mults(1, 3);
  u_knots(1) = 0.0;
  u_knots(2) = 1.0;
  u_mults(1) = u_mults(2) = 4;
  v_knots(1) = 0.0;
  v_knots(2) = 1.0;
  v_knots(3) = 2.0;
  v_mults(1) = v_mults(3) = 4;
  v_mults(2) = 1;
  return new Geom_BSplineSurface(poles, u_knots, v_knots, u_mults, v_mults, 3, 3);
}

// Half 0 (u in [0, 0.5]) or half 1 (u in [0.5, 1]) of the saddle.
inline TopoDS_Face saddle_half(int half) {
  return BRepBuilderAPI_MakeFace(saddle(), 0.5 * half, 0.5 * (half + 1), 0, 2, PEER_TOLERANCE).Face();
}

// The unit cylinder about z for angles [0, angle] and heights [0, 1].
inline TopoDS_Face cylinder(double angle) {
  return BRepBuilderAPI_MakeFace(new Geom_CylindricalSurface(gp_Ax3(gp::XOY()), 1.0), 0, angle, 0, 1, PEER_TOLERANCE)
      .Face();
}

// The torus of radii 3 and 1 about z over three quarters of the way round its axis.
inline TopoDS_Face torus_patch() {
  return BRepBuilderAPI_MakeFace(new Geom_ToroidalSurface(gp_Ax3(gp::XOY()), 3.0, 1.0), 0, 1.5 * PI, 0, 2 * PI,
                                 PEER_TOLERANCE)
      .Face();
}

}  // namespace curved_faces_occt
