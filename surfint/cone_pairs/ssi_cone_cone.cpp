// Cone and cone (cylinders included). Flat cones are planes and go to the plane routines; two
// proper cones are classified by the silhouette lines of each seen from the other's apex (none
// when that apex lies inside the cone, one when on it, two when outside) and handed to the
// routine of their configuration. Without a box, a pair whose intersection runs off to infinity
// raises 20005 (a flat cone's section too); fitted curves that the fit could not carry across a
// band, or not within the fit tolerance, raise 18008 rather than come back with a gap or astray.
#include <cmath>
#include <cstdio>
#include <utility>

#include "geometry/curves/line_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "surfint/cone_pairs/cone_pair_asymptotes.h"
#include "surfint/cone_pairs/cone_pair_curve_chain.h"
#include "surfint/cone_pairs/cone_pair_support.h"
#include "surfint/plane_sections/plane_section.h"
#include "surfint/cone_pairs/ssi_cone_cone_cases.h"
#include "surfint/records/ssi_pair_routines.h"
#include "surfint/records/ssi_record_list.h"
#include "surfint/records/ssi_record_reverse.h"
#include "surfint/records/ssi_trim_results.h"

namespace {

// A silhouette line with d . axis below this runs against the cone's axis and is turned.
constexpr double SILHOUETTE_REVERSE_LIMIT = 0.0;

bool is_flat(const ConeDef *cone) { return std::fabs(cone->cos_half_angle) < g_direction_tolerance; }

// The plane a flat cone stands for: through its base centre, facing away from the axis on the
// side its normal points.
PlaneDef flat_plane(const ConeDef *cone) {
  Vector3 normal = cone->base.normal;
  if (cone->sin_half_angle >= 0.0) vec3_neg(normal, normal);
  return PlaneDef(&cone->base.centre, &normal);
}

// The silhouette lines of x seen from the apex of eye (from infinity along its axis for a
// cylinder), each turned to run along x's axis.
SurfaceIntersection *silhouettes(const ConeDef *x, const ConeDef *eye, const Box3 *box) {
  const double curvature =
      -eye->sin_half_angle / (vec3_length(eye->base.major_axis) * eye->cos_half_angle);
  SsiRecordList lines(plane_section_by(x, &eye->base.normal, curvature, &eye->base.centre, box, nullptr));
  for (SurfaceIntersection *r = lines.head; r != nullptr; r = r->next) {
    const auto *line = static_cast<const LineDef *>(r->curve);
    if (line == nullptr || r->curve->kind() != CURVE_LINE) continue;
    if (vec3_dot(line->direction, x->base.normal) >= SILHOUETTE_REVERSE_LIMIT) continue;
    r->curve->reverse();
    std::swap(r->start, r->end);
    const double start_param = r->start_param;
    r->start_param = -r->end_param;
    r->end_param = -start_param;
  }
  return lines.release();
}

// Without a box nothing ends a branch that follows a shared ruling direction to infinity, and
// neither point lists nor the conics of the touching configurations can reach there. Cones with
// one apex meet in rays from it, which lines answer whole.
bool runs_off_without_box(const ConeDef *a, const ConeDef *b) {
  if (!cone_has_apex(a) || !cone_has_apex(b)) return false;
  Point3 apex_a, apex_b;
  a->apex(&apex_a);
  b->apex(&apex_b);
  Vector3 gap;
  if (vec3_length(point3_diff(gap, apex_a, apex_b)) < g_resolution) return false;
  return cone_pair_runs_to_infinity(a, b);
}

// Whether the plane meets cone (with an apex) in a hyperbola or parabola, which runs off to
// infinity. Along the ruling over the base angle v, the plane's normal n gives
// n . d(v) = h + p cos v + q sin v: the plane holds ruling directions with rulings strictly on both
// sides of it when |h| < |(p, q)|; with one ruling in it (|h| = |(p, q)|) the nappe reaches the
// plane far out only from an apex on the side the other rulings leave.
bool plane_section_runs_off(const PlaneDef &plane, const ConeDef *cone) {
  if (!cone_has_apex(cone)) return false;
  const EllipseDef &base = cone->base;
  const Vector3 &n = plane.normal;
  Vector3 across, minor;
  vec3_scale(minor, base.ratio, vec3_cross(across, base.normal, base.major_axis));
  const double h = vec3_length(base.major_axis) * cone->cos_half_angle / cone->sin_half_angle *
                   vec3_dot(n, base.normal);
  const double reach = std::hypot(vec3_dot(n, base.major_axis), vec3_dot(n, minor));
  if (std::fabs(h) < reach * (1.0 - g_direction_tolerance)) return true;
  if (std::fabs(h) > reach * (1.0 + g_direction_tolerance)) return false;
  Point3 apex;
  cone->apex(&apex);
  Vector3 off;
  return vec3_dot(point3_diff(off, apex, plane.root), n) * h < 0.0;
}

// A flat cone's plane with the other cone: the plane routine answers a section that runs off to
// infinity without a box with nothing, which for a cone pair is the error every other
// configuration raises.
SurfaceIntersection *flat_and_cone(const PlaneDef &plane, const ConeDef *cone, int swapped, const Box3 *box) {
  SurfaceIntersection *result = ssi_plane_cone(&plane, cone, swapped, box);
  if (result == nullptr && box == nullptr && plane_section_runs_off(plane, cone))
    raise_error(MSG_SSI_GENERATOR_MISSES);
  return result;
}

int silhouette_count(const SurfaceIntersection *list) {
  if (list == nullptr) return 0;
  return list->next == nullptr ? 1 : 2;
}

}  // namespace

SurfaceIntersection *ssi_cone_cone(const ConeDef *a, const ConeDef *b, const Box3 *box) {
  const bool flat_a = is_flat(a), flat_b = is_flat(b);
  if (flat_a && flat_b) {
    const PlaneDef plane_a = flat_plane(a), plane_b = flat_plane(b);
    return ssi_plane_plane(&plane_a, &plane_b, box);
  }
  if (flat_a) return flat_and_cone(flat_plane(a), b, 0, box);
  if (flat_b) return flat_and_cone(flat_plane(b), a, 1, box);
  if (box == nullptr && runs_off_without_box(a, b)) raise_error(MSG_SSI_GENERATOR_MISSES);
  SsiRecordList lines_a(silhouettes(a, b, box));
  SsiRecordList lines_b(silhouettes(b, a, box));
  const int na = silhouette_count(lines_a.head), nb = silhouette_count(lines_b.head);
  if (FILE *out = cone_cone_trace_at(CONE_CONE_TRACE_ENTRIES)) {
    std::fprintf(out, "cone-cone: silhouette lines %d and %d\n", na, nb);
  }
  const SurfaceIntersection *la = lines_a.head, *lb = lines_b.head;
  SurfaceIntersection *result = nullptr;
  bool exchanged = false;
  if (na == 1 && nb == 1) {
    result = ssi_cone_cone_apexes_on(a, b, la, lb, box);
  } else if (na == 1 && nb == 2) {
    result = ssi_cone_cone_apex_outside_on(b, a, lb, la, box);
    exchanged = true;
  } else if (na == 1) {
    result = ssi_cone_cone_apex_on_inside(a, b, la, box);
  } else if (na == 2 && nb == 1) {
    result = ssi_cone_cone_apex_outside_on(a, b, la, lb, box);
  } else if (na == 2 && nb == 2) {
    result = ssi_cone_cone_apexes_outside(a, b, la, lb, box);
  } else if (na == 2) {
    result = ssi_cone_cone_apex_outside_inside(a, b, la, box);
  } else if (nb == 1) {
    result = ssi_cone_cone_apex_on_inside(b, a, lb, box);
    exchanged = true;
  } else if (nb == 2) {
    result = ssi_cone_cone_apex_outside_inside(b, a, lb, box);
    exchanged = true;
  } else {
    result = ssi_cone_cone_apexes_inside(a, b, box);
  }
  if (exchanged) ssi_exchange_surfaces(result);
  SsiRecordList trimmed(ssi_trim_results(result, box));
  ssi_cone_curves_check(trimmed.head, a, b, box);
  return trimmed.release();
}
