// Lines and ellipses against spline surfaces: the bounded piece becomes an exact spline, which
// meets the surface through the spline curve routine; the records are brought back to the line's
// or ellipse's own parameter and refined on the exact curve.

#include <cmath>

#include "curveint/csi_hit_lists.h"
#include "curveint/csi_refine_hits.h"
#include "curveint/csi_spline_routines.h"
#include "curveint/spline_curve_surface_intersect.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/spline/curve_def_approximate.h"
#include "geometry/spline/spline_surface_def.h"
#include "runtime/values/interval.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"

namespace {

// The tolerance the spline copies are asked for: lines and ellipses have exact copies.
constexpr double SPLINE_COPY_TOLERANCE = 0.0;

// Destroys the spline copy of a curve however the search ends.
struct SplineCopy {
  SplineCurveData *data;
  ~SplineCopy() { spl_host_curve_holder_destroy(&data); }
};

// Each record moved to the curve's own parameter of its position, its range moved with it.
template <typename Map>
void reparameterise(IntersectionPoint *list, Map own_param) {
  for (IntersectionPoint *r = list; r != nullptr; r = r->next) {
    const double shift = own_param(r) - r->parameter;
    r->parameter += shift;
    r->range_low += shift;
    r->range_high += shift;
  }
}

// The spline copy of the piece over range against the surface inside box.
IntersectionPoint *spline_copy_hits(const CurveDef *curve, const Interval &range, const SplineSurfaceDef *surface,
                                    const Box3 *box) {
  SplineCopy copy{curve_def_approximate(curve, range, SPLINE_COPY_TOLERANCE, nullptr)};
  return spline_curve_surface_intersect(copy.data, surface, surface->fit_tolerance(), box);
}

}  // namespace

// The share of the surface box's largest side by which a line's piece is widened at each end.
constexpr double CSI_LINE_PIECE_MARGIN = 0.01;

IntersectionPoint *csi_line_spline(const LineDef *line, const SplineSurfaceDef *surface, CurveBounds *bounds,
                                   const Box3 *box) {
  csi_classify_bound_ends(bounds, box, surface);
  if (!bounds->start.bounded() || !bounds->end.bounded()) {
    Box3 surface_box, limit;
    surface->box_within(&surface_box, nullptr, nullptr);
    const Box3 *reach = box3_intersect(limit, box, &surface_box);
    Interval inside;
    line->param_range(&inside, reach);
    if (inside.is_empty()) return nullptr;
    // A surface box flat across the line leaves a piece of no length, which cannot be made a
    // spline, or one lying wholly within the resolution of the surface, which reads as running in
    // it: widen the piece by a share of the box's size, beyond which the surface has no point.
    const double size = std::fmax(surface_box.x.high - surface_box.x.low,
                                  std::fmax(surface_box.y.high - surface_box.y.low,
                                            surface_box.z.high - surface_box.z.low));
    const double margin = (g_resolution + CSI_LINE_PIECE_MARGIN * size) / std::fabs(line->scale);
    inside = Interval(inside.low - margin, inside.high + margin);
    if (bounds->start.bounded() && bounds->start.parameter > inside.high) return nullptr;
    if (bounds->end.bounded() && bounds->end.parameter < inside.low) return nullptr;
    if (!bounds->start.bounded()) bounds->start.parameter = inside.low;
    if (!bounds->end.bounded()) bounds->end.parameter = inside.high;
  }
  const Interval piece(bounds->start.parameter, bounds->end.parameter);
  Box3 piece_box;
  if (box == nullptr) line->box_over(&piece_box, &piece, nullptr);
  HitList list(spline_copy_hits(line, piece, surface, box != nullptr ? box : &piece_box));
  reparameterise(list.head, [line](const IntersectionPoint *r) { return line->param_of_point(&r->position, nullptr); });
  list.head = csi_spline_curve_core(list.release(), line, surface, surface->fit_tolerance());
  return csi_clip_to_box(csi_clip_to_bounds(list.release(), bounds, 0.0), box);
}

IntersectionPoint *csi_ellipse_spline(const EllipseDef *ellipse, const SplineSurfaceDef *surface,
                                      CurveBounds *bounds, const Box3 *box) {
  csi_classify_bound_ends(bounds, box, surface);
  const Interval piece = csi_bounded_params(ellipse, bounds);
  Interval range;
  ellipse->param_range(&range, nullptr);
  Box3 piece_box;
  if (box == nullptr) ellipse->box_over(&piece_box, &piece, nullptr);
  HitList list(spline_copy_hits(ellipse, piece, surface, box != nullptr ? box : &piece_box));
  const double period = ellipse->period();
  reparameterise(list.head, [&](const IntersectionPoint *r) {
    const double t = ellipse->param_of_point(&r->position, nullptr);
    return t < range.low - 1.0 ? t + period : t;
  });
  list.head = csi_spline_curve_core(list.release(), ellipse, surface, surface->fit_tolerance());
  return csi_clip_to_box(csi_clip_to_bounds(list.release(), bounds, period), box);
}
