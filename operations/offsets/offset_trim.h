#pragma once
// Trimming the offset chains of a profile where their pieces cross each other, and rebuilding the
// result body's wires from the pieces kept. A crossing's orientation decides which side of it
// survives on each of the two pieces; the decisions then spread along the chain to the next
// crossing.

#include "runtime/values/curve_pair_point.h"
#include "runtime/values/vector_types.h"

class Body;
class HalfEdge;
class ObjectList;
class Wire;
struct OffsetChain;
struct OffsetNode;

// The codes of a crossing. The first code names the piece (the earlier or the later of the two)
// whose part before the crossing is dropped, the second the piece whose part after it is dropped;
// pieces that only touch drop nothing there.
constexpr int OFFSET_SIDE_EARLIER = 0;
constexpr int OFFSET_SIDE_LATER = 1;
constexpr int OFFSET_CROSSING_TOUCH = 2;

// A crossing within this many g_resolution of a piece's end parameter lies at that end and splits
// nothing.
constexpr double OFFSET_END_PARAM_FACTOR = 10.0;

// One crossing of two pieces; the point's parameters are along the two pieces' half-edges.
struct OffsetCrossing {
  int first_code;
  int second_code;
  CurvePairPoint point;
};

// Trims every chain in turn (end caps added first for an open profile) and replaces the wire
// that held its pieces in the result body by the wires rebuilt from the pieces kept.
void offset_chain_trim_and_rebuild(OffsetChain *chains, int count);

// Splits both pieces at their crossings (not at a vertex they share) and records on each part
// whether it survives the crossing.
void offset_nodes_intersect(OffsetNode *earlier, OffsetNode *later, double distance, const Vector3 &direction);

// Replaces the wire that held the working chain's pieces, in body's wire list, by new wires of the
// pieces kept (their order along the chain), and loses what the body no longer references.
void offset_chain_rebuild_wires(Body *body, OffsetChain *chain);

// Appends piece h to the wire whose last half-edge ends where h starts (tried first: *current),
// else to a new wire after the last of the list from first, which becomes *current.
void offset_wire_append_piece(Wire **current, Wire *first, HalfEdge *h);

// Each wire of the list from *first that meets itself is closed; the others are opened when the
// source chain was open, else taken out of the list with all their objects added to dropped.
void offset_wires_close(Wire **first, ObjectList *dropped, int source_closed);

// Loses the ObjectRefAttribute of every half-edge of the wire.
void wire_drop_source_refs(Wire *wire);
