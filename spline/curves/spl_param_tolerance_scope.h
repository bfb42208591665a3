#pragma once
// Sets the spline library's parameter tolerance for the lifetime of the scope and puts the
// kernel's value back afterwards, also when an error unwinds through the call.

#include "splinelib/spline_library.h"

class SplParamToleranceScope {
 public:
  explicit SplParamToleranceScope(double tolerance)
      : saved_(g_spl_tol_param), saved_sq_(g_spl_tol_param_sq) {
    g_spl_tol_param = tolerance;
    g_spl_tol_param_sq = tolerance * tolerance;
  }
  ~SplParamToleranceScope() {
    g_spl_tol_param = saved_;
    g_spl_tol_param_sq = saved_sq_;
  }
  SplParamToleranceScope(const SplParamToleranceScope &) = delete;
  SplParamToleranceScope &operator=(const SplParamToleranceScope &) = delete;

 private:
  double saved_;
  double saved_sq_;
};
