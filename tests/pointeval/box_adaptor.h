#pragma once
// A test adaptor for surfaces whose own adaptor is not at hand.

#include "pointeval/surface_adaptor.h"

namespace pointeval_fixture {

// An adaptor over the surface's own box whose domain has no boundary to test against: enough
// for the point cache, which reads only the surface, the box and the periodicity.
class BoxAdaptor final : public SurfaceAdaptor {
 public:
  using SurfaceAdaptor::SurfaceAdaptor;
  int boundary_count() const override { return 0; }
  LinearParamMap *boundary(int) override { return nullptr; }
  void boundary_offsets(ParamVec2 *, ParamVec2 *, SurfacePoint *) override {}
  int boundary_of_point(int *, int *, SurfacePoint *, double) override { return 0; }
  int on_boundary(int, SurfacePoint *, double) override { return 0; }
  int is_strictly_inside(SurfacePoint *, double) override { return 1; }
  int is_outside(SurfacePoint *, double) override { return 0; }
};

}  // namespace pointeval_fixture
