#include "runtime/messages/error.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/messages/debug_print.h"
#include "runtime/messages/messages.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_errors("errors");
NamedOption opt_errors_fatal("errors_f#atal", 0);

namespace {

constexpr unsigned TRACE_ERROR_LINE = 20;
// At this trace level a fatal error is printed but unwinds instead of ending the process, so a
// debugging session can go on.
constexpr unsigned TRACE_ERROR_CONTINUE = 40;

constexpr const char *ERROR_PREFIX = "*** kernel error: ";
constexpr const char *WARNING_PREFIX = "*** kernel warning: ";
constexpr const char *DEBUG_MESSAGE_HEADER = "----------\n";
constexpr const char *DEBUG_MESSAGE_TRAILER = "----------\n";
constexpr const char *ERROR_LINE_FORMAT = "error %d raised\n";
constexpr const char *FATAL_CONTINUE_TEXT = "*** errors are fatal, but tracing: unwinding\n";
constexpr const char *FATAL_END_TEXT = "*** errors are fatal: the process ends\n";

int g_warning_codes[WARNING_LIST_CAPACITY];
int g_warning_count = 0;

// The message once more on the debug stream, unless that stream is standard output, which has it
// already or gets it from the caller.
void write_to_debug_stream(const char *prefix, int code) {
  if (g_debug_file == nullptr || g_debug_file == stdout) return;
  std::fputs(DEBUG_MESSAGE_HEADER, g_debug_file);
  msg_print(prefix, code, g_debug_file);
  std::fputs(DEBUG_MESSAGE_TRAILER, g_debug_file);
}

bool warning_is_kept(int code) {
  for (int i = 0; i < g_warning_count; ++i) {
    if (g_warning_codes[i] == code) return true;
  }
  return false;
}

}  // namespace

void raise_error(int code) {
  if (!opt_errors_fatal.is_on()) {
    if (trace_errors.at(TRACE_ERROR_LINE) && g_debug_file != nullptr) {
      std::fprintf(g_debug_file, ERROR_LINE_FORMAT, code);
    }
    platform_raise_exception(code);
  }
  msg_print(ERROR_PREFIX, code, stdout);
  write_to_debug_stream(ERROR_PREFIX, code);
  if (trace_errors.at(TRACE_ERROR_CONTINUE)) {
    // Callers rely on never getting control back (a pool would go on with a null block), so the
    // debugging case unwinds to the operation frame like a normal error.
    std::fputs(FATAL_CONTINUE_TEXT, stdout);
    platform_raise_exception(code);
  }
  std::fputs(FATAL_END_TEXT, stdout);
  std::fflush(stdout);
  std::fflush(stderr);
  if (g_debug_file != nullptr && g_debug_file != stdout && g_debug_file != stderr) {
    std::fclose(g_debug_file);
    g_debug_file = nullptr;
  }
  // Abnormal end on purpose: the at-exit teardowns must not run on a broken state.
  std::abort();
}

void raise_warning(int code) {
  bool kept = warning_is_kept(code);
  if (!kept && opt_errors_fatal.is_on()) msg_print(WARNING_PREFIX, code, stdout);
  if (!kept && g_warning_count < WARNING_LIST_CAPACITY) g_warning_codes[g_warning_count++] = code;
  write_to_debug_stream(WARNING_PREFIX, code);
}

int get_warnings(int **codes) {
  bool fatal = opt_errors_fatal.is_on();
  if (codes != nullptr) *codes = fatal ? nullptr : g_warning_codes;
  return fatal ? 0 : g_warning_count;
}

void clear_warnings() { g_warning_count = 0; }
