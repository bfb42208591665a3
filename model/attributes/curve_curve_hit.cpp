/*
 * Makes, takes down and prints the pooled records for single hits on an edge. hits_of_points turns
 * a list of intersection points into a list of hits in the same order and passes each point to its
 * hit. Taking a hit down needs two calls in order: release deletes the point records, then
 * free_hit hands the hit's own memory to the pool. free_hit does not look at the points, so a hit
 * freed without release leaves them behind.
 */
#include "model/attributes/curve_curve_hit.h"

#include <new>

#include "model/objects/debug_field_print.h"
#include "model/objects/debug_list.h"
#include "model/topology/vertex.h"
#include "runtime/memory/block_pool.h"
#include "runtime/messages/debug_print.h"
#include "runtime/values/intersection_point.h"

namespace {

constinit BlockPool s_curve_curve_hit_pool("CurveCurveHit", sizeof(CurveCurveHit));

const char *const HIT_RELATION_NAMES[HIT_RELATION_COUNT] = {"unset", "other outside", "other inside"};
const char *const HIT_RELATION_UNKNOWN = "unknown relation";
const char *const HIT_EMPTY_TEXT = "  empty hit\n";
const char *const HIT_NO_POINT_TEXT = "  no point\n";
const char *const HIT_LINK_FLAG_WORDS[2] = {"plain", "flagged"};

}  // namespace

const char *curve_curve_hit_relation_name(int relation) {
  return debug_code_name(HIT_RELATION_NAMES, relation, HIT_RELATION_UNKNOWN);
}

CurveCurveHit::CurveCurveHit(CurveCurveHit *next_hit, ModelObject *hit_edge, IntersectionPoint *hit_point)
    : next(next_hit),
      point(hit_point),
      edge(hit_edge),
      vertex(nullptr),
      face(nullptr),
      relation(0),
      reserved(0),
      second_point(nullptr),
      result_vertex(nullptr),
      link(nullptr),
      link_flag(0) {}

CurveCurveHit *CurveCurveHit::new_hit(CurveCurveHit *next_hit, ModelObject *hit_edge, IntersectionPoint *hit_point) {
  return new (s_curve_curve_hit_pool.alloc()) CurveCurveHit(next_hit, hit_edge, hit_point);
}

void CurveCurveHit::free_hit(CurveCurveHit *hit) { s_curve_curve_hit_pool.free(hit); }

CurveCurveHit *CurveCurveHit::hits_of_points(IntersectionPoint *points, ModelObject *hit_edge) {
  // tail is the address of the link to fill next: head at first, then the next field of the newest
  // hit. For points P1 and P2, the first pass sets head to the hit of P1 and the second sets that
  // hit's next to the hit of P2, so the order is kept and the first hit needs no special case.
  CurveCurveHit *head = nullptr, **tail = &head;
  while (points != nullptr) {
    // The remainder is saved before the point is cut off, because clearing next would otherwise
    // lose all later points.
    IntersectionPoint *rest = points->next;
    points->next = nullptr;
    // Linked before the next allocation, so that a failure strands nothing.
    *tail = new_hit(nullptr, hit_edge, points);
    tail = &(*tail)->next;
    points = rest;
  }
  return head;
}

void CurveCurveHit::release() {
  edge = nullptr;
  face = nullptr;
  result_vertex = nullptr;
  // Deleting a null pointer does nothing, so a hit with no point or no second point needs no test.
  // Both pointers are cleared afterwards, which makes a repeated release harmless. The next field
  // is kept, so the list can still be followed from a released hit.
  delete point;
  delete second_point;
  point = nullptr;
  second_point = nullptr;
}

void CurveCurveHit::print(FILE *stream) const {
  if (stream == nullptr) return;
  std::fputs("hit ", stream);
  debug_print_pointer(this, stream);
  std::fprintf(stream, " %s\n", curve_curve_hit_relation_name(relation));
  if (point != nullptr)
    point->debug_print(stream);
  else
    std::fputs(HIT_NO_POINT_TEXT, stream);
}

void CurveCurveHit::print_full(FILE *stream) const {
  if (stream == nullptr) return;
  std::fputs("hit ", stream);
  debug_print_pointer(this, stream);
  std::fputc('\n', stream);
  // A released hit has all three of these null and so ends here, even if vertex or link is still
  // set.
  if (edge == nullptr && face == nullptr && result_vertex == nullptr) {
    std::fputs(HIT_EMPTY_TEXT, stream);
    return;
  }
  if (point != nullptr) {
    debug_print_label("position", stream);
    point3_debug_print(point->position, stream);
    std::fputc('\n', stream);
    debug_print_real_field("parameter", point->parameter, stream);
  } else {
    std::fputs(HIT_NO_POINT_TEXT, stream);
  }
  debug_print_ref_field_by_flag("edge", edge, stream);
  // Edge and face get a line even when null, while vertex, result vertex and link appear only when
  // set.
  if (vertex != nullptr) debug_print_ref_field_by_flag("vertex", vertex, stream);
  debug_print_ref_field_by_flag("face", face, stream);
  if (point != nullptr)
    std::fprintf(stream, "  before %s after %s\n", containment_state_name(point->relation_before),
                 containment_state_name(point->relation_after));
  if (result_vertex != nullptr) debug_print_ref_field_by_flag("result vertex", result_vertex, stream);
  if (link != nullptr) {
    debug_print_label("link", stream);
    debug_print_ref_to(link, g_debug_follow, stream);
    // Every nonzero flag maps to index 1, so the lookup stays inside the two words.
    std::fprintf(stream, " %s\n", HIT_LINK_FLAG_WORDS[link_flag != 0 ? 1 : 0]);
  }
}
