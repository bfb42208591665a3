/*
 * Builds, prints and frees the linked records of points where two curves meet. The constructor
 * puts a new record ahead of an existing chain and leaves both relations for its maker to set. The
 * list printer later picks each line's wording from the relation after the point, joining the two
 * ends of a coincident piece.
 */
#include "runtime/values/curve_pair_point.h"

#include "runtime/messages/debug_print.h"

namespace {

// Indexed by the PairRelation value, so the strings must keep the enum's order.
const char *const PAIR_RELATION_NAMES[PAIR_RELATION_COUNT] = {
    "unclassified", "crossing", "touching", "coincident",
};
const char *const PAIR_RELATION_UNKNOWN = "unknown relation";

void print_params(const CurvePairPoint &r, FILE *stream) {
  debug_print_double(r.param_a, stream);
  std::fputc(' ', stream);
  debug_print_double(r.param_b, stream);
}

}  // namespace

const char *pair_relation_name(int relation) {
  return debug_code_name(PAIR_RELATION_NAMES, relation, PAIR_RELATION_UNKNOWN);
}

CurvePairPoint::CurvePairPoint(CurvePairPoint *next_point, const Point3 &at, double a, double b)
    : next(next_point),
      position(at),
      param_a(a),
      param_b(b),
      relation_before(PAIR_UNCLASSIFIED),
      relation_after(PAIR_UNCLASSIFIED) {}

void CurvePairPoint::debug_print(FILE *stream) const {
  if (stream == nullptr) return;
  std::fputs("pair point ", stream);
  point3_debug_print(position, stream);
  std::fputs(" at ", stream);
  print_params(*this, stream);
  std::fprintf(stream, " before %s after %s\n", pair_relation_name(relation_before),
               pair_relation_name(relation_after));
}

void intersection_list_free(CurvePairPoint **list) {
  if (list == nullptr) return;
  while (*list != nullptr) {
    // The head moves on before the delete, since next cannot be read from a freed record; after
    // the last record it is null.
    CurvePairPoint *record = *list;
    *list = record->next;
    delete record;
  }
}

void intersection_list_print(const CurvePairPoint *list, FILE *stream, const char *title) {
  if (stream == nullptr) return;
  std::fprintf(stream, "%s\n", title != nullptr ? title : "");
  for (const CurvePairPoint *r = list; r != nullptr; r = r->next) {
    // A coincident start with no record after it has no end to print, so it goes on to the switch
    // and is written as other.
    if (r->relation_after == PAIR_COINCIDENT && r->next != nullptr) {
      const CurvePairPoint *end = r->next;
      std::fputs("  coincident from ", stream);
      point3_debug_print(r->position, stream);
      std::fputs(" at ", stream);
      print_params(*r, stream);
      std::fputs(" to ", stream);
      point3_debug_print(end->position, stream);
      std::fputs(" at ", stream);
      print_params(*end, stream);
      std::fputc('\n', stream);
      // The loop's own step then moves past the end record, which keeps it from being printed
      // again as a single point.
      r = end;
      continue;
    }
    switch (r->relation_after) {
      case PAIR_UNCLASSIFIED: std::fputs("  meeting ", stream); break;
      case PAIR_CROSSING: std::fputs("  crossing ", stream); break;
      case PAIR_TOUCHING: std::fputs("  touching ", stream); break;
      default: std::fputs("  other ", stream); break;
    }
    point3_debug_print(r->position, stream);
    std::fputs(" at ", stream);
    print_params(*r, stream);
    std::fputc('\n', stream);
  }
}
