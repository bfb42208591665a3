/*
 * Gives host-held records back with std::free, the counterpart of the std::malloc they came from;
 * a mesh handle goes through discard, so its mesh, loops and registry entry go too.
 */
#include "faceter/model/faceter_record_release.h"

#include <cstdlib>
#include <cstring>

#include "faceter/model/mesh_handle.h"

extern "C" {

void fct_record_release(void *record) {
  if (record == nullptr) return;
  void *cleared = nullptr;
  std::memcpy(record, &cleared, sizeof cleared);
}

void lib_free_faceter_record(void **record) {
  if (record == nullptr || *record == nullptr) return;
  fct_record_release(*record);
  std::free(*record);
}

void lib_free_mesh_handle(MeshHandle **handle) {
  if (handle == nullptr) return;
  MeshHandle::discard(*handle);
}

}  // extern "C"
