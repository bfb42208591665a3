/*
 * Turns half-edges into curves and splines that run in the half-edge's own direction, and builds
 * moving-frame surfaces from them. When the path has a SweepFrameAttribute, its path spline and
 * orientation curve are stored there on first use and borrowed by later calls; without one, the
 * returned SweepSpline owns the curve and destroys it. A surface prepared on the frame is handed
 * out once, and its ownership goes with it.
 */
#include "sweep/sweep_splines.h"

#include <utility>

#include "geometry/curves/curve_def.h"
#include "geometry/entities/sweep_frame_attribute.h"
#include "geometry/spline/curve_def_approximate.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/surface_def.h"
#include "model/attributes/attribute.h"
#include "model/topology/curve_entity.h"
#include "model/topology/edge.h"
#include "model/topology/half_edge.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"

void sweep_edge_params(const Edge *edge, double *t0, double *t1) {
  Interval range;
  edge->compute_param_range(&range);
  *t0 = range.low;
  *t1 = range.high;
  // An edge that runs against its curve has negated parameters, so they are turned back to the
  // curve's own. A range [2,5] gives t0 = -2 and t1 = -5: t0 still belongs to the edge's start,
  // and the pair descends.
  if (edge->sense == 1) {
    *t0 = -*t0;
    *t1 = -*t1;
  }
}

// Two reversals cancel: a reversed half-edge on a reversed edge runs with the curve and gives 0.
int half_edge_against_curve(const HalfEdge *half_edge) { return half_edge->sense != half_edge->edge->sense ? 1 : 0; }

const CurveDef *half_edge_definition(const HalfEdge *half_edge) {
  const Edge *edge = half_edge->edge;
  return edge != nullptr && edge->curve != nullptr ? edge->curve->definition() : nullptr;
}

namespace {

// The curve's interval between the edge's ends, increasing along the curve.
Interval edge_curve_interval(const Edge *edge) {
  double t0 = 0.0, t1 = 0.0;
  sweep_edge_params(edge, &t0, &t1);
  return Interval(t0, t1);
}

}  // namespace

CurveDef *half_edge_curve_def(const HalfEdge *half_edge) {
  const CurveDef *curve = half_edge_definition(half_edge);
  if (curve == nullptr) return nullptr;
  // The copy is what gets reversed, so the curve shared through the edge stays as it is.
  CurveDef *copy = curve->clone();
  if (half_edge_against_curve(half_edge) != 0) copy->reverse();
  return copy;
}

HalfEdgeCurveCopy half_edge_curve_copy(const HalfEdge *half_edge) {
  HalfEdgeCurveCopy copy;
  copy.curve.reset(half_edge_curve_def(half_edge));
  if (copy.curve == nullptr) return copy;
  copy.range = edge_curve_interval(half_edge->edge);
  // Reversing a curve negates its parameter, so the interval is mirrored and its ends swapped to
  // stay increasing: [2,5] becomes [-5,-2].
  if (half_edge_against_curve(half_edge) != 0) copy.range = Interval(-copy.range.high, -copy.range.low);
  return copy;
}

SplineCurveData *half_edge_spline(const HalfEdge *half_edge) {
  const CurveDef *curve = half_edge_definition(half_edge);
  if (curve == nullptr) return nullptr;
  SplineCurveData *spline =
      curve_def_approximate(curve, edge_curve_interval(half_edge->edge), k_sweep_spline_tolerance, nullptr);
  // The spline is made in the curve's direction over the curve's interval and only then reversed,
  // so the interval needs no mirroring here.
  if (spline != nullptr && half_edge_against_curve(half_edge) != 0) SplineCurveData::reverse(spline);
  return spline;
}

SweepFrameAttribute *sweep_frame_of(const HalfEdge *path) {
  return static_cast<SweepFrameAttribute *>(find_attribute_of_class(path, g_type_sweep_frame_attribute));
}

SweepSpline::~SweepSpline() {
  if (owned_) spl_host_curve_holder_destroy(&data_);
}

SweepSpline::SweepSpline(SweepSpline &&other) noexcept
    : data_(std::exchange(other.data_, nullptr)), owned_(std::exchange(other.owned_, false)) {}

SweepSpline &SweepSpline::operator=(SweepSpline &&other) noexcept {
  if (this != &other) {
    if (owned_) spl_host_curve_holder_destroy(&data_);
    data_ = std::exchange(other.data_, nullptr);
    owned_ = std::exchange(other.owned_, false);
  }
  return *this;
}

SweepSpline sweep_path_spline(const HalfEdge *path, SweepFrameAttribute *frame, bool refit_rational) {
  // A stored curve is returned whatever refit_rational says, so the first call for a frame settles
  // its form.
  if (frame != nullptr && frame->curve_a != nullptr) return SweepSpline(frame->curve_a, false);
  SplineCurveData *spline = half_edge_spline(path);
  const CurveDef *curve = half_edge_definition(path);
  const bool elliptic = curve != nullptr && curve->kind() == CURVE_ELLIPSE;
  // The spline of an elliptic path is refitted in every case, that of another path only on request
  // and when rational.
  if (spline != nullptr && (elliptic || (refit_rational && SplineCurveData::is_rational(spline) != 0))) {
    SplineCurveData *refitted = SplineCurveData::refit(spline, g_fit_tolerance * k_sweep_refit_factor);
    spl_host_curve_holder_destroy(&spline);
    spline = refitted;
  }
  // Without a frame the result owns its spline. With one, the frame keeps it and the result only
  // borrows it, so it must not outlive the frame's curve.
  if (spline == nullptr || frame == nullptr) return SweepSpline(spline, true);
  frame->set_curve_a(spline);
  return SweepSpline(spline, false);
}

SweepSpline sweep_orientation_curve(const SplineCurveData *path, SweepFrameAttribute *frame, const Vector3 &normal,
                                    double twist) {
  // A stored orientation curve is used without comparing normal or twist, so one frame serves one
  // choice of both.
  if (frame != nullptr && frame->curve_b != nullptr) return SweepSpline(frame->curve_b, false);
  SplineCurveData *curve = SplineCurveData::apply_vector_op(path, normal.x, normal.y, normal.z, twist);
  if (curve == nullptr || frame == nullptr) return SweepSpline(curve, true);
  frame->set_curve_b(curve);
  return SweepSpline(curve, false);
}

SurfaceDef *sweep_moving_frame(const SplineCurveData *profile, SplineCurveData *path, SweepFrameAttribute *frame,
                               const UnitVector3 &normal, double twist, bool hand_normal) {
  // The frame's pointer is cleared as the surface goes to the caller, so a second call builds a
  // new one and no two callers own the same surface.
  if (frame != nullptr && frame->surface_def != nullptr) return std::exchange(frame->surface_def, nullptr);
  if (profile == nullptr || path == nullptr) return nullptr;
  const SweepSpline orientation = sweep_orientation_curve(path, frame, normal, twist);
  if (orientation.get() == nullptr) return nullptr;
  SplineSurfaceData *swept = sweep_oriented(profile, path, orientation.get(), normal, hand_normal);
  return swept != nullptr ? new SplineSurfaceDef(swept) : nullptr;
}

SplineSurfaceData *sweep_oriented(const SplineCurveData *profile, SplineCurveData *path,
                                  const SplineCurveData *orientation, const UnitVector3 &normal, bool hand_normal) {
  UnitVector3 second_axis;
  unit3_neg(second_axis, normal);
  // The second axis is passed only when hand_normal is set; otherwise the orientation curve alone
  // guides the sweep.
  return SplineSurfaceData::sweep_with_guide(profile, path, orientation, hand_normal ? &second_axis : nullptr);
}

void sweep_frame_drop_prepared(SweepFrameAttribute *frame) {
  if (frame == nullptr) return;
  // The pointer is cleared as part of the delete, so the frame keeps no reference to a deleted
  // surface.
  delete std::exchange(frame->surface_def, nullptr);
}

void sweep_frame_prepare(SweepFrameAttribute *frame, SurfaceDef *surface) {
  // The frame takes ownership of surface. It must not be null here, and surface must not be the
  // one it already holds, because that one is deleted first.
  sweep_frame_drop_prepared(frame);
  frame->surface_def = surface;
}
