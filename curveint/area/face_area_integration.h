#pragma once
// Per-surface-kind area integration of one face: Green's theorem in a chart of the surface turns
// the area integral into integrals along every half-edge of every loop, in closed form where the
// curve and surface allow it and otherwise by the adaptive Simpson rule of integrate_along_edge.
// The surface definition handed in is the face's own, already reversed for a reversed face; the
// tolerance is absolute (area units). Each routine's error out receives the sum of the error
// estimates of the numerically integrated edges (0.0 when every edge had a closed form).
#include "curveint/area/area_moments.h"
#include "runtime/values/interval.h"
#include "runtime/values/param2.h"
#include "runtime/values/vector_types.h"

class ConeDef;
class CurveDef;
class Face;
class ParamCurveDef;
class PlaneDef;
class SurfaceDef;
class TraceOption;

// Shared with the accuracy loop: level 20 the Simpson refinements, 30 each face and pass.
extern TraceOption trace_area_properties;

// The frame the integrands measure in (root, first and second axis).
struct AreaFrame {
  Point3 root;
  Vector3 first_axis;
  Vector3 second_axis;
};

enum AreaSamplePosition : int {
  AREA_AT_START = 0,
  AREA_INSIDE = 1,
  AREA_AT_END = 2,
};

// One sample of a curve element: the point C(t), its derivative C'(t), the parameter curve's
// (u, v) at t ((0, 0) without one), where t lies in the interval and the tolerance per unit
// parameter. An integrand that is itself a numerical integral raises *inner_error to its own
// error estimate (per unit parameter) when that is larger.
struct AreaSample {
  Point3 point;
  Vector3 derivative;
  Param2 uv;
  const SurfaceDef *surface;
  const AreaFrame *frame;
  int position;
  double tolerance;
  double *inner_error;
};

// The moments per unit parameter: times dt, the contribution of the curve element.
using AreaIntegrand = AreaMoments (*)(const AreaSample &sample);

// Composite Simpson rule with doubling, 4 to 4096 panels, stopping from 8 panels on once the
// error estimate is below tolerance; without convergence the last estimate and its error are
// returned. error receives the last error estimate, plus the interval's length times the largest
// error an integrand reported of its own inner rule. param_curve (may be null) runs with curve
// over the same parameters and gives each sample its (u, v).
AreaMoments *integrate_along_edge(AreaMoments *out, const CurveDef *curve,
                                  const ParamCurveDef *param_curve, const Interval *range,
                                  const SurfaceDef *surface, const AreaFrame *frame,
                                  AreaIntegrand integrand, double tolerance, double *error);

// How one kind integrates an edge's curve, copied in the half-edge's direction over range: a
// closed form when it has one for the curve (true), else false for the numerical rule.
using AreaClosedForm = bool (*)(AreaMoments *out, const CurveDef *curve, const Interval &range,
                                const SurfaceDef *surface, const AreaFrame &frame);

// Where a chart's integrand jumps along a curve (its angle passing the seam): the ascending
// parameters strictly inside range, at most AREA_MAX_CUTS of them, written to cuts; answers their
// count.
constexpr int AREA_MAX_CUTS = 16;
using AreaSeamCuts = int (*)(const CurveDef *curve, const Interval &range, const AreaFrame &frame,
                             double cuts[AREA_MAX_CUTS]);

// The walk over every half-edge of every loop of the face, edges without curve skipped: the
// closed form (may be null) or integrate_along_edge with the integrand, over the pieces between
// the seam cuts (seam_cuts may be null), summed into out, the numerical error estimates into
// error. On a surface that needs parameter curves every half-edge
// must have one (13005), and each is moved by whole periods to join the one before it, so that
// the integrand's guesses follow the loop across a periodic seam.
void integrate_face_boundary(AreaMoments *out, Face *face, const SurfaceDef *surface,
                             const AreaFrame &frame, AreaClosedForm closed_form,
                             AreaSeamCuts seam_cuts, AreaIntegrand integrand, double tolerance,
                             double *error);

// Frame outputs may be null.
AreaMoments *face_area_plane(AreaMoments *out, Face *face, const PlaneDef *plane, double tolerance,
                             double *error, Point3 *root, Vector3 *first_axis,
                             Vector3 *second_axis);
AreaMoments *face_area_cone(AreaMoments *out, Face *face, const ConeDef *cone, double tolerance,
                            double *error, Point3 *root, Vector3 *first_axis,
                            Vector3 *second_axis);

AreaMoments area_plane_integrand(const AreaSample &sample);
AreaMoments area_cone_integrand(const AreaSample &sample);
// Exact moments of the segment between the frame points (x0, y0) and (x0 + dx, y0 + dy).
AreaMoments area_plane_line(double x0, double y0, double dx, double dy);
// Exact moments of centre + cos s A + sin s B for s from s0 to s1, all in frame coordinates
// (the centre's relative to the root).
AreaMoments area_plane_ellipse(const double centre[2], const double major[2], const double minor[2],
                               double s0, double s1);
