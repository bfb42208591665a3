/*
 * Writes an interval as low and high with a colon between; an empty one shows its stored, wrongly
 * ordered ends.
 */
#include "runtime/values/interval.h"

#include "runtime/messages/debug_print.h"

void Interval::debug_print(const Interval *self, FILE *stream) {
  if (stream == nullptr) return;
  if (self == nullptr) {
    std::fputs("(null interval)", stream);
    return;
  }
  debug_print_double(self->low, stream);
  std::fputs(" : ", stream);
  debug_print_double(self->high, stream);
}
