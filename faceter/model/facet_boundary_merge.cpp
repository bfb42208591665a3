#include "faceter/model/facet_boundary_merge.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "faceter/facet_context.h"
#include "faceter/facet_pool.h"
#include "faceter/model/mesh_handle.h"
#include "runtime/settings/tolerance.h"

double g_fct_merge_tol = 0.0;

namespace {

// The merge tolerance is this multiple of the resolution, but never above the cap, so that a
// coarse resolution cannot merge points that are visibly apart.
constexpr double k_fct_merge_tol_factor = 10.0;
constexpr double k_fct_merge_tol_max = 1.0e-5;
// Replacement chains strictly increase by address (a replaced vertex may itself be replaced); a
// longer one is a corrupt mark.
constexpr int k_fct_max_merge_chain = 1 << 16;
// A boundary point belongs on a border edge when it stands off the edge's line by no more than
// this fraction of the edge's length: the sagitta of an arc of about 106 degrees, more than any
// chord of a faceted curve spans (curves are sampled at least four times a turn).
constexpr double k_fct_between_off_line = 0.25;

FacetVertex *vertex_of(const FacetLoopNode *node) {
  return node != nullptr && node->data != nullptr ? static_cast<const FacetSample *>(node->data)->vertex : nullptr;
}

bool greater(const FacetVertex *a, const FacetVertex *b) { return std::greater<const FacetVertex *>()(a, b); }

bool marked(const FacetVertex *vertex) { return (vertex->marks & FACET_MARK_MERGE) != 0; }

// The end of the vertex's replacement chain.
FacetVertex *merge_target(FacetVertex *vertex) {
  for (int i = 0; i < k_fct_max_merge_chain && marked(vertex); ++i) {
    FacetVertex *next = fct_vertex_mark_word(vertex);
    if (next == nullptr || !greater(next, vertex)) break;
    vertex = next;
  }
  return vertex;
}

void mark(FacetVertex *vertex, FacetVertex *replacement) {
  vertex->marks |= FACET_MARK_MERGE;
  fct_vertex_set_mark_word(vertex, replacement);
}

void unmark(FacetVertex *vertex) {
  vertex->marks &= ~FACET_MARK_MERGE;
  fct_vertex_clear_mark_word(vertex);
}

bool coincide(const double *a, const double *b) {
  for (int k = 0; k < 3; ++k)
    if (std::fabs(a[k] - b[k]) >= g_fct_merge_tol) return false;
  return true;
}

bool nodes_coincide(const FacetLoopNode *a, const FacetLoopNode *b) {
  const FacetVertex *va = vertex_of(a);
  const FacetVertex *vb = vertex_of(b);
  return va != nullptr && vb != nullptr && coincide(va->position, vb->position);
}

FacetPool *vertex_pool_of(const FacetMesh *mesh) {
  return mesh->layout != nullptr ? mesh->layout->vertex_pool : nullptr;
}

// The use after `use` in its polygon, the last use being followed by the first.
FacetVertexUse *next_use(const FacetPolygon *polygon, const FacetVertexUse *use) {
  return use->next != nullptr ? use->next : static_cast<FacetVertexUse *>(polygon->uses.head);
}

// The use's vertex becomes `vertex`: the old one lowered (never to zero here, as the caller has
// made another holder of it first), the new one raised.
void use_retarget(FacetVertexUse *use, FacetVertex *vertex) {
  fct_vertex_count_lower(use->vertex);
  use->vertex = vertex;
  fct_vertex_count_raise(vertex);
}

// A triangle of the three vertices in this order, with the tag and plane of `model`, appended to
// the mesh; null when a pool gives nothing. `inserted` is the one of them new to the border.
FacetPolygon *triangle_append(FacetMesh *mesh, const FacetPolygon *model, FacetVertex *a, FacetVertex *b,
                              FacetVertex *c, const FacetVertex *inserted) {
  FacetPolygon *triangle = fct_polygon_new(model->tag);
  if (triangle == nullptr) return nullptr;
  for (FacetVertex *vertex : {a, b, c}) {
    FacetVertexUse *use = vertex == inserted ? fct_vertex_use_add_clear(vertex) : fct_vertex_use_add(vertex);
    if (use == nullptr) {
      fct_polygon_destroy(triangle, mesh);
      return nullptr;
    }
    fct_list_push_back(&triangle->uses, use);
  }
  for (int k = 0; k < 3; ++k) triangle->normal[k] = model->normal[k];
  triangle->offset = model->offset;
  fct_list_push_back(&mesh->polygons, triangle);
  return triangle;
}

// The inserting shared by both directions. The polygon's edge runs from `use` to the use after it;
// the polyline meets it from the first use's side (forward) or from the second's (reversed).
int insert_on_edge(FacetMesh *mesh, FacetPolygon *polygon, FacetVertexUse *use, FacetLoopNode *boundary,
                   FacetLoopNode **walk, FacetLoopNode *stop, int fan_mode, bool reversed) {
  FacetLoopNode *node = *walk;
  FacetVertexUse *second = next_use(polygon, use);
  // Polyline order along the edge: from near to far.
  const double *near_end = (reversed ? second : use)->vertex->position;
  const double *far_end = (reversed ? use : second)->vertex->position;
  int at_near = 0;
  if (node == nullptr || vertex_of(node) == nullptr ||
      !fct_point_between3(vertex_of(node)->position, near_end, far_end, &at_near))
    return 0;
  const bool fan = fan_mode != 0 && polygon->uses.count == 3;
  // In fan mode the triangle still to be split and its uses at the near end, the far end and the
  // apex; without fan mode the use after which the next point goes.
  FacetPolygon *triangle = polygon;
  FacetVertexUse *near_use = reversed ? second : use;
  FacetVertexUse *far_use = reversed ? use : second;
  FacetVertexUse *insert_after = use;
  FacetLoopNode *previous = boundary;
  for (int32_t guard = 0; guard < k_fct_max_loop_nodes && node != nullptr && node != stop; ++guard) {
    FacetVertex *vertex = vertex_of(node);
    at_near = 0;
    if (vertex == nullptr || !fct_point_between3(vertex->position, near_end, far_end, &at_near)) break;
    if (at_near) {
      fct_vertex_mark_merge(boundary, node);
      previous = node;
      node = fct_boundary_next_vertex(node, stop);
      continue;
    }
    if (nodes_coincide(previous, node)) {
      fct_vertex_mark_merge(previous, node);
    } else if (fan) {
      FacetVertex *apex = next_use(triangle, reversed ? near_use : far_use)->vertex;
      if (reversed) {
        // Polygon order is (far, near, apex): the piece between the far end and the point is new,
        // and the triangle keeps the near end's piece with its far end moved to the point.
        FacetPolygon *rest = triangle_append(mesh, triangle, far_use->vertex, vertex, apex, vertex);
        if (rest == nullptr) break;
        use_retarget(far_use, vertex);
        triangle = rest;
        far_use = static_cast<FacetVertexUse *>(rest->uses.head);
        near_use = far_use->next;
      } else {
        // Polygon order is (near, far, apex): likewise, with the new piece (point, far, apex).
        FacetPolygon *rest = triangle_append(mesh, triangle, vertex, far_use->vertex, apex, vertex);
        if (rest == nullptr) break;
        use_retarget(far_use, vertex);
        triangle = rest;
        near_use = static_cast<FacetVertexUse *>(rest->uses.head);
        far_use = near_use->next;
      }
    } else {
      FacetVertexUse *fresh = fct_vertex_use_add_clear(vertex);
      if (fresh == nullptr) break;
      fct_list_insert_after(&polygon->uses, insert_after, fresh);
      // Forward, each point follows the one before; against the edge, each goes in front of it.
      if (!reversed) insert_after = fresh;
    }
    previous = node;
    node = node->next;
  }
  *walk = node;
  return 1;
}

}  // namespace

void fct_merge_tol_set() { g_fct_merge_tol = std::min(g_resolution * k_fct_merge_tol_factor, k_fct_merge_tol_max); }

FacetVertex *fct_vertex_mark_merge(FacetLoopNode *a, FacetLoopNode *b) {
  FacetVertex *va = vertex_of(a);
  FacetVertex *vb = vertex_of(b);
  if (va == nullptr || vb == nullptr || !greater(vb, va)) return vb;
  if (!marked(va) || greater(vb, fct_vertex_mark_word(va))) mark(va, vb);
  return vb;
}

void fct_mesh_apply_merges(MeshHandle *handle) {
  if (handle == nullptr || handle->mesh == nullptr) return;
  FacetMesh *mesh = handle->mesh;
  std::vector<FacetVertex *> merged;
  auto for_each_use = [mesh](auto visit) {
    auto *polygon = static_cast<FacetPolygon *>(mesh->polygons.head);
    for (int32_t p = 0; p < mesh->polygons.count && polygon != nullptr; ++p, polygon = polygon->next) {
      auto *use = static_cast<FacetVertexUse *>(polygon->uses.head);
      for (int32_t u = 0; u < polygon->uses.count && use != nullptr; ++u, use = use->next) visit(use);
    }
  };
  // The targets are found before any vertex moves, since moving can free the vertices of a chain.
  for_each_use([&merged](FacetVertexUse *use) {
    if (!marked(use->vertex)) return;
    fct_vertex_set_mark_word(use->vertex, merge_target(use->vertex));
    merged.push_back(use->vertex);
  });
  for_each_use([](FacetVertexUse *use) {
    if (!marked(use->vertex)) return;
    FacetVertex *target = fct_vertex_mark_word(use->vertex);
    fct_vertex_count_lower(use->vertex);
    use->vertex = target;
    fct_vertex_count_raise(target);
  });
  std::sort(merged.begin(), merged.end());
  merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
  FacetPool *pool = vertex_pool_of(mesh);
  for (FacetVertex *vertex : merged) {
    if (vertex->count == 0)
      fct_pool_free(pool, vertex);
    else
      unmark(vertex);
  }
}

int fct_mesh_find_edge(FacetMesh *mesh, FacetLoopNode *a, FacetLoopNode *b, FacetPolygon **out_previous,
                       FacetPolygon **out_polygon, FacetVertexUse **out_use, int reversed) {
  FacetVertex *first = vertex_of(reversed ? b : a);
  FacetVertex *second = vertex_of(reversed ? a : b);
  if (mesh == nullptr || first == nullptr || second == nullptr) return 0;
  FacetPolygon *previous = nullptr;
  auto *polygon = static_cast<FacetPolygon *>(mesh->polygons.head);
  for (int32_t p = 0; p < mesh->polygons.count && polygon != nullptr; ++p) {
    auto *use = static_cast<FacetVertexUse *>(polygon->uses.head);
    for (int32_t u = 0; u < polygon->uses.count && use != nullptr; ++u, use = use->next) {
      if (use->vertex != first || next_use(polygon, use)->vertex != second) continue;
      *out_previous = previous;
      *out_polygon = polygon;
      *out_use = use;
      return 1;
    }
    previous = polygon;
    polygon = polygon->next;
  }
  return 0;
}

void fct_mesh_collapse_edge(FacetMesh *mesh, FacetLoopNode *a, FacetLoopNode *b, int reversed) {
  if (vertex_of(a) == vertex_of(b)) return;
  FacetPolygon *previous = nullptr;
  FacetPolygon *polygon = nullptr;
  FacetVertexUse *use = nullptr;
  if (!fct_mesh_find_edge(mesh, a, b, &previous, &polygon, &use, reversed)) return;
  if (polygon->uses.count > 3) {
    auto *gone = static_cast<FacetVertexUse *>(fct_list_remove_after(&polygon->uses, use));
    if (fct_vertex_count_lower(gone->vertex) == 0) fct_pool_free(vertex_pool_of(mesh), gone->vertex);
    fct_vertex_use_free(gone);
    return;
  }
  if (previous == nullptr)
    fct_list_pop_front(&mesh->polygons);
  else
    fct_list_remove_after(&mesh->polygons, previous);
  fct_polygon_destroy(polygon, mesh);
}

int fct_point_between3(const double *p, const double *a, const double *b, int *at_a) {
  if (coincide(p, b)) return 0;
  if (coincide(p, a)) {
    *at_a = 1;
    return 1;
  }
  // The point's place along the whole edge, and its distance from the edge's line: a point of the
  // curve the edge is a chord of stands within a sagitta of it, one of another stretch of the
  // boundary (across a seam, beside a pole) does not, whatever one coordinate says.
  double along = 0.0, length2 = 0.0;
  for (int k = 0; k < 3; ++k) {
    along += (p[k] - a[k]) * (b[k] - a[k]);
    length2 += (b[k] - a[k]) * (b[k] - a[k]);
  }
  if (length2 < g_resolution * g_resolution) return 0;
  const double s = along / length2;
  if (!(s > 0.0 && s < 1.0)) return 0;
  double off2 = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double d = p[k] - (a[k] + s * (b[k] - a[k]));
    off2 += d * d;
  }
  return off2 <= k_fct_between_off_line * k_fct_between_off_line * length2 ? 1 : 0;
}

int fct_mesh_insert_on_edge(FacetMesh *mesh, FacetPolygon *polygon, FacetVertexUse *use, FacetLoopNode *boundary,
                            FacetLoopNode **walk, FacetLoopNode *stop, int fan_mode) {
  return insert_on_edge(mesh, polygon, use, boundary, walk, stop, fan_mode, false);
}

int fct_mesh_insert_on_edge_rev(FacetMesh *mesh, FacetPolygon *polygon, FacetVertexUse *use,
                                FacetLoopNode *boundary, FacetLoopNode **walk, FacetLoopNode *stop, int fan_mode) {
  return insert_on_edge(mesh, polygon, use, boundary, walk, stop, fan_mode, true);
}

FacetVertexUse *fct_vertex_use_add(FacetVertex *vertex) {
  FacetVertexUse *use = fct_vertex_use_alloc();
  if (use == nullptr) return nullptr;
  use->next = nullptr;
  use->vertex = vertex;
  fct_vertex_count_raise(vertex);
  return use;
}

FacetVertexUse *fct_vertex_use_add_clear(FacetVertex *vertex) {
  FacetVertexUse *use = fct_vertex_use_add(vertex);
  if (use != nullptr) unmark(vertex);
  return use;
}

FacetLoopNode *fct_boundary_next_vertex(FacetLoopNode *node, FacetLoopNode *stop) {
  const FacetVertex *vertex = vertex_of(node);
  FacetLoopNode *at = node->next;
  for (int32_t guard = 0; guard < k_fct_max_loop_nodes && at != nullptr && at != node; ++guard) {
    if (at == stop || vertex_of(at) != vertex) return at;
    at = at->next;
  }
  return nullptr;
}

FacetLoopNode *fct_boundary_step(FacetLoopNode *first, FacetLoopNode **continuation, FacetLoopNode *node) {
  if (node->next != nullptr) return node->next == first ? nullptr : node->next;
  FacetLoopNode *next = *continuation;
  *continuation = nullptr;
  return next;
}

FacetLoopNode *fct_merge_boundary_points(MeshHandle *handle, FacetLoopNode *continuation, FacetLoopNode *start,
                                         FacetLoopNode *end, FacetLoop *polyline) {
  fct_merge_tol_set();
  if (handle == nullptr || handle->mesh == nullptr || start == nullptr || polyline == nullptr ||
      polyline->first == nullptr)
    return start;
  FacetMesh *mesh = handle->mesh;
  const int fan_mode = handle->kind != FACET_MESH_KIND_FLAT ? 1 : 0;
  const int reversed = (handle->flags & FACET_HANDLE_REVERSED) != 0 ? 1 : 0;
  FacetLoopNode *first_point = polyline->first;
  FacetLoopNode *last_point = fct_loop_last_of(polyline);
  if (first_point == last_point) {
    // A collapsed edge: every border vertex of the run goes into the one point. A run whose ends
    // stand apart from it is no collapsed edge (the walk across the edge met a seam copy of one
    // end only), and collapsing it would pull border vertices along the face.
    if (!nodes_coincide(start, first_point) || !nodes_coincide(end, first_point)) return end;
    fct_vertex_mark_merge(start, first_point);
    FacetLoopNode *node = start;
    for (int32_t guard = 0; guard < k_fct_max_loop_nodes && node != end; ++guard) {
      FacetLoopNode *next = fct_boundary_step(start, &continuation, node);
      if (next == nullptr) break;
      fct_mesh_collapse_edge(mesh, node, next, reversed);
      fct_vertex_mark_merge(next, first_point);
      node = next;
    }
    return node;
  }
  // The ends meet the polyline's ends only where they stand at one point: a boundary walk that
  // met a seam copy from the wrong side must not pull a vertex across the face.
  if (nodes_coincide(start, first_point)) fct_vertex_mark_merge(start, first_point);
  if (nodes_coincide(end, last_point)) fct_vertex_mark_merge(end, last_point);
  if (start == end) return end;
  if (first_point->next == last_point && start->next == end) return end;
  FacetLoopNode *current = first_point->next;
  // Each pass either reaches the last point or gives up on one point, so the polyline bounds the
  // passes.
  for (int32_t pass = 0; pass < k_fct_max_loop_nodes && current != nullptr && current != last_point; ++pass) {
    FacetLoopNode *pass_continuation = continuation;
    FacetLoopNode *node = start;
    for (int32_t guard = 0; guard < k_fct_max_loop_nodes && node != end && current != last_point; ++guard) {
      FacetLoopNode *next = fct_boundary_step(start, &pass_continuation, node);
      if (next == nullptr) break;
      FacetPolygon *previous = nullptr;
      FacetPolygon *polygon = nullptr;
      FacetVertexUse *use = nullptr;
      if (vertex_of(node) != vertex_of(next) &&
          fct_mesh_find_edge(mesh, node, next, &previous, &polygon, &use, reversed)) {
        if (reversed)
          fct_mesh_insert_on_edge_rev(mesh, polygon, use, node, &current, last_point, fan_mode);
        else
          fct_mesh_insert_on_edge(mesh, polygon, use, node, &current, last_point, fan_mode);
      }
      node = next;
    }
    if (current != nullptr && current != last_point) current = current->next;
  }
  return end;
}
