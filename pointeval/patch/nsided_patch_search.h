#pragma once
// NSidedPatchSearch: the found-point set with which an n-sided patch finds where its height along
// one direction is stationary. Its one point object is the second-order expansion of the height
// S . d about the requested parameters, so the conic searches' singular point is a stationary
// point of the height.

#include "pointeval/local_models/found_point_set.h"
#include "runtime/values/param_box.h"
#include "runtime/values/vector_types.h"

class NSidedPatch;

// The square of the parameter plane searched for stationary heights: it holds the domain of
// every side count from 3 (whose corners reach radius 2) to the side-count limit.
constexpr double g_patch_search_square_low = -2.5;
constexpr double g_patch_search_square_high = 2.5;

class NSidedPatchSearch final : public FoundPointSet {
 public:
  // The patch is not owned; the box is copied.
  NSidedPatchSearch(const NSidedPatch *patch, const ParamBox *box);
  // The expansion of the height about uv, valid until the next request.
  Conic2 *point_at(const Param2 &uv) override;
  // Studies the height along direction from now on; the expansion about start.
  Conic2 *start_along(const UnitVector3 &direction, const Param2 &start);

  UnitVector3 direction;
  Conic2 conic;
  const NSidedPatch *patch;
  ParamBox box;
};
