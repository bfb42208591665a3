#pragma once
// The faceter library's start-up and shut-down. The library starts when it loads; the shut-down
// discards every facet left on the model before the core's pools go.

// facet_discard_face on every registered face.
void mesh_registry_discard_all();
// Once only (until the next shut-down): empties the registry and starts the core. 0 when already
// started, else 1.
int facet_library_init();
// Nothing when not started; else every registered face discarded, then the core, the field
// registry and the layouts stopped.
void facet_library_shutdown();
