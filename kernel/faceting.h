#pragma once
// Faceting bodies into meshes: starting the faceter, its settings, the entries that facet and
// gather, and walking and freeing the meshes handed out.
#include "faceter/host/facet_entry.h"
#include "faceter/host/facet_entry_discard.h"
#include "faceter/host/facet_entry_mesh.h"
#include "faceter/host/facet_settings.h"
#include "faceter/model/faceter_record_release.h"
#include "faceter/model/mesh_handle.h"
