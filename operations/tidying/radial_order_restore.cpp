// Files older than version 105 kept each partner ring in the order its half-edges were made;
// restoring one puts every edge's ring into radial order before the rings are checked.

#include "model/files/restore_hooks.h"
#include "model/topology/edge.h"
#include "model/topology/topology_refs.h"
#include "operations/tidying/radial_order.h"

namespace {

void radial_order_restored_edges(ModelObject **table, int count) {
  for (int i = 0; i < count; ++i)
    if (table[i] != nullptr && topology_is<Edge>(table[i])) edge_update_param_curves(static_cast<Edge *>(table[i]));
}

const bool g_radial_order_restore_installed = [] {
  g_restore_old_version_hook = &radial_order_restored_edges;
  return true;
}();

}  // namespace
