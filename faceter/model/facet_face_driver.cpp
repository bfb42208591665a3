/*
 * Carries one face through the core tessellator. The plane, analytic and spline entry points
 * prepare the parameter box and pick the mode, then all call facet_face_driver, which trims the
 * loops, gives their nodes mesh vertices, sets the face globals, runs the core and wraps the mesh
 * in a handle. The evaluators are called back by the core and read those globals, so the globals
 * must be set before tessellation, and two faces cannot be processed at the same time.
 */
#include "faceter/model/facet_face_driver.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>

#include "faceter/facet_context.h"
#include "faceter/facet_face.h"
#include "faceter/facet_loop.h"
#include "faceter/facet_output_builder.h"
#include "faceter/facet_pool.h"
#include "faceter/facet_transform.h"
#include "faceter/host/facet_settings.h"
#include "faceter/host/vertex_layout_object.h"
#include "faceter/model/facet_face_records.h"
#include "faceter/model/facet_face_owner.h"
#include "faceter/model/facet_face_work.h"
#include "faceter/model/facet_surface_class.h"
#include "faceter/model/facet_trim_loops.h"
#include "faceter/model/mesh_handle.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/torus_def.h"
#include "model/topology/face.h"
#include "model/topology/topology_box.h"
#include "runtime/values/box3.h"
#include "runtime/settings/named_option.h"
#include "runtime/values/transform.h"

// The sphere's u runs from pole to pole; its period lies in v.
const double k_facet_sphere_u_low = -std::numbers::pi / 2.0;
const double k_facet_sphere_u_high = std::numbers::pi / 2.0;

namespace {

// The core hands back the pointer given to fct_context_create, which the driver made from the
// surface by casting away const; the cast here restores it.
const SurfaceDef *surface_of(void *user) { return static_cast<const SurfaceDef *>(user); }

void facet_eval_point(void *user, double u, double v, double *out) {
  const Param2 uv(u, v);
  Point3 p;
  surface_of(user)->point_at_param(&p, &uv);
  out[0] = p.x, out[1] = p.y, out[2] = p.z;
}

// Normals follow the face, not the surface, so they are negated for a reversed face. Both normal
// evaluators end here to keep that rule in one place.
void store_normal(const UnitVector3 &n, double *out) {
  const double sign = g_face_reversed ? -1.0 : 1.0;
  out[0] = sign * n.x, out[1] = sign * n.y, out[2] = sign * n.z;
}

void facet_eval_normal(void *user, double u, double v, double *out) {
  const Param2 uv(u, v);
  UnitVector3 n;
  surface_of(user)->safe_normal_at_param(&n, &uv);
  store_normal(n, out);
}

// At the apex the normal is that of the same ruling at the other end of the face's u range.
void facet_eval_cone_normal(void *user, double u, double v, double *out) {
  Param2 uv(u, v);
  UnitVector3 n;
  surface_of(user)->normal_at_param(&n, &uv);
  if (std::fabs(n.x) < k_facet_rel_tol && std::fabs(n.y) < k_facet_rel_tol && std::fabs(n.z) < k_facet_rel_tol) {
    // A zero normal marks the apex. With a face box of u from 0 to 5, an apex at 0 takes the
    // normal at 5, and an apex at 5 takes the one at 0. Keeping v is what keeps the ruling.
    const double high = g_face_param_box.umax;
    uv.u =
        std::fabs(high - u) >= (std::fabs(high) + std::fabs(u) + 1.0) * k_facet_rel_tol ? high : g_face_param_box.umin;
    surface_of(user)->normal_at_param(&n, &uv);
  }
  store_normal(n, out);
}

void facet_eval_partials(void *user, double u, double v, double *point, double *du, double *dv) {
  const Param2 uv(u, v);
  Point3 p;
  Vector3 d[2];  // the u and v partials; the second derivatives are not asked for
  surface_of(user)->evaluate(&uv, &p, d, nullptr);
  point[0] = p.x, point[1] = p.y, point[2] = p.z;
  du[0] = d[0].x, du[1] = d[0].y, du[2] = d[0].z;
  dv[0] = d[1].x, dv[1] = d[1].y, dv[2] = d[1].z;
}

// One direction of the box grown to contain [low, high]; the other is left alone, clear or not.
void widen_u(FacetUVBox *box, double low, double high) {
  box->u_min = std::fmin(box->u_min, low);
  box->u_max = std::fmax(box->u_max, high);
}
void widen_v(FacetUVBox *box, double low, double high) {
  box->v_min = std::fmin(box->v_min, low);
  box->v_max = std::fmax(box->v_max, high);
}

// The earlier boundary point of the same model vertex, or null with the point remembered.
FacetBoundaryPoint *facet_vertex_point_find(FacetBoundaryPoint *point) {
  // The caller must pass a point whose edge point and vertex are set. A point is remembered only
  // when its vertex is new to the list, so the list holds one point per vertex and later points
  // all resolve to the first one met.
  const Vertex *vertex = point->edge_point->vertex;
  PtrRingNode *node = g_facet_vertex_points.first();
  for (int i = 0; i <= g_facet_vertex_points.count && node != nullptr; ++i, node = node->next) {
    auto *other = static_cast<FacetBoundaryPoint *>(node->element);
    if (other->edge_point != nullptr && other->edge_point->vertex == vertex) return other;
  }
  g_facet_vertex_points.push_front(point);
  return nullptr;
}

Box3 face_box_of(Face *face) {
  Box3 box;
  face_box(&box, face, nullptr);
  return box;
}

void release_sample(void *sample) { fct_sample_free(static_cast<FacetSample *>(sample)); }

// Gives exactly 0 or 1, because the driver compares the value directly with the domain's
// surface_reversed.
int face_reversed_flag(const Face *face) { return face->sense() == 1 ? 1 : 0; }

}  // namespace

// Grows the box to a full period in the periodic directions. It never shrinks the box, so an
// extent already beyond the period stays. A sphere is always widened in both directions, a torus
// to both its periods, and other surfaces only where they report a period.
void facet_box_widen_periodic(const SurfaceDef *surface, int surface_class, FacetUVBox *box) {
  switch (surface_class) {
    case FACET_SURFACE_SPHERE:
      widen_u(box, k_facet_sphere_u_low, k_facet_sphere_u_high);
      widen_v(box, 0.0, surface->period_v());
      break;
    case FACET_SURFACE_TORUS:
      box->add_point(0.0, 0.0);
      box->add_point(surface->period_u(), surface->period_v());
      break;
    default:
      if (surface->is_periodic_u()) widen_u(box, 0.0, surface->period_u());
      if (surface->is_periodic_v()) widen_v(box, 0.0, surface->period_v());
      break;
  }
}

void facet_torus_apex_range(const SurfaceDef *surface, Interval *out) {
  // The tube meets the axis at height h from the centre, where h * h = minor * minor - major *
  // major; minor 5 and major 3 give h = 4. A surface that is no torus gets -1 and so takes the
  // branch without apexes.
  const auto *torus = dynamic_cast<const TorusDef *>(surface);
  const double square = torus == nullptr ? -1.0
                                         : torus->minor_radius * torus->minor_radius -
                                               torus->major_radius * torus->major_radius;
  if (!(square >= 0.0)) {
    // The tube stays clear of the axis: there is no apex and the range is the surface's own.
    surface->u_range(out, nullptr);
    return;
  }
  const double h = std::sqrt(square);
  const Point3 apex(torus->centre.x + torus->axis.x * h, torus->centre.y + torus->axis.y * h,
                    torus->centre.z + torus->axis.z * h);
  // The second apex is the mirror image below the centre, so the u of one apex gives both ends of
  // a range symmetric about 0.
  Param2 uv;
  surface->param_of_point(&uv, &apex, nullptr);
  *out = Interval(-std::fabs(uv.u), std::fabs(uv.u));
}

// Tells the core the shape of each parameter direction: 1 for straight lines, 2 for circles, 0 for
// a general curve. A cone has one of each, and which direction goes round is read from its closure
// in u.
void facet_surface_degrees(const SurfaceDef *surface, int *u_class, int *v_class) {
  *u_class = *v_class = 0;
  switch (surface->kind()) {
    case SURF_PLANE:
      *u_class = *v_class = 1;
      break;
    case SURF_CONE:
      if (surface->is_closed_u())
        *u_class = 2, *v_class = 1;
      else
        *u_class = 1, *v_class = 2;
      break;
    case SURF_SPHERE:
    case SURF_TORUS:
      *u_class = *v_class = 2;
      break;
    case SURF_SPLINE:
    case SURF_NORMAL_RULED:
      break;
    default:
      std::printf("facet: surface kind %d is faceted as a general surface\n", static_cast<int>(surface->kind()));
      break;
  }
}

int facet_face_borders(const SurfaceDef *surface, const FacetUVBox *box, const FacetFaceDomain *domain) {
  auto snap = [](const Interval &range, double *lo, double *hi) {
    // Without a range of positive length there is no end to snap to, so the box's values go to the
    // degeneracy tests unchanged.
    if (!(range.length() > 0.0)) return;
    if (std::fabs(range.low - *lo) < (std::fabs(range.low) + std::fabs(*lo) + 1.0) * k_facet_rel_tol) *lo = range.low;
    if (std::fabs(range.high - *hi) < (std::fabs(range.high) + std::fabs(*hi) + 1.0) * k_facet_rel_tol)
      *hi = range.high;
  };
  // The box is in the domain's shifted parameters, while the range and the degeneracy tests belong
  // to the surface, so the offsets are added back before comparing.
  double u_lo = box->u_min + (domain->u_shifted ? domain->u_offset : 0.0);
  double u_hi = box->u_max + (domain->u_shifted ? domain->u_offset : 0.0);
  double v_lo = box->v_min + (domain->v_shifted ? domain->v_offset : 0.0);
  double v_hi = box->v_max + (domain->v_shifted ? domain->v_offset : 0.0);
  Interval range;
  snap(*surface->u_range(&range, nullptr), &u_lo, &u_hi);
  snap(*surface->v_range(&range, nullptr), &v_lo, &v_hi);
  // The bits go round the box: 1 for low v, 2 for high u, 4 for high v, 8 for low u. A box from
  // pole to pole of a sphere, degenerate at both ends of u, gives 8 + 2 = 10.
  int flags = 0;
  if (surface->is_degenerate_at_u(u_lo)) flags |= 8;
  if (surface->is_degenerate_at_u(u_hi)) flags |= 2;
  if (surface->is_degenerate_at_v(v_lo)) flags |= 1;
  if (surface->is_degenerate_at_v(v_hi)) flags |= 4;
  return flags;
}

// Turns each loop node's data from a boundary point into a mesh sample, placing the vertex on the
// edge point's position. It must run once per set of loops, since afterwards the data are no
// longer boundary points. The layout is pushed for the samples made here and popped at the end.
void facet_boundary_vertices(FacetLoop *loops, FacetLayout *layout) {
  fct_layout_push(layout);
  for (FacetLoop *loop : fct_bounded(loops)) {
    FacetLoopNode *node = loop->first;
    // The nodes form a ring, so the walk ends on returning to the first; the count limits it
    // should the ring not close.
    for (int32_t k = 0; node != nullptr && k < k_fct_max_loop_nodes; ++k) {
      auto *point = static_cast<FacetBoundaryPoint *>(node->data);
      FacetSample *sample = nullptr;
      const FacetEdgePoint *edge_point = point != nullptr ? point->edge_point : nullptr;
      if (edge_point != nullptr && (edge_point->flags & FACET_EDGE_POINT_POSITION) != 0) {
        sample = fct_sample_new(node->u, node->v);
        FacetBoundaryPoint *earlier = edge_point->vertex != nullptr ? facet_vertex_point_find(point) : nullptr;
        // A remembered point was met earlier in this walk, so its node's data have already been
        // replaced and can be read as a sample. The comparison with node keeps a point from
        // sharing with itself.
        auto *shared = earlier != nullptr && earlier->node != nullptr && earlier->node != node
                           ? static_cast<FacetSample *>(earlier->node->data)
                           : nullptr;
        if (sample != nullptr && shared != nullptr && shared->vertex != nullptr) {
          // One model vertex, one mesh vertex, wherever the face's boundary meets it.
          if (sample->vertex != nullptr && fct_vertex_count_lower(sample->vertex) == 0)
            fct_pool_free(sample->vertex_pool, sample->vertex);
          // The sample's own vertex has given up its count, and been freed if nobody else used it,
          // before the pointer is overwritten. Raising the shared vertex's count then records this
          // sample as another user.
          sample->vertex = shared->vertex;
          fct_vertex_count_raise(sample->vertex);
          g_face_shared_vertex = 1;
        } else if (sample != nullptr && sample->vertex != nullptr) {
          sample->vertex->position[0] = edge_point->position.x;
          sample->vertex->position[1] = edge_point->position.y;
          sample->vertex->position[2] = edge_point->position.z;
        }
      }
      // Nodes without a positioned edge point, such as those made only in the parameter plane, get
      // null here and have no vertex from the boundary.
      node->data = sample;
      node = node->next;
      if (node == loop->first) break;
    }
  }
  // The list refers to boundary points of this face's work data, which the driver releases next;
  // entries left behind would be found while handling the next face.
  g_facet_vertex_points.reset();
  fct_layout_pop();
}

// A plane has no period, so the domain's box is used as it is, with mode 0.
void facet_face_plane(Face *face, const Transform *transform, const SurfaceDef *surface, FacetFaceDomain **domain,
                      const FacetSettings *settings, VertexLayoutObject *layout_object, MeshHandle **out) {
  FacetUVBox box;
  facet_domain_uvbox(*domain, &box);
  facet_face_driver(face, surface, face_reversed_flag(face), transform, &box, face_box_of(face), domain, settings, 0,
                    layout_object, out);
}

// Prepares the box for quadrics and tori, then runs the driver in mode 1. Surfaces other than the
// sphere and the torus keep the domain's box.
void facet_face_analytic(Face *face, const Transform *transform, const SurfaceDef *surface, int surface_class,
                         FacetFaceDomain **domain, const FacetSettings *settings, VertexLayoutObject *layout_object,
                         MeshHandle **out) {
  FacetFaceDomain *faces_domain = *domain;
  FacetUVBox box;
  facet_domain_uvbox(faces_domain, &box);
  if (surface_class == FACET_SURFACE_SPHERE) {
    facet_box_widen_periodic(surface, surface_class, &box);
  } else if (surface_class == FACET_SURFACE_TORUS) {
    const auto *torus = dynamic_cast<const TorusDef *>(surface);
    const double major = torus != nullptr ? torus->major_radius : 1.0;
    const double minor = torus != nullptr ? std::fabs(torus->minor_radius) : 0.0;
    // A tube at least as wide as the distance to the axis meets the axis; a negative major
    // radius with a narrower tube keeps clear of it and is an ordinary torus.
    const bool apexes = minor >= std::fabs(major);
    if (apexes) {
      // This changes the domain the caller passed, before the driver hands the same domain to the
      // trimming.
      faces_domain->state = FACET_DOMAIN_TORUS_APEX_RANGE;
      facet_torus_apex_range(surface, &faces_domain->u_range);
    }
    // The count is the index of the last loop, so a negative one means the face has none.
    if (faces_domain->count < 0) {
      box.clear();
      // Without loops the face is the whole surface: between the apexes when it has them, for
      // u has no period there.
      if (apexes) {
        box.add_point(faces_domain->u_range.low, 0.0);
        box.add_point(faces_domain->u_range.high, surface->period_v());
      } else {
        facet_box_widen_periodic(surface, surface_class, &box);
      }
    } else {
      // With apexes u ends at them and is not a period, so only v is widened. Without them both
      // directions cover the period kept in the domain's range.
      if (!apexes && surface->is_periodic_u()) widen_u(&box, 0.0, faces_domain->u_range.high);
      widen_v(&box, 0.0, faces_domain->v_range.high);
    }
  }
  facet_face_driver(face, surface, face_reversed_flag(face), transform, &box, face_box_of(face), domain, settings, 1,
                    layout_object, out);
}

// Widens the box to the full period in each direction the surface reports as periodic, then runs
// the driver in mode 2.
void facet_face_spline(Face *face, const Transform *transform, const SurfaceDef *surface, FacetFaceDomain **domain,
                       const FacetSettings *settings, VertexLayoutObject *layout_object, MeshHandle **out) {
  FacetUVBox box;
  facet_domain_uvbox(*domain, &box);
  facet_box_widen_periodic(surface, FACET_SURFACE_SPLINE, &box);
  facet_face_driver(face, surface, face_reversed_flag(face), transform, &box, face_box_of(face), domain, settings, 2,
                    layout_object, out);
}

void facet_face_driver(Face *face, const SurfaceDef *surface, int face_reversed, const Transform *transform,
                       FacetUVBox *box, const Box3 &face_box, FacetFaceDomain **domain,
                       const FacetSettings *settings, int mode, VertexLayoutObject *layout_object, MeshHandle **out) {
  *out = nullptr;
  FacetLayout *layout = layout_object != nullptr ? layout_object->layout : nullptr;
  facet_face_module_init();
  FacetFaceDomain *faces_domain = *domain;
  g_face_reversed = face_reversed;
  // Two reversals cancel: the core flips its facets only when exactly one of surface and face is
  // reversed.
  const int flip = faces_domain->surface_reversed != face_reversed ? 1 : 0;
  g_face_shared_vertex = 0;
  FacetTransform *fxform = transform != nullptr ? facet_transform_from(transform) : nullptr;

  facet_face_work_release();
  FacetLoop *loops = facet_face_trim_loops(surface, faces_domain, box);
  facet_boundary_vertices(loops, layout);
  // The boundary points may be released only now, because facet_boundary_vertices reads them
  // through the loop nodes and leaves samples in their place.
  facet_face_work_release();

  const double u_shift = faces_domain->u_shifted ? faces_domain->u_offset : 0.0;
  const double v_shift = faces_domain->v_shifted ? faces_domain->v_offset : 0.0;
  // The core evaluates the surface itself, so it gets the box in the surface's own parameters: a
  // box of 0 to 6 with offset 1 becomes 1 to 7.
  g_face_param_box = {box->u_min + u_shift, box->u_max + u_shift, box->v_min + v_shift, box->v_max + v_shift};
  g_face_border_flags = facet_face_borders(surface, box, faces_domain);
  const double model_box[6] = {face_box.x.low, face_box.y.low, face_box.z.low,
                               face_box.x.high, face_box.y.high, face_box.z.high};
  int u_class = 0, v_class = 0;
  facet_surface_degrees(surface, &u_class, &v_class);
  if (settings != nullptr)
    facet_set_face_limits(settings->min_level, settings->max_level, settings->view_deviation,
                          settings->silhouette_deviation, settings->model_deviation, settings->normal_angle,
                          settings->min_edge, settings->aspect_limit);
  FacetContext *context = fct_context_create(
      const_cast<SurfaceDef *>(surface), mode, facet_eval_point,
      surface->kind() == SURF_CONE ? facet_eval_cone_normal : facet_eval_normal, facet_eval_partials, u_class,
      v_class, g_face_seam_split[0], g_face_seam_split[1], flip);
  fct_context_set_domain(context, g_face_param_box, FacetParamBox{0.0, 1.0, 0.0, 1.0}, nullptr);
  // Merging is on unless the option exists and is switched on; a missing option leaves it on.
  const NamedOption *no_merge = option_find("opt_facet_no_merge");
  const int merge = no_merge != nullptr && no_merge->is_on() ? 0 : 1;
  const double param_box[4] = {g_face_param_box.umin, g_face_param_box.umax, g_face_param_box.vmin,
                               g_face_param_box.vmax};
  const int output_mode = settings != nullptr ? settings->output_mode : 0;
  FacetMesh *mesh = nullptr;
  // A face without loops passes null instead of the address of an empty list. The face's address
  // goes along as a plain number.
  const int result = facet_face_tessellate(context, fxform, output_mode, g_face_border_flags, merge, merge, param_box,
                                           model_box, loops != nullptr ? &loops : nullptr, layout,
                                           reinterpret_cast<intptr_t>(face), nullptr, &mesh);
  // No handle will take the loops in this case, so they are released here together with their
  // samples, under the layout the samples were made with. The result stays null.
  if (result == FCT_FACE_NOTHING) {
    fct_layout_push(layout);
    fct_loop_nodes_release(&loops, 1, release_sample);
    fct_layout_pop();
  } else {
    MeshHandle *handle = MeshHandle::create(mesh);
    if (handle != nullptr) {
      // From here the handle keeps the loops, so they must not be released on this path.
      handle->loops = loops;
      if (result == FCT_FACE_DEGENERATE) {
        // Without a mesh the handle keeps the layout itself, so that the one belonging to the
        // loops' samples is still known.
        if (handle->mesh == nullptr) handle->loops_layout = layout;
        handle->flags |= FACET_HANDLE_SHARED_BOUNDARY | FACET_HANDLE_DEGENERATE_BOX;
      } else if (handle->mesh != nullptr) {
        // Output modes 1 and 2 always give the curved kind. Mode 0 decides by surface: flat for a
        // plane, whose driver mode is 0, and curved for the others. A further output mode gives
        // the flat kind.
        handle->kind = (output_mode == 0 && mode != 0) || output_mode == 1 || output_mode == 2
                           ? FACET_MESH_KIND_CURVED
                           : FACET_MESH_KIND_FLAT;
        if (g_face_shared_vertex) handle->flags |= FACET_HANDLE_SHARED_BOUNDARY;
      }
      const int reflection = transform != nullptr ? transform->reflection : 0;
      // A reflecting transform turns the facets over once and flip does so again, so the handle is
      // marked reversed only when one of them applies without the other.
      if ((reflection != 0) != (flip != 0)) handle->flags |= FACET_HANDLE_REVERSED;
    }
    *out = handle;
    if (handle != nullptr) facet_face_owner_fields(face, layout);
  }
  fct_context_destroy(context, 0, 0);
}
