#pragma once
// The faceter's classes of face surface, which decide how a face's domain is prepared.

class Face;

// Values of facet_face_surface_class; a face of class FACET_SURFACE_OTHER is not faceted.
enum FaceSurfaceClass : int {
  FACET_SURFACE_OTHER = 0,
  FACET_SURFACE_PLANE = 1,
  FACET_SURFACE_CYLINDER = 2,  // a cone whose first shape value is exactly zero
  FACET_SURFACE_CONE = 3,
  FACET_SURFACE_SPHERE = 4,
  FACET_SURFACE_TORUS = 5,
  FACET_SURFACE_SPLINE = 6,
};

// The class of the face's surface; FACET_SURFACE_OTHER for a face without one.
FaceSurfaceClass facet_face_surface_class(const Face *face);
