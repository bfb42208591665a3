/*
 * Intersects two surfaces and returns the records as a linked list, null when there are none. The
 * entry point adds tracing before and after the real work, which first looks for coincident
 * surfaces and then picks a routine by the two surface kinds. Coincidence has to be settled first,
 * since the dispatch looks at nothing but the kinds.
 */
#include "surfint/records/ssi_intersect.h"

#include <cstdio>
#include <memory>

#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/torus_def.h"
#include "model/objects/operation_frame.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"
#include "surfint/records/ssi_pair_routines.h"

namespace {

constexpr unsigned TRACE_CASES = 30;

// The trace helpers below write to g_debug_file without testing it, so they may be called only
// when this answers true.
bool tracing() { return trace_surface_intersection.at(TRACE_CASES) && g_debug_file != nullptr; }

void trace_surface(const SurfaceDef *surface, const char *label) {
  if (surface == nullptr) {
    std::fprintf(g_debug_file, "%s: no surface\n", label);
  } else {
    surface->debug_print(label, g_debug_file);
  }
}

void trace_call(const SurfaceDef *a, const SurfaceDef *b, const Box3 *box) {
  std::fputs("ssi_intersect\n", g_debug_file);
  trace_surface(a, "surface A");
  std::fputs("----\n", g_debug_file);
  trace_surface(b, "surface B");
  std::fputs("----\n", g_debug_file);
  Box3::debug_print(box, "box", g_debug_file);
  std::fputc('\n', g_debug_file);
}

void trace_result(const SurfaceIntersection *list) {
  if (list == nullptr) {
    std::fputs("ssi_intersect: no intersections\n", g_debug_file);
    return;
  }
  std::fputs("ssi_intersect: intersections\n", g_debug_file);
  for (const SurfaceIntersection *record = list; record != nullptr; record = record->next) {
    record->debug_print(g_debug_file);
  }
}

// These casts check nothing at run time; they hold because dispatch applies each one after the
// matching kind has been established.
const PlaneDef *as_plane(const SurfaceDef *s) { return static_cast<const PlaneDef *>(s); }
const ConeDef *as_cone(const SurfaceDef *s) { return static_cast<const ConeDef *>(s); }
const SphereDef *as_sphere(const SurfaceDef *s) { return static_cast<const SphereDef *>(s); }
const TorusDef *as_torus(const SurfaceDef *s) { return static_cast<const TorusDef *>(s); }

// The pair routine of the two kinds, the lower kind first. Answers false for a kind no routine
// takes.
bool dispatch(const SurfaceDef *a, const SurfaceDef *b, const Box3 *box, SurfaceIntersection **out) {
  const SurfaceKind ka = a->kind();
  const SurfaceKind kb = b->kind();
  // The default branches below take whatever is left to be a spline, so any other kind has to be
  // turned away here. In that case *out stays untouched.
  const auto known = [](SurfaceKind k) {
    return k == SURF_PLANE || k == SURF_CONE || k == SURF_SPHERE || k == SURF_TORUS || k == SURF_SPLINE;
  };
  if (!known(ka) || !known(kb)) return false;
  // Relies on the kind values rising in the order plane, cone, sphere, torus, spline, because each
  // inner switch names just the kinds from its own upwards.
  const bool swapped = kb < ka;
  const SurfaceDef *low = swapped ? b : a;
  const SurfaceDef *high = swapped ? a : b;
  // Tells the routine that its first surface was the caller's second. For a torus a and a plane b,
  // the call is ssi_plane_torus(b, a, 1, box). Two equal kinds are never swapped, so their
  // routines get a and b as given and need no flag.
  const int flag = swapped ? 1 : 0;
  switch (low->kind()) {
    case SURF_PLANE:
      switch (high->kind()) {
        case SURF_PLANE: *out = ssi_plane_plane(as_plane(a), as_plane(b), box); return true;
        case SURF_CONE: *out = ssi_plane_cone(as_plane(low), as_cone(high), flag, box); return true;
        case SURF_SPHERE: *out = ssi_plane_sphere(as_plane(low), as_sphere(high), flag, box); return true;
        case SURF_TORUS: *out = ssi_plane_torus(as_plane(low), as_torus(high), flag, box); return true;
        default: *out = ssi_plane_spline(as_plane(low), high, flag, box); return true;
      }
    case SURF_CONE:
      switch (high->kind()) {
        case SURF_CONE: *out = ssi_cone_cone(as_cone(a), as_cone(b), box); return true;
        case SURF_SPHERE: *out = ssi_cone_sphere(as_cone(low), as_sphere(high), flag, box); return true;
        case SURF_TORUS: *out = ssi_cone_torus(as_cone(low), as_torus(high), flag, box); return true;
        default: *out = ssi_cone_spline(as_cone(low), high, flag, box); return true;
      }
    case SURF_SPHERE:
      switch (high->kind()) {
        case SURF_SPHERE: *out = ssi_sphere_sphere(as_sphere(a), as_sphere(b), box); return true;
        case SURF_TORUS: *out = ssi_sphere_torus(as_sphere(low), as_torus(high), flag, box); return true;
        default: *out = ssi_sphere_spline(as_sphere(low), high, flag, box); return true;
      }
    case SURF_TORUS:
      // The partner can only be a torus or a spline here, as a lower kind would have become low.
      if (high->kind() == SURF_TORUS) {
        *out = ssi_torus_torus(as_torus(a), as_torus(b), box);
      } else {
        *out = ssi_torus_spline(as_torus(low), high, flag, box);
      }
      return true;
    // Reached when the lower kind is a spline, which makes both surfaces splines.
    default:
      *out = ssi_spline_spline(a, b, box);
      return true;
  }
}

SurfaceIntersection *intersect(const SurfaceDef *a, const SurfaceDef *b, const Box3 *box) {
  if (a == nullptr || b == nullptr) return nullptr;
  // Coincident surfaces give a single coincidence record, and the box is not consulted for it.
  if (a->equals(b)) {
    if (tracing()) std::fputs("ssi_intersect: equal surfaces\n", g_debug_file);
    return ssi_coincidence_record(SSI_SAME_NORMALS);
  }
  // Reversing changes the surface, so it is done on a clone and the caller's b stays as it was. A
  // match now means the same surface with opposite normals.
  std::unique_ptr<SurfaceDef> reversed(surface_def_clone(b));
  reversed->reverse();
  if (a->equals(reversed.get())) {
    if (tracing()) std::fputs("ssi_intersect: equal after reversal\n", g_debug_file);
    return ssi_coincidence_record(SSI_OPPOSITE_NORMALS);
  }
  reversed.reset();
  SurfaceIntersection *list = nullptr;
  // A kind no routine takes would leave a face pair silently unintersected: say so.
  if (!dispatch(a, b, box, &list)) raise_warning(MSG_SSI_KIND_PAIR_UNSUPPORTED);
  return list;
}

}  // namespace

// The faces and transforms are accepted but not used: the surfaces are intersected in the
// coordinates they arrive in. The caller receives the record list.
SurfaceIntersection *ssi_intersect(SurfaceDef *a, Face *, Transform *, SurfaceDef *b, Face *, Transform *,
                                   Box3 *box) {
  checkpoint("ssi_intersect");
  if (tracing()) trace_call(a, b, box);
  SurfaceIntersection *list = intersect(a, b, box);
  if (tracing()) trace_result(list);
  return list;
}
