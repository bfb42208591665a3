#pragma once
// Lofting through boundaries, each a chain of half-edges: the rational B-spline surface through
// them (meeting the faces beside them with a common tangent plane where asked), as a surface
// definition or as a sheet body with one strip of faces per edge of the chains.

#include <cstdint>

#include "operations/loft/loft_section.h"
#include "runtime/containers/generic_array.h"
#include "runtime/containers/knot_array.h"

class Body;
class Face;
class HalfEdge;
class SplineSurfaceDef;

// One boundary, as the caller describes it.
struct LoftBoundary {
  int half_edge_count;    // at least 1
  HalfEdge **half_edges;  // consecutive half-edges meeting end to start in either orientation
  int reversed;           // 1: the boundary runs against its first half-edge
  // Within g_resolution of 0: the surface only passes through the boundary; otherwise it leaves
  // the faces beside it tangentially, the cross derivatives normalised and times this scale.
  double tangent_scale;
};

// The whole chain as one section, and its breaks: where one half-edge's piece ends and the next
// begins, both ends included, every multiplicity the section's degree, on [0, 1].
struct LoftChainResult {
  LoftSection section;
  KnotArray breaks;
};

// A new surface through the boundaries (count of them, in order); null for fewer than two, or
// for a boundary without half-edges or edge. 302001 when a chain's half-edges do not meet.
// Bad arguments raise before anything is made: 2039 a negative count or half-edge count or a
// tangent scale not finite, 2024 a null array, 2049 an array entry that is not a half-edge.
SplineSurfaceDef *loft_surface(int count, LoftBoundary *boundaries);
// The sheet body of that surface, cut at the joints of the chains; null for fewer than two. It
// refuses and raises as loft_surface.
Body *loft_sheet_body(int count, LoftBoundary *boundaries);

// The chain's section in the direction of its first half-edge (turned when reversed is set);
// half-edges on edges without curve are passed over, except the last. 302001 when two
// consecutive half-edges do not meet within g_resolution; an empty section when the last
// half-edge is missing or has no edge.
LoftChainResult &loft_chain_section(LoftChainResult &out, int count, HalfEdge **half_edges, int reversed,
                                    int no_tangency);
// {range start, range end} of the section, each of multiplicity its degree.
KnotArray &loft_section_breaks(KnotArray &out, LoftSection section);

// The boundary of the face's first loop: its chain of half-edges (out owns the array, freed with
// delete[]), not reversed, no tangency.
LoftBoundary &loft_boundary_from_face(LoftBoundary &out, Face *face);
// The half-edges of the face's first loop from the start of its chain.
GenericArray &loft_half_edge_chain_of_face(GenericArray &out, Face *face);
// From the half-edge along next until a half-edge has none, is its own next, or the ring comes
// back to the first.
GenericArray &loft_half_edge_ring_from(GenericArray &out, HalfEdge *half_edge);
// The same for a half-edge handed over as an integer (a host's handle).
GenericArray &loft_half_edge_ring_from_int(GenericArray &out, std::intptr_t half_edge);
