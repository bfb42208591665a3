/*
 * Runs the stages of one intersection in a fixed order and decides whether the wire body is kept.
 * The relative transform, the result body and the face pairs sit in g_bi_run, so the scope object
 * must exist before the first stage. Faces are paired first, edge hits are then transferred over
 * the finished pair list, the edges are linked, and the shell relations come last.
 */
#include "operations/boolean/body_intersect/body_intersect.h"

#include "model/attributes/data_attribute.h"
#include "model/attributes/intersection_point_attribute.h"
#include "model/objects/debug_list.h"
#include "model/topology/body.h"
#include "model/topology/transform_entity.h"
#include "operations/boolean/body_intersect/bi_face_pair.h"
#include "operations/boolean/body_intersect/bi_link_result.h"
#include "operations/boolean/body_intersect/bi_module.h"
#include "operations/boolean/body_intersect/bi_pair_faces.h"
#include "operations/boolean/body_intersect/bi_run.h"
#include "operations/boolean/body_intersect/bi_shell_relations.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"

Transform *bi_relative_transform(Body *a, Body *b) {
  Transform &relative = g_bi_run.relative_transform;
  const Transform *ta = a->transform == nullptr ? nullptr : a->transform->transform();
  const Transform *tb = b->transform == nullptr ? nullptr : b->transform->transform();
  if (ta == nullptr && tb == nullptr) return nullptr;
  // Null tells callers that both bodies already share a frame, so equal placements count the same
  // as none.
  if (ta != nullptr && tb != nullptr && transform_equal(*ta, *tb) != 0) return nullptr;
  Transform b_inverse;
  if (tb != nullptr) transform_inverse(tb, b_inverse);
  if (ta == nullptr)
    relative = b_inverse;
  else if (tb == nullptr)
    relative = *ta;
  else
    transform_compose(relative, ta, &b_inverse);
  // The result points into g_bi_run, so a later call overwrites it.
  return &relative;
}

Body *body_intersect(Body *a, Body *b) {
  if (a == nullptr || b == nullptr) raise_error(MSG_ARG_NULL_BODY);
  // Empties the face and point pairs now, and again however the run ends.
  BodyIntersectRunScope run;
  Transform *r = bi_relative_transform(a, b);
  if (FILE *stream = bi_trace(BI_TRACE_POINTS)) {
    if (r == nullptr)
      std::fprintf(stream, "body intersect: no relative transform\n");
    else
      r->debug_print("body intersect relative transform", stream);
  }

  Body *wire_body = new Body();
  g_bi_run.result_body = wire_body;
  // The edges are built in B's frame, so the wire body needs B's placement to lie correctly in
  // space.
  if (b->transform != nullptr) wire_body->set_transform(new TransformEntity(b->transform->transform()));

  bi_pair_faces(a, r, b, bi_intersect_faces);
  if (FILE *stream = bi_trace(BI_TRACE_GRAPH)) debug_print_graph(wire_body, stream);

  for (FacePairNode *pair = g_bi_run.face_pairs; pair != nullptr; pair = pair->next)
    bi_transfer_edge_hits(pair->face_a, pair->face_b, r, pair->mode);
  bi_link_result_edges(wire_body, r);
  IntersectionPointAttribute::flush_all();
  bi_point_pairs_clear();

  DataAttribute *relations = bi_complete(a, r, b, wire_body, g_bi_run.face_pairs, 1);
  // A body without wire is still kept when there are relations for it to carry.
  if (relations != nullptr) {
    relations->move_to(wire_body);
  } else if (wire_body->first_wire == nullptr) {
    wire_body->lose();
    wire_body = nullptr;
  }
  return wire_body;
}
