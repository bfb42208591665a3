#pragma once
// The wall surface of an edge: a new surface that contains the edge's curve and crosses the
// face's surface along it, for intersecting other geometry with the edge. Lines on planes and
// cones, and ellipses on planes, cones, spheres and tori, get a plane or a cylinder; every other
// pair the surface ruled by the face surface's normals along the curve.

class CurveDef;
class ParamCurveDef;
class SurfaceDef;

// Compared with lengths and dot products: a normal of this length has no direction, and a dot
// product above it a side.
constexpr double k_wall_zero = 0.0;
// The square of the cosine that parts a cylinder from a plane as the wall of an ellipse: a circle
// on a sphere (a torus) whose radius is at most |r| sqrt(k_wall_ratio) is walled by the cylinder
// through it, a larger one by its plane, so that the wall meets the surface at 45 degrees or more.
constexpr double k_wall_ratio = 0.5;

// A new heap surface, or null when either argument is null. pcurve, the curve's image on the
// surface, seeds the general wall's evaluations.
SurfaceDef *make_curve_surface_intersector(const CurveDef *curve, const SurfaceDef *surface,
                                           const ParamCurveDef *pcurve);
// The plane wall of a line on a plane or a cone; null for any other surface.
SurfaceDef *make_wall_surface_line(const CurveDef *line, const SurfaceDef *surface);
// The plane or cylinder wall of an ellipse on a plane, cone, sphere or torus; null otherwise.
SurfaceDef *make_wall_surface_ellipse(const CurveDef *ellipse, const SurfaceDef *surface);
