// Spline curve intersection over the library's meeting search: working copies prepared for the
// search, the raw ring turned into points and coincident pieces, duplicates dropped, overlapping
// pieces merged.

#include "spline/curves/spline_curve_intersect.h"

#include <cmath>
#include <utility>
#include <vector>

#include "runtime/messages/debug_print.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/vector_types.h"
#include "spline/curves/spl_param_tolerance_scope.h"
#include "spline/curves/spline_curve_data.h"
#include "splinelib/spline_library.h"

// Finds where two spline curves meet, or where one meets itself, and returns a linked list of
// records that the caller takes over. Each library ring is read into one list of points and one of
// pieces, a piece being two neighbouring records, start then end. Duplicate removal and merging
// work on those lists, and both depend on the tails and on the pairing staying right. The
// two-curve search gives points first and then pieces, while the self-intersection search sorts
// both together by parameter.
extern TraceOption trace_spline_curve_data;

namespace {

constexpr int TRACE_STEPS = 30;

bool tracing() { return trace_spline_curve_data.at(TRACE_STEPS) && g_debug_file != nullptr; }

Point3 halfway(const SplMeeting *r) {
  return Point3(0.5 * (r->point_a[0] + r->point_b[0]), 0.5 * (r->point_a[1] + r->point_b[1]),
                0.5 * (r->point_a[2] + r->point_b[2]));
}

double distance(const Point3 &p, const Point3 &q) {
  Vector3 d;
  return vec3_length(point3_diff(d, p, q));
}

// Speed at the middle of the range, used to turn a distance tolerance into a parameter tolerance:
// with speeds 2 and 4 the mean is 3, so a distance d becomes d / 3 in parameter.
double mid_speed(const SplineCurveData *c) {
  Interval r;
  SplineCurveData::param_range(r, c);
  Vector3 d;
  return vec3_length(SplineCurveData::derivative_at(d, 0.5 * (r.low + r.high), c));
}

// A working copy for the search: separate weights.
SplCurve *search_copy(const SplineCurveData *c) {
  SplCurve *copy = spl_curve_copy(c->curve, nullptr, nullptr);
  spl_curve_dehomogenise(copy);
  return copy;
}

// A list built by appending at its tail.
struct RecordList {
  CurvePairPoint *head = nullptr;
  CurvePairPoint *tail = nullptr;
  void append(CurvePairPoint *r) {
    // Cuts the record from whatever list it was in, so a caller walking that list must read next
    // beforehand.
    r->next = nullptr;
    if (tail != nullptr) tail->next = r;
    else head = r;
    tail = r;
  }
};

CurvePairPoint *make_record(const Point3 &at, double a, double b, int relation) {
  auto *r = new CurvePairPoint(nullptr, at, a, b);
  r->relation_before = r->relation_after = relation;
  return r;
}

// Removes every point record that an earlier one matches.
template <typename Same>
void drop_duplicates(RecordList &points, Same same) {
  // The earliest of a group of matches survives, so records placed at the head win over later
  // ones.
  for (CurvePairPoint *keep = points.head; keep != nullptr; keep = keep->next) {
    CurvePairPoint *prev = keep;
    for (CurvePairPoint *r = keep->next; r != nullptr;) {
      CurvePairPoint *next = r->next;
      if (same(*keep, *r)) {
        prev->next = next;
        // join links the pieces behind the tail, so the tail must not be left on a deleted record.
        if (points.tail == r) points.tail = prev;
        delete r;
      } else {
        prev = r;
      }
      r = next;
    }
  }
}

// Merges pieces (start, end pairs) that overlap on both curves (on the first only when
// first_only is set); a merged piece's ends lie on the first curve.
void merge_pieces(RecordList &pieces, const SplineCurveData *a, bool first_only) {
  for (CurvePairPoint *s = pieces.head; s != nullptr && s->next != nullptr; s = s->next->next) {
    CurvePairPoint *e = s->next;
    bool merged = true;
    // A grown piece can reach one it missed before, so the scan restarts after each merge. With
    // [0, 2], [3, 5], [1, 4], the first piece passes over [3, 5], takes [1, 4] to become [0, 4],
    // and takes [3, 5] on the next scan to end as [0, 5].
    while (merged) {
      merged = false;
      Interval ia(s->param_a, e->param_a), ib(s->param_b, e->param_b);
      CurvePairPoint *before = e;
      for (CurvePairPoint *s2 = e->next; s2 != nullptr && s2->next != nullptr; s2 = s2->next->next) {
        CurvePairPoint *e2 = s2->next;
        Interval ja(s2->param_a, e2->param_a), jb(s2->param_b, e2->param_b);
        if (interval_overlap(ia, ja) != 0 && (first_only || interval_overlap(ib, jb) != 0)) {
          ia = Interval(std::fmin(ia.low, ja.low), std::fmax(ia.high, ja.high));
          ib = Interval(std::fmin(ib.low, jb.low), std::fmax(ib.high, jb.high));
          // Self-intersection records carry the same parameter in both fields, and a merged piece
          // keeps that.
          if (first_only) ib = ia;
          SplineCurveData::point_at(s->position, ia.low, a);
          s->param_a = ia.low;
          s->param_b = ib.low;
          SplineCurveData::point_at(e->position, ia.high, a);
          e->param_a = ia.high;
          e->param_b = ib.high;
          // before is the end record of the preceding pair, so start and end go out together and
          // the list still alternates.
          before->next = e2->next;
          if (pieces.tail == e2) pieces.tail = before;
          delete s2;
          delete e2;
          merged = true;
          break;
        }
        before = e2;
      }
    }
  }
}

CurvePairPoint *join(RecordList &points, RecordList &pieces) {
  if (points.head == nullptr) return pieces.head;
  points.tail->next = pieces.head;
  return points.head;
}

}  // namespace

CurvePairPoint *spline_curve_intersect(SplineCurveData **a_holder, SplineCurveData **b_holder) {
  if (a_holder == nullptr || b_holder == nullptr) return nullptr;
  return spline_data_intersect(*a_holder, *b_holder, g_resolution);
}

// Works on copies and leaves both curves as they were. A failed search returns null, just as one
// without meetings does; only the trace tells them apart.
CurvePairPoint *spline_data_intersect(const SplineCurveData *a, const SplineCurveData *b, double tolerance) {
  if (a == nullptr || b == nullptr || a->curve == nullptr || b->curve == nullptr) return nullptr;
  const double resolution = std::fmax(tolerance, g_resolution);
  if (tracing()) {
    SplineCurveData::debug_print(a, "intersect first", g_debug_file);
    SplineCurveData::debug_print(b, "intersect second", g_debug_file);
  }
  SplCurve *ca = search_copy(a);
  SplCurve *cb = search_copy(b);
  // The ranges come from the original curves, because the copies go when the composites are
  // destroyed.
  Interval ra, rb;
  SplineCurveData::param_range(ra, a);
  SplineCurveData::param_range(rb, b);
  if (ca->rational != 0) spl_curve_normalise_weights(ca);
  if (cb->rational != 0) spl_curve_normalise_weights(cb);
  // When just one curve is rational both are made so, and the search gets two curves of the same
  // kind.
  if ((ca->rational != 0) != (cb->rational != 0)) {
    spl_curve_make_rational(ca);
    spl_curve_make_rational(cb);
  }
  // The preparation keeps every knot where it was, so each copy is still on its curve's range.
  SplComposite *xa = spl_ccurve_from_curve(ca);
  SplComposite *xb = spl_ccurve_from_curve(cb);
  SplIntersectRequest request{{0, 0}, resolution, xa, xb, nullptr};
  int status = 0;
  {
    SplParamToleranceScope scope(resolution / (0.5 * (mid_speed(a) + mid_speed(b))));
    spl_ccurve_intersect(&request, &status);
  }
  spl_ccurve_destroy(&xa);
  spl_ccurve_destroy(&xb);
  if (status != 0) {
    if (tracing()) std::fprintf(g_debug_file, "spline curve intersection failed: status %d\n", status);
    return nullptr;
  }
  const bool closed_a = SplineCurveData::is_closed(a) != 0;
  const bool closed_b = SplineCurveData::is_closed(b) != 0;
  const double a0 = ra.low, a1 = ra.high, b0 = rb.low, b1 = rb.high;
  const double tol = g_direction_tolerance;
  RecordList points, pieces;
  SplMeeting *first = request.result;
  // Unwraps cur's parameters across the seams of closed curves to follow on from prev.
  auto unwrap = [&](SplMeeting *cur, const SplMeeting *prev, bool same_sense) {
    // The first curve's parameter is made to rise along a stretch: on a range 0 to 1, 0.05 after
    // 0.95 becomes 1.05. A piece across the seam can therefore end beyond the range.
    if (closed_a && a1 > a0)
      for (int guard = 0; guard < 4 && cur->param_a < prev->param_a; ++guard) cur->param_a += a1 - a0;
    if (closed_b && b1 > b0) {
      for (int guard = 0; guard < 4 && same_sense && cur->param_b < prev->param_b; ++guard)
        cur->param_b += b1 - b0;
      // Against the first curve's direction the second parameter must fall, so 0.95 after 0.05
      // becomes -0.05.
      for (int guard = 0; guard < 4 && !same_sense && cur->param_b > prev->param_b; ++guard)
        cur->param_b -= b1 - b0;
    }
  };
  for (SplMeeting *r = first; r != nullptr;) {
    const Point3 m = halfway(r);
    double ta = r->param_a, tb = r->param_b;
    bool same_sense = true;
    // Point records are snapped too, so that a crossing found at both ends of a closed curve
    // becomes one record when duplicates go.
    if (closed_a && (std::fabs(ta - a0) <= tol || std::fabs(ta - a1) <= tol)) ta = a0;
    // The sense matters only for unwrapping the second curve's parameter, so it is worked out only
    // when that curve is closed. Perpendicular tangents count as the same sense.
    if (closed_b) {
      UnitVector3 ua, ub;
      SplineCurveData::unit_tangent_at(ua, ta, a);
      SplineCurveData::unit_tangent_at(ub, tb, b);
      same_sense = vec3_dot(ua, ub) >= 0.0;
      if (std::fabs(tb - b0) <= tol || std::fabs(tb - b1) <= tol) tb = b0;
    }
    // The snapped values are written back because the stretch is unwrapped from this record. On a
    // range 0 to 1, a start reported at 1 becomes 0, and a following 0.1 stays 0.1 instead of
    // turning into 1.1.
    r->param_a = ta;
    r->param_b = tb;
    SplMeeting *next = nullptr;
    if (r->point_flag != 0) {
      points.append(make_record(m, ta, tb, PAIR_UNCLASSIFIED));
      next = r->next;
    } else {
      SplMeeting *prev = r;
      SplMeeting *cur = r->next;
      int passed = 0;
      // A stretch runs until the ring ends, another stretch starts or a point record turns up.
      while (cur != nullptr && cur != first && cur != r && cur->start_flag == 0 && cur->point_flag == 0) {
        unwrap(cur, prev, same_sense);
        // Neighbours at the same place get equal parameters. This also undoes a false turn: a
        // rounding step from 0.5 back to 0.4999999 has just been unwrapped to 1.4999999 and
        // returns to 0.5.
        if (distance(halfway(cur), halfway(prev)) < g_resolution) {
          cur->param_a = prev->param_a;
          cur->param_b = prev->param_b;
        }
        prev = cur;
        cur = cur->next;
        ++passed;
      }
      SplMeeting *end = nullptr;
      // At the ring's end or a new start, the last record passed is the end, if there was one.
      // Otherwise the point record that stopped the walk closes the stretch.
      if (cur == nullptr || cur == first || cur->start_flag != 0)
        end = passed > 0 ? prev : nullptr;
      else
        end = cur;
      pieces.append(make_record(m, ta, tb, PAIR_COINCIDENT));
      if (end == nullptr) {
        // The piece degenerates to a point.
        pieces.append(make_record(m, ta, tb, PAIR_COINCIDENT));
        next = cur;
      } else {
        // Records passed in the walk are already unwrapped; a closing point record is not.
        if (end != prev) unwrap(end, prev, same_sense);
        pieces.append(make_record(halfway(end), end->param_a, end->param_b, PAIR_COINCIDENT));
        // Moves past the end record, so a point that closed a stretch is not reported again as a
        // crossing.
        next = end->next;
      }
    }
    if (next == first || next == r) next = nullptr;
    r = next;
  }
  // The ring goes record by record, once round.
  for (SplMeeting *r = first; r != nullptr;) {
    SplMeeting *next = r->next == first ? nullptr : r->next;
    spl_meeting_free(&r);
    r = next;
  }
  // Both parameters must agree: if the first curve at 0.5 meets the second at 0.2 and at 0.8, both
  // records stay.
  drop_duplicates(points, [tol](const CurvePairPoint &p, const CurvePairPoint &q) {
    return std::fabs(p.param_a - q.param_a) <= tol && std::fabs(p.param_b - q.param_b) <= tol;
  });
  merge_pieces(pieces, a, false);
  if (tracing()) {
    intersection_list_print(points.head, g_debug_file, "intersection points");
    intersection_list_print(pieces.head, g_debug_file, "intersection pieces");
  }
  return join(points, pieces);
}

CurvePairPoint *spline_curve_self_intersect(SplineCurveData **holder) {
  if (holder == nullptr || *holder == nullptr || (*holder)->curve == nullptr) return nullptr;
  const SplineCurveData *a = *holder;
  if (tracing()) SplineCurveData::debug_print(a, "self-intersect", g_debug_file);
  // No copy is made here: the composite holds the holder's own curve and must let go of it before
  // it is destroyed.
  SplComposite *x = spl_ccurve_from_curve(a->curve);
  SplSelfIntersectRequest request{{0, 0}, g_resolution, x, nullptr};
  int status = 0;
  {
    SplParamToleranceScope scope(g_resolution / mid_speed(a));
    spl_ccurve_self_intersect(&request, &status);
  }
  // The composite only borrowed the holder's curve.
  x->first = nullptr;
  x->cursor = nullptr;
  x->count = 0;
  spl_ccurve_destroy(&x);
  if (status != 0) return nullptr;
  RecordList points, pieces;
  SplSelfMeeting *first = request.result;
  for (SplSelfMeeting *r = first; r != nullptr;) {
    const Point3 p(r->point[0], r->point[1], r->point[2]);
    SplSelfMeeting *next = r->next == first ? nullptr : r->next;
    // A stretch start takes the following record as its end. With none left it ends on itself, and
    // the zero-length piece is dropped further down.
    if (r->kind == SPL_SELF_STRETCH_START) {
      pieces.append(make_record(p, r->param_first, r->param_first, PAIR_COINCIDENT));
      const SplSelfMeeting *end = next != nullptr ? next : r;
      pieces.append(make_record(Point3(end->point[0], end->point[1], end->point[2]), end->param_first,
                                end->param_first, PAIR_COINCIDENT));
      if (next != nullptr) next = next->next == first ? nullptr : next->next;
    } else {
      // A crossing gives one record for each passage: parameters 0.2 and 0.7 become (0.2, 0.2) and
      // (0.7, 0.7) at the same point.
      points.append(make_record(p, r->param_first, r->param_first, PAIR_UNCLASSIFIED));
      points.append(make_record(p, r->param_second, r->param_second, PAIR_UNCLASSIFIED));
    }
    r = next;
  }
  for (SplSelfMeeting *r = first; r != nullptr;) {
    SplSelfMeeting *next = r->next == first ? nullptr : r->next;
    spl_self_meeting_free(&r);
    r = next;
  }
  // A closed curve meets itself at its seam, so both range ends are added. They go in at the head
  // so that they outlast any found records within tolerance of them.
  if (SplineCurveData::is_closed(a) != 0) {
    Interval range;
    SplineCurveData::param_range(range, a);
    Point3 start;
    SplineCurveData::start_point(start, a);
    CurvePairPoint *at_t1 = make_record(start, range.high, range.high, PAIR_UNCLASSIFIED);
    CurvePairPoint *at_t0 = make_record(start, range.low, range.low, PAIR_UNCLASSIFIED);
    at_t1->next = points.head;
    at_t0->next = at_t1;
    // In an empty list the range-end record is also the last one, and join needs it as the tail.
    if (points.head == nullptr) points.tail = at_t1;
    points.head = at_t0;
  }
  const double tol = g_direction_tolerance;
  drop_duplicates(points, [tol](const CurvePairPoint &p, const CurvePairPoint &q) {
    return std::fabs(p.param_a - q.param_a) <= tol;
  });
  // Pieces that shrank to a point go.
  RecordList kept;
  for (CurvePairPoint *s = pieces.head; s != nullptr;) {
    CurvePairPoint *e = s->next;
    // Read before append clears the end record's link.
    CurvePairPoint *next = e != nullptr ? e->next : nullptr;
    if (e == nullptr || std::fabs(s->param_a - e->param_a) <= tol) {
      delete s;
      delete e;
    } else {
      kept.append(s);
      kept.append(e);
    }
    s = next;
  }
  merge_pieces(kept, a, true);
  CurvePairPoint *list = join(points, kept);
  std::vector<CurvePairPoint *> records;
  for (CurvePairPoint *r = list; r != nullptr; r = r->next) records.push_back(r);
  if (records.empty()) return nullptr;
  // The sort moves only the pointers, so the links are rebuilt afterwards. A point inside a piece
  // lands between its ends: a piece 0.2 to 0.6 and a point at 0.4 give 0.2, 0.4, 0.6.
  curve_pair_point_sort(records.data(), 0, static_cast<int>(records.size()) - 1);
  for (size_t i = 0; i + 1 < records.size(); ++i) records[i]->next = records[i + 1];
  records.back()->next = nullptr;
  if (tracing()) intersection_list_print(records.front(), g_debug_file, "self-intersections");
  return records.front();
}

// Quicksort by param_a over lo to hi, both included; equal keys may change order. The middle
// record is the pivot, parked at lo while smaller ones gather in lo + 1 to last. The left part is
// sorted by recursion, the right by the loop. Keys 3, 1, 2 take pivot 1 to give 1, 3, 2, then
// pivot 3 to give 1, 2, 3.
void curve_pair_point_sort(CurvePairPoint *records[], int lo, int hi) {
  while (lo < hi) {
    std::swap(records[lo], records[(lo + hi) / 2]);
    int last = lo;
    for (int i = lo + 1; i <= hi; ++i)
      if (records[i]->param_a < records[lo]->param_a) std::swap(records[++last], records[i]);
    std::swap(records[lo], records[last]);
    curve_pair_point_sort(records, lo, last - 1);
    lo = last + 1;
  }
}
