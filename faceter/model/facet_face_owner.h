#pragma once
// What the driver learns about a faced face after (or before) it is tessellated: the owner field
// of the output vertices (the model vertex or edge a boundary vertex stands for), and whether a
// cone face is a band between two circles square to its axis.

#include <unordered_map>
#include <unordered_set>

class Face;
class Loop;
struct FacetFaceDomain;
struct FacetLayout;
struct UnitVector3;

// A band's loops' normals n satisfy k_facet_band_min <= c <= k_facet_band_max, with d := n . axis
// and c := 1 + d when d < 0, else k_facet_band_ref - d: the circles lie square to the axis.
extern const double k_facet_band_min;
extern const double k_facet_band_max;
extern const double k_facet_band_ref;

// Writes into the owner field of the face's boundary vertices the model vertex of the point or,
// inside an edge, the edge. Nothing when the face has no mesh or the layout no owner field.
void facet_face_owner_fields(Face *face, FacetLayout *layout);

// 1 when every half-edge of the loop lies on one ellipse curve, whose normal is then *out.
int facet_loop_single_ellipse(const Loop *loop, UnitVector3 *out);

// 1 for a face on a cone whose domain holds exactly two loop records, each a loop on one ellipse
// square to the cone's axis; else 0.
int facet_face_is_circular_band(const Face *face, FacetFaceDomain *domain);

class HalfEdge;
struct FacetBoundaryPoint;
struct FacetLoopNode;

// The nodes of the boundary points of every half-edge ring of the face.
void facet_face_point_nodes(Face *face, std::unordered_set<const FacetLoopNode *> *out);
// Each face's point nodes, gathered once: a face's set costs a walk of all its boundary, and the
// faces across its edges ask for it once per edge. Only valid while no face is faceted anew.
class FacetPointNodeCache {
 public:
  const std::unordered_set<const FacetLoopNode *> &of(Face *face);

 private:
  std::unordered_map<const Face *, std::unordered_set<const FacetLoopNode *>> sets_;
};
// The run of the face's trim loop between consecutive points a and b of one half-edge: back 0 when
// it goes from a to b, 1 when from b to a (the core may turn a loop round, so the direction is read
// from the nodes); start and end, the nodes where it leaves the one point and arrives at the other,
// with no other boundary point's node between. Each is the point's own node or, where the point lies
// on the surface's seam, the seam's other copy of its model point on the run's side. Without such a
// run, b's node to a's, with found 0.
struct FacetPointWalk {
  int back = 0;
  FacetLoopNode *start = nullptr;
  FacetLoopNode *end = nullptr;
  int found = 1;
};
FacetPointWalk facet_points_walk(const FacetBoundaryPoint *a, const FacetBoundaryPoint *b,
                                 const std::unordered_set<const FacetLoopNode *> &point_nodes);
