#pragma once
// Splitting a face whose loops the imprinting changed into one face per piece its loops bound.

class Face;
class Loop;
struct SurfaceLocalShape;

// Examines the loops of face that share an edge with another loop of the same face: a loop that
// goes round a doubly closed surface is left to face_split_closed_surface; a loop with an
// end-data edge (or a curveless edge between two vertices) moves to a face of its own; any other
// takes the loops inside it along (imprint_split_inner_loops). 4034 for a loop half-edge whose
// partner has no owner. Every new face copies face's surface and flags, stands before it in its
// list and is announced (notify_split).
void imprint_region_edges(Face *face);

// The loops of loop's face that neither share an edge or a vertex with loop nor lie inside it move
// to a new face before it; loop stays with those inside it. shape is loop's local shape when
// shape_valid is set (computed here when needed otherwise). The new face, or null when no loop
// moved.
Face *imprint_split_inner_loops(Loop *loop, SurfaceLocalShape *shape, int shape_valid);
