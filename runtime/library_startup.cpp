// The library entry routine: the order of start-up and shut-down work at each notification.

#include "platform/library_entry.h"
#include "platform/runtime_support.h"
#include "runtime/messages.h"
#include "spline/spl_host.h"

extern "C" int dll_entry(void *instance, int reason, void *reserved) {
  if (reason == ENTRY_PROCESS_ATTACH || reason == ENTRY_THREAD_ATTACH) {
    if (runtime_startup(instance, reason, reserved) == 0) return 0;
  }
  spl_host_startup();
  param_curve_module_startup();
  spline_surface_module_startup();
  if (reason == ENTRY_PROCESS_ATTACH) {
    if (msg_load_table(instance) == 0) return 0;
  }
  if (reason == ENTRY_PROCESS_DETACH || reason == ENTRY_THREAD_DETACH) {
    if (runtime_termination(instance, reason, reserved) == 0) return 0;
  }
  return 1;
}
