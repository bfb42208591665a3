// The exported release of a faceter list holder handed to a host: its nodes go back to the node
// pool (the elements stay the host's), then the holder is freed with the kernel's runtime.
#include <cstdlib>

#include "faceter/ilist.h"

extern "C" void lib_free_ilist(IList *holder) {
  if (holder == nullptr) return;
  ilist_remove_all(holder, 0);
  std::free(holder);
}
