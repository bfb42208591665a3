#pragma once
// Whether a mesh is closed by vertex identity: every edge between two vertex records used as many
// times one way as the other (once each way where two faces meet, in turn where solids touch
// along an edge), so that it bounds a volume with no crack and no polygon turned over.

struct FacetMesh;

// 1 when the mesh is closed by vertex identity; 1 for a null mesh or one without polygons.
int fct_mesh_closed(const FacetMesh *mesh);
