/*
 * Opens a kernel library and runs its entry protocol: the attach call must succeed before a
 * KernelLibrary is handed out, and closing sends the matching detach. The record keeps the handle
 * and the entry routine together, so that symbol look-ups and the close need nothing else.
 */
#include "platform/host_loader.h"

#include "platform/library_entry.h"

#include <cstdio>
#include <dlfcn.h>

struct KernelLibrary {
  void *handle;
  int (*entry)(void *, int, void *);
};

namespace {

void write_reason(char *error, std::size_t capacity, const char *what, const char *detail) {
  if (error != nullptr && capacity > 0) std::snprintf(error, capacity, "%s: %s", what, detail);
}

}  // namespace

KernelLibrary *kernel_library_open(const char *path, char *error, std::size_t capacity) {
  // The library's pools and their blocks live until the process ends, so it stays mapped after
  // the close: unmapping would strand them where nothing can reach them again.
  void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    // dlerror reports only the latest failure and clears it, so it is read before any other dl
    // call.
    const char *detail = dlerror();
    write_reason(error, capacity, "cannot load the library", detail != nullptr ? detail : path);
    return nullptr;
  }
  auto entry = reinterpret_cast<int (*)(void *, int, void *)>(dlsym(handle, "dll_entry"));
  if (entry == nullptr) {
    dlclose(handle);
    write_reason(error, capacity, "not a kernel library (no entry routine)", path);
    return nullptr;
  }
  // A refused attach is not followed by a detach; the handle is simply closed.
  if (entry(handle, ENTRY_PROCESS_ATTACH, nullptr) == 0) {
    dlclose(handle);
    write_reason(error, capacity, "the library refused to load", path);
    return nullptr;
  }
  return new KernelLibrary{handle, entry};
}

void *kernel_library_symbol(KernelLibrary *library, const char *name) {
  return library != nullptr ? dlsym(library->handle, name) : nullptr;
}

void kernel_library_close(KernelLibrary *library) {
  if (library == nullptr) return;
  // The detach has to come while the handle is still open, and the record is deleted last because
  // both calls read it.
  library->entry(library->handle, ENTRY_PROCESS_DETACH, nullptr);
  dlclose(library->handle);
  delete library;
}
