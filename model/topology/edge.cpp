/*
 * Keeps an edge's vertices, curve use, sense and partner ring entry, and derives its parameter
 * interval from them. compute_param_range does the derivation; param_range also stores the result
 * in range_cache, which the vertex, sense and curve setters drop. Restoring and copying leave
 * indexes in the pointer fields, so nothing may follow them before fix_pointers_data has run. The
 * curve's use count is touched only through set_curve, except where the count itself was restored
 * or copied.
 */
#include "model/topology/edge.h"

#include <cmath>

#include "model/files/model_file.h"
#include "model/files/model_file_version.h"
#include "model/files/model_stream_facade.h"
#include "model/objects/change_step.h"
#include "model/topology/half_edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/topology_geometry.h"
#include "model/topology/topology_refs.h"
#include "model/topology/topology_walk.h"
#include "model/topology/vertex.h"
#include "runtime/values/box3.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"

MODEL_CLASS_DEFINE(Edge);

Edge::Edge() = default;

Edge::Edge(Vertex *start, Vertex *end, CurveEntity *edge_curve, int edge_sense) {
  start_vertex = start;
  end_vertex = end;
  sense = edge_sense;
  set_curve(edge_curve);
  if (start != nullptr && start->edge_count() == 0) start->set_edge(this);
  if (end != nullptr && end->edge_count() == 0) end->set_edge(this);
}

Edge::~Edge() {
  on_destroy();
  delete box;
  delete range_cache;
}

// The address points into the vertex's point entity, so it must not be kept beyond the life of
// that point.
const Point3 *Edge::start_position() const {
  if (start_vertex == nullptr || start_vertex->point == nullptr) return nullptr;
  return &start_vertex->point->position;
}

const Point3 *Edge::end_position() const {
  if (end_vertex == nullptr || end_vertex->point == nullptr) return nullptr;
  return &end_vertex->point->position;
}

Interval *Edge::param_range(Interval *out) {
  if (range_cache != nullptr) return &(*out = *range_cache);
  if (curve == nullptr) return &(*out = Interval(EDGE_DEFAULT_RANGE_LOW, EDGE_DEFAULT_RANGE_HIGH));
  compute_param_range(out);
  // Storing the cache counts as a change to the edge and is logged, which is why callers that must
  // leave the edge alone, such as save_data and debug_print, use the compute forms.
  backup();
  range_cache = new Interval(*out);
  return out;
}

double *Edge::start_param(double *out) {
  Interval range;
  *out = param_range(&range)->low;
  return out;
}

double *Edge::end_param(double *out) {
  Interval range;
  *out = param_range(&range)->high;
  return out;
}

void edge_align_to_period(double *t0, double *t1, const Interval &range, double period, double tolerance) {
  // The loops this replaces stepped by the period and never ended for a huge parameter or a zero
  // or NaN period; the number of periods is computed in one step instead.
  if (!(period > 0.0) || !std::isfinite(period)) return;
  const double low = range.low - tolerance;
  const double high = range.high + tolerance;
  if (*t0 < low) {
    // With a range of 0 to 6, period 6 and no tolerance, t0 = -7 and t1 = -5 need ceil(7 / 6) = 2
    // periods and become 5 and 7. Only t0 is tested; t1 moves along, so the length is kept.
    const double shift = std::ceil((low - *t0) / period) * period;
    if (!std::isfinite(shift)) return;
    *t0 += shift;
    *t1 += shift;
  }
  if (*t0 > high) {
    // With the same range, t0 = 20 and t1 = 23 need ceil(14 / 6) = 3 periods and become 2 and 5.
    const double shift = std::ceil((*t0 - high) / period) * period;
    if (!std::isfinite(shift)) return;
    *t0 -= shift;
    *t1 -= shift;
  }
}

Interval *Edge::compute_param_range(Interval *out) const {
  if (curve == nullptr) return &(*out = Interval(EDGE_DEFAULT_RANGE_LOW, EDGE_DEFAULT_RANGE_HIGH));
  if (range_cache != nullptr) return &(*out = *range_cache);
  double t0 = EDGE_DEFAULT_RANGE_HIGH;
  double t1 = EDGE_DEFAULT_RANGE_HIGH;
  if (const Point3 *p = start_position(); p != nullptr) t0 = topology_curve_param_of(curve, p);
  if (const Point3 *p = end_position(); p != nullptr) t1 = topology_curve_param_of(curve, p);
  // Negation makes the parameters rise along a reversed edge. The default for a missing point is
  // negated as well.
  if (sense != 0) {
    t0 = -t0;
    t1 = -t1;
  }
  // A closed curve, or an edge over the curve's seam.
  if (t1 <= t0) {
    // One whole length is added to the end in curve terms, whichever way the edge runs. On a curve
    // of length 6, a forward edge from 5 to 1 becomes 5 to 7. A reversed edge from 1 to 5 has t0 =
    // -1 and t1 = -5, and becomes -7 to -5. Equal ends give the full length.
    if (sense == 0) {
      t1 += topology_curve_whole_length(curve);
    } else {
      t0 -= topology_curve_whole_length(curve);
    }
  }
  double period = 0.0;
  if (half_edge != nullptr && topology_curve_is_periodic_ellipse(curve, &period) != 0) {
    // Align with the first half-edge parameter curve met along the partner ring.
    TopologyWalk walk(HalfEdge::s_pool, MSG_TOPOLOGY_RING_BROKEN);
    HalfEdge *h = half_edge;
    do {
      walk.step();
      if (h->param_curve != nullptr) {
        Interval range;
        topology_param_curve_range(h->param_curve, &range);
        // Negating swaps the ends, so 2 to 5 becomes -5 to -2 and low stays the smaller one.
        if (h->sense == 1) range = Interval(-range.high, -range.low);
        edge_align_to_period(&t0, &t1, range, period, g_direction_tolerance);
        break;
      }
      // The walk ends at a null partner, as well as on coming back to the first half-edge.
      h = h->partner;
    } while (h != nullptr && h != half_edge);
  }
  return &(*out = Interval(t0, t1));
}

double *Edge::compute_start_param(double *out) const {
  Interval range;
  *out = compute_param_range(&range)->low;
  return out;
}

double *Edge::compute_end_param(double *out) const {
  Interval range;
  *out = compute_param_range(&range)->high;
  return out;
}

void Edge::drop_range_cache() {
  delete range_cache;
  range_cache = nullptr;
}

void Edge::set_start_vertex(Vertex *vertex) {
  backup();
  start_vertex = vertex;
  drop_range_cache();
}

void Edge::set_end_vertex(Vertex *vertex) {
  backup();
  end_vertex = vertex;
  drop_range_cache();
}

void Edge::set_sense(int edge_sense) {
  backup();
  sense = edge_sense;
  drop_range_cache();
}

void Edge::set_curve(CurveEntity *new_curve) {
  // Needed for more than speed: if the edge held the only use, releasing first would lose the
  // curve before the new use was added.
  if (new_curve == curve) return;
  backup();
  topology_release(curve);
  curve = new_curve;
  topology_add_use(new_curve);
  drop_range_cache();
}

void Edge::set_half_edge(HalfEdge *first) {
  backup();
  half_edge = first;
}

void Edge::set_box(Box3 *new_box) {
  backup();
  delete box;
  box = new_box;
}

void Edge::debug_print(FILE *stream) const {
  ModelObject::debug_print(stream);
  double start = 0.0;
  double end = 0.0;
  compute_start_param(&start);
  compute_end_param(&end);
  topology_print_ref(stream, "half-edge", half_edge, 0);
  topology_print_ref(stream, "start vertex", start_vertex, 1);
  if (stream != nullptr) std::fprintf(stream, "  start parameter %.14g\n", start);
  topology_print_ref(stream, "end vertex", end_vertex, 1);
  if (stream != nullptr) std::fprintf(stream, "  end parameter %.14g\n", end);
  topology_print_ref(stream, "curve", topology_object(curve), 1);
  if (stream != nullptr) std::fprintf(stream, "  sense %s\n", sense != 0 ? "reversed" : "forward");
  Box3::debug_print(box, "box", stream);
}

void Edge::collect_references(ObjectList *list) const {
  ModelObject::collect_references(list);
  object_list_add(list, start_vertex);
  object_list_add(list, end_vertex);
  object_list_add(list, half_edge);
  object_list_add(list, topology_object(curve));
}

void Edge::lose() {
  change_require_open_step();
  delete box;
  box = nullptr;
  drop_range_cache();
  // Going through set_curve gives the use back and logs the edge while it is still whole, before
  // the base lose.
  set_curve(nullptr);
  ModelObject::lose();
}

void Edge::save_data(ObjectList *saved) const {
  ms_write_name(s_class_name);
  ModelObject::save_data(saved);
  // Files without regions carry the end parameters after the vertices.
  const bool with_params = g_save_version <= MODEL_FILE_VERSION_NO_REGION;
  if (with_params) raise_warning(MSG_OLD_VERSION_EDGE_PARAMS);
  double param = 0.0;
  obj_write_ref(start_vertex, saved);
  if (with_params) ms_write_double(*compute_start_param(&param));
  obj_write_ref(end_vertex, saved);
  if (with_params) ms_write_double(*compute_end_param(&param));
  obj_write_ref(half_edge, saved);
  obj_write_ref(topology_object(curve), saved);
  ms_write_int(sense);
}

void Edge::restore_data() {
  ModelObject::restore_data();
  const bool with_params = g_restore_version <= MODEL_FILE_VERSION_NO_REGION;
  start_vertex = model_index_as_ref<Vertex>(obj_read_ref());
  // The stored parameters are read only to keep the stream in step and are then discarded; the
  // interval is computed again from the curve and vertices when asked for.
  if (with_params) ms_read_double();
  end_vertex = model_index_as_ref<Vertex>(obj_read_ref());
  if (with_params) ms_read_double();
  half_edge = model_index_as_ref<HalfEdge>(obj_read_ref());
  curve = model_index_as_ref<CurveEntity>(obj_read_ref());
  sense = ms_read_int();
}

void Edge::copy_data(ObjectList *index, const Edge &source) {
  ModelObject::copy_data(index, source);
  start_vertex = topology_index_ref<Vertex>(index, source.start_vertex);
  end_vertex = topology_index_ref<Vertex>(index, source.end_vertex);
  half_edge = topology_index_ref<HalfEdge>(index, source.half_edge);
  // No use is added here. Either the copied curve brings its count along, or fix_pointers_data
  // adds the use.
  curve = topology_index_ref<CurveEntity>(index, topology_object(source.curve));
  sense = source.sense;
}

void Edge::fix_pointers_data(ModelObject **table) {
  ModelObject::fix_pointers_data(table);
  set_start_vertex(topology_fix_ref<Vertex>(table, start_vertex));
  set_end_vertex(topology_fix_ref<Vertex>(table, end_vertex));
  set_half_edge(topology_fix_ref<HalfEdge>(table, half_edge));
  CurveEntity *entity = topology_as_curve(restore_ref_to_object(table, model_ref_as_index(curve)));
  // The field still holds an index. It is cleared first because set_curve would otherwise try to
  // release that index as if it were an entity.
  curve = nullptr;
  if (entity == nullptr) return;
  // When recounting, each edge adds its own use. Otherwise the curve's count already includes this
  // edge, and set_curve would count it twice.
  if (g_recount_uses != 0) {
    set_curve(entity);
  } else {
    backup();
    curve = entity;
  }
}
