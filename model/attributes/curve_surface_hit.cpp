/*
 * Makes and prints the records that describe an intersection curve at one point of a face's
 * boundary. Memory comes from one block pool through the class's own new and delete, and the list
 * printer hands that same pool to its walk. The state before and after the point is kept as two
 * sides, which both constructors fill alike and print can show apart. Hits and objects are only
 * pointed to, so deleting a record leaves them in place.
 */
#include "model/attributes/curve_surface_hit.h"

#include "model/attributes/curve_curve_hit.h"
#include "model/topology/topology_walk.h"
#include "runtime/messages/debug_print.h"
#include "runtime/values/intersection_point.h"
#include "runtime/messages/message_codes.h"

// The block size is exactly that of this class. operator new ignores the size it is asked for, so
// a derived class with more fields would not fit a block.
constinit BlockPool CurveSurfaceHit::s_pool("CurveSurfaceHit", sizeof(CurveSurfaceHit));

namespace {

const char *const SIDE_RELATION_NAMES[SIDE_RELATION_COUNT] = {"inside", "on edge", "outside", "undecided"};
const char *const SIDE_RELATION_UNKNOWN = "unknown relation";
const char *const HIT_KIND_NAMES[HIT_KIND_COUNT] = {"forward", "unoriented", "reversed"};
const char *const HIT_KIND_UNKNOWN = "unknown kind";
const char *const SIDE_FLAG_WORDS[2] = {"found", "by rule"};

// Every nonzero flag reads as "by rule", which keeps the index within the two words.
const char *side_flag_word(int flag) { return SIDE_FLAG_WORDS[flag != 0 ? 1 : 0]; }

// "label pointer", with the hit's relation name when there is a hit.
void curve_surface_hit_print_side_hit(const char *label, const CurveCurveHit *hit, FILE *stream) {
  std::fprintf(stream, "  %s ", label);
  debug_print_pointer(hit, stream);
  if (hit != nullptr) std::fprintf(stream, " %s", curve_curve_hit_relation_name(hit->relation));
  std::fputc('\n', stream);
}

}  // namespace

const char *curve_surface_hit_relation_name(int relation) {
  return debug_code_name(SIDE_RELATION_NAMES, relation, SIDE_RELATION_UNKNOWN);
}

const char *curve_surface_hit_kind_name(int hit_kind) {
  return debug_code_name(HIT_KIND_NAMES, hit_kind, HIT_KIND_UNKNOWN);
}

// Both sides start as BS_UNDECIDED rather than zero, because zero is BS_INSIDE and would claim a
// result nobody has found.
CurveSurfaceHit::CurveSurfaceHit()
    : next(nullptr),
      position(0.0, 0.0, 0.0),
      param(0.0),
      side_a{nullptr, BS_UNDECIDED, 0},
      side_b{nullptr, BS_UNDECIDED, 0},
      aux(nullptr),
      object_a(nullptr),
      object_b(nullptr),
      curve_param_a(0.0),
      curve_param_b(0.0),
      hit_kind(0) {}

// Delegating to the default constructor first leaves position and both curve parameters at zero,
// so a null hit, or a hit without a point, needs no branch of its own.
CurveSurfaceHit::CurveSurfaceHit(double hit_param, CurveCurveHit *hit, ModelObject *object, int relation, int kind)
    : CurveSurfaceHit() {
  param = hit_param;
  side_a = side_b = CurveSurfaceHitSide{hit, relation, 0};
  object_a = object_b = object;
  hit_kind = kind;
  if (hit != nullptr && hit->point != nullptr) {
    position = hit->point->position;
    // These come from the hit's point, whereas param comes from the caller and runs along the
    // intersection curve. With hit_param 2.0 and a point parameter of 0.25, param is 2.0 and both
    // curve parameters are 0.25.
    curve_param_a = curve_param_b = hit->point->parameter;
  }
}

void *CurveSurfaceHit::operator new(std::size_t) { return s_pool.alloc(); }

void CurveSurfaceHit::operator delete(void *memory) { s_pool.free(memory); }

void CurveSurfaceHit::print(FILE *stream) const {
  if (stream == nullptr) return;
  std::fputs("curve surface hit ", stream);
  debug_print_pointer(this, stream);
  std::fputc('\n', stream);
  // The pointers decide the layout: a hit shared by both sides gives one line labelled "hit",
  // while two different hits give "hit before" and "hit after". One null side also counts as
  // different.
  if (side_a.hit != side_b.hit) curve_surface_hit_print_side_hit("hit before", side_a.hit, stream);
  curve_surface_hit_print_side_hit(side_a.hit != side_b.hit ? "hit after" : "hit", side_b.hit, stream);
  std::fputs("  position ", stream);
  point3_debug_print(position, stream);
  std::fputs("\n  parameter ", stream);
  debug_print_double(param, stream);
  std::fprintf(stream, "\n  before %s %s, after %s %s, %s\n", curve_surface_hit_relation_name(side_a.relation),
               side_flag_word(side_a.flag), curve_surface_hit_relation_name(side_b.relation),
               side_flag_word(side_b.flag), curve_surface_hit_kind_name(hit_kind));
}

void curve_surface_hits_print(const CurveSurfaceHit *list, FILE *stream) {
  if (stream == nullptr) return;
  std::fprintf(stream, "curve surface hits: %s\n", list != nullptr ? "listed" : "none");
  TopologyWalk walk(CurveSurfaceHit::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  // A null list prints the header with "none" and skips the loop. The walk is stepped before each
  // record is printed, so its check comes ahead of the output.
  for (const CurveSurfaceHit *hit = list; hit != nullptr; hit = hit->next) {
    walk.step();
    hit->print(stream);
  }
}
