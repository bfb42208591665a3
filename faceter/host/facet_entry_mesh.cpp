#include "faceter/host/facet_entry_mesh.h"

#include <new>

#include "faceter/facet_mesh_border.h"
#include "faceter/host/facet_attributes.h"
#include "faceter/host/facet_entry_guard.h"
#include "faceter/model/facet_boundary_merge.h"
#include "faceter/model/facet_face_mesh_copy.h"
#include "faceter/model/facet_face_owner.h"
#include "faceter/model/mesh_handle.h"
#include "model/objects/argument_checks.h"
#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/topology_walk.h"
#include "operations/tidying/shell_orientation.h"
#include "platform/structured_exception.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"

namespace {

// A handle being gathered when an error came is freed, and *out is left as the call found it.
template <class Work>
int guarded(MeshHandle **out, Work work) {
  MeshHandle *made = nullptr;
  return facet_entry_guarded(
      [&] {
        const int result = work(&made);
        if (result != 0 && out != nullptr) *out = made;
        return result;
      },
      [&] { MeshHandle::discard(made); });
}

// The part's polygons move into the gathered handle and the part goes.
void gather(MeshHandle *into, MeshHandle *part) {
  if (part == nullptr) return;
  if (into == nullptr) {
    MeshHandle::discard(part);
    return;
  }
  MeshHandle::merge(into, &part, 1);
  MeshHandle::discard(part);  // left only when the merge could not take it
}

// The copies of one gathering share one cache of the faces' boundary nodes: no face is faceted
// while they are made.
int face_mesh(Face *face, MeshHandle **made, int with_boundary) {
  if (face == nullptr) return 0;
  facet_face_mesh_copy(face, made, with_boundary);
  return *made != nullptr ? 1 : 0;
}

bool holds_mesh(const Face *face) {
  const FacetFaceAttribute *attribute = facet_face_attribute(face);
  return attribute != nullptr && attribute->mesh != nullptr && attribute->mesh->mesh != nullptr;
}

// The merged copies of a closed shell whose every face is faceted must close by vertex identity:
// an open one is refused rather than handed out as the solid's mesh (some face's facets could
// not be joined to its neighbours'). Faces faceted with vertex merging switched off keep their
// seams' sides apart by request, and are left as they are.
void close_or_refuse(Shell *shell, const MeshHandle *merged, bool every_face_meshed) {
  const NamedOption *no_merge = option_find("opt_facet_no_merge");
  if (no_merge != nullptr && no_merge->is_on()) return;
  if (merged == nullptr || !every_face_meshed || !shell_is_closed(shell)) return;
  // Border vertices that stand together but kept a record each (a seam's two sides where the
  // walk along the edge found the cells' points of one side only) become one.
  fct_merge_tol_set();
  fct_mesh_weld_border(merged->mesh, g_fct_merge_tol);
  if (!fct_mesh_closed(merged->mesh)) raise_error(MSG_FACET_TRIANGULATION_FAILED);
}

int shell_mesh(Shell *shell, MeshHandle **made, int with_boundary, FacetPointNodeCache *cache) {
  if (shell == nullptr || shell->first_face() == nullptr) return 0;
  *made = MeshHandle::create();
  TopologyWalk walk(Face::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  bool every_face_meshed = true;
  for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
    walk.step();
    every_face_meshed = every_face_meshed && holds_mesh(face);
    MeshHandle *part = nullptr;
    facet_face_mesh_copy(face, &part, with_boundary, cache);
    gather(*made, part);
  }
  if (with_boundary) close_or_refuse(shell, *made, every_face_meshed);
  return 1;
}

int region_mesh(Region *region, MeshHandle **made, int with_boundary, FacetPointNodeCache *cache) {
  if (region == nullptr || region->first_shell == nullptr) return 0;
  *made = MeshHandle::create();
  TopologyWalk walk(Shell::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next) {
    walk.step();
    MeshHandle *part = nullptr;
    shell_mesh(shell, &part, with_boundary, cache);
    gather(*made, part);
  }
  return 1;
}

int body_mesh(Body *body, MeshHandle **made, int with_boundary, FacetPointNodeCache *cache) {
  if (body == nullptr || body->first_region == nullptr) return 0;
  *made = MeshHandle::create();
  TopologyWalk walk(Region::s_pool, MSG_TOPOLOGY_LIST_TOO_LONG);
  for (Region *region = body->first_region; region != nullptr; region = region->next) {
    walk.step();
    MeshHandle *part = nullptr;
    region_mesh(region, &part, with_boundary, cache);
    gather(*made, part);
  }
  return 1;
}

}  // namespace

extern "C" {

int facet_body_mesh(Body *body, MeshHandle **out, int with_boundary) {
  FacetPointNodeCache cache;
  return guarded(out, [&](MeshHandle **made) {
    check_body_arg(body);
    return body_mesh(body, made, with_boundary, &cache);
  });
}
int facet_region_mesh(Region *region, MeshHandle **out, int with_boundary) {
  FacetPointNodeCache cache;
  return guarded(out, [&](MeshHandle **made) {
    check_region_arg(region);
    return region_mesh(region, made, with_boundary, &cache);
  });
}
int facet_shell_mesh(Shell *shell, MeshHandle **out, int with_boundary) {
  FacetPointNodeCache cache;
  return guarded(out, [&](MeshHandle **made) {
    check_shell_arg(shell);
    return shell_mesh(shell, made, with_boundary, &cache);
  });
}
int facet_face_mesh_entry(Face *face, MeshHandle **out, int with_boundary) {
  if (out != nullptr) *out = nullptr;
  return guarded(out, [=](MeshHandle **made) {
    check_face_arg(face);
    return face_mesh(face, made, with_boundary);
  });
}

}  // extern "C"
