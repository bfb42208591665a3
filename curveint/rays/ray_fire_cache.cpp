/*
 * Gathers, in one walk over a body's shells, the wire half-edges of each shell and the oriented
 * surface of each face, plus a polygon attempt for planes. Afterwards the two maps are only looked
 * up, by address, so the body's shells and faces must stay in place.
 */
#include "curveint/rays/ray_fire_cache.h"

#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/surface_def.h"
#include "model/objects/object_list.h"
#include "model/topology/body.h"
#include "model/topology/body_walks.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/shell.h"
#include "model/topology/shell_wire_half_edges.h"
#include "model/topology/surface_entity.h"

SurfaceDef *ray_face_definition(const Face *face) {
  return face->surface->transformed_definition(nullptr, face->sense() == 1 ? 1 : 0);
}

RayFireCache::RayFireCache(Body *body) {
  if (body == nullptr) return;
  for_each_body_shell(body, [&](Shell *shell) {
    ObjectList listed;
    shell_wire_half_edges(listed, shell);
    // Indexing creates the entry even when no half-edge follows, so a shell without wires is found
    // as an empty list and not as null.
    std::vector<HalfEdge *> &wire = wire_half_edges_[shell];
    for (int i = 0; i < listed.count(); ++i) wire.push_back(static_cast<HalfEdge *>(listed.get(i)));
    for_each_shell_face(shell, [&](Face *face) {
      if (face->surface == nullptr) return;
      RayFireFace &held = faces_[face];
      held.definition.reset(ray_face_definition(face));
      if (held.definition->kind() == SURF_PLANE)
        held.polygon = PlaneFacePolygon::make(face, static_cast<const PlaneDef *>(held.definition.get()));
    });
  });
}

// Defined where SurfaceDef is complete, as the held unique_ptr needs to delete it.
RayFireCache::~RayFireCache() = default;

const std::vector<HalfEdge *> *RayFireCache::wire_half_edges(const Shell *shell) const {
  const auto found = wire_half_edges_.find(shell);
  return found != wire_half_edges_.end() ? &found->second : nullptr;
}

const RayFireFace *RayFireCache::face(const Face *face) const {
  const auto found = faces_.find(face);
  return found != faces_.end() ? &found->second : nullptr;
}
