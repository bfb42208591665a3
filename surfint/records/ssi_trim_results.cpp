/*
 * Walks a list of intersection records once, comparing the bounding box of each curve with the box
 * of interest. A curve whose box misses it is unlinked and deleted, one wholly inside passes
 * untouched, and one that sticks out goes on to the search for split parameters. A curve without a
 * usable range skips the box tests and goes straight to that search.
 */
#include "surfint/records/ssi_trim_results.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "runtime/messages/debug_print.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"

namespace {

constexpr unsigned TRACE_CASES = 30;

// Callers write to the debug file without a test of their own, so this also checks that it is
// open.
bool tracing() { return trace_surface_intersection.at(TRACE_CASES) && g_debug_file != nullptr; }

// Turning points of the curve along the axes whose box range does not already hold the curve's,
// outside the box and on the record's stretch of the curve, as ascending distinct parameters.
void find_split_params(SurfaceIntersection *record, const Box3 &box, const Box3 *curve_box) {
  const CurveDef &curve = *record->curve;
  const double period = curve.period();
  const UnitVector3 *const axes[] = {&g_x_axis, &g_y_axis, &g_z_axis};
  const char axis_letters[] = {'X', 'Y', 'Z'};
  std::vector<double> found;
  for (int i = 0; i < 3; ++i) {
    if (curve_box != nullptr) {
      Interval box_range, curve_range;
      box3_range_along(box_range, *axes[i], box);
      box3_range_along(curve_range, *axes[i], *curve_box);
      // Along this axis the curve never leaves the box, so its turning points there need no split.
      if (Interval::contains(&box_range, &curve_range)) continue;
    }
    if (tracing()) std::fprintf(g_debug_file, "turning points along %c\n", axis_letters[i]);
    const Vector3 direction = *axes[i];
    ParamNode *nodes = curve.extreme_params(&direction);
    for (const ParamNode *node = nodes; node != nullptr; node = node->next) {
      double t = node->parameter;
      // A periodic curve may report a turning point one period below the record's stretch. With
      // period 6 and a stretch from 5 to 7, 0.5 becomes 6.5 and is kept, while 2 becomes 8 and is
      // dropped by the end test.
      if (record->start != nullptr && record->start_param > t) {
        if (period == 0.0) continue;
        t += period;
      }
      if (record->end != nullptr && record->end_param < t) continue;
      Point3 at;
      if (box.contains_point(*curve.point_at(&at, t, 0, 0))) continue;
      // The parameter distance that corresponds to the resolution here; a vanishing derivative
      // makes it unbounded, so such a point enters only an empty list.
      const double gap = g_resolution / curve.speed_at(t, 0, 0);
      bool near_found = false;
      for (double f : found) near_found = near_found || (f >= t - gap && f < t + gap);
      if (near_found) continue;
      // Each axis delivers its own parameters, so sorted insertion is what keeps the merged list
      // ascending.
      auto place = found.begin();
      while (place != found.end() && *place < t) ++place;
      found.insert(place, t);
    }
    param_node_list_free(nodes);
  }
  if (found.empty()) return;
  record->split_count = static_cast<int>(found.size());
  record->split_params = static_cast<double *>(std::malloc(found.size() * sizeof(double)));
  if (record->split_params == nullptr) throw std::bad_alloc();
  for (size_t i = 0; i < found.size(); ++i) record->split_params[i] = found[i];
}

}  // namespace

SurfaceIntersection *ssi_trim_results(SurfaceIntersection *list, const Box3 *box) {
  if (box == nullptr) return list;
  SurfaceIntersection *previous = nullptr;
  SurfaceIntersection *record = list;
  while (record != nullptr) {
    // Read before the record can be deleted below.
    SurfaceIntersection *following = record->next;
    if (record->curve == nullptr || record->split_count != 0) {
      previous = record;
      record = following;
      continue;
    }
    Interval range;
    const bool bounded = record->curve->param_range(&range, nullptr)->length() > SSI_MIN_RANGE_LENGTH;
    Box3 curve_box;
    if (bounded) {
      record->curve->box_over(&curve_box, &range, nullptr);
      if (tracing()) curve_box.debug_print("curve box", g_debug_file);
      if (!box3_overlap(&curve_box, box)) {
        // With no kept record before it, the removed one was the head. The previous pointer stays
        // put after a removal, so a run of removed records is bridged correctly.
        if (previous == nullptr) {
          list = following;
        } else {
          previous->next = following;
        }
        delete record;
        record = following;
        continue;
      }
      if (box->contains_box(curve_box)) {
        previous = record;
        record = following;
        continue;
      }
    } else if (tracing()) {
      std::fputs("curve without bounded range: no box tests\n", g_debug_file);
    }
    // A null curve box makes the search consider all three axes.
    find_split_params(record, *box, bounded ? &curve_box : nullptr);
    previous = record;
    record = following;
  }
  return list;
}
