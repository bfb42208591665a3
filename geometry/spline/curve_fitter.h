#pragma once
// CurveFitter: the base of the fitters that turn sample points of a curve, known exactly only
// through a refinement that moves a point onto it (the meeting line of two surfaces, the
// projection of a curve onto a surface), into a 3-D spline and one parameter-space spline per
// surface. The derived class refines samples (refine_sample) and makes the implementation from
// the fit (make_impl); SplineCurveDef::from_source runs both.
//
// The fit is a C1 cubic through the refined samples and their directions, and the
// parameter-space cubics lie on the same knots. A sample that does not settle is dropped and the
// curve breaks there, as it does where the sense of the refined directions turns; the runs on
// either side are extended by halving toward the break. piece_interval lists the usable runs.

#include <vector>

#include "runtime/values/box3.h"
#include "runtime/values/interval.h"
#include "runtime/values/param2.h"
#include "runtime/values/vector_types.h"

class SurfaceDef;
class SplineCurveImpl;
struct SplineCurveData;
struct ParamCurveData;

constexpr int CURVE_FITTER_MAX_SURFACES = 2;
// No more samples are added once the fit holds this many: its deviation is then reported in the
// tolerance instead.
constexpr int CURVE_FITTER_MAX_SAMPLES = 4096;

// The point record of a sample, updated by the refinement.
struct CurveFitPoint {
  Point3 position;
  UnitVector3 direction;
  double weight = 0.0;
};

// A sample as the refinement sees it: its curve parameter, its point record and its (u, v) on
// each surface in surface order (a hint on the way in, the refined value on the way out).
struct CurveFitSample {
  double t = 0.0;
  CurveFitPoint *point = nullptr;
  int param_count = 0;
  Param2 params[CURVE_FITTER_MAX_SURFACES];
};

// One surface of the fit, set by the derived constructor: the surface (or null) and the caller's
// array of the samples' starting (u, v) on it, one per sample (or null: found by inversion).
struct CurveFitSurface {
  const SurfaceDef *surface = nullptr;
  const Param2 *start_params = nullptr;
};

class CurveFitter {
 public:
  // n samples, negative when they form a closed ring (the last may repeat the first); points
  // and directions (either may be null and be given later) are read by fit, not copied; the
  // fit tolerance; surface_count surfaces (at most CURVE_FITTER_MAX_SURFACES).
  CurveFitter(int n, const Point3 *points, const Vector3 *directions, double tolerance,
              int surface_count);
  virtual ~CurveFitter();
  CurveFitter(const CurveFitter &) = delete;
  CurveFitter &operator=(const CurveFitter &) = delete;

  // The samples' curve parameters (increasing), points and directions, replacing any given
  // before; a null params array leaves the parameters to chord length.
  void set_samples(const double *params, const Point3 *points, const Vector3 *directions);

  // Fits the curve; the pieces are clipped to the box when one is given, reaching just past it so
  // that the curve's own crossings of the box lie on them. Fewer than two samples, or fewer than
  // two that settle, fit nothing.
  void fit(const Box3 *box);
  bool has_fit() const { return spline_ != nullptr; }
  // The fitted 3-D spline and the parameter-space spline on surface i, each handed over once
  // (null after that, without a fit, or for a surface slot that is empty).
  SplineCurveData *fitted_spline();
  ParamCurveData *fitted_param_curve(int i);
  // The i-th usable parameter interval of the fitted curve, ascending; null after the last. On a
  // periodic fit the last may run past the end of the range, through the ring's start.
  const Interval *piece_interval(int i) const;
  // The larger of the tolerance asked for and the largest deviation the fit met.
  double tolerance() const { return tolerance_; }

  // Moves the sample onto the exact curve (point record and parameter records); 0 when it does
  // not settle. The sample's direction may come out either way along the curve, but its sense
  // must be continuous: where it turns between neighbours the curve's direction is undefined
  // (the tangent of a meeting line of two surfaces vanishes where they touch), and the curve
  // breaks there.
  virtual int refine_sample(double tolerance, CurveFitSample *sample) = 0;
  // A new implementation from the fit (taking the fitted splines); null when out of memory.
  virtual SplineCurveImpl *make_impl() = 0;
  // How far a refined sample's position may lie from the exact curve through rounding alone; none
  // unless the refinement says otherwise. Spans not far above it are not split.
  virtual double sample_noise(const CurveFitPoint &) const { return 0.0; }
  // Whether a sample refines to the same point whatever it starts from, given its parameter: the
  // refined midpoint of a span is then kept for the span's later measurements.
  virtual bool refines_by_parameter_alone() const { return false; }

 protected:
  CurveFitSurface surfaces[CURVE_FITTER_MAX_SURFACES];

 private:
  // The refined midpoint of the span between the parameters low and high, as refine_sample left
  // it, so that a span measured again after its ends' derivatives change is not refined again.
  struct RefinedMidpoint {
    bool valid = false;
    double low = 0.0, high = 0.0;
    bool settled = false;
    CurveFitPoint point;
    Param2 params[CURVE_FITTER_MAX_SURFACES];
  };
  struct Node {
    double t;
    CurveFitPoint point;
    Param2 uv[CURVE_FITTER_MAX_SURFACES];
    Vector3 derivative;
    ParamVec2 uv_derivative[CURVE_FITTER_MAX_SURFACES];
    bool break_after;  // the span to the next node is not usable
    // Where the curve is unusable within a break span: from break_low on seen from this node,
    // up to break_high seen from the next.
    double break_low, break_high;
    bool reversed;     // the refinement's direction was turned to follow the travel
    bool checked;      // the span to the next node was measured with the present derivatives
    double deviation;  // what that measurement found
    RefinedMidpoint midpoint;  // of the span to the next node, while that span stands
  };

  // Refines the node's sample; with a midpoint record, from it where it was made for that span,
  // else filling it in.
  bool refine(Node *node, const Vector3 &travel, RefinedMidpoint *memo = nullptr);
  // Whether p lies within the asked tolerance of every surface of the fit (and there is one).
  bool lies_on_every_surface(const Point3 &p) const;
  // The largest distance of a fitted point from the surfaces, and of each fitted parameter
  // point's image from the other surfaces.
  double surface_deviation(const Point3 &fitted, const Param2 *fitted_uv) const;
  bool close_in(int span, double target, bool forward, Node *found);
  void close_in_on_breaks();
  void unwrap(int surface, Param2 *uv, const Param2 &near) const;
  void set_derivatives();
  void hermite(int span, double t, Point3 *point, Vector3 *d1, Param2 *uv) const;
  // Where the fit crosses the box's side between lo and hi on the span, by halving: its last
  // parameter inside when leaving the box, else its first.
  double box_crossing(int span, double lo, double hi, bool leaving, const Box3 &box) const;
  // The fit's crossing of the box on the span, carried past the box by the fit's distance from
  // the curve there: the box's faces are often the faces' edges, whose crossings with the curve
  // must lie on the pieces, and the fit crosses a face where the curve may not yet have.
  double curve_box_crossing(int span, double fit_crossing, bool leaving, const Box3 &box);
  // The usable runs, clipped to the box; on a periodic fit a run may pass the ring's start.
  void make_pieces(const Box3 *box, bool periodic);
  void build_splines(bool periodic);
  void release_fit();

  int count_;
  bool closed_;
  const double *params_ = nullptr;
  const Point3 *points_;
  const Vector3 *directions_;
  double asked_tolerance_;
  double tolerance_;
  int surface_count_;
  std::vector<Node> nodes_;
  std::vector<Interval> pieces_;
  SplineCurveData *spline_ = nullptr;
  ParamCurveData *param_curves_[CURVE_FITTER_MAX_SURFACES] = {nullptr, nullptr};
};
