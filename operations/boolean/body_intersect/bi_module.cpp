/*
 * Both switches are looked up afresh at each call, and a null debug stream or an unregistered
 * option simply reads as off.
 */
#include "operations/boolean/body_intersect/bi_module.h"

#include "operations/boolean/body_intersect/bi_run.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/trace_option.h"

FILE *bi_trace(unsigned level) { return trace_body_intersect.at(level) ? g_debug_file : nullptr; }

bool bi_marked_faces_only() {
  const NamedOption *option = option_find(BI_MARKED_FACES_ONLY_OPTION);
  return option != nullptr && option->is_on();
}
