// Placeholder until errors, trace options, named options and pools land: keeps the library
// linkable with the declared interfaces.
#include <cstdlib>
#include <cstring>

#include "runtime/block_pool.h"
#include "runtime/debug_print.h"
#include "runtime/error.h"
#include "runtime/named_option.h"
#include "runtime/trace_option.h"

// Errors go straight to the platform as exceptions, warnings are dropped, options keep their own
// copy of the name, and pools hand out plain heap blocks.
FILE *g_debug_file = nullptr;

void raise_error(int code) { platform_raise_exception(code); }
void raise_warning(int) {}

TraceOption::TraceOption(const char *n) { name = strdup(n); }
TraceOption::~TraceOption() { std::free(name); }
NamedOption::NamedOption(const char *n, int value) : int_value(value) {
  name = strdup(n);
  // A value of 1 makes is_on() true; 2 gives an integer option, for which is_on() stays false.
  kind = (value == 0 || value == 1) ? OPTION_BOOLEAN : OPTION_INTEGER;
}
NamedOption::NamedOption(const char *n, double value) : kind(OPTION_DOUBLE), double_value(value) {
  name = strdup(n);
}
NamedOption::~NamedOption() { std::free(name); }

struct BlockPoolState {
  int size;
};
BlockPool::BlockPool(const char *, int element_size) : state(new BlockPoolState{element_size}) {}
void *BlockPool::alloc() {
  // Each element is its own heap block, so free() needs nothing from the pool's state.
  void *p = std::malloc(static_cast<size_t>(state->size));
  if (p == nullptr) raise_error(16005);
  return p;
}
void BlockPool::free(void *p) { std::free(p); }
// Fourteen significant digits hide rounding noise: 0.1 + 0.2 prints as 0.3.
void debug_print_double(double x, FILE *stream) {
  if (stream != nullptr) std::fprintf(stream, "%.14g", x);
}
