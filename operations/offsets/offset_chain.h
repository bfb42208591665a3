#pragma once
// The chain of pieces of one offset profile wire: the offset half-edges, the corner pieces that fill
// the gaps at convex corners, and the half-circle caps of an open profile, in a doubly linked list
// between two sentinel nodes held in the chain.

#include "runtime/values/vector_types.h"

#include <cstdio>

class HalfEdge;
class TraceOption;
struct OffsetCrossing;
class Vertex;
class Wire;

// Level 20: end caps added to an open chain; level 30: the chains and their crossings while they
// are trimmed.
extern TraceOption trace_offset_chain;

// A corner's mitre point lies |d| / cos(turn / 2) from the corner; beyond this many times |d| the
// corner is rounded instead, so a turn near a half turn never sends the mitre far away.
constexpr double OFFSET_MITRE_LIMIT = 4.0;

struct OffsetNode {
  OffsetNode *next = nullptr;
  OffsetNode *previous = nullptr;
  int keep_start = 1;
  int keep_end = 1;
  int inverted = 0;
  int no_curve = 0;  // the piece's edge has no curve
  int cap = 0;       // an end cap
  HalfEdge *piece = nullptr;
  Vertex *source_vertex = nullptr;         // the profile corner of a corner or cap piece
  HalfEdge *source_half_edge = nullptr;   // the profile half-edge of an edge piece

  OffsetNode() = default;
  // A corner or cap piece.
  OffsetNode(HalfEdge *piece_, Vertex *source_vertex_);
  // An edge piece.
  OffsetNode(HalfEdge *piece_, HalfEdge *source_half_edge_);
  // A split piece: without curve only when it has neither a source vertex nor a curve.
  OffsetNode(HalfEdge *piece_, Vertex *source_vertex_, HalfEdge *source_half_edge_);

  // Splits the piece at the crossing (side 0: this is the crossing's earlier piece, 1: its later
  // one), the part after it going to a new node after this one; a crossing at the piece's start or
  // end splits nothing and only updates that end's flag. 1 when the piece was split.
  int split_at_crossing(const OffsetCrossing &crossing, int side);
  // The part after (before) the crossing is dropped when the crossing's code says so for the side.
  void drop_start_at_crossing(const OffsetCrossing &crossing, int side);
  void drop_end_at_crossing(const OffsetCrossing &crossing, int side);
};

struct OffsetChain {
  double distance = 0.0;
  Vector3 direction{0.0, 0.0, 1.0};
  int keep_source_references = 0;
  OffsetNode head;
  OffsetNode tail;

  OffsetChain() { reset(); }
  OffsetChain(double distance_, const Vector3 &direction_, int keep);
  OffsetChain(const OffsetChain &) = delete;
  OffsetChain &operator=(const OffsetChain &) = delete;
  ~OffsetChain() { clear(); }

  OffsetNode *first() const { return head.next; }
  OffsetNode *last() const { return tail.previous; }
  bool empty() const { return head.next == &tail; }

  // An empty list, forgetting any nodes (they are not freed).
  void reset();
  // Frees every node and empties the list; the pieces stay.
  void clear();
  void debug_print(FILE *stream) const;

  // Appends node (taken from another chain) and intersects its piece with the earlier pieces,
  // marking a piece that runs against its source as inverted.
  void append_and_trim(OffsetNode *node);
  // A ring whose last piece is inverted drops the start of its first piece.
  void close_wrap();
};

// Links node after place (a node of a list or its head sentinel).
void offset_node_insert_after(OffsetNode *place, OffsetNode *node);
// Takes node out of its list; it is not freed.
void offset_node_unlink(OffsetNode *node);

// The first half-edge of the wire's chain: for an open chain the half-edge whose previous is
// itself, else the wire's first half-edge.
HalfEdge *wire_chain_start(const Wire *wire);

// Fills the gap between a and its next half-edge b at the profile corner (end of the current node's
// source half-edge) for mode 0 (arc) and 1 (mitre); each corner piece gets a node inserted after
// *current, which then names it. 1 when a gap was filled; with no gap the two ends share one
// vertex afterwards and 0 is returned.
int offset_corner_join(OffsetChain *chain, OffsetNode **current, HalfEdge *a, Vertex *corner, double distance,
                       int mode);

// A circular arc of radius |d| about the corner S from a's end P to b's start Q, put between a and b.
void offset_corner_arc(OffsetNode *node, double distance, const Point3 &corner, const Point3 &end_of_a,
                       const Point3 &start_of_b, HalfEdge *a, HalfEdge *b);
// The extensions of a and b to their meeting point (lines are lengthened, other curves get straight
// legs); a turn too sharp for the mitre limit, or against the profile's travel, gets the arc.
void offset_corner_miter(OffsetNode *node, double distance, const Point3 &corner, const Point3 &end_of_a,
                         const Point3 &start_of_b, HalfEdge *a, HalfEdge *b);

// Half-circle caps at the two ends of an open chain, with cap nodes at the front and the back.
void offset_chain_end_caps(OffsetChain *chain);
