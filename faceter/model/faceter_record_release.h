#pragma once
// The exported releases of the records the faceter hands to a host (mesh handles, polygon and
// vertex references, export nodes and lists), so that they go back to the kernel's own runtime.

#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

class MeshHandle;

extern "C" {
// Clears the record's first word (a reference's target, a node's link); nothing else.
void fct_record_release(void *record);
// When *record is not null: its first word cleared, then freed. *record keeps its value.
void lib_free_faceter_record(void **record);
// When *handle is not null: MeshHandle::release, then the handle freed. *handle keeps its value.
void lib_free_mesh_handle(MeshHandle **handle);
}

KERNEL_EXPORT_END
