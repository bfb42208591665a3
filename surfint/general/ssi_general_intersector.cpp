/*
 * Sends a surface pair down one of two general roads, a marcher or a second intersector, as two
 * named options decide. On the second road the result list gets its missing curve ends filled in
 * and then has its coincidence codes checked, which can replace the whole list with a single
 * record. The march road turns seed hints into start points, runs the marcher and hands the
 * parameter curves on to the records. Lists change owner at each step, so a caller goes on with
 * the returned pointer only.
 */
#include "surfint/general/ssi_general_intersector.h"

#include <memory>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/curves/param_curve_impl.h"
#include "runtime/messages/error.h"
#include "runtime/values/interval.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/named_option.h"
#include "runtime/settings/tolerance.h"
#include "surfint/general/spline_surface_marcher.h"
#include "surfint/general/ssi_second_intersector.h"
#include "surfint/marching/surface_pair_march_problem.h"

// One translation unit defines all three, so they are constructed in this order at load and
// destroyed (unlinked) in the reverse order at unload.
NamedOption opt_ssi_analytic_second("ssi_analytic_second", 1);
NamedOption opt_ssi_spline_second("ssi_spline_second", 1);
// Read by SurfacePairMarchProblem::start_point, which scales it into the limit on a patch's normal
// cone; a value that is not a double counts as 0 there, and SSI_START_MIN_ANGLE is the floor.
NamedOption opt_march_start_step("march_start_step", SSI_MARCH_START_STEP);

namespace {

SurfaceIntersection *second_road(const SurfaceDef *a, const SurfaceDef *b, const Box3 *box) {
  return ssi_check_coincidence(ssi_add_end_points(ssi_second_intersector(a, b, box, g_fit_tolerance)));
}

// The marcher over the surface-pair march problem of a and b (which: the active side, -1 both),
// started from the hints (freed, each a seed on the active side); its list unchanged.
SurfaceIntersection *march_road(const SurfaceDef *a, const SurfaceDef *b, int which, IntersectionPoint *hints,
                                const Box3 *box) {
  // Frees the hints not yet taken off the list if an error unwinds out of the loop.
  struct HintsHolder {
    IntersectionPoint *list;
    ~HintsHolder() { lib_free_intersection_points(list); }
  } held{hints};
  std::unique_ptr<SurfacePairMarchProblem> problem(new SurfacePairMarchProblem(a, b, which));
  SurfaceMarcher *marcher = new SplineSurfaceMarcher(problem.get());
  // For which = -1 this falls to side A, but the two-spline caller passes no hints, so the kind
  // goes unused.
  const int kind = which == 1 ? SSI_START_SEED_B : SSI_START_SEED_A;
  while (IntersectionPoint *hint = held.list) {
    // The head moves on before the hint is deleted, so the holder cannot free it a second time.
    held.list = hint->next;
    MarchCurvePoint *item = marcher->add_start_point(&hint->position, &hint->surface_param, &hint->surface_param, kind);
    delete hint;
    if (item != nullptr && item->branches != nullptr) marcher->push_point(item->branches);
  }
  // The marched curves keep their images in their own slots; the records carry them as the
  // second road's do, for the callers that read them there.
  SurfaceIntersection *list = marcher_run(problem.get(), box);
  ssi_hand_on_param_curves(list, a, b, g_fit_tolerance);
  return list;
}

IntersectionEndPoint *held_end_point(const CurveDef *curve, double t) {
  Point3 at;
  curve->point_at(&at, t, 0, 0);
  IntersectionEndPoint *point = new IntersectionEndPoint(at);
  intersection_end_point_hold(point);
  return point;
}

bool is_coincident(const SurfaceIntersection *record) {
  for (const auto &half : record->relation)
    for (int code : half)
      if (code == REL_ON) return true;
  return false;
}

// The list would be lost when the error unwinds.
[[noreturn]] void raise_mixed(SurfaceIntersection *list) {
  lib_free_surface_intersections(&list);
  raise_error(MSG_SSI_MIXED_COINCIDENT_RESULT);
}

bool has_side_code(const SurfaceIntersection *record) {
  for (const auto &half : record->relation)
    for (int code : half)
      if (code == REL_BEHIND || code == REL_IN_FRONT) return true;
  return false;
}

}  // namespace

// The swapped flag doubles as the active side: with swapped 1 the spline s becomes b and side 1 is
// marched, with 0 it stays a and side 0 is marched.
SurfaceIntersection *ssi_general_one_spline(const SurfaceDef *s, const SurfaceDef *q, int swapped,
                                            IntersectionPoint *hints, const Box3 *box) {
  const SurfaceDef *a = swapped == 1 ? q : s;
  const SurfaceDef *b = swapped == 1 ? s : q;
  if (!opt_ssi_analytic_second.is_on()) return march_road(a, b, swapped, hints, box);
  // The hints belong to this call on either road, so they are freed here even though the second
  // road has no use for them.
  lib_free_intersection_points(hints);
  return second_road(a, b, box);
}

SurfaceIntersection *ssi_general_two_splines(const SurfaceDef *a, const SurfaceDef *b, const Box3 *box) {
  return opt_ssi_spline_second.is_on() ? second_road(a, b, box) : march_road(a, b, -1, nullptr, box);
}

// Records without a space curve or a parameter curve, or with a periodic one, keep their null
// ends.
SurfaceIntersection *ssi_add_end_points(SurfaceIntersection *list) {
  for (SurfaceIntersection *record = list; record != nullptr; record = record->next) {
    if (record->curve == nullptr) continue;
    const ParamCurveDef *pc = record->param_curve_a != nullptr ? record->param_curve_a : record->param_curve_b;
    if (pc == nullptr || pc->period() != PARAM_CURVE_NO_PERIOD) continue;
    Interval range;
    pc->param_range(&range);
    if (record->start == nullptr) {
      record->start_param = range.low;
      // The range comes from the parameter curve but is evaluated on the space curve, so both must
      // share one parametrisation.
      record->start = held_end_point(record->curve, range.low);
    }
    if (record->end == nullptr) {
      record->end_param = range.high;
      record->end = held_end_point(record->curve, range.high);
    }
  }
  return list;
}

// Two coincident records of the same kind collapse into one bare record; two of different kinds
// raise the error.
SurfaceIntersection *ssi_check_coincidence(SurfaceIntersection *list) {
  if (list == nullptr) return nullptr;
  bool coincident = false;
  bool sided = false;
  int kind = SSI_ORDINARY;
  for (const SurfaceIntersection *record = list; record != nullptr; record = record->next) {
    if (is_coincident(record)) {
      if (!coincident) {
        coincident = true;
        kind = record->kind;
      } else if (record->kind != kind) {
        raise_mixed(list);
      }
    }
    if (has_side_code(record)) sided = true;
  }
  if (!coincident) return list;
  // Tested after the loop because a sided record may precede the coincident one; a single record
  // carrying both sorts of code raises too.
  if (sided) raise_mixed(list);
  lib_free_surface_intersections(&list);
  SurfaceIntersection *record = new SurfaceIntersection(nullptr, nullptr, nullptr, nullptr);
  for (auto &half : record->relation)
    for (int &code : half) code = REL_ON;
  record->kind = kind;
  return record;
}
