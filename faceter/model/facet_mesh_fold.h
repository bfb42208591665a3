#pragma once
// Whether a face's mesh folds over itself: a mesh that covers part of its face twice has
// triangles turned against the surface there, and its area exceeds the face's.

class MeshHandle;
class SurfaceDef;

// True when polygons of the mesh (positions in the surface's own space) facing against the
// surface's normal cover more than a sliver's share of it. The surface is borrowed; spline
// surfaces are not examined (a projection per triangle would cost more than the faceting).
bool facet_mesh_folded(const MeshHandle *handle, const SurfaceDef *surface);
