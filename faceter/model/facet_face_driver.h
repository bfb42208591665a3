#pragma once
// The per-face tessellation driver: one face whose loops were collected into a FacetFaceDomain
// becomes a MeshHandle. The three entries by surface class compute the face's parameter box; the
// driver turns the chains into trim loops, gives boundary nodes their mesh vertices at the exact
// edge positions (one vertex per model vertex), runs the core's face tessellation over the
// surface's callbacks and wraps the mesh with the words that say how it is read.

#include "runtime/values/box3.h"

class Face;
class FacetSettings;
class MeshHandle;
class SurfaceDef;
class VertexLayoutObject;
struct FacetFaceDomain;
struct FacetLayout;
struct FacetLoop;
struct FacetUVBox;
struct Interval;
struct Transform;

// Latitude bounds of a sphere's parameter box (its poles).
extern const double k_facet_sphere_u_low;
extern const double k_facet_sphere_u_high;

// The driver entries; *out is the new handle or null.
void facet_face_plane(Face *face, const Transform *transform, const SurfaceDef *surface, FacetFaceDomain **domain,
                      const FacetSettings *settings, VertexLayoutObject *layout_object, MeshHandle **out);
void facet_face_analytic(Face *face, const Transform *transform, const SurfaceDef *surface, int surface_class,
                         FacetFaceDomain **domain, const FacetSettings *settings, VertexLayoutObject *layout_object,
                         MeshHandle **out);
void facet_face_spline(Face *face, const Transform *transform, const SurfaceDef *surface, FacetFaceDomain **domain,
                       const FacetSettings *settings, VertexLayoutObject *layout_object, MeshHandle **out);

// The tessellation of one face over the parameter box (stored parameters) and face box.
void facet_face_driver(Face *face, const SurfaceDef *surface, int face_reversed, const Transform *transform,
                       FacetUVBox *box, const Box3 &face_box, FacetFaceDomain **domain,
                       const FacetSettings *settings, int mode, VertexLayoutObject *layout_object, MeshHandle **out);

// The box grown over the whole period of every periodic direction (over the poles of a sphere).
void facet_box_widen_periodic(const SurfaceDef *surface, int surface_class, FacetUVBox *box);
// The tube parameter range between the two points where a torus's tube meets its axis; the whole
// u range for a torus whose tube does not meet it.
void facet_torus_apex_range(const SurfaceDef *torus, Interval *out);
// The classes of the surface's directions for the core: 1 straight, 2 circular, 0 general.
void facet_surface_degrees(const SurfaceDef *surface, int *u_class, int *v_class);
// The degenerate-side flags of the box.
int facet_face_borders(const SurfaceDef *surface, const FacetUVBox *box, const FacetFaceDomain *domain);
// Gives every boundary node of the loops a sample whose vertex stands at the exact edge position.
void facet_boundary_vertices(FacetLoop *loops, FacetLayout *layout);
