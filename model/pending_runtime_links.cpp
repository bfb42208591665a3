// Placeholder until the runtime's messages, warnings, debug printers and option setters land: weak
// definitions, so that the runtime's own definitions replace them without a change here.
#include <cinttypes>
#include <cstdint>

#include "runtime/debug_print.h"
#include "runtime/error.h"
#include "runtime/messages.h"
#include "runtime/named_option.h"

__attribute__((weak)) void clear_warnings() {}

__attribute__((weak)) void call_checkpoint_callback() {}

__attribute__((weak)) void debug_print_pointer(const void *p, FILE *stream) {
  if (stream != nullptr) std::fprintf(stream, "%#" PRIxPTR, reinterpret_cast<std::uintptr_t>(p));
}

__attribute__((weak)) int NamedOption::set_int(int value) {
  if (kind != OPTION_BOOLEAN && kind != OPTION_INTEGER) return kind;
  int_value = value;
  if (value != 0 && value != 1) kind = OPTION_INTEGER;
  return value;
}
