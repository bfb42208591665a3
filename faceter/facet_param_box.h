#pragma once
// FacetParamBox: a rectangle of the parameter plane as the faceter core keeps it, four plain
// doubles. A box whose umin is above its umax is empty.

#include "platform/kernel_export.h"

KERNEL_EXPORT_BEGIN

struct FacetParamBox {
  double umin, umax, vmin, vmax;
};

inline int fct_param_box_empty(const FacetParamBox &box) {
  return box.umin > box.umax || box.vmin > box.vmax ? 1 : 0;
}

KERNEL_EXPORT_END
