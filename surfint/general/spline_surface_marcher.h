#pragma once
// SplineSurfaceMarcher: the surface marcher of the surface-pair march problem. For every active
// spline side it keeps its own copy of the surface with a box around it, and whenever a box is
// cut it splits that copy along the cut, so that each half works with the piece of surface over
// its own parameter box: the piece's box prunes the march, its normal cone chooses the start
// points (SurfacePairMarchProblem::start_point) and it is what the other side's lines are cut
// with.

#include "surfint/marching/surface_marcher.h"

class SplineSurfaceMarcher final : public SurfaceMarcher {
 public:
  // The top-level box of the problem, with a clone and its box for each active spline side.
  explicit SplineSurfaceMarcher(MarchProblem *problem_);
  ~SplineSurfaceMarcher() override = default;

  // Cuts as the base does (direction = 2 x side + 0 for u, 1 for v) into two spline marchers,
  // then hands the patches on: the cut side's patch split at value (in u the part below to the
  // first child, in v the part above), the other side's patch to the first child and a clone of it
  // to the second. A patch periodic in the cut direction is restricted to each child's box.
  void split(int direction, double value) override;

 private:
  // A half of parent: its side blocks without patches.
  explicit SplineSurfaceMarcher(SplineSurfaceMarcher *parent_);
};
