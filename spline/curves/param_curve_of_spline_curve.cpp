// Parameter-plane images of spline curves on spline surfaces.

#include "spline/curves/param_curve_of_spline_curve.h"

#include <cmath>
#include <memory>

#include "runtime/messages/debug_print.h"
#include "runtime/values/interval.h"
#include "runtime/values/param2.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "runtime/values/vector_types.h"
#include "spline/curves/param_curve_data.h"
#include "spline/curves/param_samples.h"
#include "spline/curves/spline_curve_data.h"
#include "spline/surfaces/spline_surface_data.h"
#include "splinelib/spline_library.h"

extern TraceOption trace_param_curve_data;

namespace {

constexpr int TRACE_DETAIL = 30;
// Surface forms whose straight curves have straight parameter-plane images.
constexpr int SURFACE_FORM_LINES = 1;
constexpr int SURFACE_FORM_LINES_SEAM_A = 2;
constexpr int SURFACE_FORM_LINES_SEAM_B = 3;
// A jump between consecutive samples beyond these fractions of a period is a seam crossing:
// the later sample moves by one period.
constexpr double SEAM_JUMP_UPPER = 0.5;
constexpr double SEAM_JUMP_LOWER = -0.5;
constexpr int FIRST_SAMPLE_COUNT = 10;
// Ten samples doubled in density seven times: 1153 samples, enough for curves of a hundred
// spans.
constexpr int SAMPLE_COUNT_CAP = 1153;
constexpr int POSITION_FIRST = 0;
constexpr int POSITION_LAST = 1;
constexpr int POSITION_INNER = -1;

bool traced() { return trace_param_curve_data.at(TRACE_DETAIL) && g_debug_file != nullptr; }

void trace_call(const char *name, double a, double b, const SplineSurfaceData *surface) {
  if (!traced()) return;
  std::fprintf(g_debug_file, "%s: [", name);
  debug_print_double(a, g_debug_file);
  std::fprintf(g_debug_file, ", ");
  debug_print_double(b, g_debug_file);
  std::fprintf(g_debug_file, "] form %d\n", surface->surface->form);
}

bool is_straight(const SplineCurveData *curve) {
  return curve->curve != nullptr && curve->curve->form == SPL_FORM_LINE;
}

Param2 surface_params(SplineSurfaceData *surface, double t, const SplineCurveData *curve) {
  Point3 p;
  Param2 uv;
  SplineCurveData::point_at(p, t, curve);
  return SplineSurfaceData::param_of_point(uv, p, surface, nullptr);
}

bool near_end(double x, const Interval &range) {
  return std::fabs(x - range.low) < g_resolution || std::fabs(x - range.high) < g_resolution;
}

// The line from (u_a, v_a) to (u_b, v_b) over [a, b].
ParamCurveData *param_line(const Param2 &start, const Param2 &end, double a, double b,
                           int closure) {
  const double p[2] = {start.u, start.v};
  const double q[2] = {end.u, end.v};
  ParamCurveData *line = ParamCurveData::make(spl_curve_make_line(p, q, 2), closure);
  ParamCurveData::map_range(a, b, line);
  return line;
}

// The seam copy of x: the range end that a point moved a little along the curve lies nearer.
double seam_copy(double nudged, const Interval &range) {
  return std::fabs(range.high - nudged) > std::fabs(range.low - nudged) ? range.low : range.high;
}

// x moved by one period when it jumped more than the fraction of one from previous.
double unwrapped(double x, double previous, double period) {
  const double jump = x - previous;
  if (jump > SEAM_JUMP_UPPER * period) return x - period;
  if (jump < SEAM_JUMP_LOWER * period) return x + period;
  return x;
}

// x brought into the range by whole periods, where the direction is closed.
double into_range(double x, const Interval &range, bool closed) {
  if (!closed) return x;
  const double period = range.high - range.low;
  return x - period * std::floor((x - range.low) / period);
}

// The image's surface point at t, its parameters brought into the surface's closed ranges.
Point3 image_surface_point(const ParamCurveData *image, double t, SplineSurfaceData *surface) {
  Interval u_range, v_range;
  SplineSurfaceData::u_range(u_range, surface);
  SplineSurfaceData::v_range(v_range, surface);
  const bool closed_u = surface->surface->closure_u >= 1;
  const bool closed_v = surface->surface->closure_v >= 1;
  Param2 uv;
  ParamCurveData::point_at(uv, t, image);
  const Param2 wrapped(into_range(uv.u, u_range, closed_u), into_range(uv.v, v_range, closed_v));
  Point3 on_surface;
  return SplineSurfaceData::point_at(on_surface, wrapped, surface);
}

// The largest distance of the image's surface point at the midpoints between the samples from
// the curve's point at the same parameter: the image of an edge's curve is read at the edge's
// parameters, so running ahead or behind along the curve counts as straying.
double midpoint_stray(const ParamCurveData *image, SplineCurveData *curve, double a, double b,
                      int count, SplineSurfaceData *surface) {
  double stray = 0.0;
  for (int i = 0; i + 1 < count; ++i) {
    const double t = a + (i + 0.5) * (b - a) / (count - 1);
    const Point3 on_surface = image_surface_point(image, t, surface);
    Point3 on_curve;
    SplineCurveData::point_at(on_curve, t, curve);
    Vector3 gap;
    const double distance = vec3_length(point3_diff(gap, on_surface, on_curve));
    if (!(distance <= stray)) stray = distance;
  }
  return stray;
}

// Where inside each piece between neighbouring samples the distance as curves is read: a
// quadratic piece through two samples on the curve may stray most off its middle.
constexpr double PIECE_CHECKS[] = {0.25, 0.5, 0.75};

// The largest distance from the curve of the image's surface points inside the pieces between
// the samples, each to its nearest curve point (searched from the same parameter): how far the
// image lies from the curve as a curve, whatever its pace along it.
double stray_as_curve(const ParamCurveData *image, SplineCurveData *curve, double a, double b,
                      int count, SplineSurfaceData *surface) {
  const double spacing = (b - a) / (count - 1);
  double stray = 0.0;
  for (int i = 0; i + 1 < count; ++i)
    for (double fraction : PIECE_CHECKS) {
      const double t = a + (i + fraction) * spacing;
      const Point3 on_surface = image_surface_point(image, t, surface);
      Point3 foot;
      double foot_t = t;
      SplineCurveData::closest_point(&on_surface, curve, &foot, nullptr, &t, &foot_t);
      Vector3 gap;
      const double distance = vec3_length(point3_diff(gap, on_surface, foot));
      if (!(distance <= stray)) stray = distance;
    }
  return stray;
}

// The curve through count evenly spaced samples over [a, b].
ParamCurveData *fit_samples(SplineCurveData *curve, double a, double b,
                            SplineSurfaceData *surface, int count) {
  ParamSamples samples(0, count, std::make_unique<Point3[]>(count),
                       std::make_unique<Vector3[]>(count));
  samples.param_points = std::make_unique<Param2[]>(count);
  samples.param_tangents = std::make_unique<ParamVec2[]>(count);
  param_curve_sample(surface, a, curve, &samples, 0, POSITION_FIRST);
  for (int i = 1; i + 1 < count; ++i)
    param_curve_sample(surface, a + i * (b - a) / (count - 1), curve, &samples, i, POSITION_INNER);
  param_curve_sample(surface, b, curve, &samples, count - 1, POSITION_LAST);
  if (traced()) point_set_debug_print(&samples, g_debug_file);
  ParamCurveData *image = param_curve_through_samples(samples);
  ParamCurveData::map_range(a, b, image);
  return image;
}

}  // namespace

ParamCurveData *param_curve_of_spline_curve(SplineCurveData *curve, double a, double b,
                                            SplineSurfaceData *surface, int i1, int i2) {
  trace_call("param_curve_of_spline_curve", a, b, surface);
  const int form = surface->surface->form;
  ParamCurveData *image;
  if (form == SURFACE_FORM_LINES)
    image = param_line_on_form1_surface(curve, a, b, surface, i1, i2);
  else if (form == SURFACE_FORM_LINES_SEAM_A || form == SURFACE_FORM_LINES_SEAM_B)
    image = param_line_on_form23_surface(curve, a, b, surface, i1, i2);
  else
    image = param_curve_by_samples(curve, a, b, surface, i1, i2);
  if (image != nullptr && (curve->closure == CLOSURE_OPEN || curve->closure == CLOSURE_CLOSED ||
                           curve->closure == CLOSURE_PERIODIC))
    image->closure = curve->closure;
  return image;
}

ParamCurveData *param_line_on_form1_surface(SplineCurveData *curve, double a, double b,
                                            SplineSurfaceData *surface, int i1, int i2) {
  trace_call("param_line_on_form1_surface", a, b, surface);
  if (!is_straight(curve)) return param_curve_by_samples(curve, a, b, surface, i1, i2);
  return param_line(surface_params(surface, a, curve), surface_params(surface, b, curve), a, b,
                    CLOSURE_OPEN);
}

ParamCurveData *param_line_on_form23_surface(SplineCurveData *curve, double a, double b,
                                             SplineSurfaceData *surface, int i1, int i2) {
  trace_call("param_line_on_form23_surface", a, b, surface);
  if (!is_straight(curve)) return param_curve_by_samples(curve, a, b, surface, i1, i2);
  const Param2 start = surface_params(surface, a, curve);
  Param2 end = surface_params(surface, b, curve);
  Interval u_range, v_range;
  SplineSurfaceData::u_range(u_range, surface);
  SplineSurfaceData::v_range(v_range, surface);
  // A straight line on such a surface runs along one parameter direction; a start on the seam
  // fixes which copy of the seam the whole line uses.
  if (surface->surface->closure_u == SPL_PERIODIC && near_end(start.u, u_range))
    end.u = start.u;
  else if (near_end(start.v, v_range))
    end.v = start.v;
  return param_line(start, end, a, b, CLOSURE_PERIODIC);
}

ParamCurveData *param_curve_by_samples(SplineCurveData *curve, double a, double b,
                                       SplineSurfaceData *surface, int, int) {
  trace_call("param_curve_by_samples", a, b, surface);
  // Ten samples miss the turns of a many-span curve: sample twice as densely, keeping the
  // spacing even so that the sample index stays linear in t, until the image keeps to the curve.
  int count = FIRST_SAMPLE_COUNT;
  ParamCurveData *image = fit_samples(curve, a, b, surface, count);
  while (midpoint_stray(image, curve, a, b, count, surface) > g_fit_tolerance) {
    if (count >= SAMPLE_COUNT_CAP) {
      // At the densest sampling what is left may be the pieces' uneven pace along the curve,
      // not their shape: the image is kept when it lies within the tolerance as a curve. One
      // that strays even so is no image of the curve, and none is returned.
      if (stray_as_curve(image, curve, a, b, count, surface) <= g_fit_tolerance) return image;
      ParamCurveData::destroy(&image);
      if (traced())
        std::fprintf(g_debug_file, "param_curve_by_samples: %d samples stray beyond %g\n", count,
                     g_fit_tolerance);
      return nullptr;
    }
    ParamCurveData::destroy(&image);
    count = 2 * count - 1;
    image = fit_samples(curve, a, b, surface, count);
  }
  return image;
}

void param_curve_sample(SplineSurfaceData *surface, double t, SplineCurveData *curve,
                        ParamSamples *samples, int index, int position) {
  Point3 point;
  UnitVector3 tangent;
  SplineCurveData::point_at(point, t, curve);
  SplineCurveData::unit_tangent_at(tangent, t, curve);
  Param2 uv;
  SplineSurfaceData::param_of_point(uv, point, surface, nullptr);
  Interval u_range, v_range;
  SplineSurfaceData::u_range(u_range, surface);
  SplineSurfaceData::v_range(v_range, surface);
  const bool closed_u = surface->surface->closure_u >= 1;
  const bool closed_v = surface->surface->closure_v >= 1;
  // On the seam either copy is the point: the one the curve runs toward (from its first sample)
  // or comes from (to its last) is the copy the neighbouring samples continue.
  const bool seam_u = closed_u && near_end(uv.u, u_range);
  const bool seam_v = closed_v && near_end(uv.v, v_range);
  if (seam_u || seam_v) {
    const double nudged_t = position == POSITION_FIRST  ? t + g_resolution
                            : position == POSITION_LAST ? t - g_resolution
                                                        : t;
    const Param2 nudged = surface_params(surface, nudged_t, curve);
    if (seam_u) uv.u = seam_copy(nudged.u, u_range);
    if (seam_v) uv.v = seam_copy(nudged.v, v_range);
    if (traced()) {
      std::fprintf(g_debug_file, "sample %d on the seam:", index);
      param2_debug_print(uv, g_debug_file);
      debug_newline(g_debug_file);
    }
  }
  if (index > 0) {
    const Param2 &previous = samples->param_points[index - 1];
    if (closed_u) uv.u = unwrapped(uv.u, previous.u, u_range.high - u_range.low);
    if (closed_v) uv.v = unwrapped(uv.v, previous.v, v_range.high - v_range.low);
  }
  ParamDir2 direction;
  SplineSurfaceData::param_direction(direction, tangent, uv, surface);
  samples->points[index] = point;
  samples->tangents[index] = tangent;
  samples->param_points[index] = uv;
  samples->param_tangents[index] = direction;
}

void point_set_debug_print(const ParamSamples *samples, FILE *stream) {
  if (stream == nullptr) return;
  std::fprintf(stream, "point set: %d samples\n", samples->count);
  const int n = samples->count < 0 ? -samples->count : samples->count;
  for (int i = 0; i < n; ++i) {
    std::fprintf(stream, "%d:", i);
    point3_debug_print(samples->points[i], stream);
    vec3_debug_print(samples->tangents[i], stream);
    if (samples->param_points != nullptr) {
      param2_debug_print(samples->param_points[i], stream);
      if (samples->param_tangents != nullptr)
        param_vec2_debug_print(samples->param_tangents[i], stream);
    }
    debug_newline(stream);
  }
}
