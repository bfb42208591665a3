#pragma once
// Whether two surfaces or two curves are one geometry within the kernel's tolerances: distances
// and radii within g_resolution, directions and ratios within g_direction_tolerance. Merging
// edges and vertices asks these before it removes topology; the surface intersector asks
// same_geometry to recognise coincident surfaces.

class ConeDef;
class CurveEntity;
class EllipseDef;
class LineDef;
class ModelObject;
class PlaneDef;
class SphereDef;
class SurfaceEntity;
class TorusDef;

// 1 when the surface entities a and b, each reversed when its flag is set, are the same oriented
// surface: planes, cones, spheres and tori by their values, spline surfaces by their
// definitions' equality; 0 for other kinds, kinds that differ or objects that are no surfaces.
int same_geometry(ModelObject *a, int reversed_a, ModelObject *b, int reversed_b);
// 1 when the curve entities lie on one line or one ellipse, whatever their senses.
int same_curve_geometry(CurveEntity *a, CurveEntity *b);
// 0 for a plane, cone, sphere or torus; 1 for every other kind.
int surface_is_free_form(SurfaceEntity *surface);

// Opposite normals differ.
int same_plane(const PlaneDef *p, const PlaneDef *q);
// One axis line and opening, with the radii equal at the height of q's centre.
int same_cone(const ConeDef *p, const ConeDef *q);
// The radii compared signed: opposite senses differ.
int same_sphere(const SphereDef *p, const SphereDef *q);
int same_torus(const TorusDef *p, const TorusDef *q);
int same_line(const LineDef *p, const LineDef *q);
// Circles whatever their major axes point at; other ellipses with parallel major axes.
int same_ellipse(const EllipseDef *p, const EllipseDef *q);
