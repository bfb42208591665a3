/*
 * Turns constant-parameter lines of a face's surface into free edges. The surface definition and
 * the face's box are both made under the caller's transform, and the box bounds the parameter
 * range. The iso curve becomes an intersection record, which is clipped to the face, and edges are
 * made from the pieces that remain. Single lines and the grid share one routine that frees its
 * records and hit lists before it returns. Directions are tracked by the parameter held fixed, so
 * the face functions named for u, whose lines run along u, pass ISO_FIXED_V.
 */
#include "operations/faces/face_iso_curves.h"

#include <cstdio>
#include <memory>

#include "geometry/curves/curve_def.h"
#include "geometry/entities/face_boundary_intersect_records.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "model/objects/operation_workers.h"
#include "model/topology/face.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_box.h"
#include "operations/faces/curve_face_clip.h"
#include "runtime/messages/debug_print.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/vector_types.h"

TraceOption trace_face_iso("trace_face_iso");

namespace {

constexpr unsigned ISO_TRACE_LEVEL = 30;

// The file pointer is tested along with the level, so callers can print without a check of their
// own.
bool tracing() { return trace_face_iso.at(ISO_TRACE_LEVEL) && g_debug_file != nullptr; }

// The two directions: which parameter is held fixed.
enum IsoDirection : int { ISO_FIXED_U = 0, ISO_FIXED_V = 1 };

// The curve's own parameter is the surface parameter left free, so the range of that parameter
// over the box gives the two ends of the curve.
void surface_iso_curve(const SurfaceDef *surface, IsoDirection fixed, double value, const Box3 &box,
                       SurfaceIntersection **out, SurfaceDef **cutting) {
  *cutting = nullptr;
  CurveDef *curve = fixed == ISO_FIXED_U ? surface->iso_curve_at_u(value) : surface->iso_curve_at_v(value);
  if (curve == nullptr) return;
  Interval range;
  if (fixed == ISO_FIXED_U)
    surface->v_range(&range, &box);
  else
    surface->u_range(&range, &box);
  Point3 a, b;
  curve->point_at(&a, range.low, 0, 0);
  curve->point_at(&b, range.high, 0, 0);
  Vector3 gap;
  IntersectionEndPoint *start = nullptr;
  IntersectionEndPoint *end = nullptr;
  // Ends within g_resolution count as meeting. A full circle over 0 to 2π has a gap near zero and
  // gets no end points; a half circle of radius 1 has a gap of 2 and gets both.
  if (vec3_length(point3_diff(gap, b, a)) > g_resolution) {
    start = new IntersectionEndPoint(a);
    end = new IntersectionEndPoint(b);
  }
  *out = new SurfaceIntersection(curve, *out, start, end);
  if (tracing()) {
    std::fprintf(g_debug_file, "surface_iso_curve_%c: %.17g\n", fixed == ISO_FIXED_U ? 'u' : 'v', value);
    (*out)->debug_print(g_debug_file);
  }
}

using SurfaceDefHolder = std::unique_ptr<SurfaceDef>;

// The face's surface made for t and the face's sense; null for a face without surface.
SurfaceDefHolder face_surface_definition(const Face *face, const Transform *t) {
  if (face == nullptr || face->surface == nullptr) return nullptr;
  return SurfaceDefHolder(face->surface->transformed_definition(t, face->sense() == 1 ? 1 : 0));
}

// The lines of the surface at the value, clipped to the face; everything but the edges freed.
void face_iso_lines(const SurfaceDef *surface, IsoDirection fixed, double value, const Box3 &box, Face *face,
                    const Transform *t, ObjectList *out) {
  SurfaceIntersection *records = nullptr;
  SurfaceDef *cutting = nullptr;
  surface_iso_curve(surface, fixed, value, box, &records, &cutting);
  const SurfaceDefHolder cutting_holder(cutting);
  CurveSurfaceHitHolder *holders = nullptr;
  // The lists are freed on unwind too: an error of the intersection steps leaves nothing behind.
  struct ListsRelease {
    // References rather than copies: the clipping sets holders after this object is made, and the
    // destructor must see the final value.
    SurfaceIntersection *&records;
    CurveSurfaceHitHolder *&holders;
    ~ListsRelease() {
      clip_free_holders(holders);
      clip_free_records(records);
    }
  } release{records, holders};
  // A surface without an iso curve at this value leaves records null, and the line is skipped
  // without an error.
  if (records != nullptr && records->curve != nullptr) {
    clip_curve_to_face(face, t, surface, cutting, records, &holders);
    make_edges_from_pieces(face, t, records, holders, out);
  }
}

void face_iso_curves(IsoDirection fixed, double value, Face *face, const Transform *t, ObjectList *out) {
  // The letter traced is the direction the line runs in, which is the parameter that is not fixed.
  if (tracing())
    std::fprintf(g_debug_file, "face_iso_curves_%c: face %p, transform %p, value %.17g, out %p\n",
                 fixed == ISO_FIXED_U ? 'v' : 'u', static_cast<void *>(face), static_cast<const void *>(t), value,
                 static_cast<void *>(out));
  const SurfaceDefHolder surface = face_surface_definition(face, t);
  if (surface == nullptr) return;
  Box3 box;
  face_box(&box, face, t);
  face_iso_lines(surface.get(), fixed, value, box, face, t, out);
}

// count evenly spaced lines at fixed values over range.
void iso_line_family(const SurfaceDef *surface, IsoDirection fixed, int count, int periodic, const Box3 &box,
                     Face *face, const Transform *t, ObjectList *out) {
  if (count <= 0) return;
  Interval range;
  if (fixed == ISO_FIXED_V)
    surface->v_range(&range, &box);
  else
    surface->u_range(&range, &box);
  // Three lines over a non-periodic 0 to 1 make 4 parts and a step of 0.25, so they lie at 0.25,
  // 0.5 and 0.75. Four lines over a periodic 0 to 2π have a step of π/2 and lie at π/2, π, 3π/2
  // and 2π.
  const int parts = periodic != 0 ? count : count + 1;
  const double step = (range.high - range.low) / parts;
  // A range whose high end is below its low end gives no lines.
  if (step < 0.0) return;
  double value = range.low;
  for (int k = 1; k <= count; ++k) {
    value += step;
    face_iso_lines(surface, fixed, value, box, face, t, out);
  }
}

}  // namespace

void surface_iso_curve_u(const SurfaceDef *surface, double u, const Box3 &box, SurfaceIntersection **out,
                         SurfaceDef **cutting) {
  surface_iso_curve(surface, ISO_FIXED_U, u, box, out, cutting);
}

void surface_iso_curve_v(const SurfaceDef *surface, double v, const Box3 &box, SurfaceIntersection **out,
                         SurfaceDef **cutting) {
  surface_iso_curve(surface, ISO_FIXED_V, v, box, out, cutting);
}

void face_iso_curves_u(double value, Face *face, Transform *t, ObjectList *out) {
  face_iso_curves(ISO_FIXED_V, value, face, t, out);
}

void face_iso_curves_v(double value, Face *face, Transform *t, ObjectList *out) {
  face_iso_curves(ISO_FIXED_U, value, face, t, out);
}

void face_iso_curve_grid(int count_a, int count_b, Face *face, Transform *t, ObjectList *out) {
  if (tracing())
    std::fprintf(g_debug_file, "face_iso_curve_grid: face %p, transform %p, counts %d %d\n",
                 static_cast<void *>(face), static_cast<const void *>(t), count_a, count_b);
  // Surface and box are made once for both families; a face without a surface adds nothing to out.
  const SurfaceDefHolder surface = face_surface_definition(face, t);
  if (surface == nullptr) return;
  Box3 box;
  face_box(&box, face, t);
  // Lines that hold v fixed are spaced in v, so it is the periodicity of v that decides their
  // step.
  iso_line_family(surface.get(), ISO_FIXED_V, count_a, surface->is_periodic_v(), box, face, t, out);
  iso_line_family(surface.get(), ISO_FIXED_U, count_b, surface->is_periodic_u(), box, face, t, out);
}

namespace {

// The outside operations lie below this layer and reach the workers through their hooks.
struct InstallFaceIsoWorkers {
  // Runs when the static object below is constructed; a call through the hooks before that does
  // not reach these functions.
  InstallFaceIsoWorkers() {
    g_operation_workers.face_iso_curves_u = face_iso_curves_u;
    g_operation_workers.face_iso_curves_v = face_iso_curves_v;
  }
} g_install_face_iso_workers;

}  // namespace
