/*
 * Answers each query with a fixed result whatever the arguments: null for the half-edge and the
 * attribute, 2 for the point-face relation, 0 for both openness tests.
 */
#include "operations/body_intersect/bi_shell_relations.h"

HalfEdge *bi_select_half_edge_by_angle(HalfEdge *, const Transform *, HalfEdge *, const Transform *, int) {
  return nullptr;
}
int bi_point_face_relation(HalfEdge *, const Transform *, HalfEdge *, const Transform *) { return 2; }
int shell_has_open_edge(Shell *, int) { return 0; }
int region_has_open_shell(Region *) { return 0; }
DataAttribute *bi_complete(Body *, const Transform *, Body *, Body *, const FacePairNode *, int) { return nullptr; }
