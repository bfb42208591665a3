#pragma once
// Search cells of the surface-pair problem's start-point search: a pair of split-tree leaves of
// the two surfaces whose space boxes overlap, with the boxes in both surfaces' parameters; and the
// helpers that place a start in a cell and test a found point against the domain's sides.

#include "pointeval/local_models/domain_cell.h"
#include "runtime/values/box3.h"
#include "runtime/values/param2.h"
#include "runtime/values/param_box.h"

class Conic2;
class SplineSurfaceData;
class SurfaceAdaptor;
class SurfaceDef;
class SurfacePoint;

// The whole normalised domain, the unit square.
extern const ParamBox g_domain_cell_box;
// The hint that asks an analytic surface for its parameters without a guess.
extern const Param2 g_unset_param_hint;
// A gradient no longer than this counts as vanishing.
extern const double g_flat_gradient_limit;

class SearchCell final : public DomainCell {
 public:
  using DomainCell::DomainCell;

  int wants_singular_search() const override { return singular; }
  void box(ParamBox *out) const override { *out = normalised_box; }
  // Both pair points, in their principal periods, inside their surfaces' boxes.
  int contains(Conic2 *p) const override;

  ParamBox normalised_box;  // the first surface's box, normalised
  ParamBox first_box;       // in the first surface's own parameters
  ParamBox second_box;      // in the second surface's own parameters
  Box3 space_box;           // the overlap of the two leaves' boxes
  int singular = 0;
};

// A split node's box (in its spline piece's parameters) in the surface's own parameters.
ParamBox map_node_box_to_surface(const SurfaceDef *surface, SplineSurfaceData *piece,
                                 const ParamBox &node_box);
// Sets p's parameters to the sample of the box nearest the space box (the first one within
// g_resolution of it).
void start_point_in_cell(SurfacePoint *p, const Box3 *space_box, const ParamBox *param_box);
// 1 when the conic's linear part and its whole second-order value vanish at the offset (x, y)
// from its origin.
int conic_vanishes_at_offset(const Conic2 *conic, const ParamVec2 &offset);
// 1 when the conic's gradient is no longer than g_flat_gradient_limit.
int conic_gradient_negligible(const Conic2 *conic);
