#pragma once
// The registry of faceted faces: one entry per mesh handle that a face holds, so that the
// faceter's shut-down can discard every facet it has left on the model. Releasing a registered
// handle unlinks and frees its entry (MeshHandle::release), so the registry lists exactly the
// faces that hold facets. Entries come from the runtime's heap; new ones go to the front.

class Face;
class MeshHandle;

struct MeshRegistryEntry {
  MeshRegistryEntry *previous;
  MeshRegistryEntry *next;
  MeshHandle *handle;
  Face *face;
};

// The first entry, or null.
extern MeshRegistryEntry *g_mesh_registry;

// Fills the entry and links it at the front.
void mesh_registry_add(MeshRegistryEntry *entry, Face *face, MeshHandle *handle);
// Unlinks the entry (the head moves on when it was the head); the entry is not freed.
void mesh_registry_remove(MeshRegistryEntry *entry);
// A new entry for the face's handle, stored in the handle's registry link (null when the heap
// refuses); nothing for a null face or handle. An entry the handle had before is unlinked and
// freed first, so a handle is never listed twice.
void mesh_registry_attach(Face *face, MeshHandle *handle);
// Unlinks and frees the handle's entry and clears its link; nothing without one.
void mesh_registry_detach(MeshHandle *handle);
