#pragma once
// Handing out a faceted face's mesh: a copy of its handle, optionally joined along its boundary
// to the vertices its neighbours placed on the shared edges, and a diagnostic print of the face's
// boxes.

class Face;
class FacetPointNodeCache;
class MeshHandle;
class SurfaceDef;
struct Transform;

// *out := a copy (vertices shared) of the face's handle, or null. With with_boundary and a handle
// holding a mesh, every half-edge's sampled boundary is merged into the copy with the vertices of
// the faces across its edge. A cache shared by the copies of one gathering spares each face's
// neighbours walking its whole boundary again; null for one of this call's own.
void facet_face_mesh_copy(Face *face, MeshHandle **out, int with_boundary, FacetPointNodeCache *cache = nullptr);

// Prints the face's box under the transform and the surface's parameter box of that box.
void facet_face_debug_print(Face *face, const SurfaceDef *surface, const Transform *transform);
