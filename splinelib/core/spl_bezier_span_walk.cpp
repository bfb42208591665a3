/*
 * Splits a private copy of a curve into Bezier spans and steps over those of positive length. The
 * constructor prepares the copy, next() sets the span's first node and interval, and point() and
 * weight() count from that node, so they need a next() that returned true.
 */
#include "splinelib/core/spl_bezier_span_walk.h"

namespace spl_detail {

BezierSpanWalk::BezierSpanWalk(const SplCurve *curve) {
  if (curve == nullptr || curve->degree < 1 || curve->first_node == nullptr) return;
  copy_ = spl_curve_copy(curve, nullptr, nullptr);
  if (copy_ == nullptr) return;
  spl_curve_to_bezier_spans(copy_);
}

BezierSpanWalk::~BezierSpanWalk() {
  if (copy_ != nullptr) spl_curve_destroy(&copy_);
}

bool BezierSpanWalk::next() {
  const int p = copy_->degree;
  for (;;) {
    if (!started_) {
      first_ = copy_->first_node;
      started_ = true;
    } else {
      // Neighbouring spans share a control point, so p links lead to the next one: degree 3 starts
      // at nodes 0, 3, 6.
      for (int i = 0; i < p && first_ != nullptr; ++i) first_ = first_->next;
    }
    if (first_ == nullptr || first_->next == nullptr) return false;
    // The span needs its last control point.
    SplCurveNode *last = first_;
    for (int i = 0; i < p && last != nullptr; ++i) last = last->next;
    if (last == nullptr || last->point == nullptr) return false;
    start_ = *first_->knot;
    end_ = *first_->next->knot;
    if (end_ > start_) return true;
  }
}

void BezierSpanWalk::point(int i, double *out) const {
  const SplCurveNode *node = first_;
  for (int k = 0; k < i; ++k) node = node->next;
  const int d = copy_->dimension;
  // Only the -1 layout stores coordinates multiplied by the weight; they are divided back here.
  const double w = copy_->rational == -1 ? node->point[d] : 1.0;
  for (int k = 0; k < d; ++k) out[k] = node->point[k] / w;
}

double BezierSpanWalk::weight(int i) const {
  if (copy_->rational == 0) return 1.0;
  const SplCurveNode *node = first_;
  for (int k = 0; k < i; ++k) node = node->next;
  return node->point[copy_->dimension];
}

}  // namespace spl_detail
