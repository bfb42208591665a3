#pragma once
// Area integration of faces on spheres, tori and spline surfaces: the boundary walk of the planar
// and conical kinds, in an angle chart (spheres, tori) or the surface's own parameter chart
// (spline surfaces). The angle about the axis jumps from 2 pi back to 0 at the chart's seam, so
// the sphere and torus add a correction from where the face boundary crosses the seam. Only the
// area (index 0) is filled. Arguments as in face_area_integration.h.
#include "curveint/area/face_area_integration.h"

class EllipseDef;
class SphereDef;
class TorusDef;

// Frame: the centre and the fixed x and y axes (the fixed z axis is the polar axis).
AreaMoments *face_area_sphere(AreaMoments *out, Face *face, const SphereDef *sphere,
                              double tolerance, double *error, Point3 *root, Vector3 *first_axis,
                              Vector3 *second_axis);
// Frame: the centre, the reference direction and unit (axis x reference direction).
AreaMoments *face_area_torus(AreaMoments *out, Face *face, const TorusDef *torus, double tolerance,
                             double *error, Point3 *root, Vector3 *first_axis,
                             Vector3 *second_axis);
// Frame: the origin and the fixed x and y axes. Every half-edge needs its parameter curve (13005).
AreaMoments *face_area_spline(AreaMoments *out, Face *face, const SurfaceDef *spline,
                              double tolerance, double *error, Point3 *root, Vector3 *first_axis,
                              Vector3 *second_axis);

// The form R^2 lon cos(lat) d(lat) of the sphere's (longitude, latitude) chart.
AreaMoments area_sphere_integrand(const AreaSample &sample);
// The form theta (R + |r| cos phi) r d(phi) of the torus's (angle about the axis, tube angle) chart.
AreaMoments area_torus_integrand(const AreaSample &sample);
// The form F(u, v) dv, F the integral of |S_u x S_v| from the low end of u to u.
AreaMoments area_spline_integrand(const AreaSample &sample);

// The torus form along the meridian circle over range, exact: theta is constant on it.
AreaMoments area_torus_meridian(const EllipseDef *meridian, const Interval &range,
                                const TorusDef *torus, const AreaFrame &frame);
// The seam's share of the area: the form's jump of 2 pi integrated along the stretches of the seam
// meridian that lie in the face. A face without loops gets the whole surface's area.
AreaMoments area_sphere_seam(Face *face, const SphereDef *sphere);
AreaMoments area_torus_seam(Face *face, const TorusDef *torus);
// G(phi) = 2 pi |r| (R phi + |r| sin phi): the area of the torus band from tube angle 0 to phi.
double torus_band_area(double major_radius, double minor_radius, double phi);
// |S_u x S_v| at (u, v).
double spline_area_density(double u, double v, const SurfaceDef *surface);
