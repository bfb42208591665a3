// Coincident boundary stretches of a surface pair.

#include "pointeval/coincident_stretch.h"

#include "geometry/curves/curve_def.h"
#include "geometry/spline/spline_curve_def.h"
#include "runtime/tolerance.h"

namespace {

bool spline_empty(const CurveDef *curve) {
  return static_cast<const SplineCurveDef *>(curve)->implementation() == nullptr;
}

}  // namespace

// Gives the part of *rest before t to the caller, who then owns it, and leaves the remainder in
// *rest; either can end up null.
CurveDef *split_off_piece(CurveDef **rest, const Interval &range, double t, const Point3 *at) {
  CurveDef *curve = *rest;
  if (curve == nullptr) return nullptr;
  if (curve->kind() == CURVE_SPLINE) {
    CurveDef *piece = curve->split_at(t, at);
    if (piece != nullptr && spline_empty(piece)) {
      delete piece;
      piece = nullptr;
    }
    if (spline_empty(curve)) {
      delete curve;
      *rest = nullptr;
    }
    return piece;
  }
  // Other kinds carry no range, so both parts are the full curve. For a range of 0 to 10, t = 0
  // yields no piece, t = 10 hands over the curve itself, and t = 4 returns a clone.
  if (t <= range.low + g_direction_tolerance) return nullptr;
  if (t >= range.high - g_direction_tolerance) {
    *rest = nullptr;
    return curve;
  }
  return curve->clone();
}
