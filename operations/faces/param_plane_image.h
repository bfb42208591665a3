#pragma once
// A spline face's boundary mapped into its surface's parameter plane, as the loops of a plane face
// z = 0, where the point-in-face test of the spline face runs as that of a plane face. The image's
// objects are its own: made, read and lost by it with change logging held off, so that no step's
// records name them and a roll-back never frees what an image holds.
#include <memory>
#include <vector>

#include "runtime/values/param2.h"
#include "runtime/values/vector_types.h"

class Face;
class HalfEdge;
class Loop;
class SplineCurveDef;
class SurfaceDef;
class Vertex;
struct Transform;

class ParamPlaneImage {
 public:
  ParamPlaneImage(const ParamPlaneImage &) = delete;
  ParamPlaneImage &operator=(const ParamPlaneImage &) = delete;
  ~ParamPlaneImage();

  // The image of the loops from first_loop (all_loops 1) or of first_loop alone, placed by t;
  // surface is the face's definition for t and the face's sense. 37001 when a parameter curve
  // cannot be cut to its edge.
  static std::unique_ptr<ParamPlaneImage> build(Loop *first_loop, const Transform *t, const SurfaceDef *surface,
                                                int all_loops);
  // The point-in-face answer at the surface parameters uv, surface as given to build.
  int classify(const Param2 *uv, const SurfaceDef *surface, int all_loops) const;

 private:
  ParamPlaneImage() = default;
  Vertex *vertex_at(const Param2 &uv);
  HalfEdge *half_edge(Vertex *start, Vertex *end, const SplineCurveDef &curve, HalfEdge *previous);
  Loop *loop(HalfEdge *first);
  Loop *first_loop() const { return loops_.empty() ? nullptr : loops_.back(); }
  Face *make_face(int reversed);

  Face *face_ = nullptr;
  std::vector<Loop *> loops_;
  std::vector<HalfEdge *> half_edges_;
  std::vector<Vertex *> vertices_;
  // The face whose loops were mapped, for its surface, and the points of its pole edges on it.
  const Face *source_face_ = nullptr;
  std::vector<Point3> poles_;
};

// point_in_face_spline through an image kept from an earlier call on the same loops and placement
// while the model stands unchanged (model_change_count), made afresh otherwise. For
// point_in_face and point_in_loop, whose surface is always the face's own for t.
int point_in_face_spline_held(const Param2 *uv, Loop *first_loop, const Transform *t, const SurfaceDef *surface,
                              int all_loops);
