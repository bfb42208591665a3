#pragma once
// The planar shortcut of face tessellation: a plane face whose trim loops are
// all outer loops is output as one polygon per loop, made of the loops' own
// node samples, with no cell tree or trimmed domain built.

#include "faceter/facet_context.h"
#include "faceter/facet_loop.h"
#include "faceter/facet_mesh.h"

// 1 when the loop has at least three nodes: two steps from its first node reach
// neither the end of the chain nor the first node again; else 0 (also for a
// null loop).
int fct_loop_has_three_nodes(const FacetLoop *loop);

// Opens an output mesh, emits one polygon of node samples per loop of the
// context that has three nodes (default tag mode 1) and returns the mesh (null
// when it holds no polygon). Vertices are written once; the order is reversed
// when the face transform's mirroring and the context's reversal word differ.
// The loop samples must have been evaluated.
FacetMesh *fct_emit_loop_polygons(FacetContext *context);
