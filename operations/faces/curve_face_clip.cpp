#include "operations/faces/curve_face_clip.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "geometry/curves/curve_def.h"
#include "geometry/entities/definition_entity_factory.h"
#include "geometry/entities/face_boundary_intersect_records.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "model/attributes/curve_surface_hit.h"
#include "model/objects/object_list.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/point_entity.h"
#include "model/topology/vertex.h"
#include "operations/faces/point_in_face.h"
#include "runtime/messages/debug_print.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/vector_types.h"

TraceOption trace_clip_curve("trace_clip_curve");

namespace {

constexpr unsigned CLIP_TRACE_ENTRY = 20;
constexpr unsigned CLIP_TRACE_PIECES = 30;
constexpr unsigned CLIP_TRACE_FREE = 35;

// The period of a curve that does not close.
constexpr double k_open_period = 0.0;

bool tracing(unsigned level) { return trace_clip_curve.at(level) && g_debug_file != nullptr; }

// The edges of one record's curve: every piece is an edge on the one curve entity, made when the
// first piece is.
class PieceMaker {
 public:
  PieceMaker(const CurveDef *curve, ObjectList *out) : curve_(curve), out_(out) {}

  void add(double start, double end) {
    if (tracing(CLIP_TRACE_PIECES)) std::fprintf(g_debug_file, "clip_curve: piece %.17g to %.17g\n", start, end);
    if (entity_ == nullptr) entity_ = curve_def_make_entity(curve_);
    Point3 a, b;
    curve_->point_at(&a, start, 0, 0);
    curve_->point_at(&b, end, 0, 0);
    Vertex *start_vertex = new Vertex(new PointEntity(a));
    Vector3 gap;
    Vertex *end_vertex =
        vec3_length(point3_diff(gap, b, a)) < g_resolution ? start_vertex : new Vertex(new PointEntity(b));
    out_->add(new Edge(start_vertex, end_vertex, entity_, 0));
  }

 private:
  const CurveDef *curve_;
  ObjectList *out_;
  CurveEntity *entity_ = nullptr;
};

// The state of the curve after hit, an undecided one taken from the next hit's state before.
int state_after(const CurveSurfaceHit *hit) {
  if (hit->side_b.relation != BS_UNDECIDED || hit->next == nullptr) return hit->side_b.relation;
  return hit->next->side_a.relation;
}

void make_record_pieces(Face *face, const Transform *t, const SurfaceIntersection *record,
                        const CurveSurfaceHit *hits, ObjectList *out) {
  const CurveDef *curve = record->curve;
  PieceMaker pieces(curve, out);
  const bool closed = curve->period() != k_open_period;
  if (hits != nullptr) {
    const CurveSurfaceHit *last = hits;
    if (record->start != nullptr && hits->side_a.relation == BS_INSIDE &&
        std::fabs(hits->param - record->start_param) > g_resolution)
      pieces.add(record->start_param, hits->param);
    for (const CurveSurfaceHit *h = hits; h->next != nullptr; h = h->next) {
      if (state_after(h) == BS_INSIDE) pieces.add(h->param, h->next->param);
      last = h->next;
    }
    if (record->end == nullptr) {
      if (closed && last->side_b.relation == BS_INSIDE) pieces.add(last->param, hits->param + curve->period());
    } else if (last->side_b.relation == BS_INSIDE && std::fabs(last->param - record->end_param) > g_resolution) {
      pieces.add(last->param, record->end_param);
    }
  } else if ((record->start != nullptr && record->end != nullptr) || closed) {
    Interval range;
    if (record->start != nullptr) {
      // As the record holds them: on a closed curve the end may lie a period past the start.
      range.low = record->start_param;
      range.high = record->end_param;
    } else
      curve->param_range(&range, nullptr);
    Point3 middle;
    curve->point_at(&middle, range.mid(), 0, 0);
    if (point_in_face(&middle, face, t, nullptr) == PIF_INSIDE) pieces.add(range.low, range.high);
  }
}

}  // namespace

SurfaceIntersection *clip_curve_to_face(Face *face, const Transform *t, const SurfaceDef *face_surface,
                                        const SurfaceDef *cutter, SurfaceIntersection *records,
                                        CurveSurfaceHitHolder **holders) {
  if (tracing(CLIP_TRACE_ENTRY)) std::fprintf(g_debug_file, "clip_curve_to_face: face %p\n", static_cast<void *>(face));
  *holders = nullptr;
  CurveSurfaceHitHolder **holder_tail = holders;
  SurfaceIntersection *rest = records;
  // Each pass handles at least one record, so the passes end.
  while (rest != nullptr) {
    // Without a cutter a pass takes its first record off the list; the link is put back even when
    // the pass unwinds, so that the caller's list still reaches every record to free it.
    struct Relink {
      SurfaceIntersection *first;
      SurfaceIntersection *after_first;
      bool relink;
      ~Relink() {
        if (relink) first->next = after_first;
      }
    } relink{rest, rest->next, cutter == nullptr};
    // Written straight behind the holders so far, so that an unwinding pass leaves its holders
    // with the caller's list.
    rest = face_boundary_intersect_records(face, t, face_surface, rest, holder_tail, cutter);
    while (*holder_tail != nullptr) holder_tail = &(*holder_tail)->next;
  }
  if (tracing(CLIP_TRACE_PIECES))
    for (const CurveSurfaceHitHolder *h = *holders; h != nullptr; h = h->next) curve_surface_hits_print(h->first, g_debug_file);
  return rest;
}

void make_edges_from_pieces(Face *face, const Transform *t, SurfaceIntersection *records,
                            CurveSurfaceHitHolder *holders, ObjectList *out) {
  if (tracing(CLIP_TRACE_ENTRY)) std::fprintf(g_debug_file, "make_edges_from_pieces: face %p\n", static_cast<void *>(face));
  const CurveSurfaceHitHolder *holder = holders;
  for (const SurfaceIntersection *record = records; record != nullptr && holder != nullptr;
       record = record->next, holder = holder->next) {
    if (record->curve == nullptr) continue;
    if (tracing(CLIP_TRACE_PIECES)) curve_surface_hits_print(holder->first, g_debug_file);
    make_record_pieces(face, t, record, holder->first, out);
  }
}

void clip_free_records(SurfaceIntersection *records) {
  if (tracing(CLIP_TRACE_FREE))
    for (const SurfaceIntersection *r = records; r != nullptr; r = r->next) r->debug_print(g_debug_file);
  lib_free_surface_intersections(&records);
}

void clip_free_holders(CurveSurfaceHitHolder *holders) {
  while (holders != nullptr) {
    CurveSurfaceHitHolder *next = holders->next;
    for (CurveSurfaceHit *hit = holders->first; hit != nullptr;) {
      CurveSurfaceHit *next_hit = hit->next;
      if (tracing(CLIP_TRACE_FREE)) hit->print(g_debug_file);
      delete hit;
      hit = next_hit;
    }
    delete holders;
    holders = next;
  }
}
