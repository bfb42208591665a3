// The library entry routine: the order of start-up and shut-down work at each notification.
//
// Process attach: the language runtime first (its static constructors make every module's
// registrations, the higher layers' entry steps among them), then those entry steps (the spline
// library's host start-up first), then the message table. Detach: the entry steps again, then the
// runtime's teardowns, newest first.

#include "platform/library_entry.h"
#include "platform/runtime_support.h"
#include "runtime/startup/entry_steps.h"
#include "runtime/messages/messages.h"

extern "C" int dll_entry(void *instance, int reason, void *reserved) {
  if (reason == ENTRY_PROCESS_ATTACH || reason == ENTRY_THREAD_ATTACH) {
    if (runtime_startup(instance, reason, reserved) == 0) return 0;
  }

  // Every notification, detaches included, runs the higher layers' steps here: the spline
  // library's host start-up (on its first call it installs the kernel's allocation hooks in the
  // spline library, on every call it hands the kernel's tolerances over), then the two spline-data
  // module start-up hooks.
  entry_steps_run();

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
