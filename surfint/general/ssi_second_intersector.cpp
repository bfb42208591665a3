/*
 * Intersects two surfaces, or a curve with a surface, by wrapping the geometry in adaptors and
 * running the point-evaluation layer's intersectors on them. The surface road first refuses a pair
 * whose spline surface is built along a curve lying on the other surface, then settles a search
 * region, takes the result list from the problem and completes its parameter curves. The curve
 * road walks the solutions in order and turns each into one or two records, with the kinds on
 * either side translated into containment states. Both roads work on locals, so the adaptors must
 * stay alive until the results have been read.
 */
#include "surfint/general/ssi_second_intersector.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/param_curve_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/spline/spline_surface_impl.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "pointeval/evaluation/curve_point.h"
#include "pointeval/curve_surface_search/curve_surface_intersector.h"
#include "pointeval/evaluation/point_record.h"
#include "pointeval/evaluation/spline_surface_adaptor.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "pointeval/surface_pairs/surface_pair_problem.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"

// Compared character by character with class_name(), so the two spellings must stay the same or no
// surface is recognised and no pair refused.
const char *const SUPPORTED_SURFACE_TYPE_NAME = "DefSupportedSurface";

// A non-null answer guarantees a defining curve of kind CURVE_SPLINE; callers cast that curve to
// SplineCurveDef on the strength of it.
const SplineSurfaceImpl *ssi_supported_surface(const SurfaceDef *s) {
  if (s == nullptr || s->kind() != SURF_SPLINE) return nullptr;
  const SplineSurfaceImpl *impl = static_cast<const SplineSurfaceDef *>(s)->implementation();
  if (impl == nullptr || std::strcmp(impl->class_name(), SUPPORTED_SURFACE_TYPE_NAME) != 0) return nullptr;
  const CurveDef *curve = impl->defining_curve();
  return curve != nullptr && curve->kind() == CURVE_SPLINE ? impl : nullptr;
}

int ssi_second_pair_refused(const SurfaceDef *s, const SurfaceDef *other) {
  const SplineSurfaceImpl *impl = ssi_supported_surface(s);
  if (impl == nullptr || other == nullptr) return 0;
  const auto *spline = static_cast<const SplineCurveDef *>(impl->defining_curve());
  const SurfaceDef *first = spline->surface1();
  const SurfaceDef *second = spline->surface2();
  // Both surfaces must be present before either is compared, so a curve that names only one
  // refuses nothing.
  if (first == nullptr || second == nullptr) return 0;
  return other->equals(first) != 0 || other->equals(second) != 0 ? 1 : 0;
}

namespace {

// A finite box: not empty on any axis and not the stand-in for the unbounded box.
bool is_finite_box(const Box3 &box) {
  // One failing axis is enough: a box bounded in x and y but unbounded in z is not finite.
  for (const Interval *axis : {&box.x, &box.y, &box.z})
    if (axis->is_empty() || axis->high - axis->low >= BOX3_UNBOUNDED_EXTENT) return false;
  return true;
}

// The region searched without a box: the overlap of both surfaces' boxes, or, where one surface
// is unbounded, the other's box grown by the tolerance. False when there is none.
bool region_without_box(Box3 &region, const SurfaceDef *a, const SurfaceDef *b, double tolerance) {
  Box3 box_a, box_b;
  a->box_within(&box_a, nullptr, nullptr);
  b->box_within(&box_b, nullptr, nullptr);
  const bool finite_a = is_finite_box(box_a), finite_b = is_finite_box(box_b);
  if (finite_a && finite_b) {
    // Disjoint boxes end the search here, and the caller answers with an empty list before it
    // makes any adaptor.
    if (box3_overlap(&box_a, &box_b) == 0) return false;
    box3_intersect(region, &box_a, &box_b);
    return true;
  }
  // With no finite box on either side there is nothing to bound the search, so two unbounded
  // surfaces give no result unless the caller passes a box.
  if (!finite_a && !finite_b) return false;
  const Box3 &bounded = finite_a ? box_a : box_b;
  // The growth gives a flat box some thickness: with tolerance 0.001 an axis from 2 to 2 becomes
  // 1.999 to 2.001. The overlap of two finite boxes is not grown.
  region = Box3(Interval(bounded.x.low - tolerance, bounded.x.high + tolerance),
                Interval(bounded.y.low - tolerance, bounded.y.high + tolerance),
                Interval(bounded.z.low - tolerance, bounded.z.high + tolerance));
  return true;
}

}  // namespace

SurfaceIntersection *ssi_second_intersector(const SurfaceDef *a, const SurfaceDef *b, const Box3 *box,
                                            double tolerance) {
  // The refusal looks for the supported surface in its first argument only, hence the call in both
  // orders.
  if ((a->kind() == SURF_SPLINE && ssi_second_pair_refused(a, b) != 0) ||
      (b->kind() == SURF_SPLINE && ssi_second_pair_refused(b, a) != 0))
    raise_error(MSG_SECOND_SSI_PAIR_REFUSED);
  // Raised before the region is settled, because the growth of a lone finite box uses this value.
  if (tolerance < g_resolution) tolerance = g_resolution;
  Box3 region;
  if (box != nullptr)
    region = *box;
  else if (!region_without_box(region, a, b, tolerance))
    return nullptr;
  // The adaptors outlive the problem that reads them.
  std::unique_ptr<SurfaceAdaptor> adaptor_a(make_surface_adaptor(a, nullptr));
  std::unique_ptr<SurfaceAdaptor> adaptor_b(make_surface_adaptor(b, nullptr));
  SurfacePairProblem problem(adaptor_a.get(), adaptor_b.get(), region, tolerance);
  SurfaceIntersection *list = intersect_surface_pair(&problem);
  // The list is the caller's: the problem must not destroy it.
  problem.results = nullptr;
  ssi_hand_on_param_curves(list, a, b, tolerance);
  return list;
}

// A spline curve holds its parameter curves itself; the record hands them on as its own, each
// to the surface it lies on, so that callers find them where they look. The intersector makes
// them on spline surfaces only: on any other surface the curve's image is fitted here.
void ssi_hand_on_param_curves(SurfaceIntersection *list, const SurfaceDef *a, const SurfaceDef *b, double tolerance) {
  for (SurfaceIntersection *record = list; record != nullptr; record = record->next) {
    if (record->curve == nullptr || record->curve->kind() != CURVE_SPLINE) continue;
    const auto *spline = static_cast<const SplineCurveDef *>(record->curve);
    const SurfaceDef *named[2] = {spline->surface1(), spline->surface2()};
    for (int i = 0; i < 2; ++i) {
      // The curve numbers its surfaces from 1 and the array from 0, hence i + 1.
      if (named[i] == nullptr || spline->has_param_curve(i + 1) == 0) continue;
      // Matching is by surface, not by position: when the curve's first surface equals b, its
      // first parameter curve goes to slot b. If a and b are equal, the first match fills slot a
      // and the second falls through to slot b. A slot already filled is kept.
      if (record->param_curve_a == nullptr && named[i]->equals(a) != 0)
        record->param_curve_a = spline->param_curve(i + 1);
      else if (record->param_curve_b == nullptr && named[i]->equals(b) != 0)
        record->param_curve_b = spline->param_curve(i + 1);
    }
    for (const auto &[slot, surface] : {std::pair{&record->param_curve_a, a}, std::pair{&record->param_curve_b, b}}) {
      if (*slot != nullptr) continue;
      // Held by the smart pointer until the fit is done, so an error raised by the projection
      // frees the image and leaves the slot null.
      auto image = std::make_unique<ParamCurveDef>();
      image->from_projection(record->curve, surface, tolerance);
      *slot = image.release();
    }
  }
}

int ssi_second_solution_state(CurveSurfaceIntersector *relation, const IntersectorSolution *, const PointRecord *record,
                              int side) {
  if (side != SIDE_POSITIVE && side != SIDE_NOT_POSITIVE) return CS_UNDECIDED;
  const Interval &range = relation->record.point.adaptor->range;
  // Either end of the range counts, within g_resolution: on a range 0 to 5, a plain crossing at t
  // = 5 with SIDE_POSITIVE gives CS_TOUCH_OUTSIDE, not CS_OUTSIDE.
  const bool at_end = std::fabs(record->t - range.low) <= g_resolution || std::fabs(record->t - range.high) <= g_resolution;
  const bool touching = record->flag == RECORD_TANGENTIAL || at_end;
  if (side == SIDE_POSITIVE) return touching ? CS_TOUCH_OUTSIDE : CS_OUTSIDE;
  return touching ? CS_TOUCH_INSIDE : CS_INSIDE;
}

IntersectionPoint *ssi_second_solution_record(const IntersectorSolution *solution, PointRecord *record, int before,
                                              int after) {
  // The cast is unchecked: the record must really be a CurveSurfacePointRecord.
  auto *pair = static_cast<CurveSurfacePointRecord *>(record);
  // The curve point comes first, since locating the surface parameters below starts from its
  // position.
  if (pair->point.level < 0) pair->point.evaluate(0);
  if (pair->surface_point.uv.u == g_unset_double || pair->surface_point.uv.v == g_unset_double)
    pair->surface_point.locate(pair->point.position);
  auto *out = new IntersectionPoint(nullptr, pair->point.position, record->t, before, after);
  // The constructor derives a missing after state from the before state; an undecided side stays
  // undecided here.
  out->relation_after = after;
  out->surface_param = pair->surface_point.uv;
  // The bracket belongs to the solution's first record only. With t = 2.0 between 1.9 and 2.1 the
  // range is 1.9 to 2.1 and the flag 1; a piece's end record, or an unbracketed one, gets its own
  // t at both ends and flag 0.
  const bool bracketed = record == solution->record && solution->last_before != g_unset_double &&
                         solution->first_after != g_unset_double;
  out->range_flag = bracketed ? 1 : 0;
  out->range_low = bracketed ? solution->last_before : record->t;
  out->range_high = bracketed ? solution->first_after : record->t;
  return out;
}

namespace {

// Appends a record to the list being built.
struct RecordTail {
  IntersectionPoint *head = nullptr;
  // Points at the slot the next record goes into, at first head itself, so appending keeps the
  // order without a walk. A copied RecordTail would still point into the original.
  IntersectionPoint **tail = &head;
  void append(IntersectionPoint *r) {
    *tail = r;
    tail = &r->next;
  }
};

// Frees the records built so far when an error unwinds past them.
struct RecordListGuard {
  RecordTail *list;
  ~RecordListGuard() {
    if (list != nullptr) lib_free_intersection_points(list->head);
  }
};

}  // namespace

IntersectionPoint *csi_second_intersector(const CurveDef *curve, const SurfaceDef *surface, double tolerance,
                                          double angle, int mode) {
  if (curve == nullptr || surface == nullptr) return nullptr;
  if (tolerance < g_resolution) tolerance = g_resolution;
  Interval range;
  curve->param_range(&range, nullptr);
  CurveAdaptor curve_adaptor(curve, range.low, range.high);
  std::unique_ptr<SurfaceAdaptor> surface_adaptor(make_surface_adaptor(surface, nullptr));
  CurveSurfaceIntersector intersector(&curve_adaptor, surface_adaptor.get(), tolerance, angle, mode);
  if (intersector.intersect_splines() == 0) return nullptr;
  // Runs before the loop below reads the solutions, so the records show the refined state.
  intersector.refine_at_boundaries();
  RecordTail list;
  RecordListGuard guard{&list};
  for (RelationSolution *node = intersector.solutions; node != nullptr; node = node->next) {
    auto *s = static_cast<IntersectorSolution *>(node);
    const int before = ssi_second_solution_state(&intersector, s, s->record, s->kind_before);
    if (s->is_piece()) {
      const int after = ssi_second_solution_state(&intersector, s, s->end, s->kind_after);
      // A piece from t = 3 to t = 7 gives a record at 3 with (before, CS_ON) and one at 7 with
      // (CS_ON, after); each outer state is judged at its own end.
      list.append(ssi_second_solution_record(s, s->record, before, CS_ON));
      list.append(ssi_second_solution_record(s, s->end, CS_ON, after));
    } else {
      // Both sides are judged at the same record, so a tangential point gets the touching form
      // before and after.
      const int after = ssi_second_solution_state(&intersector, s, s->record, s->kind_after);
      list.append(ssi_second_solution_record(s, s->record, before, after));
    }
  }
  // Disarms the guard; without this the records would be freed as the function returns them.
  guard.list = nullptr;
  return list.head;
}

int ssi_second_start_point(const SurfaceDef *, const SurfaceDef *, Point3 *, Param2 *, Param2 *, UnitVector3 *) {
  return 0;
}
