/*
 * Holds the state shared during one body intersection run, with the pooled lists that hang from
 * it. BodyIntersectRunScope clears the lists and the result body on entry and again on exit, so
 * leftovers of an earlier run cannot reach the next. Clearing returns the nodes to their pools but
 * leaves the faces and hits they point to alone.
 */
#include "operations/boolean/body_intersect/bi_run.h"

#include <new>

#include "model/attributes/attribute.h"
#include "model/attributes/intersection_vertex_attribute.h"
#include "model/attributes/pair_attribute.h"
#include "model/attributes/ring_attribute.h"
#include "model/attributes/system_attribute.h"
#include "runtime/memory/block_pool.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_body_intersect("trace_body_intersect");

BodyIntersectRun g_bi_run;

namespace {

constinit BlockPool s_face_pair_pool("FacePairNode", sizeof(FacePairNode));
constinit BlockPool s_point_pair_pool("PointPairNode", sizeof(PointPairNode));

void point_pair_list_free(PointPairNode **list) {
  while (*list != nullptr) {
    // The head moves on before its node is freed, so next is not read from freed memory and the
    // list ends up null.
    PointPairNode *node = *list;
    *list = node->next;
    s_point_pair_pool.free(node);
  }
}

void run_clear() {
  bi_face_pairs_clear();
  bi_point_pairs_clear();
  // Only the pointer is dropped; the body is not deleted here.
  g_bi_run.result_body = nullptr;
}

// A null object gives null. The callers below cast the result unchecked, so the type they pass
// must belong to the class they return.
Attribute *system_attribute(const ModelObject *object, int type) {
  return object != nullptr ? find_attribute(object, g_type_system_attribute, type, -1, -1) : nullptr;
}

}  // namespace

void bi_face_pair_push(Face *a, Face *b, int mode) {
  // The pool raises when it has no room: a lost pair would classify the faces wrongly.
  g_bi_run.face_pairs = new (s_face_pair_pool.alloc()) FacePairNode{g_bi_run.face_pairs, a, b, mode};
}

void bi_face_pairs_clear() {
  while (g_bi_run.face_pairs != nullptr) {
    FacePairNode *node = g_bi_run.face_pairs;
    g_bi_run.face_pairs = node->next;
    s_face_pair_pool.free(node);
  }
}

void bi_point_pairs_clear() {
  point_pair_list_free(&g_bi_run.point_pairs);
  point_pair_list_free(&g_bi_run.point_pairs_2);
}

// The node is only made here: the caller must store it as the new list head, or it is lost to the
// clearing.
PointPairNode *bi_point_pair_node(PointPairNode *next, CurveCurveHit *a, CurveCurveHit *b) {
  return new (s_point_pair_pool.alloc()) PointPairNode{next, a, b};
}

BodyIntersectRunScope::BodyIntersectRunScope() { run_clear(); }

// This also runs when an exception unwinds the scope. As the state is one global, a scope opened
// inside another would empty the outer run's lists.
BodyIntersectRunScope::~BodyIntersectRunScope() { run_clear(); }

PairAttribute *bi_pair_attribute(const ModelObject *object) {
  return static_cast<PairAttribute *>(system_attribute(object, g_type_pair_attribute));
}

RingAttribute *bi_ring_attribute(const ModelObject *object) {
  return static_cast<RingAttribute *>(system_attribute(object, g_type_ring_attribute));
}

IntersectionVertexAttribute *bi_vertex_attribute(const ModelObject *object) {
  return static_cast<IntersectionVertexAttribute *>(system_attribute(object, g_type_intersection_vertex_attribute));
}
