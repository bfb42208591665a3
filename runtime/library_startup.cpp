// The library entry routine: the order of start-up and shut-down work at each notification.
//
// Process attach: the language runtime first (its static constructors make every module's
// registrations), then the spline library's host start-up, then the message table. Detach: the
// spline host start-up again, then the runtime's teardowns, newest first.

#include "platform/library_entry.h"
#include "platform/runtime_support.h"
#include "runtime/messages.h"
#include "spline/curves/spl_host.h"

extern "C" int dll_entry(void *instance, int reason, void *reserved) {
  if (reason == ENTRY_PROCESS_ATTACH || reason == ENTRY_THREAD_ATTACH) {
    if (runtime_startup(instance, reason, reserved) == 0) return 0;
  }

  // Every notification, detaches included, runs the spline library's host start-up here: on its
  // first call it installs the kernel's allocation hooks in the spline library, on every call it
  // hands the kernel's tolerances over; then the two spline-data module start-up hooks.
  spl_host_startup();
  param_curve_module_startup();
  spline_surface_module_startup();

  // The table is filled once; a missing message file refuses the load (the path has been
  // reported by then).
  if (reason == ENTRY_PROCESS_ATTACH) {
    if (msg_load_table(instance) == 0) return 0;
  }

  if (reason == ENTRY_PROCESS_DETACH || reason == ENTRY_THREAD_DETACH) {
    if (runtime_termination(instance, reason, reserved) == 0) return 0;
  }
  return 1;
}
