/*
 * Writes a box axis by axis through Interval's printer, with a line break between axes and none
 * added after z.
 */
#include "runtime/values/box3.h"

void Box3::debug_print(const Box3 *box, const char *label, FILE *stream) {
  if (stream == nullptr) return;
  if (box == nullptr) {
    std::fputs("(null box)", stream);
    return;
  }
  Interval::debug_print(&box->x, stream);
  std::fprintf(stream, "\n%sy ", label);
  Interval::debug_print(&box->y, stream);
  std::fprintf(stream, "\n%sz ", label);
  Interval::debug_print(&box->z, stream);
}
