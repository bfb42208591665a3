#include "geometry/spline/curve_fitter.h"

#include <algorithm>
#include <cmath>

#include "geometry/surfaces/surface_def.h"
#include "runtime/settings/tolerance.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/spl_host.h"
#include "spline/curves/spline_curve_data.h"

namespace {

// Samples are refined to this fraction of g_resolution: they become points of the curve, its ends
// among them.
constexpr double CURVE_FITTER_REFINE_FRACTION = 0.01;
// Halvings of a span that locate where the curve crosses the box.
constexpr int CURVE_FITTER_BOX_HALVINGS = 60;
// How many resolutions the pieces reach past the box beyond the fit's distance from the curve.
constexpr double CURVE_FITTER_BOX_REACH = 2.0;
// Halvings toward a break that bring the runs beside it close to where the curve is unusable.
constexpr int CURVE_FITTER_BREAK_HALVINGS = 12;
// A sample refined near a break belongs to the run when it moved by less than this fraction of
// its distance from the run's end: otherwise it went to another branch of the curve.
constexpr double CURVE_FITTER_BRANCH_FRACTION = 0.25;
// Below this angle between the end tangents of a span its arc is taken as its chord.
constexpr double CURVE_FITTER_STRAIGHT_ANGLE = 1.0e-6;
// A span is split only while its chord exceeds this many times the rounding noise of the quieter
// of its end samples: the spline's travel over a shorter span is mostly that noise.
constexpr double CURVE_FITTER_NOISE_SPANS = 100.0;

bool is_finite(const Point3 &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

double distance(const Point3 &a, const Point3 &b) {
  Vector3 d;
  return vec3_length(point3_diff(d, a, b));
}

// The arc length of a span estimated from its chord and the turn of its end tangents (exact for
// a circular arc).
double arc_estimate(const Point3 &a, const UnitVector3 &ta, const Point3 &b, const UnitVector3 &tb) {
  const double chord = distance(a, b);
  const double angle = std::acos(std::clamp(vec3_dot(ta, tb), -1.0, 1.0));
  if (angle < CURVE_FITTER_STRAIGHT_ANGLE) return chord;
  return chord * (0.5 * angle) / std::sin(0.5 * angle);
}

}  // namespace

CurveFitter::CurveFitter(int n, const Point3 *points, const Vector3 *directions, double tolerance,
                         int surface_count)
    : count_(n < 0 ? -n : n),
      closed_(n < 0),
      points_(points),
      directions_(directions),
      asked_tolerance_(tolerance),
      tolerance_(tolerance),
      surface_count_(std::clamp(surface_count, 0, CURVE_FITTER_MAX_SURFACES)) {}

CurveFitter::~CurveFitter() { release_fit(); }

void CurveFitter::release_fit() {
  spl_host_curve_holder_destroy(&spline_);
  for (ParamCurveData *&curve : param_curves_) ParamCurveData::destroy(&curve);
}

void CurveFitter::set_samples(const double *params, const Point3 *points, const Vector3 *directions) {
  params_ = params;
  points_ = points;
  directions_ = directions;
}

SplineCurveData *CurveFitter::fitted_spline() {
  SplineCurveData *out = spline_;
  spline_ = nullptr;
  return out;
}

ParamCurveData *CurveFitter::fitted_param_curve(int i) {
  if (i < 0 || i >= CURVE_FITTER_MAX_SURFACES) return nullptr;
  ParamCurveData *out = param_curves_[i];
  param_curves_[i] = nullptr;
  return out;
}

const Interval *CurveFitter::piece_interval(int i) const {
  return i >= 0 && i < static_cast<int>(pieces_.size()) ? &pieces_[i] : nullptr;
}

void CurveFitter::unwrap(int surface, Param2 *uv, const Param2 &near) const {
  const SurfaceDef *s = surfaces[surface].surface;
  const double pu = s->period_u(), pv = s->period_v();
  if (pu > 0.0) uv->u += pu * std::round((near.u - uv->u) / pu);
  if (pv > 0.0) uv->v += pv * std::round((near.v - uv->v) / pv);
}

bool CurveFitter::refine(Node *node, const Vector3 &travel, RefinedMidpoint *memo) {
  CurveFitSample sample;
  sample.t = node->t;
  sample.point = &node->point;
  sample.param_count = surface_count_;
  for (int s = 0; s < surface_count_; ++s) sample.params[s] = node->uv[s];
  bool settled = false;
  if (memo != nullptr && memo->valid) {
    node->point = memo->point;
    std::copy(memo->params, memo->params + surface_count_, sample.params);
    settled = memo->settled;
  } else {
    settled = refine_sample(g_resolution * CURVE_FITTER_REFINE_FRACTION, &sample) != 0;
    if (memo != nullptr) {
      memo->valid = true;
      memo->settled = settled;
      memo->point = node->point;
      std::copy(sample.params, sample.params + surface_count_, memo->params);
    }
  }
  if (!settled) return false;
  const UnitVector3 &direction = node->point.direction;
  if (!is_finite(node->point.position) || vec3_length(direction) == 0.0) return false;
  // The refinement gives the line of the curve; the travel keeps the samples' sense.
  node->reversed = vec3_dot(direction, travel) < 0.0;
  if (node->reversed) unit3_neg(node->point.direction, direction);
  for (int s = 0; s < surface_count_; ++s) {
    if (surfaces[s].surface == nullptr) continue;
    const Param2 near = node->uv[s];
    node->uv[s] = sample.params[s];
    unwrap(s, &node->uv[s], near);
  }
  return true;
}

bool CurveFitter::lies_on_every_surface(const Point3 &p) const {
  int surfaces_met = 0;
  for (int s = 0; s < surface_count_; ++s) {
    const SurfaceDef *surface = surfaces[s].surface;
    if (surface == nullptr) continue;
    Point3 foot;
    surface->project_point(&p, &foot, nullptr, nullptr, nullptr, nullptr);
    if (!(distance(p, foot) <= asked_tolerance_)) return false;
    ++surfaces_met;
  }
  return surfaces_met > 0;
}

double CurveFitter::surface_deviation(const Point3 &fitted, const Param2 *fitted_uv) const {
  double worst = 0.0;
  for (int s = 0; s < surface_count_; ++s) {
    const SurfaceDef *surface = surfaces[s].surface;
    if (surface == nullptr) continue;
    Point3 foot;
    surface->project_point(&fitted, &foot, nullptr, nullptr, &fitted_uv[s], nullptr);
    worst = std::max(worst, distance(fitted, foot));
    // The parameter-space curve's image lies on its own surface: its error is its distance from
    // the others.
    Point3 image;
    surface->point_at_param(&image, &fitted_uv[s]);
    for (int o = 0; o < surface_count_; ++o) {
      const SurfaceDef *other = surfaces[o].surface;
      if (o == s || other == nullptr) continue;
      other->project_point(&image, &foot, nullptr, nullptr, &fitted_uv[o], nullptr);
      worst = std::max(worst, distance(image, foot));
    }
  }
  return worst;
}

void CurveFitter::set_derivatives() {
  const int m = static_cast<int>(nodes_.size());
  const bool ring = closed_ && std::none_of(nodes_.begin(), nodes_.end(),
                                            [](const Node &node) { return node.break_after; });
  std::vector<double> span_speed(m > 1 ? m - 1 : 0);
  for (int j = 0; j + 1 < m; ++j) {
    const Node &a = nodes_[j], &b = nodes_[j + 1];
    span_speed[j] = arc_estimate(a.point.position, a.point.direction, b.point.position,
                                 b.point.direction) / (b.t - a.t);
  }
  for (int i = 0; i < m; ++i) {
    // A node's speed is the mean over its usable spans, so that both spans share its derivative.
    double sum = 0.0;
    int used = 0;
    const auto add_span = [&](int j) {
      if (j < 0 || j >= m - 1 || nodes_[j].break_after) return;
      sum += span_speed[j];
      ++used;
    };
    add_span(i - 1);
    add_span(i);
    if (ring && i == 0) add_span(m - 2);
    if (ring && i == m - 1) add_span(0);
    // Between two breaks: the speed of the span before.
    if (used == 0) {
      sum = span_speed[i > 0 ? i - 1 : 0];
      used = 1;
    }
    Node &node = nodes_[i];
    Vector3 derivative;
    vec3_scale(derivative, sum / used, node.point.direction);
    if (derivative.x != node.derivative.x || derivative.y != node.derivative.y ||
        derivative.z != node.derivative.z) {
      // The spans on both sides change with it and are measured again.
      node.checked = false;
      if (i > 0) nodes_[i - 1].checked = false;
    }
    node.derivative = derivative;
    for (int s = 0; s < surface_count_; ++s) {
      const SurfaceDef *surface = surfaces[s].surface;
      if (surface != nullptr) surface->param_vector(&node.uv_derivative[s], &derivative, &node.uv[s]);
    }
  }
}

void CurveFitter::hermite(int span, double t, Point3 *point, Vector3 *d1, Param2 *uv) const {
  const Node &a = nodes_[span], &b = nodes_[span + 1];
  const double h = b.t - a.t;
  const double s = (t - a.t) / h, s2 = s * s, s3 = s2 * s;
  const double h00 = 2 * s3 - 3 * s2 + 1, h10 = (s3 - 2 * s2 + s) * h;
  const double h01 = -2 * s3 + 3 * s2, h11 = (s3 - s2) * h;
  const Point3 &p0 = a.point.position, &p1 = b.point.position;
  const Vector3 &m0 = a.derivative, &m1 = b.derivative;
  *point = Point3(h00 * p0.x + h10 * m0.x + h01 * p1.x + h11 * m1.x,
                  h00 * p0.y + h10 * m0.y + h01 * p1.y + h11 * m1.y,
                  h00 * p0.z + h10 * m0.z + h01 * p1.z + h11 * m1.z);
  if (d1 != nullptr) {
    const double g00 = (6 * s2 - 6 * s) / h, g10 = 3 * s2 - 4 * s + 1;
    const double g11 = 3 * s2 - 2 * s;
    *d1 = Vector3(g00 * (p0.x - p1.x) + g10 * m0.x + g11 * m1.x,
                  g00 * (p0.y - p1.y) + g10 * m0.y + g11 * m1.y,
                  g00 * (p0.z - p1.z) + g10 * m0.z + g11 * m1.z);
  }
  for (int k = 0; k < surface_count_; ++k) {
    const Param2 &q0 = a.uv[k], &q1 = b.uv[k];
    const ParamVec2 &n0 = a.uv_derivative[k], &n1 = b.uv_derivative[k];
    uv[k] = Param2(h00 * q0.u + h10 * n0.du + h01 * q1.u + h11 * n1.du,
                   h00 * q0.v + h10 * n0.dv + h01 * q1.v + h11 * n1.dv);
  }
}

bool CurveFitter::close_in(int span, double target, bool forward, Node *found) {
  const Node &end = nodes_[forward ? span : span + 1];
  double near = end.t, far = target;
  bool any = false;
  for (int k = 0; k < CURVE_FITTER_BREAK_HALVINGS; ++k) {
    Node candidate{};
    candidate.t = 0.5 * (near + far);
    Vector3 travel;
    hermite(span, candidate.t, &candidate.point.position, &travel, candidate.uv);
    vec3_normalise(candidate.point.direction, travel);
    const Point3 start = candidate.point.position;
    const bool belongs = refine(&candidate, travel) && candidate.reversed == end.reversed &&
                         distance(start, candidate.point.position) <
                             CURVE_FITTER_BRANCH_FRACTION * distance(start, end.point.position);
    if (belongs) {
      *found = candidate;
      any = true;
      near = candidate.t;
    } else {
      far = candidate.t;
    }
  }
  return any;
}

void CurveFitter::close_in_on_breaks() {
  set_derivatives();
  for (std::size_t i = 0; i + 1 < nodes_.size(); ++i) {
    if (!nodes_[i].break_after) continue;
    const int span = static_cast<int>(i);
    Node before{}, after{};
    const bool has_before = close_in(span, nodes_[i].break_low, true, &before);
    const bool has_after = close_in(span, nodes_[i].break_high, false, &after);
    if (has_after) nodes_.insert(nodes_.begin() + span + 1, after);
    if (has_before) {
      nodes_[i].break_after = false;
      before.break_after = true;
      nodes_.insert(nodes_.begin() + span + 1, before);
      ++i;
    }
    if (has_after) ++i;
  }
}

void CurveFitter::fit(const Box3 *box) {
  release_fit();
  nodes_.clear();
  pieces_.clear();
  tolerance_ = asked_tolerance_;
  if (count_ < 2 || points_ == nullptr) return;

  // The samples as given, each refined; a sample too close to its predecessor adds nothing.
  std::vector<Node> given;
  std::vector<bool> settled;
  for (int i = 0; i < count_; ++i) {
    Node node{};
    node.point.position = points_[i];
    if (!given.empty()) {
      const Node &previous = given.back();
      const double chord = distance(points_[i], previous.point.position);
      node.t = params_ != nullptr ? params_[i] : previous.t + chord;
      if (chord < g_resolution || !(node.t > previous.t)) continue;
    } else {
      node.t = params_ != nullptr ? params_[0] : 0.0;
    }
    Vector3 travel;
    if (directions_ != nullptr) {
      travel = directions_[i];
    } else {
      point3_diff(travel, points_[std::min(i + 1, count_ - 1)], points_[std::max(i - 1, 0)]);
    }
    vec3_normalise(node.point.direction, travel);
    for (int s = 0; s < surface_count_; ++s) {
      const SurfaceDef *surface = surfaces[s].surface;
      if (surface == nullptr) continue;
      if (surfaces[s].start_params != nullptr) {
        node.uv[s] = surfaces[s].start_params[i];
      } else {
        surface->param_of_point(&node.uv[s], &node.point.position,
                                given.empty() ? nullptr : &given.back().uv[s]);
      }
      if (!given.empty()) unwrap(s, &node.uv[s], given.back().uv[s]);
    }
    bool settles = refine(&node, travel);
    // At an end of an open run the surfaces may touch (or one be singular), so the sample cannot
    // settle though the point given lies on every surface: kept as given, so the curve reaches it.
    if (!settles && !closed_ && (i == 0 || i + 1 == count_)) settles = lies_on_every_surface(node.point.position);
    // A sample within the rounding noise of the settled one before it would only give the spans
    // beside it a travel made of that noise: the earlier one goes, unless it is the first.
    if (settles && !given.empty() && settled.back() &&
        distance(node.point.position, given.back().point.position) <=
            CURVE_FITTER_NOISE_SPANS * std::min(sample_noise(node.point), sample_noise(given.back().point))) {
      if (given.size() == 1) continue;
      node.t = given.back().t;
      given.back() = node;
      continue;
    }
    settled.push_back(settles);
    given.push_back(node);
  }
  // A ring ends on its first sample, one turn on.
  if (closed_ && given.size() >= 2) {
    const Node &first = given.front(), &last = given.back();
    const double chord = distance(first.point.position, last.point.position);
    Node closing = first;
    closing.t = chord < g_resolution ? last.t : last.t + chord;
    for (int s = 0; s < surface_count_; ++s)
      if (surfaces[s].surface != nullptr) unwrap(s, &closing.uv[s], last.uv[s]);
    if (chord < g_resolution) {
      given.back() = closing;
      settled.back() = settled.front();
    } else {
      given.push_back(closing);
      settled.push_back(settled.front());
    }
  }
  double dropped_low = 0.0, dropped_high = 0.0;
  bool broken = false;
  for (std::size_t i = 0; i < given.size(); ++i) {
    if (!settled[i]) {
      if (!broken) dropped_low = given[i].t;
      dropped_high = given[i].t;
      broken = true;
      continue;
    }
    if (!nodes_.empty()) {
      Node &last = nodes_.back();
      if (broken) {
        last.break_after = true;
        last.break_low = dropped_low;
        last.break_high = dropped_high;
      } else if (last.reversed != given[i].reversed) {
        last.break_after = true;
        last.break_low = given[i].t;
        last.break_high = last.t;
      }
    }
    broken = false;
    nodes_.push_back(given[i]);
  }
  if (nodes_.size() < 2) {
    nodes_.clear();
    return;
  }
  close_in_on_breaks();

  // Each span's refined midpoint is compared with the fit, and added where the fit strays.
  for (;;) {
    set_derivatives();
    bool inserted = false;
    for (std::size_t i = 0; i + 1 < nodes_.size(); ++i) {
      Node &left = nodes_[i];
      if (left.break_after || left.checked) continue;
      // A span shorter than the resolution is not split again: where the curve runs through a
      // parametric pole of a surface its parameter curve jumps, and halving would never settle.
      if (distance(left.point.position, nodes_[i + 1].point.position) < g_resolution) {
        left.checked = true;
        left.deviation = 0.0;
        continue;
      }
      Node mid{};
      mid.t = 0.5 * (left.t + nodes_[i + 1].t);
      Vector3 travel;
      hermite(static_cast<int>(i), mid.t, &mid.point.position, &travel, mid.uv);
      vec3_normalise(mid.point.direction, travel);
      const Point3 fitted = mid.point.position;
      Param2 fitted_uv[CURVE_FITTER_MAX_SURFACES];
      std::copy(mid.uv, mid.uv + CURVE_FITTER_MAX_SURFACES, fitted_uv);
      RefinedMidpoint *memo = nullptr;
      if (refines_by_parameter_alone()) {
        memo = &left.midpoint;
        if (!memo->valid || memo->low != left.t || memo->high != nodes_[i + 1].t) {
          *memo = RefinedMidpoint();
          memo->low = left.t;
          memo->high = nodes_[i + 1].t;
        }
      }
      if (!refine(&mid, travel, memo) || mid.reversed != left.reversed) {
        left.break_after = true;
        inserted = true;  // the spans beside a new break take other speeds
        continue;
      }
      double deviation = distance(fitted, mid.point.position);
      for (int s = 0; s < surface_count_; ++s) {
        const SurfaceDef *surface = surfaces[s].surface;
        if (surface == nullptr) continue;
        Point3 image;
        surface->point_at_param(&image, &fitted_uv[s]);
        deviation = std::max(deviation, distance(image, mid.point.position));
      }
      // No fit is asked finer than g_resolution, nor over spans lost in the samples' rounding
      // noise: their deviation is reported in the tolerance instead.
      const double noise = std::min(sample_noise(left.point), sample_noise(nodes_[i + 1].point));
      const bool above_noise =
          distance(left.point.position, nodes_[i + 1].point.position) > CURVE_FITTER_NOISE_SPANS * noise;
      const bool room = static_cast<int>(nodes_.size()) < CURVE_FITTER_MAX_SAMPLES;
      if (deviation > std::max(asked_tolerance_, g_resolution) && above_noise && room) {
        nodes_.insert(nodes_.begin() + static_cast<std::ptrdiff_t>(i) + 1, mid);
        ++i;
        inserted = true;
      } else {
        // Within the rounding band the refined sample is no better a point of the curve than the
        // fit, and a span left unsplit for want of room is measured as the curve's users see it:
        // what the fit meets there is its distance from the surfaces themselves.
        if ((!above_noise || !room) && deviation > asked_tolerance_)
          deviation = std::min(deviation, surface_deviation(fitted, fitted_uv));
        left.checked = true;
        left.deviation = deviation;
      }
    }
    if (!inserted) break;
  }
  for (std::size_t i = 0; i + 1 < nodes_.size(); ++i)
    if (!nodes_[i].break_after) tolerance_ = std::max(tolerance_, nodes_[i].deviation);

  const bool periodic = closed_ && std::none_of(nodes_.begin(), nodes_.end(),
                                                [](const Node &node) { return node.break_after; });
  build_splines(periodic);
  make_pieces(box, periodic);
}

void CurveFitter::build_splines(bool periodic) {
  // The C1 cubic Hermite spline as a B-spline: double interior knots, the inner control points
  // a third of a span along the derivative from each node.
  const int m = static_cast<int>(nodes_.size());
  const int point_count = 2 * m;
  std::vector<double> knots(point_count + 4);
  std::vector<Point3> points(point_count);
  for (int k = 0; k < 4; ++k) {
    knots[k] = nodes_.front().t;
    knots[point_count + k] = nodes_.back().t;
  }
  for (int i = 1; i + 1 < m; ++i) knots[2 * i + 2] = knots[2 * i + 3] = nodes_[i].t;
  const auto fill = [&](auto position_of, auto derivative_of) {
    for (int i = 0; i < m; ++i) {
      const Point3 p = position_of(i);
      const Vector3 d = derivative_of(i);
      const double before = i > 0 ? (nodes_[i].t - nodes_[i - 1].t) / 3.0 : 0.0;
      const double after = i + 1 < m ? (nodes_[i + 1].t - nodes_[i].t) / 3.0 : 0.0;
      if (i == 0) {
        points[0] = p;
      } else {
        points[2 * i] = Point3(p.x - before * d.x, p.y - before * d.y, p.z - before * d.z);
      }
      if (i + 1 == m) {
        points[2 * i + 1] = p;
      } else {
        points[2 * i + 1] = Point3(p.x + after * d.x, p.y + after * d.y, p.z + after * d.z);
      }
    }
  };
  fill([&](int i) { return nodes_[i].point.position; }, [&](int i) { return nodes_[i].derivative; });
  spline_ = SplineCurveData::from_arrays(3, 0, 0, 0, point_count, points.data(), nullptr, 0.0,
                                         point_count + 4, knots.data(), g_numeric_tolerance, nullptr);
  if (spline_ != nullptr && periodic && SplineCurveData::is_periodic(spline_) == 0)
    SplineCurveData::mark_periodic(spline_);
  for (int s = 0; s < surface_count_; ++s) {
    if (surfaces[s].surface == nullptr) continue;
    fill([&](int i) { return Point3(nodes_[i].uv[s].u, nodes_[i].uv[s].v, 0.0); },
         [&](int i) { return Vector3(nodes_[i].uv_derivative[s].du, nodes_[i].uv_derivative[s].dv, 0.0); });
    param_curves_[s] = ParamCurveData::from_arrays(3, 0, periodic ? 1 : 0, periodic ? 1 : 0,
                                                   point_count, points.data(), nullptr, 0.0,
                                                   point_count + 4, knots.data(), g_numeric_tolerance);
  }
}

double CurveFitter::box_crossing(int span, double lo, double hi, bool leaving, const Box3 &box) const {
  Param2 uv[CURVE_FITTER_MAX_SURFACES];
  // lo keeps the side of the box that the span's first node lies on.
  const bool first_inside = leaving;
  for (int k = 0; k < CURVE_FITTER_BOX_HALVINGS; ++k) {
    const double t = 0.5 * (lo + hi);
    Point3 p;
    hermite(span, t, &p, nullptr, uv);
    if ((box.contains_point(p) != 0) == first_inside)
      lo = t;
    else
      hi = t;
  }
  return leaving ? lo : hi;
}

double CurveFitter::curve_box_crossing(int span, double fit_crossing, bool leaving, const Box3 &box) {
  Node sample{};
  sample.t = fit_crossing;
  Vector3 travel;
  hermite(span, fit_crossing, &sample.point.position, &travel, sample.uv);
  const Point3 fitted = sample.point.position;
  vec3_normalise(sample.point.direction, travel);
  if (!refine(&sample, travel)) return fit_crossing;
  // Where the fit leaves the wider box the curve lies beyond the box's tolerance band by about
  // twice the resolution, more than the two ways of placing the curve's point at a parameter
  // (across the curve's tangent or the fit's) part.
  const double margin = distance(fitted, sample.point.position) + CURVE_FITTER_BOX_REACH * g_resolution;
  const auto widened = [margin](const Interval &side) {
    return side.is_empty() ? side : Interval(side.low - margin, side.high + margin);
  };
  const Box3 reach(widened(box.x), widened(box.y), widened(box.z));
  // The span's node beyond the crossing is a point of the curve outside the box: the piece may
  // end there when the fit does not leave the wider box before it.
  const Node &beyond = nodes_[leaving ? span + 1 : span];
  if (reach.contains_point(beyond.point.position) != 0) return beyond.t;
  return leaving ? box_crossing(span, fit_crossing, beyond.t, true, reach)
                 : box_crossing(span, beyond.t, fit_crossing, false, reach);
}

void CurveFitter::make_pieces(const Box3 *box, bool periodic) {
  const int m = static_cast<int>(nodes_.size());
  int start = 0;
  for (int i = 0; i < m; ++i) {
    if (i + 1 < m && !nodes_[i].break_after) continue;
    // The run of nodes start..i.
    if (i > start) {
      if (box == nullptr) {
        pieces_.emplace_back(nodes_[start].t, nodes_[i].t);
      } else {
        bool inside = box->contains_point(nodes_[start].point.position) != 0;
        double entered = nodes_[start].t;
        for (int j = start; j < i; ++j) {
          const bool next_inside = box->contains_point(nodes_[j + 1].point.position) != 0;
          if (next_inside == inside) continue;
          const double fit_crossing = box_crossing(j, nodes_[j].t, nodes_[j + 1].t, inside, *box);
          const double crossing = curve_box_crossing(j, fit_crossing, inside, *box);
          if (inside) {
            if (crossing > entered) pieces_.emplace_back(entered, crossing);
          } else {
            entered = crossing;
          }
          inside = next_inside;
        }
        if (inside && nodes_[i].t > entered) pieces_.emplace_back(entered, nodes_[i].t);
      }
    }
    start = i + 1;
  }
  // A ring's start is no end of the curve: the piece that runs through it is one piece, from
  // where it enters before the end to where it leaves one period on, last so that the pieces
  // split off a periodic curve in ascending order.
  if (periodic && pieces_.size() >= 2 && pieces_.front().low == nodes_.front().t &&
      pieces_.back().high == nodes_.back().t) {
    const double period = nodes_.back().t - nodes_.front().t;
    const Interval through_start(pieces_.back().low, pieces_.front().high + period);
    pieces_.erase(pieces_.begin());
    pieces_.back() = through_start;
  }
}
