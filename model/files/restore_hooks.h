#pragma once
// What the restore driver lets the layers above it do to a file's objects.

class ModelObject;

// Called after the fix-up of a file older than the kernel's version with the restore table and its
// extent: the operations layer puts the partner ring of every restored edge into radial order.
using RestoreFixupHook = void (*)(ModelObject **table, int count);
extern RestoreFixupHook g_restore_old_version_hook;
// Called after the fix-up of every file, before its objects are handed out: the topology layer
// refuses (raises) a graph whose rings or lists its walks could not finish.
extern RestoreFixupHook g_restore_check_hook;
