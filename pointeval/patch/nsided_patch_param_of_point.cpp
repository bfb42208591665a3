// The patch's point inversion is built with its domain queries in its own file; until then a
// patch refuses to invert a point rather than answer a wrong parameter.

#include "pointeval/patch/nsided_patch.h"
#include "runtime/error.h"
#include "runtime/message_codes.h"

Param2 *NSidedPatch::param_of_point(Param2 *, const Point3 *, const Param2 *) const {
  raise_error(MSG_PATCH_EVALUATION_FAILED);
}
