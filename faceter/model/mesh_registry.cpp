/*
 * Keeps a doubly linked list of the handles that faces hold. Attach allocates an entry and links
 * it at the front, detach unlinks and frees it, and the handle's registry_link leads straight to
 * the entry, so no search is needed.
 */
#include "faceter/model/mesh_registry.h"

#include <cstdlib>

#include "faceter/model/mesh_handle.h"

MeshRegistryEntry *g_mesh_registry = nullptr;

void mesh_registry_add(MeshRegistryEntry *entry, Face *face, MeshHandle *handle) {
  if (entry == nullptr) return;
  entry->face = face;
  entry->handle = handle;
  entry->previous = nullptr;
  entry->next = g_mesh_registry;
  if (g_mesh_registry != nullptr) g_mesh_registry->previous = entry;
  g_mesh_registry = entry;
}

void mesh_registry_remove(MeshRegistryEntry *entry) {
  if (entry == nullptr) return;
  // Only an entry without a predecessor can be the head, and the comparison leaves the head alone
  // when the entry isn't linked.
  if (entry->previous != nullptr)
    entry->previous->next = entry->next;
  else if (g_mesh_registry == entry)
    g_mesh_registry = entry->next;
  if (entry->next != nullptr) entry->next->previous = entry->previous;
  // With both links cleared, removing the same entry again changes nothing.
  entry->previous = nullptr;
  entry->next = nullptr;
}

void mesh_registry_attach(Face *face, MeshHandle *handle) {
  if (face == nullptr || handle == nullptr) return;
  mesh_registry_detach(handle);
  auto *entry = static_cast<MeshRegistryEntry *>(std::malloc(sizeof(MeshRegistryEntry)));
  if (entry != nullptr) mesh_registry_add(entry, face, handle);
  // If the allocation failed, this stores null and the handle simply stays unlisted.
  handle->registry_link = entry;
}

void mesh_registry_detach(MeshHandle *handle) {
  if (handle == nullptr || handle->registry_link == nullptr) return;
  mesh_registry_remove(handle->registry_link);
  std::free(handle->registry_link);
  handle->registry_link = nullptr;
}
