#pragma once
// The records the faceter's model side shares while it facets a face: the face's parameter
// domain with one loop record per boundary chain, the parameter box of a chain, and the two
// kinds of boundary point kept in point rings (edge samples in model space, points in the face's
// parameter plane).

#include <cstdio>

#include "faceter/model/ptr_ring.h"
#include "runtime/values/interval.h"
#include "runtime/values/vector_types.h"

class Loop;
class Vertex;
struct FacetLoop;
struct FacetLoopNode;

// A rectangle of the face's stored parameters; a clear box is empty (minima above maxima).
struct FacetUVBox {
  double u_min, v_min, u_max, v_max;

  void clear();
  void add_point(double u, double v);
  void add_box(const FacetUVBox &other);
};

// Flag bits of FacetEdgePoint::flags.
constexpr int FACET_EDGE_POINT_PARAM = 0x1;
constexpr int FACET_EDGE_POINT_POSITION = 0x4;

// A sample of an edge in model space.
struct FacetEdgePoint {
  int flags = 0;
  double t = 0.0;               // the curve parameter
  Point3 position{};
  Vertex *vertex = nullptr;     // the model vertex when the point is an end of its edge
};

// Flag bits of FacetBoundaryPoint::flags.
constexpr int FACET_BOUNDARY_POINT_PARAMS = 0x2;
constexpr int FACET_BOUNDARY_POINT_EDGE_POINT = 0x8;
constexpr int FACET_BOUNDARY_POINT_NODE = 0x10;

// A boundary point in the face's stored parameters (a periodic direction relative to the
// domain's offset).
struct FacetBoundaryPoint {
  int flags = 0;
  double u = 0.0, v = 0.0;
  FacetEdgePoint *edge_point = nullptr;  // null for points made in the parameter plane
  FacetBoundaryPoint *twin = nullptr;    // the same model point at the start of the next half-edge
  FacetLoopNode *node = nullptr;         // the loop node made for the point
  FacetLoop *loop = nullptr;             // the trim loop the node belongs to
};

// Kinds of FacetLoopRecord::kind other than a chain's point count (greater than 1).
constexpr int FACET_LOOP_RECORD_EMPTY = 0;
constexpr int FACET_LOOP_RECORD_SINGLE_POINT = 1;
constexpr int FACET_LOOP_RECORD_SEAM_RUN = -20;

// One boundary chain of the face's domain. Deleting a record deletes its points ring: only the
// ring's nodes while g_facet_domain_release_nodes_only or g_facet_release_nodes_flag is set (the
// points then belong to the half-edges' attributes or to the caller), the points too otherwise.
struct FacetLoopRecord {
  Loop *loop = nullptr;
  int kind = FACET_LOOP_RECORD_EMPTY;
  PtrRing *points = nullptr;  // a boundary point ring, owned
  FacetUVBox box{};
};

// Values of FacetFaceDomain::state.
constexpr int FACET_DOMAIN_ORDINARY = 0;
constexpr int FACET_DOMAIN_CONE_APEX = 1;
constexpr int FACET_DOMAIN_TORUS_POLE_A = 2;
constexpr int FACET_DOMAIN_TORUS_POLE_B = 3;
constexpr int FACET_DOMAIN_TORUS_APEX_RANGE = 4;

// The parameter domain of one face: a ring of FacetLoopRecords.
struct FacetFaceDomain : PtrRing {
  int surface_class = 0;
  int state = FACET_DOMAIN_ORDINARY;
  Interval u_range{}, v_range{};  // set only for a periodic direction
  int u_shifted = 0, v_shifted = 0;
  double u_offset = 0.0, v_offset = 0.0;  // a point's surface parameter is stored + offset
  int surface_reversed = 0;

  FacetFaceDomain() : PtrRing(&k_ptr_ring_face_domain) {}
};

// Set while a face domain is deleted whose points stay with the half-edges.
extern int g_facet_domain_release_nodes_only;
// Set while a record's chain is deleted with nodes only: for the duration of each such deletion
// of a domain, or by a caller around deletions of its own.
extern int g_facet_release_nodes_flag;

// Print forms (diagnostic text) and write forms (the current model stream).
void facet_edge_point_print(std::FILE *out, const FacetEdgePoint *point);
void facet_edge_point_write(const FacetEdgePoint *point);
void facet_boundary_point_print(std::FILE *out, const FacetBoundaryPoint *point);
void facet_boundary_point_write(const FacetBoundaryPoint *point);
void facet_loop_record_print(std::FILE *out, const FacetLoopRecord *record);
void facet_loop_record_delete(FacetLoopRecord *record);

// The union of the boxes of the domain's loop records.
void facet_domain_uvbox(FacetFaceDomain *domain, FacetUVBox *box);
