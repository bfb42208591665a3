#pragma once
// Faceting one face of the model: its old facets are discarded, its parameter plane described in
// a FacetFaceDomain, the sampled boundary of every loop collected into closed chains of parameter
// points (repaired at the singular points of cones, tori and spline surfaces), and the driver
// entry of its surface class makes the mesh handle, which is kept in the face's
// FacetFaceAttribute and entered in the registry of faceted faces.

class Face;
class FacetSettings;
class HalfEdge;
class SurfaceDef;
class VertexLayoutObject;
struct FacetFaceDomain;
struct Transform;

// A periodic range whose low end is farther from zero than this is stored shifted to start at 0.
extern const double k_facet_periodic_offset_min;
// The full turn of a torus's v parameter.
extern const double k_facet_torus_v_full;
// A spline chain whose ends differ by less than its last half-edge's extent over this is closed.
extern const double k_facet_spline_close_factor;

// Facets the face under the body's transform (or null) with the settings (the built-in ones when
// null) into vertices of the layout object's layout; nothing for a null face.
void facet_face(Face *face, const Transform *transform, const FacetSettings *settings,
                VertexLayoutObject *layout_object);
// Fills the domain's periodic ranges and offsets; returns (and stores) the surface's reversal.
int facet_face_domain_setup(const SurfaceDef *surface, FacetFaceDomain *domain);
// (The surface's reversal equals the face's) XOR (the half-edge runs along its edge).
int facet_face_orientation(const Face *face, const SurfaceDef *surface, const HalfEdge *half_edge);
