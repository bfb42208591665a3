#include "faceter/model/facet_surface_class.h"

#include "geometry/surfaces/cone_def.h"
#include "model/topology/face.h"
#include "model/topology/surface_entity.h"

// Read from the kind of the entity's definition: every surface entity class embeds one kind, and
// the spline kind is known before its entity class is.
FaceSurfaceClass facet_face_surface_class(const Face *face) {
  if (face == nullptr || face->surface == nullptr) return FACET_SURFACE_OTHER;
  const SurfaceDef *definition = face->surface->definition();
  if (definition == nullptr) return FACET_SURFACE_OTHER;
  switch (definition->kind()) {
    case SURF_PLANE:
      return FACET_SURFACE_PLANE;
    case SURF_CONE:
      return static_cast<const ConeDef *>(definition)->sin_half_angle == 0.0 ? FACET_SURFACE_CYLINDER
                                                                              : FACET_SURFACE_CONE;
    case SURF_SPHERE:
      return FACET_SURFACE_SPHERE;
    case SURF_TORUS:
      return FACET_SURFACE_TORUS;
    case SURF_SPLINE:
      return FACET_SURFACE_SPLINE;
    default:
      return FACET_SURFACE_OTHER;
  }
}
