#pragma once
// The spline forms a sweep builds its swept surfaces from: a half-edge's curve as a spline in its
// direction of use, and the path spline and orientation curve that a path copy's frame attribute
// caches for every side face of one segment.

#include "runtime/values/interval.h"
#include "runtime/values/vector_types.h"

#include <memory>

class CurveDef;
class Edge;
class HalfEdge;
class SurfaceDef;
class SweepFrameAttribute;
struct SplineCurveData;
struct SplineSurfaceData;

// Tolerance of a half-edge's spline form; lines, ellipses and splines convert exactly.
inline constexpr double k_sweep_spline_tolerance = 1.0e-7;
// Path splines of elliptic paths are refitted to this fraction of the fit tolerance, so that what
// is swept along them stays within it.
inline constexpr double k_sweep_refit_factor = 0.1;

// The edge's parameters at its start and end vertex, both negated for an edge against its curve:
// the curve's parameters there.
void sweep_edge_params(const Edge *edge, double *t0, double *t1);

// 1 when the half-edge runs against its edge's curve.
int half_edge_against_curve(const HalfEdge *half_edge);

// The half-edge's curve definition, or null.
const CurveDef *half_edge_definition(const HalfEdge *half_edge);

// A copy of the half-edge's curve definition running the way the half-edge does (every kind
// reverses by t -> -t); null without a curve. The caller owns it.
CurveDef *half_edge_curve_def(const HalfEdge *half_edge);

// A copy of the half-edge's curve running the way the half-edge does, with the half-edge's
// parameter interval on it.
struct HalfEdgeCurveCopy {
  std::unique_ptr<CurveDef> curve;
  Interval range;
};
HalfEdgeCurveCopy half_edge_curve_copy(const HalfEdge *half_edge);

// The half-edge's curve between its edge's ends as a new spline running in the half-edge's
// direction of use; null where the curve has no spline form.
SplineCurveData *half_edge_spline(const HalfEdge *half_edge);

// The frame attribute of a path copy, or null.
SweepFrameAttribute *sweep_frame_of(const HalfEdge *path);

// A spline a builder works with: one it made (destroyed with this) or one the frame caches.
class SweepSpline {
 public:
  SweepSpline() = default;
  SweepSpline(SplineCurveData *data, bool owned) : data_(data), owned_(owned) {}
  ~SweepSpline();
  SweepSpline(SweepSpline &&other) noexcept;
  SweepSpline &operator=(SweepSpline &&other) noexcept;
  SweepSpline(const SweepSpline &) = delete;
  SweepSpline &operator=(const SweepSpline &) = delete;

  SplineCurveData *get() const { return data_; }

 private:
  SplineCurveData *data_ = nullptr;
  bool owned_ = false;
};

// The path spline: the frame's cached one, else the path's spline form, cached in the frame when
// there is one. The form is refitted (to a non-rational spline) for an elliptic path, and for a
// rational one too with refit_rational set.
SweepSpline sweep_path_spline(const HalfEdge *path, SweepFrameAttribute *frame, bool refit_rational);

// The curve that orients a moving frame along the path: the path moved by -normal and twisted
// about its tangent by twist (radians, growing along the parameter); the frame's cached one, else
// made and cached. Null when it cannot be made.
SweepSpline sweep_orientation_curve(const SplineCurveData *path, SweepFrameAttribute *frame, const Vector3 &normal,
                                    double twist);

// The profile swept along the path with a moving frame: the frame's prepared surface when it
// holds one (taken over), else a new spline surface. The frame's second axis is -normal, the side
// the orientation curve runs on; a plane path polygon gives it by its own normal (which normal
// must then be), a straight one takes it from normal when hand_normal is set. Null when the sweep
// fails.
SurfaceDef *sweep_moving_frame(const SplineCurveData *profile, SplineCurveData *path, SweepFrameAttribute *frame,
                               const UnitVector3 &normal, double twist, bool hand_normal);

// The spline surface of the profile swept along the path with the orientation curve made for
// normal, the frame's second axis -normal as in sweep_moving_frame; null when the sweep fails.
SplineSurfaceData *sweep_oriented(const SplineCurveData *profile, SplineCurveData *path,
                                  const SplineCurveData *orientation, const UnitVector3 &normal, bool hand_normal);

// Destroys the prepared surface the frame holds: the side face gets another surface.
void sweep_frame_drop_prepared(SweepFrameAttribute *frame);

// Stores surface as the frame's prepared surface, destroying an older one.
void sweep_frame_prepare(SweepFrameAttribute *frame, SurfaceDef *surface);
