#include "faceter/host/facet_library.h"

#include "faceter/facet_field.h"
#include "faceter/facet_layout.h"
#include "faceter/facet_mesh.h"
#include "faceter/host/facet_discard.h"
#include "faceter/model/mesh_registry.h"
#include "model/objects/change_step.h"

namespace {

bool g_facet_library_started = false;

// The core starts when the library loads: a layout object restored before any faceting must find
// the registered fields.
[[maybe_unused]] const int g_facet_library_started_at_load = facet_library_init();

}  // namespace

void mesh_registry_discard_all() {
  // Discarding a face frees its entry, so the next one is read first.
  for (MeshRegistryEntry *entry = g_mesh_registry; entry != nullptr;) {
    MeshRegistryEntry *following = entry->next;
    facet_discard_face(entry->face);
    entry = following;
  }
}

int facet_library_init() {
  if (g_facet_library_started) return 0;
  g_mesh_registry = nullptr;
  fct_core_init();
  g_facet_library_started = true;
  return 1;
}

void facet_library_shutdown() {
  if (!g_facet_library_started) return;
  // The discarding is logged like every model change; a host that stops the faceter outside an
  // operation gets a committed step of its own.
  const bool own_step = change_step_depth() == 0;
  if (own_step) change_step_begin(0);
  mesh_registry_discard_all();
  if (own_step) change_step_end(1, 0);
  fct_core_term();
  fct_fields_term();
  fct_layouts_term();
  g_facet_library_started = false;
}
