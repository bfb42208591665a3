// The spline library's host glue: the kernel's allocation hooks, the error reporter, start-up
// with the kernel's tolerances and the shut-down registered at exit.

#include "spline/curves/spl_host.h"

#include <cstdlib>

#include "platform/runtime_support.h"
#include "runtime/memory/block_pool.h"
#include "runtime/startup/entry_steps.h"
#include "runtime/messages/error.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "splinelib/spline_library.h"

int g_spl_started = 0;

TraceOption trace_spline_curve_data("spline_curve_data");
TraceOption trace_param_curve_data("param_curve_data");

namespace {

constexpr int SMALL_BLOCK = 16;
constexpr int MEDIUM_BLOCK = 32;

// Constant-initialised: usable from another file's static constructor that runs before this
// file's, with no heap record for an unloaded library to strand. Their blocks stay until exit.
constinit BlockPool g_spl_host_pool16("spline_blocks_16", SMALL_BLOCK);
constinit BlockPool g_spl_host_pool32("spline_blocks_32", MEDIUM_BLOCK);

// The library's error reporter: an error unwinds to the operation frame, a warning comes back.
void spl_host_error_hook(int message_code, int severity) {
  if (severity >= 2) raise_error(message_code);
  raise_warning(message_code);
}

int spl_host_teardown() { return spl_host_shutdown(); }

// Static initialisation of the module: start-up, the entry routine's steps in their order, then
// the shut-down at exit.
struct SplHostModule {
  SplHostModule() {
    spl_host_startup();
    entry_steps_register(spl_host_startup);
    entry_steps_register(param_curve_module_startup);
    entry_steps_register(spline_surface_module_startup);
    runtime_at_exit(spl_host_teardown);
  }
} g_spl_host_module;

}  // namespace

void *spl_host_alloc_hook(int bytes) {
  if (bytes <= SMALL_BLOCK) return g_spl_host_pool16.alloc();
  if (bytes <= MEDIUM_BLOCK) return g_spl_host_pool32.alloc();
  return std::malloc(static_cast<size_t>(bytes));
}

void spl_host_free_hook(void *block, int bytes) {
  if (bytes <= SMALL_BLOCK) {
    g_spl_host_pool16.free(block);
  } else if (bytes <= MEDIUM_BLOCK) {
    g_spl_host_pool32.free(block);
  } else {
    std::free(block);
  }
}

void spl_host_startup() {
  if (g_spl_started == 0) {
    spl_startup(spl_host_alloc_hook, spl_host_free_hook);
    spl_set_error_hook(spl_host_error_hook);
    g_spl_started = 1;
  }
  spl_set_tolerances(g_resolution, g_direction_tolerance, g_numeric_tolerance, g_fit_tolerance);
}

int spl_host_shutdown() {
  spl_curve_pool_flush();
  int result = spl_run_at_exit();
  g_spl_started = 0;
  return result;
}

void param_curve_module_startup() {}
void param_curve_module_shutdown() {}
void spline_surface_module_startup() {}

void spl_host_curve_holder_destroy(SplineCurveData **holder) {
  if (holder == nullptr || *holder == nullptr) return;
  SplCurve *curve = (*holder)->curve;
  if (curve != nullptr) {
    if (curve->form == SPL_FORM_BEZIER || curve->form == SPL_FORM_BEZIER_UNIT) {
      spl_curve_pool_put(&curve);
    } else {
      spl_curve_destroy(&curve);
    }
  }
  delete *holder;
  *holder = nullptr;
}
