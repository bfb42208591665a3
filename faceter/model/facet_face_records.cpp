/*
 * Supplies the callbacks through which pointer rings handle boundary points, edge points and loop
 * records, together with the text, stream and box helpers for those records. The domain's table
 * destroys a record with facet_loop_record_delete, which in turn disposes of the record's own
 * point ring. Two global flags, read at that moment, decide whether the points go with their ring
 * or stay with another owner, so a caller must set a flag before the deletion and take it back
 * afterwards.
 */
#include "faceter/model/facet_face_records.h"

#include "model/files/model_stream_facade.h"

int g_facet_domain_release_nodes_only = 0;
int g_facet_release_nodes_flag = 0;

namespace {

// Minima and maxima of a clear box: far outside any surface's parameters.
constexpr double k_facet_uvbox_clear = 1.0e30;

// Null until a function is stored here, which the ops tables allow by carrying the variable's
// address; while null, visiting a point does nothing.
void (*g_boundary_point_visit)(void *point) = nullptr;
void (*g_edge_point_visit)(void *point) = nullptr;

// Returns the pointer it was given, so an element copied through a table is shared between the
// rings and must be destroyed through one of them only.
void *shared_copy(void *element) { return element; }

void boundary_point_destroy(void *point) { delete static_cast<FacetBoundaryPoint *>(point); }
void boundary_point_print(std::FILE *out, void *point) {
  facet_boundary_point_print(out, static_cast<FacetBoundaryPoint *>(point));
}
void boundary_point_visit(void *point) {
  if (g_boundary_point_visit != nullptr) g_boundary_point_visit(point);
}

void edge_point_destroy(void *point) { delete static_cast<FacetEdgePoint *>(point); }
void edge_point_print(std::FILE *out, void *point) {
  facet_edge_point_print(out, static_cast<FacetEdgePoint *>(point));
}
void edge_point_visit(void *point) {
  if (g_edge_point_visit != nullptr) g_edge_point_visit(point);
}

void loop_record_destroy(void *record) { facet_loop_record_delete(static_cast<FacetLoopRecord *>(record)); }
void loop_record_print(std::FILE *out, void *record) {
  facet_loop_record_print(out, static_cast<FacetLoopRecord *>(record));
}
void loop_record_visit(void *) {}

}  // namespace

const PtrRingOps k_ptr_ring_boundary_points = {shared_copy, boundary_point_destroy, boundary_point_print,
                                               boundary_point_visit, &g_boundary_point_visit};
const PtrRingOps k_ptr_ring_edge_points = {shared_copy, edge_point_destroy, edge_point_print, edge_point_visit,
                                           &g_edge_point_visit};
const PtrRingOps k_ptr_ring_face_domain = {shared_copy, loop_record_destroy, loop_record_print, loop_record_visit,
                                           nullptr};

// After a clear the first point replaces all four bounds: add_point(2, 3) gives u from 2 to 2 and
// v from 3 to 3.
void FacetUVBox::clear() {
  u_min = v_min = k_facet_uvbox_clear;
  u_max = v_max = -k_facet_uvbox_clear;
}

// The tests are independent, without an else, because the first point after a clear has to move
// both the minimum and the maximum.
void FacetUVBox::add_point(double u, double v) {
  if (u < u_min) u_min = u;
  if (u > u_max) u_max = u;
  if (v < v_min) v_min = v;
  if (v > v_max) v_max = v;
}

// Merging a clear box changes nothing, as its minima of 1e30 and maxima of -1e30 lose the
// comparisons.
void FacetUVBox::add_box(const FacetUVBox &other) {
  if (other.u_min < u_min) u_min = other.u_min;
  if (other.u_max > u_max) u_max = other.u_max;
  if (other.v_min < v_min) v_min = other.v_min;
  if (other.v_max > v_max) v_max = other.v_max;
}

void facet_edge_point_print(std::FILE *out, const FacetEdgePoint *point) {
  std::fprintf(out, "edge point flags %d", point->flags);
  if (point->flags & FACET_EDGE_POINT_PARAM) std::fprintf(out, " t %.17g", point->t);
  if (point->flags & FACET_EDGE_POINT_POSITION)
    std::fprintf(out, " at %.17g %.17g %.17g", point->position.x, point->position.y, point->position.z);
  std::fprintf(out, " end\n");
}

// The flags go first since they tell which values follow: flags 5 mean t and then the position.
// The vertex is not written.
void facet_edge_point_write(const FacetEdgePoint *point) {
  ms_write_int(point->flags);
  if (point->flags & FACET_EDGE_POINT_PARAM) ms_write_double(point->t);
  if (point->flags & FACET_EDGE_POINT_POSITION) ms_write_point(&point->position);
}

void facet_boundary_point_print(std::FILE *out, const FacetBoundaryPoint *point) {
  std::fprintf(out, "boundary point %p flags %d", static_cast<const void *>(point), point->flags);
  if (point->flags & FACET_BOUNDARY_POINT_NODE) std::fprintf(out, " node %p", static_cast<const void *>(point->node));
  if (point->flags & FACET_BOUNDARY_POINT_PARAMS) std::fprintf(out, " uv %.17g %.17g", point->u, point->v);
  std::fprintf(out, " end\n");
  if ((point->flags & FACET_BOUNDARY_POINT_EDGE_POINT) && point->edge_point != nullptr)
    facet_edge_point_print(out, point->edge_point);
}

void facet_boundary_point_write(const FacetBoundaryPoint *point) {
  ms_write_int(point->flags);
  if (point->flags & FACET_BOUNDARY_POINT_PARAMS) {
    ms_write_double(point->u);
    ms_write_double(point->v);
  }
}

void facet_loop_record_print(std::FILE *out, const FacetLoopRecord *record) {
  std::fprintf(out, "loop record kind %d\n", record->kind);
  if (record->points != nullptr) record->points->print_all(out);
}

void facet_loop_record_delete(FacetLoopRecord *record) {
  if (record == nullptr) return;
  if (PtrRing *points = record->points) {
    // Deleting a domain's records with nodes only holds the nodes-only flag up for each
    // record; a caller may also hold it up by itself.
    const int flag_before = g_facet_release_nodes_flag;
    // The domain's flag can only raise this one; it does not lower a flag the caller has set.
    if (g_facet_domain_release_nodes_only) g_facet_release_nodes_flag = 1;
    // With the nodes gone first, destroying the ring as a point ring frees no point.
    if (g_facet_release_nodes_flag) points->reset();
    // Goes back to the saved value, not to 0, so a caller holding the flag over several deletions
    // keeps it.
    g_facet_release_nodes_flag = flag_before;
    // Points still in the ring are destroyed through this table, as boundary points; the edge
    // points they refer to are not touched.
    points->ops = &k_ptr_ring_boundary_points;
    points->delete_all();
    delete points;
  }
  delete record;
}

void facet_domain_uvbox(FacetFaceDomain *domain, FacetUVBox *box) {
  box->clear();
  PtrRingNode *node = domain->first();
  // The count serves as the index of the last record, hence the <=: a count of 2 lets three
  // records through.
  for (int i = 0; i <= domain->count && node != nullptr; ++i, node = node->next)
    box->add_box(static_cast<FacetLoopRecord *>(node->element)->box);
}
