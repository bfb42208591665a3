// Stand-ins for the pair routines not built yet: each answers no intersection until the closed
// form, traced or marched routine of its pair of kinds replaces it here in surfint/, when its
// entry and any test that pinned the empty answer go.
#include "surfint/ssi_pair_routines.h"

SurfaceIntersection *ssi_plane_cone(const PlaneDef *, const ConeDef *, int, const Box3 *) { return nullptr; }
SurfaceIntersection *ssi_plane_torus(const PlaneDef *, const TorusDef *, int, const Box3 *) { return nullptr; }
SurfaceIntersection *ssi_plane_spline(const PlaneDef *, const SurfaceDef *, int, const Box3 *) { return nullptr; }
SurfaceIntersection *ssi_cone_cone(const ConeDef *, const ConeDef *, const Box3 *) { return nullptr; }
SurfaceIntersection *ssi_cone_sphere(const ConeDef *, const SphereDef *, int, const Box3 *) { return nullptr; }
SurfaceIntersection *ssi_cone_torus(const ConeDef *, const TorusDef *, int, const Box3 *) { return nullptr; }
SurfaceIntersection *ssi_cone_spline(const ConeDef *, const SurfaceDef *, int, const Box3 *) { return nullptr; }
SurfaceIntersection *ssi_sphere_torus(const SphereDef *, const TorusDef *, int, const Box3 *) { return nullptr; }
SurfaceIntersection *ssi_sphere_spline(const SphereDef *, const SurfaceDef *, int, const Box3 *) { return nullptr; }
SurfaceIntersection *ssi_torus_torus(const TorusDef *, const TorusDef *, const Box3 *) { return nullptr; }
SurfaceIntersection *ssi_torus_spline(const TorusDef *, const SurfaceDef *, int, const Box3 *) { return nullptr; }
SurfaceIntersection *ssi_spline_spline(const SurfaceDef *, const SurfaceDef *, const Box3 *) { return nullptr; }
