#pragma once
// What firing a ray at a body works out afresh for every ray, made once for many rays at one
// body: the wire half-edges each shell owns and, for each face, its surface definition oriented
// with the face and, for a plane face of straight edges, its polygon. The caller owns the cache,
// hands it to its queries (RayQuery::cache) and leaves the body unchanged while the cache lives;
// a shell or face the cache does not hold is looked at afresh.
#include <memory>
#include <unordered_map>
#include <vector>

#include "curveint/rays/plane_face_polygon.h"

class Body;
class Face;
class HalfEdge;
class Shell;
class SurfaceDef;

// A new heap copy of the face's surface definition, reversed for a reversed face; the face has a
// surface.
SurfaceDef *ray_face_definition(const Face *face);

struct RayFireFace {
  std::unique_ptr<SurfaceDef> definition;     // as ray_face_definition makes it
  std::unique_ptr<PlaneFacePolygon> polygon;  // or null
};

class RayFireCache {
 public:
  // Walks every shell and face of the body's regions (in the body's own frame); a null body
  // gives an empty cache.
  explicit RayFireCache(Body *body);
  ~RayFireCache();
  RayFireCache(const RayFireCache &) = delete;
  RayFireCache &operator=(const RayFireCache &) = delete;

  // The shell's wire half-edges in shell_wire_half_edges order, or null when not held.
  const std::vector<HalfEdge *> *wire_half_edges(const Shell *shell) const;
  // What is held for a face with a surface, or null.
  const RayFireFace *face(const Face *face) const;

 private:
  std::unordered_map<const Shell *, std::vector<HalfEdge *>> wire_half_edges_;
  std::unordered_map<const Face *, RayFireFace> faces_;
};
