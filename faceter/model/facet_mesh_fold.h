#pragma once
// Whether a face's mesh folds over itself: a mesh that covers part of its face twice has
// triangles turned against the surface there, and its area exceeds the face's.

class MeshHandle;
class SurfaceDef;

// True when polygons of the mesh (positions in the surface's own space) facing against the
// surface's normal cover more than a sliver's share of it. The surface is borrowed; spline
// surfaces are not examined (a projection per triangle would cost more than the faceting).
bool facet_mesh_folded(const MeshHandle *handle, const SurfaceDef *surface);

// The mesh's extent: the sum of its polygons' areas (each its vector area, right for a flat
// concave polygon), the length of its edges used by one polygon only (its boundary, a seam's
// sides included), and the diagonal of its box.
struct FacetMeshExtent {
  double area = 0.0;
  double boundary = 0.0;
  double diagonal = 0.0;
};
FacetMeshExtent facet_mesh_extent(const MeshHandle *handle);
