// The pair routines not built yet. Each raises 2001, the work not done, rather than answering no
// intersection, which a caller could not tell from surfaces that truly miss; the closed-form,
// traced or marched routine of its pair of kinds replaces its line here in surfint/.
#include "runtime/error.h"
#include "runtime/message_codes.h"
#include "surfint/ssi_pair_routines.h"

namespace {

SurfaceIntersection *pair_not_built() {
  raise_error(MSG_OPERATION_FAILED);
  return nullptr;
}

}  // namespace

SurfaceIntersection *ssi_cone_sphere(const ConeDef *, const SphereDef *, int, const Box3 *) { return pair_not_built(); }
SurfaceIntersection *ssi_torus_torus(const TorusDef *, const TorusDef *, const Box3 *) { return pair_not_built(); }
