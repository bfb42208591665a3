/*
 * Facets one face by sampling its loops into chains of parameter points and handing them to the
 * driver for its surface class. The domain's ranges and offsets are set up first, because the edge
 * sampling reads them; each loop then adds one record, and the driver turns the finished domain
 * into a mesh handle. The chains only borrow their points from the half-edges, so every cleanup
 * here drops ring nodes and leaves the points alone. A face that yields no handle has its loops
 * discarded.
 */
#include "faceter/model/facet_model_face.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "faceter/facet_face.h"
#include "faceter/host/facet_attributes.h"
#include "faceter/host/facet_discard.h"
#include "faceter/host/facet_settings.h"
#include "faceter/model/facet_domain_tests.h"
#include "faceter/model/facet_edge_points.h"
#include "faceter/model/facet_face_driver.h"
#include "faceter/model/facet_face_records.h"
#include "faceter/model/facet_relative_limit.h"
#include "faceter/model/facet_surface_class.h"
#include "faceter/model/mesh_handle.h"
#include "faceter/model/mesh_registry.h"
#include "geometry/entities/line_curve.h"
#include "geometry/surfaces/surface_def.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/half_edge.h"
#include "model/topology/loop.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_box.h"
#include "runtime/values/box3.h"

const double k_facet_periodic_offset_min = 1.0e-12;
const double k_facet_torus_v_full = 2.0 * std::numbers::pi;
const double k_facet_spline_close_factor = 1.0e-3;

namespace {

// Accepts null and half-edges without an edge, so callers can ask before they read the curve.
bool is_line_edge(const HalfEdge *half_edge) {
  return half_edge != nullptr && half_edge->edge != nullptr &&
         dynamic_cast<const LineCurve *>(half_edge->edge->curve) != nullptr;
}

FacetBoundaryPoint *ring_point(PtrRing *ring, bool last) {
  if (ring == nullptr || ring->last == nullptr) return nullptr;
  return static_cast<FacetBoundaryPoint *>(last ? ring->last->element : ring->first()->element);
}

// The chain of one loop appended to the domain as a record; see facet_face.
void collect_loop(Loop *loop, const SurfaceDef *surface, FacetFaceDomain *domain,
                  const Transform *transform, const FacetSettings *settings, bool walk_back) {
  auto *chain = new PtrRing(&k_ptr_ring_boundary_points);
  FacetUVBox loop_box, edge_box;
  loop_box.clear();
  edge_box.clear();
  HalfEdge *previous = nullptr;
  FacetBoundaryPoint *last_point = nullptr;
  int apex_run = 0;
  int n = 0;
  HalfEdge *half_edge = loop->first_half_edge;
  // A ring of half-edges is no longer than the loop; a corrupt ring that never comes back ends at
  // the bound with the open-ring message.
  int bound = 1 << 22;
  do {
    edge_box.clear();
    PtrRing *ring = nullptr;
    // Without a length limit each edge is held to its own size, never coarser than any face
    // around it asks for.
    FacetSettings *relative = nullptr;
    // An edge that already has a ring gets no settings of its own; the given ones are passed on.
    if (half_edge->edge != nullptr && facet_edge_ring(half_edge->edge) == nullptr) {
      Box3 box;
      ::edge_box(&box, half_edge->edge, transform);
      relative = facet_settings_relative(settings, box);
    }
    n = facet_half_edge_points(domain, half_edge, transform, 0, surface, relative != nullptr ? relative : settings,
                               &ring, &edge_box);
    if (relative != nullptr) relative->lose();
    // A count of 0 ends the walk but keeps the loop, while a negative one drops it below.
    if (n < 1 || ring == nullptr) break;
    // The points outlive a faceting, so links left by an earlier one are cleared. The walk stops
    // at the last node, not at null.
    for (PtrRingNode *node = ring->first(); node != nullptr; node = node == ring->last ? nullptr : node->next) {
      auto *point = static_cast<FacetBoundaryPoint *>(node->element);
      point->twin = nullptr;
      point->node = nullptr;
      point->loop = nullptr;
      point->flags &= ~FACET_BOUNDARY_POINT_NODE;
    }
    loop_box.add_box(edge_box);
    // Reversing, popping and splicing would alter the half-edge's own ring, so they work on a copy
    // that shares its points.
    auto *copy = new PtrRing(*ring);
    copy->ops = &k_ptr_ring_boundary_points;
    if (n == 1) {
      chain->splice(copy);
      break;
    }
    // Reads the edge, so a half-edge without one must have left the loop above with a single
    // point.
    const bool against = (half_edge->sense == 1) != (half_edge->edge->sense == 1);
    // Two reversals cancel: a half-edge running against its edge, met while walking back, already
    // has its points in chain order.
    if (against != walk_back) copy->reverse();
    // The corner is in both rings and is kept once: edges of 5 and 4 points make a chain of 8. The
    // dropped point stays reachable as the twin.
    if (chain->last != nullptr) {
      // The same model point seen from the next half-edge.
      auto *first = static_cast<FacetBoundaryPoint *>(copy->pop_front());
      ring_point(chain, true)->twin = first;
    }
    if (domain->surface_class == FACET_SURFACE_CONE) {
      if (is_line_edge(half_edge)) {
        if (apex_run == 0) {
          apex_run = 1;
        } else if (previous != nullptr && half_edge->edge->curve != previous->edge->curve) {
          // Two different straight edges of a cone meet at its apex.
          apex_run = 0;
          facet_domain_set_apex(surface, domain, last_point);
        }
      } else {
        apex_run = 0;
      }
    }
    // Set after the apex test, which needs the end of the preceding half-edge, the corner where
    // the two lines meet.
    last_point = ring_point(copy, true);
    chain->splice(copy);
    previous = half_edge;
    half_edge = walk_back ? half_edge->previous : half_edge->next;
  } while (half_edge != nullptr && half_edge != loop->first_half_edge && --bound > 0);
  // A negative count, a null link or an exhausted bound drops the loop. Leaving by a break with 0
  // or 1 points does not.
  if (n < 0 || half_edge == nullptr || bound <= 0) {
    // Empties the chain first, so that deleting it cannot take the half-edges' points along.
    chain->reset();
    delete chain;
    std::printf(n < 0 ? "facet: a loop's edge points could not be made; the loop is left out\n"
                      : "facet: a loop's half-edges do not close; the loop is left out\n");
    return;
  }
  FacetBoundaryPoint *first = ring_point(chain, false);
  if (domain->surface_class == FACET_SURFACE_CONE && first != nullptr) {
    if (n == 1 && facet_point_degenerate_u(surface, domain, first)) {
      facet_domain_set_apex(surface, domain, first);
      loop_box.u_min = edge_box.u_min;
      loop_box.u_max = edge_box.u_max;
    } else if (n > 1 && apex_run == 1 && is_line_edge(previous) && is_line_edge(loop->first_half_edge) &&
               previous->edge->curve != loop->first_half_edge->edge->curve) {
      facet_domain_set_apex(surface, domain, first);  // the apex lies where the loop closes
    }
  } else if (domain->surface_class == FACET_SURFACE_TORUS && n == 1 && first != nullptr &&
             facet_point_degenerate_u(surface, domain, first)) {
    // The first degenerate point loop sets pole A and the next one pole B, so the result depends
    // on the order of the loops.
    domain->state = domain->state == FACET_DOMAIN_TORUS_POLE_A ? FACET_DOMAIN_TORUS_POLE_B : FACET_DOMAIN_TORUS_POLE_A;
    loop_box.add_box(edge_box);
    // A single point does not bound the face in v, so the box takes the full turn whatever v the
    // point has.
    loop_box.v_min = 0.0;
    loop_box.v_max = k_facet_torus_v_full;
  } else if (domain->surface_class == FACET_SURFACE_SPLINE && first != nullptr) {
    FacetBoundaryPoint *last = ring_point(chain, true);
    // The box was cleared for each half-edge, so these are the extents of the last one. With du 2
    // and dv 0.5 the ends must lie within 0.002 in u and 0.0005 in v to be joined; with an extent
    // of 0 the strict test fails.
    const double du = edge_box.u_max - edge_box.u_min, dv = edge_box.v_max - edge_box.v_min;
    if (k_facet_spline_close_factor * du > std::fabs(last->u - first->u) &&
        k_facet_spline_close_factor * dv > std::fabs(last->v - first->v)) {
      last->u = first->u;
      last->v = first->v;
      last->flags |= FACET_BOUNDARY_POINT_PARAMS;
    }
  }
  auto *record = new FacetLoopRecord;
  record->loop = loop;
  // This is the count from the last half-edge sampled, not the chain's total: edges of 5 and then
  // 9 points give 9.
  record->kind = n;
  record->points = chain;
  record->box = loop_box;
  domain->append(record);
}

}  // namespace

// Expects a new domain: offsets and shift flags are written only when a shift is needed and
// otherwise keep their defaults of 0.
int facet_face_domain_setup(const SurfaceDef *surface, FacetFaceDomain *domain) {
  domain->surface_reversed = surface->is_left_handed();
  Interval range;
  if (surface->is_periodic_u()) {
    surface->u_range(&range, nullptr);
    domain->u_range = range;
    // A range from -pi to pi is stored as 0 to 2 pi with offset -pi, so a stored 0 stands for -pi
    // on the surface. A low end within 1e-12 of zero is left as it is.
    if (std::fabs(range.low) > k_facet_periodic_offset_min) {
      domain->u_offset = range.low;
      domain->u_shifted = 1;
      domain->u_range = Interval(0.0, range.high - range.low);
    }
  }
  if (surface->is_periodic_v()) {
    surface->v_range(&range, nullptr);
    domain->v_range = range;
    if (std::fabs(range.low) > k_facet_periodic_offset_min) {
      domain->v_offset = range.low;
      domain->v_shifted = 1;
      domain->v_range = Interval(0.0, range.high - range.low);
    }
  }
  return domain->surface_reversed;
}

// With a surface that is not left-handed, a face of sense 1 and a half-edge along its edge,
// same_reversal is false and along is true, which gives 1. The half-edge must have an edge.
int facet_face_orientation(const Face *face, const SurfaceDef *surface, const HalfEdge *half_edge) {
  const bool same_reversal = (surface->is_left_handed() != 0) == (face->sense() == 1);
  const bool along = half_edge->sense == half_edge->edge->sense;
  return same_reversal != along ? 1 : 0;
}

void facet_face(Face *face, const Transform *transform, const FacetSettings *settings,
                VertexLayoutObject *layout_object) {
  if (face == nullptr) return;
  // The edge sampling below runs on the core's curve sampler, which the face module starts.
  facet_face_module_init();
  FacetFaceAttribute *attribute = facet_face_attribute(face);
  if (attribute != nullptr && attribute->mesh != nullptr) {
    MeshHandle *old = attribute->mesh;
    // The attribute lets go of the old handle before it is discarded, so the face does not refer
    // to it meanwhile.
    FacetFaceAttribute::set_mesh(attribute, nullptr);
    MeshHandle::discard(old);
    facet_discard_loops(face, 0);
  }
  const int surface_class = facet_face_surface_class(face);
  // Made without the transform, which goes to the sampling and the drivers separately. This
  // function deletes the definition at its end.
  SurfaceDef *surface = face->surface != nullptr ? face->surface->transformed_definition(nullptr, 0) : nullptr;
  if (surface == nullptr) {
    facet_discard_loops(face, 1);
    return;
  }
  // Without settings the built-in ones facet the face; without a length limit, to its size.
  FacetSettings *built_in = settings == nullptr ? new FacetSettings() : nullptr;
  const FacetSettings *given = settings != nullptr ? settings : built_in;
  Box3 box;
  face_box(&box, face, transform);
  // Null when no relative settings are made; the given ones then serve the driver too.
  FacetSettings *relative = facet_settings_relative(given, box);
  const FacetSettings *used = relative != nullptr ? relative : given;
  auto *domain = new FacetFaceDomain;
  domain->surface_class = surface_class;
  const int surface_reversed = facet_face_domain_setup(surface, domain);
  // A face of sense 1 on a surface that is not reversed is walked backwards; when both or neither
  // hold, the walk goes forwards.
  const bool walk_back = (face->sense() == 1) != (surface_reversed != 0);
  // The loops get the given settings, not the face's relative ones, because collect_loop derives a
  // set for each edge from that edge's own box.
  for (Loop *loop = face->first_loop; loop != nullptr; loop = loop->next)
    collect_loop(loop, surface, domain, transform, given, walk_back);
  MeshHandle *handle = nullptr;
  switch (surface_class) {
    case FACET_SURFACE_PLANE:
      // The drivers take the domain by address and may replace it, so the cleanup below uses
      // whatever the variable then holds.
      facet_face_plane(face, transform, surface, &domain, used, layout_object, &handle);
      break;
    case FACET_SURFACE_CYLINDER:
    case FACET_SURFACE_CONE:
    case FACET_SURFACE_SPHERE:
    case FACET_SURFACE_TORUS:
      facet_face_analytic(face, transform, surface, surface_class, &domain, used, layout_object, &handle);
      break;
    case FACET_SURFACE_SPLINE:
      facet_face_spline(face, transform, surface, &domain, used, layout_object, &handle);
      break;
    default:
      break;
  }
  // Raised for this deletion alone; left at 1, it would make later record deletions keep points
  // that they own.
  g_facet_domain_release_nodes_only = 1;
  domain->delete_all();
  g_facet_domain_release_nodes_only = 0;
  delete domain;
  if (handle != nullptr) {
    if (attribute != nullptr)
      FacetFaceAttribute::set_mesh(attribute, handle);
    else
      new FacetFaceAttribute(face, handle);
    mesh_registry_attach(face, handle);
  } else {
    facet_discard_loops(face, 1);
  }
  // Only the settings made here are released; those passed in stay with the caller.
  if (relative != nullptr) relative->lose();
  if (built_in != nullptr) built_in->lose();
  delete surface;
}
