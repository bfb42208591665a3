/*
 * Runs the intersection over chosen faces in three steps that share g_bi_run: the beginning sets a
 * new result body and empties the pair lists, the pairing adds to them, and the finish recodes
 * coincident pairs, links the edges and returns the body. bi_intersect_face_pair does all three
 * for one pair. bi_collect_begin must come before the other steps, since they work on the result
 * body it sets.
 */
#include "operations/boolean/body_intersect/bi_face_runs.h"

#include <cstdio>

#include "model/attributes/intersection_point_attribute.h"
#include "model/objects/debug_list.h"
#include "model/topology/body.h"
#include "model/topology/transform_entity.h"
#include "operations/boolean/body_intersect/bi_face_pair.h"
#include "operations/boolean/body_intersect/bi_link_result.h"
#include "operations/boolean/body_intersect/bi_pair_faces.h"
#include "operations/boolean/body_intersect/bi_run.h"
#include "runtime/values/box3.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/transform.h"

TraceOption trace_bi_face_runs("bi_face_runs");

namespace {

constexpr unsigned FACE_RUNS_TRACE_ENTRY = 30;
constexpr unsigned FACE_RUNS_TRACE_GRAPH = 35;

FILE *trace_at(unsigned level) { return trace_bi_face_runs.at(level) ? g_debug_file : nullptr; }

}  // namespace

void bi_collect_begin(const Transform *t) {
  if (FILE *stream = trace_at(FACE_RUNS_TRACE_ENTRY)) std::fprintf(stream, "body intersect: run begins\n");
  const Transform identity;
  auto *body = new Body();
  body->set_transform(new TransformEntity(t != nullptr ? t : &identity));
  g_bi_run.result_body = body;
  bi_point_pairs_clear();
  bi_face_pairs_clear();
}

Body *bi_collect_finish(Transform *t) {
  if (FILE *stream = trace_at(FACE_RUNS_TRACE_ENTRY)) std::fprintf(stream, "body intersect: run finishes\n");
  Body *body = g_bi_run.result_body;
  // The codes are transferred first, because the linking may lose wire edges and the flush below
  // drops the hits through which those edges are found. The pair list has to last until this loop
  // is over, as the transfer also searches it.
  for (FacePairNode *pair = g_bi_run.face_pairs; pair != nullptr; pair = pair->next)
    bi_transfer_edge_hits(pair->face_a, pair->face_b, t, pair->mode);
  bi_link_result_edges(body, t);
  IntersectionPointAttribute::flush_all();
  bi_point_pairs_clear();
  if (body->first_wire == nullptr) {
    body->lose();
    body = nullptr;
  }
  g_bi_run.result_body = nullptr;
  bi_face_pairs_clear();
  return body;
}

Body *bi_intersect_face_pair(Face *a, Transform *ta, Face *b, const Transform *result_t, const Box3 &a_box) {
  if (FILE *stream = trace_at(FACE_RUNS_TRACE_ENTRY)) std::fprintf(stream, "body intersect: one face pair\n");
  // The lists are emptied again however the run ends.
  BodyIntersectRunScope run;
  bi_collect_begin(result_t);
  bi_pair_face_b(a, a_box, ta, b, bi_intersect_faces);
  if (FILE *stream = trace_at(FACE_RUNS_TRACE_GRAPH)) debug_print_graph(g_bi_run.result_body, stream);
  return bi_collect_finish(ta);
}
