#pragma once
// The border of a mesh by vertex identity: the edges between two vertex records used more often
// one way than the other. A closed mesh has none and uses every edge exactly once each way, so it
// bounds a volume with no crack, no fold and no polygon turned over.

struct FacetMesh;

// 1 when the mesh is closed by vertex identity (every edge used once each way); 1 for a null mesh
// or one without polygons.
int fct_mesh_closed(const FacetMesh *mesh);

// Every group of border vertices standing within tolerance of one another in each coordinate
// becomes its first vertex in polygon order: the two sides of a seam, or of an edge between two
// faces, that stand together but kept a record each. Uses left repeating a vertex are dropped,
// and polygons left with fewer than three uses go. No border vertex moves by more than the
// tolerance, and the result does not depend on where the records lie in memory.
void fct_mesh_weld_border(FacetMesh *mesh, double tolerance);
