#pragma once
// A point relation over a function given in code, for the tests of the root search.

#include <cmath>
#include <functional>

#include "pointeval/evaluation/point_relation.h"

namespace relation_fixture {

// f(t) with f' and f''; counts its evaluations.
class FunctionRelation final : public PointRelation {
 public:
  using Function = std::function<void(double t, double *value, double *first, double *second)>;
  explicit FunctionRelation(Function f_, double period_ = g_unset_double)
      : f(std::move(f_)), period_value(period_) {}

  PointRecord *evaluate(double t) override {
    ++evaluations;
    working.t = t;
    f(t, &working.value, &working.first, &working.second);
    working.flag = RECORD_SAMPLE;
    return &working;
  }
  double period() override { return period_value; }

  // A kept sample at t.
  PointRecord *sample(double t) { return keep_record(evaluate(t)); }

  Function f;
  double period_value;
  PointRecord working;
  int evaluations = 0;
};

// The polynomial with the given roots (repeated for multiple roots) and leading coefficient.
inline FunctionRelation::Function polynomial_with_roots(std::initializer_list<double> roots,
                                                        double scale = 1.0) {
  std::vector<double> r(roots);
  return [r, scale](double t, double *value, double *first, double *second) {
    // Value, first and second derivative of the product, factor by factor.
    double p = scale, d1 = 0.0, d2 = 0.0;
    for (const double root : r) {
      const double x = t - root;
      d2 = d2 * x + 2.0 * d1;
      d1 = d1 * x + p;
      p *= x;
    }
    *value = p;
    *first = d1;
    *second = d2;
  };
}

}  // namespace relation_fixture
