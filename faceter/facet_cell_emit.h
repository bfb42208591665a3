#pragma once
// Crack-free triangulation of the leaves of a cell tree: a fixed template per pattern of side
// midpoints covers each leaf's rectangle exactly and uses every midpoint, so that neighbouring
// leaves of different sizes meet at every vertex. Pieces are handed on as the items at their
// corners, counter-clockwise.

#include "faceter/facet_cell_tree.h"

using FctCellTriangle = void (*)(void *a, void *b, void *c);
using FctCellPolygon = void (*)(int count, void **items);

// The leaf whose pieces are being emitted, null outside an emission.
extern FctCell *g_fct_emit_cell;

// Every leaf under the cell as triangles; 0 for a null cell, else 1.
int fct_emit_cells_triangles(FctCell *cell, FctCellTriangle triangle);
// Every leaf as triangles and quadrilaterals.
int fct_emit_cells_polygons(FctCell *cell, FctCellPolygon polygon);
// One leaf, by its template (triangle mode when triangle is given, else polygon).
void fct_emit_leaf(FctCell *leaf, FctCellTriangle triangle, FctCellPolygon polygon);
