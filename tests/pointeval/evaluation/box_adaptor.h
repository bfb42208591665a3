#pragma once
// A test adaptor for surfaces whose own adaptor is not at hand, and a spline surface held with it.

#include "geometry/spline/spline_surface_def.h"
#include "pointeval/evaluation/surface_adaptor.h"
#include "pointeval/evaluation/surface_split_node.h"
#include "spline/surfaces/spline_surface_data.h"

namespace pointeval_fixture {

// An adaptor over a spline surface's own box whose domain has no boundary to test against:
// enough for the point cache and the projection, which read the surface, the box, the
// periodicity and the split tree.
class BoxAdaptor final : public SurfaceAdaptor {
 public:
  using SurfaceAdaptor::SurfaceAdaptor;
  SurfaceSplitNode *build_split_tree(const Box3 *) override {
    const SplineSurfaceData *spline = static_cast<const SplineSurfaceDef *>(surface)->spline();
    double fit_error = 0.0;
    return split_tree = new SurfaceSplitNode(
               SplineSurfaceData::subsurface(spline, &box, 0.0, &fit_error));
  }
  int boundary_count() const override { return 0; }
  LinearParamMap *boundary(int) override { return nullptr; }
  void boundary_offsets(ParamVec2 *, ParamVec2 *, SurfacePoint *) override {}
  int boundary_of_point(int *, int *, SurfacePoint *, double) override { return 0; }
  int on_boundary(int, SurfacePoint *, double) override { return 0; }
  int is_strictly_inside(SurfacePoint *, double) override { return 1; }
  int is_outside(SurfacePoint *, double) override { return 0; }
};

// A spline surface definition with its adaptor over the whole box.
struct SplineCase {
  explicit SplineCase(SplineSurfaceData *data) : surface(data), adaptor(&surface, nullptr) {}
  SplineSurfaceDef surface;
  BoxAdaptor adaptor;
};

}  // namespace pointeval_fixture
