/*
 * Turns each trim loop of at least three nodes straight into one output polygon, using the
 * vertices of the nodes' samples. The vertex order is chosen once for the whole context, then the
 * loops are emitted one after another between opening and closing the output mesh.
 */
#include "faceter/facet_loop_polygons.h"

#include "faceter/facet_face_state.h"
#include "faceter/facet_output_builder.h"
#include "faceter/facet_tessellate.h"

namespace {

// Writes the sample's vertex data on its first use (a count not above zero
// marks it unfilled).
FacetVertex *filled_vertex(FacetSample *s) {
  if (s->vertex->count <= 0) {
    fct_output_vertex_data(s);
    // A count left at -2 becomes 2, so the next node that meets this vertex skips the data write.
    s->vertex->count = -s->vertex->count;
  }
  return s->vertex;
}

void emit_loop(const FacetLoop *loop, bool forward) {
  if (!fct_polygon_begin()) return;
  const int n = fct_loop_node_count(loop);
  FacetLoopNode *node = loop->first;
  // The node count ends the walk on a ring, the null test on an open chain.
  for (int i = 0; i < n && node != nullptr; ++i, node = node->next) {
    auto *s = static_cast<FacetSample *>(node->data);
    if (s == nullptr || s->vertex == nullptr) continue;
    FacetVertex *v = filled_vertex(s);
    if (forward)
      fct_polygon_add_vertex(v);
    else
      fct_polygon_add_vertex_front(v);
  }
  fct_polygon_end();
}

}  // namespace

int fct_loop_has_three_nodes(const FacetLoop *loop) {
  if (loop == nullptr || loop->first == nullptr) return 0;
  const FacetLoopNode *first = loop->first;
  const FacetLoopNode *second = first->next;
  if (second == nullptr || second == first) return 0;
  const FacetLoopNode *third = second->next;
  return third != nullptr && third != first ? 1 : 0;
}

FacetMesh *fct_emit_loop_polygons(FacetContext *ctx) {
  FctFaceState &f = g_fct_face;
  const int mirrored = f.has_transform ? f.transform->reversed : 0;
  // A mirrored transform and a non-zero orientation word cancel out, which gives forward order
  // again.
  const bool forward = mirrored == (ctx->orientation != 0 ? 1 : 0);
  f.reverse = forward ? 0 : 1;
  if (!fct_output_begin()) return nullptr;
  fct_set_default_tag_mode(1);
  for (FacetLoop *loop : fct_bounded(ctx->loops))
    if (fct_loop_has_three_nodes(loop)) emit_loop(loop, forward);
  return fct_output_end();
}
