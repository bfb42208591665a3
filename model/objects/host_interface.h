#pragma once
// What a host that reaches the kernel only through exported C names needs beyond the operations:
// object lists to hand in and read back, the debug listing of what it holds, and named options.

#include <cstdio>

#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

class ModelObject;
class ObjectList;

extern "C" {
// A new empty list on the kernel's heap; null when no memory can be had.
ObjectList *host_object_list_new();
// Destroys a list made by host_object_list_new; null does nothing.
void host_object_list_free(ObjectList *list);
int host_object_list_count(ObjectList *list);
// The live entry at index i, or null (also for a removed entry).
ModelObject *host_object_list_get(ObjectList *list, int i);
// The debug listing of every listed object and everything it leads to, each printed once, then
// the summary; the numbering is forgotten afterwards.
void host_debug_print_objects(ObjectList *list, FILE *stream);
// The version the next save writes (major * 100 + minor): 0, or 28004 for a version newer than
// the kernel's or a negative minor.
int host_set_save_version(int major, int minor);
// Sets a boolean or integer named option; 0 when no option has that name.
int host_set_named_option(const char *name, int value);
}

KERNEL_EXPORT_END
