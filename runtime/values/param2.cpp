/*
 * Prints a parameter point with a blank between its components and a displacement with a comma,
 * passing each number through debug_print_double_res.
 */
#include "runtime/values/param2.h"

#include "runtime/messages/debug_print.h"

void param2_debug_print(const Param2 &p, FILE *stream) {
  if (stream == nullptr) return;
  debug_print_double_res(p.u, stream);
  std::fputs(" ", stream);
  debug_print_double_res(p.v, stream);
}

void param_vec2_debug_print(const ParamVec2 &d, FILE *stream) {
  if (stream == nullptr) return;
  debug_print_double_res(d.du, stream);
  std::fputs(", ", stream);
  debug_print_double_res(d.dv, stream);
}
