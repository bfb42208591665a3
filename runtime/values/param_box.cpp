/*
 * Prints a parameter box on two lines, leaving the lead of the u line to the caller.
 */
#include "runtime/values/param_box.h"

void ParamBox::debug_print(const ParamBox *b, const char *label, FILE *stream) {
  if (stream == nullptr) return;
  if (b == nullptr) {
    std::fputs("(null parameter box)", stream);
    return;
  }
  Interval::debug_print(&b->u, stream);
  std::fprintf(stream, "\n%sv ", label);
  Interval::debug_print(&b->v, stream);
}
