/*
 * Turns one refined point list into fitted spline curves, one intersection record for each usable
 * piece. A first walk finds the last node and tells a closed list from an open one; a closed list
 * is then cut open and given a copy of its first node. The main loop takes nodes off the front,
 * gathers them into runs, fits each run and cuts the pieces out of the fit. What is left of the
 * list and the records made so far sit in one owner, so an error on the way frees both.
 */
#include "surfint/point_lists/ssi_curve_from_point_list.h"

#include <memory>
#include <vector>

#include "geometry/spline/intersection_curve_fitter.h"
#include "geometry/spline/spline_curve_def.h"
#include "runtime/messages/debug_print.h"
#include "runtime/values/interval.h"
#include "runtime/settings/trace_option.h"

namespace {

constexpr unsigned TRACE_RUNS = 30;

// Owns what is left of the list, and the records made so far, while an error may unwind.
struct Remaining {
  IntersectionPointNode *head = nullptr;
  SurfaceIntersection *records = nullptr;
  Remaining() = default;
  Remaining(const Remaining &) = delete;
  Remaining &operator=(const Remaining &) = delete;
  ~Remaining() {
    point_list_free(&head, nullptr);
    lib_free_surface_intersections(&records);
  }
  // The list must not be empty. The node comes off with a null next, and the caller then has to
  // delete it.
  IntersectionPointNode *pop() {
    IntersectionPointNode *node = head;
    head = node->next;
    node->next = nullptr;
    return node;
  }
};

// The use count goes up because the record now refers to the end point as well as its other
// holders.
void attach(IntersectionEndPoint **slot, double *param, IntersectionEndPoint *point, double t) {
  *slot = point;
  ++point->use_count;
  *param = t;
}

}  // namespace

SurfaceIntersection *ssi_curve_from_point_list(IntersectionPointNode *list, const SurfaceDef *a, const SurfaceDef *b,
                                               const Box3 *box, IntersectionEndPoint *start,
                                               IntersectionEndPoint *end) {
  if (list == nullptr) return nullptr;
  // The last node, and the first ordinary node after an outside one.
  IntersectionPointNode *last = list, *run_start = nullptr;
  // On a closed list the final step compares the last node with the head, so a run that starts at
  // the head itself is found too.
  for (IntersectionPointNode *node = list;; node = node->next) {
    IntersectionPointNode *after = node->next;
    if (run_start == nullptr && after != nullptr && node->state == POINT_NODE_OUTSIDE &&
        after->state == POINT_NODE_ORDINARY)
      run_start = after;
    if (node->next == nullptr || node->next == list) {
      last = node;
      break;
    }
  }
  // Later this flag speaks of the run being fitted: it is cleared as soon as an outside node or a
  // leftover node shows that the run does not go all the way round.
  bool closed = last->next == list;
  Remaining rest;
  if (closed) {
    // Opened at the start of a run, and ended with a copy of its first node so that the curve
    // comes back to where it began.
    IntersectionPointNode *first = run_start != nullptr ? run_start : list;
    IntersectionPointNode *before = first;
    while (before->next != first) before = before->next;
    // The copy is ordinary whatever the state of its original. Take a closed list 1, 2, 3, 4 with
    // node 2 outside: it opens as 3, 4, 1, 2, 3', the first run takes 3, 4, 1, 2, and the lone 3'
    // is dropped. If every node is outside, just the copy outlasts the skipping and is dropped as
    // well.
    before->next = new IntersectionPointNode(nullptr, first->point, &first->direction);
    rest.head = first;
  } else {
    rest.head = list;
  }
  // Known end points belong to an open list's own ends only.
  const bool open_list = !closed;
  bool at_list_head = open_list;
  FILE *trace = trace_surface_intersection.at(TRACE_RUNS) ? g_debug_file : nullptr;
  std::vector<Point3> points;
  std::vector<Vector3> directions;
  for (;;) {
    // A run has already consumed the outside node that ended it, so these are leading or further
    // outside nodes. Dropping one means the next run no longer starts at the list's head, and the
    // start point must not be attached to it.
    while (rest.head != nullptr && rest.head->state == POINT_NODE_OUTSIDE) {
      delete rest.pop();
      closed = false;
      at_list_head = false;
    }
    if (rest.head == nullptr) break;
    // A single point cannot carry a curve. Past this test a run has at least two points, since its
    // first node is ordinary and another follows.
    if (rest.head->next == nullptr) {
      delete rest.pop();
      break;
    }
    const bool begins_at_head = at_list_head;
    at_list_head = false;
    points.clear();
    directions.clear();
    bool ended_outside = false;
    // The outside node that ends the run is kept as its last point, so the curve reaches across
    // the boundary of the region.
    while (rest.head != nullptr && !ended_outside) {
      ended_outside = rest.head->state == POINT_NODE_OUTSIDE;
      std::unique_ptr<IntersectionPointNode> node(rest.pop());
      points.push_back(node->point);
      directions.push_back(node->direction);
    }
    // This holds for an outside last node too, since that node is still part of the run.
    const bool ends_at_last = open_list && rest.head == nullptr;
    if (rest.head != nullptr) closed = false;
    const int n = static_cast<int>(points.size());
    if (trace != nullptr) {
      std::fprintf(trace, "point-list run of %d points%s\n", n, closed ? ", closed" : "");
      for (int i = 0; i < n; ++i) {
        std::fputs("  ", trace);
        point3_debug_print(points[i], trace);
        std::fputc('\n', trace);
      }
    }
    // The sign of the count tells the fitter whether the run is closed: a loop of four nodes plus
    // the repeated first one is passed as -5.
    IntersectionCurveFitter fitter(a, b, closed ? -n : n, points.data(), directions.data(), g_fit_tolerance, nullptr,
                                   nullptr);
    SplineCurveDef fitted = SplineCurveDef::from_source(&fitter, box);
    if (fitted.implementation() == nullptr) continue;
    // The full range is read before any cutting, because each split shortens the fitted curve.
    Interval full;
    fitted.param_range(&full, nullptr);
    for (int i = 0; const Interval *piece = fitter.piece_interval(i); ++i) {
      std::unique_ptr<SplineCurveDef> curve;
      if (piece->low == full.low && piece->high == full.high) {
        curve.reset(new SplineCurveDef(fitted));
      } else {
        // Each split hands back the part below the parameter and leaves the rest in fitted, so the
        // pieces have to come in rising order. With a range of [0, 10] and pieces [2, 5] and [7,
        // 9], [0, 2] is deleted, [2, 5] taken, [5, 7] deleted and [7, 9] taken.
        delete fitted.split_at(piece->low, nullptr);
        curve.reset(static_cast<SplineCurveDef *>(fitted.split_at(piece->high, nullptr)));
      }
      // A piece shorter than the parameters can resolve (between two breaks a hair apart) splits
      // off as no curve at all.
      if (curve->implementation() == nullptr) continue;
      // Records are put in front, so the returned list runs from the last piece to the first.
      SurfaceIntersection *record = new SurfaceIntersection(curve.release(), rest.records, nullptr, nullptr);
      rest.records = record;
      // The ends are compared exactly: a piece that stops short of the fit's own end gets no known
      // end point.
      if (begins_at_head && start != nullptr && piece->low == full.low)
        attach(&record->start, &record->start_param, start, piece->low);
      if (ends_at_last && end != nullptr && piece->high == full.high)
        attach(&record->end, &record->end_param, end, piece->high);
    }
  }
  SurfaceIntersection *result = rest.records;
  // Clearing the owner's pointer keeps its destructor from freeing the records being returned.
  rest.records = nullptr;
  return result;
}
