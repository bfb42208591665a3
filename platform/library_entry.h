#pragma once
// The kernel's library entry protocol. On this platform there are no loader notifications, so the
// host-side loader (host_loader.h) calls dll_entry itself after dlopen and before dlclose.

#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

enum EntryReason : int {
  ENTRY_PROCESS_DETACH = 0,
  ENTRY_PROCESS_ATTACH = 1,
  ENTRY_THREAD_ATTACH = 2,
  ENTRY_THREAD_DETACH = 3,
};

// Handles one notification; 1 when handled, 0 when it failed (at process attach: do not load).
extern "C" int dll_entry(void *instance, int reason, void *reserved);

KERNEL_EXPORT_END
