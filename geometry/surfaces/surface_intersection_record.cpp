/*
 * Builds, prints and destroys the records that say where surfaces A and B meet. A record owns its
 * curves, split parameters and contact surface but shares its end points, which count their uses
 * and go with the last release. Construction holds both ends and derives the parameter interval
 * from the curve, wrapping the end by one period where needed. Static initialisation fills a hook
 * table through which other code can release and print records without knowing them.
 */
#include "geometry/surfaces/surface_intersection_record.h"

#include <cstdlib>
#include <new>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/surfaces/surface_def.h"
#include "model/attributes/surface_intersection.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/trace_option.h"

TraceOption trace_surface_intersection("surface_intersection");

namespace {

// Indexed by the kind and relation codes, so the names must keep the order of the constants. The
// bounds 3 and 6 in the two lookups are separate numbers and must grow with the tables.
const char *const KIND_NAMES[] = {"ordinary", "same normals", "opposite normals"};
const char *const RELATION_NAMES[] = {"none", "behind", "in front", "on", "code 4", "code 5"};

const char *kind_name(int kind) {
  return kind >= 0 && kind < 3 ? KIND_NAMES[kind] : "unknown kind";
}
const char *relation_name(int code) {
  return code >= 0 && code < 6 ? RELATION_NAMES[code] : "unknown code";
}

void *heap_allocate(std::size_t size) {
  void *memory = std::malloc(size);
  // The new expression would construct at whatever address a throwing operator new returns, so a
  // null must not get out.
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void print_end(const char *label, const IntersectionEndPoint *point, double param, FILE *out) {
  if (point == nullptr) return;
  std::fprintf(out, "%s point ", label);
  point3_debug_print(point->position, out);
  std::fputs(" param ", out);
  debug_print_double(param, out);
  std::fputs(" record ", out);
  debug_print_pointer(point, out);
  std::fputc('\n', out);
}

// The model's intersection attributes hold records without knowing them: give them the release
// and print before any attribute can own one.
void destroy_through_hook(SurfaceIntersection *record) { record->~SurfaceIntersection(); }
void print_through_hook(const SurfaceIntersection *record, FILE *stream) { record->debug_print(stream); }
struct InstallSurfaceIntersectionOps {
  InstallSurfaceIntersectionOps() {
    // Runs the destructor only; the record's memory is still the hook caller's to free.
    g_surface_intersection_ops.destroy = destroy_through_hook;
    g_surface_intersection_ops.print = print_through_hook;
  }
} g_install_surface_intersection_ops;

}  // namespace

void intersection_end_point_hold(IntersectionEndPoint *point) {
  if (point != nullptr) ++point->use_count;
}

void intersection_end_point_release(IntersectionEndPoint *point) {
  if (point == nullptr) return;
  // A point that was never held has count 0; releasing it gives -1 and deletes it as well.
  if (--point->use_count > 0) return;
  delete point->attachment;
  delete point;
}

void *IntersectionEndPoint::operator new(std::size_t size) { return heap_allocate(size); }
void IntersectionEndPoint::operator delete(void *memory) { std::free(memory); }
void *SurfaceIntersection::operator new(std::size_t size) { return heap_allocate(size); }
void SurfaceIntersection::operator delete(void *memory) { std::free(memory); }

SurfaceIntersection::SurfaceIntersection(CurveDef *curve_, SurfaceIntersection *next_,
                                         IntersectionEndPoint *start_, IntersectionEndPoint *end_)
    : next(next_), start(start_), end(end_), curve(curve_) {
  intersection_end_point_hold(start);
  intersection_end_point_hold(end);
  if (curve != nullptr && start != nullptr) start_param = curve->param_of_point(&start->position, nullptr);
  if (end == nullptr) {
    end_param = SSI_PARAM_DEFAULT_START;
  } else if (curve == nullptr) {
    end_param = SSI_PARAM_DEFAULT_END;
  } else if (end == start) {
    // One end point at both ends means a closed curve. Projecting it twice would give an empty
    // interval, so the end lies one range length on: start 1 and length 6.28 give 7.28.
    Interval range;
    end_param = start_param + curve->param_range(&range, nullptr)->length();
  } else {
    end_param = curve->param_of_point(&end->position, nullptr);
  }
  if (curve != nullptr && start != nullptr && end != nullptr && start_param > end_param) {
    // The arc crosses the curve's seam: with period 6.28, start 6 and end 1 become the interval 6
    // to 7.28.
    const double period = curve->period();
    if (period == SSI_PARAM_DEFAULT_START) {
      // The record owns what it was given: release it before unwinding.
      this->~SurfaceIntersection();
      raise_error(MSG_SSI_END_BEFORE_START);
    }
    end_param += period;
  }
}

SurfaceIntersection::SurfaceIntersection(const Point3 *point, SurfaceIntersection *next_)
    : next(next_), end_param(SSI_PARAM_DEFAULT_END) {
  relation[0][0] = relation[0][1] = relation[1][0] = relation[1][1] = REL_NONE;
  start = end = new IntersectionEndPoint(*point);
  // The destructor releases start and end separately, so the count runs 2, 1, 0 and the shared
  // point is deleted once.
  start->use_count = 2;
}

SurfaceIntersection::~SurfaceIntersection() {
  delete curve;
  delete param_curve_a;
  delete param_curve_b;
  std::free(split_params);
  delete contact_surface;
  curve = nullptr;
  param_curve_a = param_curve_b = nullptr;
  split_params = nullptr;
  contact_surface = nullptr;
  intersection_end_point_release(start);
  intersection_end_point_release(end);
  start = end = nullptr;
}

void SurfaceIntersection::debug_print(FILE *out) const {
  if (curve != nullptr) {
    curve->debug_print("curve", out);
  } else {
    std::fputs("no curve\n", out);
  }
  std::fprintf(out, "kind %s\n", kind_name(kind));
  if (split_params != nullptr) {
    std::fprintf(out, "%d split parameters\n", split_count);
    for (int i = 0; i < split_count; ++i) {
      std::fputs("  ", out);
      debug_print_double(split_params[i], out);
      std::fputc('\n', out);
    }
  }
  print_end("start", start, start_param, out);
  print_end("end", end, end_param, out);
  // The first index is the half and the second the surface. Default codes print A as left behind,
  // right in front, and B the other way round.
  std::fprintf(out, "A left %s, right %s\n", relation_name(relation[0][0]), relation_name(relation[1][0]));
  std::fprintf(out, "B left %s, right %s\n", relation_name(relation[0][1]), relation_name(relation[1][1]));
  if (contact_surface != nullptr) {
    contact_surface->debug_print("contact surface", out);
    std::fprintf(out, "contact codes A %s, B %s\n", relation_name(contact_codes[0]),
                 relation_name(contact_codes[1]));
  }
  if (param_curve_a != nullptr) param_curve_ref_debug_print(param_curve_a, "parameter curve on A", out);
  if (param_curve_b != nullptr) param_curve_ref_debug_print(param_curve_b, "parameter curve on B", out);
}

// The order of a and b fixes the sign: normals (0,0,1) and (1,0,0) give (0,1,0), and swapping the
// surfaces gives (0,-1,0).
UnitVector3 *ssi_tangent_direction(UnitVector3 *out, const Point3 *p, const SurfaceDef *a,
                                   const SurfaceDef *b, int, int) {
  UnitVector3 na, nb;
  a->normal_at_point(&na, p, nullptr);
  b->normal_at_point(&nb, p, nullptr);
  Vector3 m;
  vec3_cross(m, na, nb);
  vec3_normalise(*out, m);
  return out;
}

void lib_free_surface_intersections(SurfaceIntersection **list) {
  while (*list != nullptr) {
    // The head moves on before the delete, because next is stored inside the record.
    SurfaceIntersection *record = *list;
    *list = record->next;
    delete record;
  }
}
