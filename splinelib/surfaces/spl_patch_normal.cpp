// Unit normal callbacks on patches: derivatives into a grid, then the normal from them.

#include <cmath>

#include "splinelib/spline_library.h"

namespace {

// The evaluators write into the grid at corner, and du and dv are read straight afterwards, so the
// caller must have them point at that grid's first derivatives.
int patch_normal(void *context, int order) {
  auto *x = static_cast<SplPatchNormalContext *>(context);
  if (x == nullptr || x->surface == nullptr || x->uv == nullptr || x->corner == nullptr ||
      x->du == nullptr || x->dv == nullptr || x->normal == nullptr)
    return 0;
  SplSurface *p = x->surface;
  if (p->form == SPL_FORM_POWER || p->form == SPL_FORM_POWER_UNIT)
    spl_surf_derivatives(x->uv[0], x->uv[1], order, order, p, x->corner);
  else
    spl_surf_eval_grid_at_cursor(x->uv[0], x->uv[1], order, order, p, x->corner);
  spl_vec_cross3(x->du, x->dv, x->normal);
  double len = spl_vec_length(x->normal, 3);
  // Parallel or vanishing derivatives give no direction. The return of 0 leaves the unscaled cross
  // product in normal.
  if (len <= g_spl_tol_numeric) return 0;
  spl_vec_scale(1.0 / len, x->normal, x->normal, 3);
  return 1;
}

}  // namespace

int spl_surf_patch_normal_cb(void *context) { return patch_normal(context, 1); }

int spl_surf_patch_normal_d2_cb(void *context) { return patch_normal(context, 2); }
