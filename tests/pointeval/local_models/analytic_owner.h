#pragma once
// A found-point set whose points are the exact local conics of an analytic function f(u, v): at
// each origin the coefficients are f, its gradient and its second derivatives there.

#include <functional>

#include "pointeval/local_models/found_point_set.h"

struct AnalyticDerivatives {
  double f, fu, fv, fuu, fuv, fvv;
};

class AnalyticOwner : public FoundPointSet {
 public:
  explicit AnalyticOwner(std::function<AnalyticDerivatives(double, double)> function)
      : f(std::move(function)) {}

  Conic2 *point_at(const Param2 &at) override {
    ++evaluations;
    const AnalyticDerivatives d = f(at.u, at.v);
    working.set(d.f, d.fu, d.fv, d.fuu, d.fuv, d.fvv, at);
    return &working;
  }

  std::function<AnalyticDerivatives(double, double)> f;
  Conic2 working;
  int evaluations = 0;
};

// A set that is never asked for points: for the bookkeeping tests.
class ListOnlySet : public FoundPointSet {
 public:
  Conic2 *point_at(const Param2 &) override { return nullptr; }
};
