#include "runtime/values/intersection_point.h"

#include "runtime/messages/debug_print.h"

constinit BlockPool g_intersection_point_pool("IntersectionPoint", sizeof(IntersectionPoint));

namespace {

const char *const CONTAINMENT_STATE_NAMES[CONTAINMENT_STATE_COUNT] = {
    "undecided", "inside", "outside", "touch inside", "touch outside", "on", "on beyond box",
};
const char *const CONTAINMENT_STATE_UNKNOWN = "unknown state";

// The number of distinct records reachable from list: its length, or for links that close into a
// cycle the records before the cycle plus the cycle's length (Brent's cycle search).
long intersection_point_distinct_count(const IntersectionPoint *list) {
  if (list == nullptr) return 0;
  long count = 1;
  long power = 1, cycle_length = 1;
  const IntersectionPoint *tortoise = list;
  const IntersectionPoint *hare = list->next;
  for (; hare != nullptr; hare = hare->next, ++cycle_length) {
    if (hare == tortoise) break;
    ++count;
    if (power == cycle_length) {
      tortoise = hare;
      power *= 2;
      cycle_length = 0;
    }
  }
  if (hare == nullptr) return count;
  // The cycle is cycle_length long; a second pointer that far ahead meets the first at its start.
  const IntersectionPoint *ahead = list;
  for (long i = 0; i < cycle_length; ++i) ahead = ahead->next;
  long lead_in = 0;
  for (const IntersectionPoint *behind = list; behind != ahead; behind = behind->next, ahead = ahead->next) ++lead_in;
  return lead_in + cycle_length;
}

}  // namespace

const char *containment_state_name(int state) {
  return debug_code_name(CONTAINMENT_STATE_NAMES, state, CONTAINMENT_STATE_UNKNOWN);
}

void IntersectionPoint::debug_print(FILE *stream) const {
  if (stream == nullptr) return;
  std::fputs("point ", stream);
  point3_debug_print(position, stream);
  if (range_flag != 0) {
    std::fputs(" over ", stream);
    debug_print_double(range_low, stream);
    std::fputc(' ', stream);
    debug_print_double(range_high, stream);
  } else {
    std::fputs(" at ", stream);
    debug_print_double(parameter, stream);
  }
  std::fprintf(stream, " before %s after %s\n", containment_state_name(relation_before),
               containment_state_name(relation_after));
}

extern "C" void lib_free_intersection_points(IntersectionPoint *list) {
  // Counted first, so that a corrupt list whose links close into a cycle is neither walked for
  // ever nor given back twice.
  long remaining = intersection_point_distinct_count(list);
  while (remaining-- > 0) {
    IntersectionPoint *point = list;
    list = point->next;
    delete point;
  }
}
