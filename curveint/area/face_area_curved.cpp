/*
 * Finds the area of a face on a sphere, a torus or a spline surface by turning the surface
 * integral into a line integral round the face boundary. On the sphere and torus the integrand is
 * the angle about the axis times the area swept per unit angle. That angle jumps by 2 pi at the
 * seam, so a second term clips the seam meridian against the face and adds the bands the jump
 * leaves out. The spline form has no seam term: its inner rule integrates the area density from
 * the low end of u. The boundary integral must run first, because it fills the result the seam
 * term is added to. The integrands, the cut finder and the seam terms must agree on where the seam
 * lies and which side counts as 0 or 2 pi.
 */
#include "curveint/area/face_area_curved.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "geometry/curves/curve_def.h"
#include "geometry/curves/ellipse_def.h"
#include "geometry/entities/face_boundary_intersect_records.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "geometry/surfaces/torus_def.h"
#include "model/attributes/curve_surface_hit.h"
#include "model/topology/face.h"

#include "curveint/face_query_hooks.h"
#include "runtime/messages/debug_print.h"
#include "runtime/values/interval.h"
#include "runtime/values/param2.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double TWO_PI = 2.0 * PI;

// The inner rule of the spline form: composite Simpson in u from 2 to 256 panels, stopping from 8
// panels on; its error is taken as this share of the change between two doublings, as for the
// rule along the edges.
constexpr double SPLINE_INNER_ERROR_FACTOR = 0.1;
constexpr int SPLINE_INNER_MAX_PANELS = 256;
constexpr int SPLINE_INNER_MIN_PANELS = 8;

constexpr unsigned TRACE_INNER_LEVEL = 20;
constexpr unsigned TRACE_FACE_LEVEL = 30;
constexpr unsigned TRACE_FRAME_LEVEL = 35;
constexpr unsigned TRACE_SAMPLE_LEVEL = 40;

// The file test belongs here because the callers write to g_debug_file with no check of their own.
bool tracing(unsigned level) { return trace_area_properties.at(level) && g_debug_file != nullptr; }

void write_frame(const AreaFrame &frame, Point3 *root, Vector3 *first_axis, Vector3 *second_axis) {
  if (root != nullptr) *root = frame.root;
  if (first_axis != nullptr) *first_axis = frame.first_axis;
  if (second_axis != nullptr) *second_axis = frame.second_axis;
}

// Reads the finished area and error, so it is called after the seam term has been added. The frame
// is written only if its own level is also traced.
void trace_result(const char *kind, Face *face, const SurfaceDef *surface, const AreaFrame &frame,
                  const AreaMoments &moments, double error) {
  if (!tracing(TRACE_FACE_LEVEL)) return;
  std::fprintf(g_debug_file, "face_area_%s: face ", kind);
  debug_print_pointer(face, g_debug_file);
  std::fprintf(g_debug_file, " area %.15g error %.6g\n", moments.area(), error);
  surface->debug_print("face_area surface", g_debug_file);
  if (tracing(TRACE_FRAME_LEVEL))
    std::fprintf(g_debug_file, "face_area_%s: root %.15g %.15g %.15g first %.15g %.15g %.15g second %.15g %.15g %.15g\n",
                 kind, frame.root.x, frame.root.y, frame.root.z, frame.first_axis.x, frame.first_axis.y,
                 frame.first_axis.z, frame.second_axis.x, frame.second_axis.y, frame.second_axis.z);
}

void trace_sample(const char *kind, const AreaSample &sample, double value) {
  if (tracing(TRACE_SAMPLE_LEVEL))
    std::fprintf(g_debug_file, "area_%s_integrand: %.15g %.15g %.15g position %d value %.15g\n", kind,
                 sample.point.x, sample.point.y, sample.point.z, sample.position, value);
}

// An angle lifted into [0, 2 pi).
double lifted_angle(double y, double x) {
  // atan2 gives values from -pi to pi; a point on the negative second axis comes out as -pi/2 and
  // is lifted to 3 pi/2. The line integral needs one continuous angle from the seam round to the
  // seam again.
  const double angle = std::atan2(y, x);
  return angle < 0.0 ? angle + TWO_PI : angle;
}

// The angle about the axis of a point on the seam, where the chart offers both 0 and 2 pi: the
// value of the side the curve element belongs to. along is the curve's rate of travel across the
// seam towards increasing angle; on_seam_to_high decides for an element running along the seam.
double seam_angle(double angle, bool near_seam, bool running_along, bool on_seam_to_high,
                  double along, int position) {
  if (!near_seam) return angle;
  // An edge lying in the seam has no crossing direction, so its direction of travel decides. With
  // the face on the high side it counts with the full 2 pi, otherwise with 0 and so contributes
  // nothing.
  if (running_along) return on_seam_to_high ? TWO_PI : 0.0;
  // An element leaving the seam backwards, or reaching it forwards, lies on the high side.
  if (position == AREA_AT_START) return along < 0.0 ? TWO_PI : 0.0;
  // Example: an element whose angle rises to the seam ends at 2 pi, not 0. With 0 there, the
  // integrand would drop suddenly at the last sample and spoil the quadrature of that element.
  if (position == AREA_AT_END) return along > 0.0 ? TWO_PI : 0.0;
  return 0.0;
}

// The crossings of the face boundary with one seam curve, freed however the caller leaves.
class SeamCrossings {
 public:
  // A null start or end leaves the seam curve unbounded on that side, as for a torus whose whole
  // tube circle is the seam. The seam curve and the end points are handed over to the record, and
  // no other pointer to them is kept here.
  SeamCrossings(Face *face, const SurfaceDef *surface, CurveDef *seam, const Point3 *start,
                const Point3 *end, const SurfaceDef *cutter) {
    IntersectionEndPoint *start_point = start != nullptr ? new IntersectionEndPoint(*start) : nullptr;
    IntersectionEndPoint *end_point = end != nullptr ? new IntersectionEndPoint(*end) : nullptr;
    records_ = new SurfaceIntersection(seam, nullptr, start_point, end_point);
    hooked_clip_curve_to_face(face, nullptr, surface, cutter, records_, &holders_);
  }
  ~SeamCrossings() {
    hooked_clip_free_holders(holders_);
    hooked_clip_free_records(records_);
  }
  // Two copies would free the same lists twice. The pointers given out by record() and first() are
  // valid only while this object lives.
  SeamCrossings(const SeamCrossings &) = delete;
  SeamCrossings &operator=(const SeamCrossings &) = delete;

  const SurfaceIntersection *record() const { return records_; }
  const CurveSurfaceHit *first() const { return holders_ != nullptr ? holders_->first : nullptr; }

 private:
  SurfaceIntersection *records_ = nullptr;
  CurveSurfaceHitHolder *holders_ = nullptr;
};

// Samples along a curve in the search for its seam crossings; a curve that crosses the seam twice
// between two samples is not split there.
constexpr int SEAM_SEARCH_SAMPLES = 64;
// Each halving gains one bit, so 60 of them narrow a sampling step to about the resolution of a
// double.
constexpr int SEAM_BISECTIONS = 60;

// The seam is the half-plane of the chart's polar (or rotation) axis on the first axis's side:
// where the second-axis coordinate changes sign with a positive first-axis one.
double seam_side(const CurveDef *curve, double t, const AreaFrame &frame, double *first) {
  Point3 p;
  curve->point_at(&p, t, 0, 0);
  Vector3 x;
  point3_diff(x, p, frame.root);
  *first = vec3_dot(x, frame.first_axis);
  return vec3_dot(x, frame.second_axis);
}

// Finds the parameters where a boundary curve passes through the seam half-plane, so that no
// integration interval has the 2 pi jump in its interior. It samples the range evenly, brackets
// sign changes of the second-axis coordinate and bisects them. The cuts come out in increasing
// order, strictly inside the range, and at most AREA_MAX_CUTS of them.
int area_seam_cuts(const CurveDef *curve, const Interval &range, const AreaFrame &frame,
                   double cuts[AREA_MAX_CUTS]) {
  int count = 0;
  const double step = range.length() / SEAM_SEARCH_SAMPLES;
  double first = 0.0;
  double t0 = range.low, f0 = seam_side(curve, t0, frame, &first);
  for (int i = 1; i <= SEAM_SEARCH_SAMPLES && count < AREA_MAX_CUTS; ++i) {
    // The last sample takes range.high itself, so rounding in i * step cannot leave a sliver of
    // the range unsearched or go beyond its end.
    const double t1 = i == SEAM_SEARCH_SAMPLES ? range.high : range.low + i * step;
    double first1 = 0.0;
    const double f1 = seam_side(curve, t1, frame, &first1);
    // Zero counts as not negative, so a sample exactly on the plane gives one sign change and not
    // two. The first-axis test drops steps that lie wholly on the far side, where the angle passes
    // through pi and does not jump.
    if ((f0 < 0.0) != (f1 < 0.0) && (first > 0.0 || first1 > 0.0)) {
      double low = t0, high = t1, f_low = f0;
      for (int k = 0; k < SEAM_BISECTIONS && high - low > 0.0; ++k) {
        const double mid = 0.5 * (low + high);
        double first_mid = 0.0;
        const double f_mid = seam_side(curve, mid, frame, &first_mid);
        // The half that keeps the sign change is retained: low moves up while the midpoint still
        // has the sign found at low.
        if ((f_mid < 0.0) == (f_low < 0.0)) {
          low = mid;
          f_low = f_mid;
        } else {
          high = mid;
        }
      }
      double first_cut = 0.0;
      const double cut = 0.5 * (low + high);
      seam_side(curve, cut, frame, &first_cut);
      // The far-side test is repeated at the cut itself, since one end of the step can have a
      // positive first-axis coordinate while the crossing does not. A cut at either end of the
      // range would only make an empty piece.
      if (first_cut > 0.0 && cut > range.low && cut < range.high) cuts[count++] = cut;
    }
    t0 = t1;
    f0 = f1;
    first = first1;
  }
  return count;
}

// The sphere's frame is fixed; its polar axis the fixed z axis.
AreaFrame sphere_frame(const SphereDef *sphere) {
  AreaFrame frame;
  frame.root = sphere->centre;
  frame.first_axis = g_x_axis;
  frame.second_axis = g_y_axis;
  return frame;
}

// The seam starts at the torus's reference direction. The second axis is the axis crossed with the
// first, so angles rise anticlockwise about the torus axis.
AreaFrame torus_frame(const TorusDef *torus) {
  AreaFrame frame;
  frame.root = torus->centre;
  UnitVector3 reference;
  torus->reference_direction(&reference);
  frame.first_axis = reference;
  Vector3 second;
  frame.second_axis = UnitVector3(vec3_cross(second, torus->axis, frame.first_axis));
  return frame;
}

// Parallels of latitude: d(lat) vanishes along them.
bool sphere_closed_form(AreaMoments *out, const CurveDef *curve, const Interval &, const SurfaceDef *,
                        const AreaFrame &) {
  if (curve->kind() != CURVE_ELLIPSE) return false;
  Vector3 tilt;
  vec3_cross(tilt, static_cast<const EllipseDef *>(curve)->normal, g_z_axis);
  // The cross product's length is the sine of the angle between the circle's normal and the z
  // axis, so normals pointing either way are accepted. Other circles on the sphere, meridians
  // included, return false.
  if (vec3_length(tilt) >= g_direction_tolerance) return false;
  *out = AreaMoments();
  return true;
}

// The tube angle's pieces at a point of the torus: the unit radial direction, the distance from
// the axis, the tube angle's cosine and sine and the unit direction of increasing tube angle.
struct TorusPlace {
  Vector3 radial;
  double distance;
  double cos_phi;
  double sin_phi;
  Vector3 phi_direction;
  double theta;  // in [0, 2 pi)
};

// Splits the offset from the centre into its height along the axis and a radial part, from which
// the tube angle and the angle about the axis follow. On the axis the radial part is zero and
// stays unnormalised, so callers must not rely on its direction there.
TorusPlace torus_place(const TorusDef *torus, const AreaFrame &frame, const Point3 &p) {
  TorusPlace place;
  Vector3 x;
  point3_diff(x, p, torus->centre);
  const double height = vec3_dot(x, torus->axis);
  Vector3 along;
  vec3_sub(place.radial, x, vec3_scale(along, height, torus->axis));
  place.distance = vec3_length(place.radial);
  if (place.distance > 0.0) vec3_scale(place.radial, 1.0 / place.distance, place.radial);
  const double tube = std::fabs(torus->minor_radius);
  // The tube angle is measured from the outer equator with the unsigned tube radius, so it does
  // not depend on the sense. Example: major radius 3, tube 1 and distance 4 give cosine 1;
  // distance 2 gives cosine -1, the inner equator.
  place.cos_phi = (place.distance - torus->major_radius) / tube;
  place.sin_phi = height / tube;
  Vector3 up;
  vec3_add(place.phi_direction, vec3_scale(along, -place.sin_phi, place.radial),
           vec3_scale(up, place.cos_phi, torus->axis));
  place.theta = lifted_angle(vec3_dot(x, frame.second_axis), vec3_dot(x, frame.first_axis));
  return place;
}

// Meridians: theta is constant on them and the form integrates exactly; parallels contribute
// nothing (d(phi) vanishes).
bool torus_closed_form(AreaMoments *out, const CurveDef *curve, const Interval &range,
                       const SurfaceDef *surface, const AreaFrame &frame) {
  if (curve->kind() != CURVE_ELLIPSE) return false;
  const EllipseDef *ellipse = static_cast<const EllipseDef *>(curve);
  const TorusDef *torus = static_cast<const TorusDef *>(surface);
  Vector3 tilt;
  vec3_cross(tilt, ellipse->normal, torus->axis);
  if (vec3_length(tilt) < g_direction_tolerance) {
    *out = AreaMoments();
    return true;
  }
  // A circle whose normal is neither along the axis nor at right angles to it runs obliquely round
  // the torus. Both of its angles vary, so no closed form applies.
  if (std::fabs(vec3_dot(ellipse->normal, torus->axis)) >= g_direction_tolerance) return false;
  *out = area_torus_meridian(ellipse, range, torus, frame);
  return true;
}

// The seam crossing's tube angle, continuous along the seam circle, whose parameter runs from the
// lower apex (or -pi) to the upper one (or pi).
double torus_seam_angle(const TorusDef *torus, const AreaFrame &frame, const CurveSurfaceHit &hit) {
  Vector3 x;
  point3_diff(x, hit.position, torus->centre);
  const double r = torus->minor_radius;
  // Dividing the height by the signed radius turns this angle round with the sense, so it rises
  // with the seam's parameter for either sign. For a positive radius it is the negative of the
  // tube angle in torus_place.
  double phi = std::atan2(-vec3_dot(x, torus->axis) / r,
                          (vec3_dot(x, frame.first_axis) - torus->major_radius) / std::fabs(r));
  if (phi * hit.param < 0.0) phi += hit.param > 0.0 ? TWO_PI : -TWO_PI;
  return phi;
}

}  // namespace

// The area of the full band between the outer equator and phi: the integral of 2 pi * (major +
// tube * cos) * tube. It is odd in phi, so a difference of two values gives the band between them.
// Example: major 3 and tube 1 give 6 pi squared at pi, and pi to -pi gives 12 pi squared, the
// whole torus.
double torus_band_area(double major_radius, double minor_radius, double phi) {
  const double tube = std::fabs(minor_radius);
  return TWO_PI * tube * (major_radius * phi + tube * std::sin(phi));
}

// The length of the cross product of the two first derivatives is the area per unit of u and v. It
// is never negative, so the orientation has to be applied by the caller.
double spline_area_density(double u, double v, const SurfaceDef *surface) {
  const Param2 uv(u, v);
  Vector3 d1[2];
  surface->evaluate(&uv, nullptr, d1, nullptr);
  Vector3 normal;
  return vec3_length(vec3_cross(normal, d1[0], d1[1]));
}

// Evaluates radius squared * longitude * d(sin latitude). Example: radius 2 at (0, 2, 0) moving up
// with derivative (0, 0, 2) gives longitude pi/2 and value 2 pi. Over the half meridian this
// integrates to 4 pi, the quarter of the sphere between longitudes 0 and pi/2.
AreaMoments area_sphere_integrand(const AreaSample &sample) {
  const SphereDef *sphere = static_cast<const SphereDef *>(sample.surface);
  const double radius = sphere->radius;
  Vector3 x;
  point3_diff(x, sample.point, sphere->centre);
  // Both measured with the radius's sign, so that the form carries the sense.
  const double z = x.z / radius;
  const double rho = std::hypot(x.x, x.y) / radius;
  // At a pole the longitude has no value, but its factor rho vanishes there, so zero is the limit
  // of the form.
  if (std::fabs(rho) < g_direction_tolerance) return AreaMoments();
  double lon = lifted_angle(x.y, x.x);
  const bool near_seam = lon < g_direction_tolerance || TWO_PI - lon < g_direction_tolerance;
  const Vector3 &t = sample.derivative;
  // Running down the seam meridian with the sense, the face lies on the high side.
  lon = seam_angle(lon, near_seam, std::fabs(t.y) < std::fabs(radius) * g_direction_tolerance,
                   (t.z > 0.0) == (radius > 0.0), t.y, sample.position);
  const double c = std::cos(lon), s = std::sin(lon);
  // R times the unit vector of decreasing latitude.
  const Vector3 w(radius * z * c, radius * z * s, -radius * rho);
  const double value = -vec3_dot(t, w) * lon * rho;
  trace_sample("sphere", sample, value);
  return AreaMoments(value);
}

// Evaluates the angle about the axis times the distance from it times the speed along the tube.
// The minor radius's sign supplies the sense, since torus_place works with the unsigned tube.
AreaMoments area_torus_integrand(const AreaSample &sample) {
  const TorusDef *torus = static_cast<const TorusDef *>(sample.surface);
  const TorusPlace place = torus_place(torus, *sample.frame, sample.point);
  // On the axis neither the angle nor the radial direction is defined, and the form's factor
  // distance vanishes.
  if (place.distance < g_resolution) return AreaMoments();
  const double rate = vec3_dot(sample.derivative, place.phi_direction);
  const double r = torus->minor_radius;
  Vector3 theta_direction;
  vec3_cross(theta_direction, torus->axis, place.radial);
  const double across = vec3_dot(sample.derivative, theta_direction);
  const double speed = vec3_length(sample.derivative);
  // Angle times distance is an arc length, so it can be compared with g_resolution. The same
  // angular gap counts as nearer the seam close to the axis than at the outer equator.
  const bool near_seam =
      place.theta * place.distance < g_resolution || (TWO_PI - place.theta) * place.distance < g_resolution;
  // Running along the seam meridian with the sense (the tube angle rising for r > 0), the face
  // lies on the high side.
  const double theta = seam_angle(place.theta, near_seam, std::fabs(across) < speed * g_direction_tolerance,
                                  r * rate > 0.0, across, sample.position);
  const double value = (r < 0.0 ? -1.0 : 1.0) * theta * place.distance * rate;
  trace_sample("torus", sample, value);
  return AreaMoments(value);
}

// The value is the area between the low end of u and the boundary point, per unit of v, times the
// rate of v along the edge. Round a closed boundary, these strips add and cancel to leave the
// enclosed area.
AreaMoments area_spline_integrand(const AreaSample &sample) {
  const SurfaceDef *surface = sample.surface;
  Param2 uv;
  surface->param_of_point(&uv, &sample.point, &sample.uv);
  const double speed = vec3_length(sample.derivative);
  // A stationary point sweeps no strip, and the unit tangent below would divide by zero.
  if (speed == 0.0) return AreaMoments();
  Vector3 unit_tangent;
  vec3_scale(unit_tangent, 1.0 / speed, sample.derivative);
  ParamVec2 direction;
  surface->param_vector(&direction, &unit_tangent, &uv);
  // param_vector was given a unit tangent, so multiplying by the speed restores the rate per unit
  // of the curve's own parameter.
  const double dv = direction.dv * speed;
  Interval u_range;
  surface->u_range(&u_range, nullptr);
  const double u_min = u_range.low;
  // The inner rule, its ends and interior sums reused as the panels double.
  double h = (uv.u - u_min) / 2.0;
  // ends holds the samples of weight 1 and, later, the even interior ones with weight 2. odd holds
  // the newest midpoints, which have weight 4.
  double ends = spline_area_density(u_min, uv.v, surface) + spline_area_density(uv.u, uv.v, surface);
  double odd = spline_area_density(u_min + h, uv.v, surface);
  double inner = (ends + 4.0 * odd) * h / 3.0;
  bool converged = false;
  double inner_error = 0.0;
  for (int panels = 4; panels <= SPLINE_INNER_MAX_PANELS; panels *= 2) {
    // When the panels double, the former midpoints become even points of weight 2, so only the new
    // midpoints are evaluated. Example on u from 0 to 1: the first rule uses 0, 0.5 and 1; the
    // next adds just 0.25 and 0.75.
    ends += 2.0 * odd;
    h /= 2.0;
    odd = 0.0;
    for (int i = 1; i < panels; i += 2) odd += spline_area_density(u_min + i * h, uv.v, surface);
    const double previous = inner;
    inner = (ends + 4.0 * odd) * h / 3.0;
    inner_error = SPLINE_INNER_ERROR_FACTOR * std::fabs(inner - previous);
    // The change at 4 panels is never accepted, because two coarse rules can agree by chance. If
    // 256 panels do not reach the tolerance, the last value is still used and its error goes into
    // inner_error.
    if (panels >= SPLINE_INNER_MIN_PANELS && inner_error < sample.tolerance) {
      converged = true;
      break;
    }
  }
  if (!converged && tracing(TRACE_INNER_LEVEL))
    std::fprintf(g_debug_file, "area_spline_integrand: inner rule not converged at (%.15g, %.15g)\n", uv.u,
                 uv.v);
  // The inner error below is scaled by dv as the value is here, so both are in the units of the
  // outer integrand. The caller's slot keeps the largest error seen, not the latest.
  double value = inner * dv;
  if (sample.inner_error != nullptr)
    *sample.inner_error = std::max(*sample.inner_error, inner_error * std::fabs(dv));
  // The density carries no sign, so a reversed spline needs its sense applied here.
  if (surface->kind() == SURF_SPLINE && static_cast<const SplineSurfaceDef *>(surface)->is_reversed())
    value = -value;
  trace_sample("spline", sample, value);
  return AreaMoments(value);
}

// Integrates theta * (major + tube * cos phi) * r over the arc's tube angle, with theta constant
// along it. Theta and the direction of travel are taken at the middle of the arc, since an end may
// lie on the axis, where theta is undefined.
AreaMoments area_torus_meridian(const EllipseDef *meridian, const Interval &range, const TorusDef *torus,
                                const AreaFrame &frame) {
  Point3 start, middle, end;
  Vector3 tangent;
  meridian->point_at(&start, range.low, 0, 0);
  meridian->evaluate(range.mid(), &middle, &tangent, nullptr, 0, 0);
  meridian->point_at(&end, range.high, 0, 0);
  const TorusPlace from = torus_place(torus, frame, start);
  const TorusPlace at = torus_place(torus, frame, middle);
  const TorusPlace to = torus_place(torus, frame, end);
  const double rate = vec3_dot(tangent, at.phi_direction);
  const double r = torus->minor_radius;
  const double phi0 = std::atan2(from.sin_phi, from.cos_phi);
  const double phi1 = std::atan2(to.sin_phi, to.cos_phi);
  double sweep;
  // On a full circle the two end angles coincide, so their difference cannot tell a whole turn
  // from none; the direction of travel gives the sign.
  if (range.length() >= TWO_PI - g_direction_tolerance) {
    sweep = rate > 0.0 ? TWO_PI : -TWO_PI;
  } else {
    // atan2 wraps at pi, so the raw difference may have the wrong sign. Example: rising from 3
    // pi/4 to -3 pi/4 gives -3 pi/2, and adding 2 pi gives the true sweep of pi/2.
    sweep = phi1 - phi0;
    if (rate > 0.0) {
      while (sweep <= 0.0) sweep += TWO_PI;
      while (sweep > TWO_PI) sweep -= TWO_PI;
    } else {
      while (sweep >= 0.0) sweep -= TWO_PI;
      while (sweep < -TWO_PI) sweep += TWO_PI;
    }
  }
  double theta = at.theta;
  if (theta * at.distance < g_resolution || (TWO_PI - theta) * at.distance < g_resolution)
    theta = r * rate > 0.0 ? TWO_PI : 0.0;
  const double tube = std::fabs(r);
  return AreaMoments(theta * r * (torus->major_radius * sweep + tube * (std::sin(phi1) - std::sin(phi0))));
}

// Adds what the boundary form omits where the face meets longitude 0. Example with radius 1: a cap
// bounded by the parallel z = 0.5 gets zero from its boundary and 2 pi * (1 - 0.5) = pi from here.
// The rest of the sphere gets -pi + 4 pi = 3 pi.
AreaMoments area_sphere_seam(Face *face, const SphereDef *sphere) {
  const double radius = sphere->radius;
  const double whole = 2.0 * TWO_PI * radius * radius;
  // A face without loops is the whole sphere and has no boundary to clip the seam against.
  if (face->first_loop == nullptr) return AreaMoments(whole);
  // The half meridian of longitude 0, from the pole on the side of the sense to the other.
  const UnitVector3 normal = radius > 0.0 ? g_y_axis : UnitVector3(0.0, -1.0, 0.0);
  // With this major axis and normal, the seam circle starts at north at parameter -pi, passes
  // longitude 0 and reaches south at 0. For a negative radius the two poles change places.
  const Vector3 major(0.0, 0.0, -radius);
  const Point3 &centre = sphere->centre;
  const Point3 north(centre.x, centre.y, centre.z + radius);
  const Point3 south(centre.x, centre.y, centre.z - radius);
  const Vector3 cut_normal(0.0, -1.0, 0.0);
  const PlaneDef cutter(&centre, &cut_normal);
  const SeamCrossings crossings(face, sphere, new EllipseDef(&centre, &normal, &major, 1.0), &north, &south,
                                &cutter);
  double area = 0.0;
  const CurveSurfaceHit *last = nullptr;
  for (const CurveSurfaceHit *hit = crossings.first(); hit != nullptr; hit = hit->next) {
    last = hit;
    const bool inside_before = hit->side_a.relation == BS_INSIDE;
    const bool inside_after = hit->side_b.relation == BS_INSIDE;
    // A hit with the same state on both sides starts or ends no inside stretch of the seam, so it
    // adds no band.
    if (inside_before == inside_after) continue;
    const double z = (hit->position.z - centre.z) / radius;
    const double band = TWO_PI * radius * radius * (1.0 - z);
    area += inside_before ? band : -band;
  }
  // The last hit is taken as the one nearest south, so the hits must come in order along the seam.
  // With no hits the seam is entirely inside or outside, and testing one point on it decides.
  const bool south_inside = last != nullptr ? last->side_b.relation == BS_INSIDE
                                            : hooked_point_in_face(&south, face, nullptr, nullptr) == PIF_INSIDE;
  if (south_inside) area += whole;
  return AreaMoments(area);
}

// Sums the full bands of the torus over the stretches of the seam that lie inside the face. It
// works in the tube angle from -phi_max to phi_max, with torus_band_area as the antiderivative.
AreaMoments area_torus_seam(Face *face, const TorusDef *torus) {
  const double major = torus->major_radius, r = torus->minor_radius, tube = std::fabs(r);
  // If the tube reaches the axis, the usable arc stops where major + tube * cos phi is zero.
  // Example: major 1 and tube 2 give acos(-0.5) = 2 pi/3; an ordinary torus uses the full pi.
  const double phi_max = tube >= major ? std::acos(-major / tube) : PI;
  const double g_low = torus_band_area(major, r, -phi_max), g_high = torus_band_area(major, r, phi_max);
  if (face->first_loop == nullptr) return AreaMoments(g_high - g_low);
  const AreaFrame frame = torus_frame(torus);
  // The meridian at angle 0, run with the sense.
  Point3 circle_centre;
  Vector3 offset;
  point3_add_vec(circle_centre, torus->centre, vec3_scale(offset, major, frame.first_axis));
  const UnitVector3 normal(r < 0.0 ? Vector3(-frame.second_axis.x, -frame.second_axis.y, -frame.second_axis.z)
                                   : Vector3(frame.second_axis.x, frame.second_axis.y, frame.second_axis.z));
  Vector3 circle_major;
  vec3_scale(circle_major, tube, frame.first_axis);
  const Vector3 cut_normal(-frame.second_axis.x, -frame.second_axis.y, -frame.second_axis.z);
  const PlaneDef cutter(&torus->centre, &cut_normal);
  // A self-intersecting torus's seam runs between its apexes only.
  const bool apexes = tube + g_resolution > major;
  Point3 start, end;
  // The start apex lies at -phi_max and the end apex at phi_max. The sign of r swaps them, because
  // the seam is run the other way round for the opposite sense.
  if (apexes) {
    Vector3 up;
    vec3_scale(up, (r < 0.0 ? -1.0 : 1.0) * torus->apex_height(), torus->axis);
    point3_add_vec(start, torus->centre, up);
    point3_sub_vec(end, torus->centre, up);
  }
  const SeamCrossings crossings(face, torus, new EllipseDef(&circle_centre, &normal, &circle_major, 1.0),
                                apexes ? &start : nullptr, apexes ? &end : nullptr, &cutter);
  struct Crossing {
    int before;
    int after;
    double phi;
  };
  std::vector<Crossing> list;
  const SurfaceIntersection *record = crossings.record();
  const double param_tolerance = g_resolution / tube;
  for (const CurveSurfaceHit *hit = crossings.first(); hit != nullptr; hit = hit->next) {
    // The relations are copied so that the ends can be overridden: nothing of the seam lies before
    // its start or after its end, so those sides are set to outside.
    Crossing c{hit->side_a.relation, hit->side_b.relation, torus_seam_angle(torus, frame, *hit)};
    if (record->start != nullptr && std::fabs(hit->param - record->start_param) <= param_tolerance)
      c.before = BS_OUTSIDE;
    if (record->end != nullptr && std::fabs(hit->param - record->end_param) <= param_tolerance)
      c.after = BS_OUTSIDE;
    list.push_back(c);
  }
  // A crossing that only touches the seam (neither side inside nor outside) changes nothing.
  const auto touching = [](const Crossing &c) {
    return c.before != BS_INSIDE && c.before != BS_OUTSIDE && c.after != BS_INSIDE && c.after != BS_OUTSIDE;
  };
  // An empty list must not count as all on: without hits the seam may still lie wholly inside the
  // face, and the point test below has to run.
  bool any_crossing = false, all_on = !list.empty();
  for (const Crossing &c : list) {
    if (!touching(c)) any_crossing = true;
    if (c.before != BS_ON || c.after != BS_ON) all_on = false;
  }
  // An inside stretch from a to b contributes the band value at b less that at a. Example: major 3
  // and tube 1, entering at -pi/2 and leaving at pi/2, give 6 pi squared + 4 pi, the outer half of
  // the torus.
  double area = 0.0;
  const double angle_tolerance = g_resolution / tube;
  if (any_crossing) {
    // A seam already inside before its first crossing has its stretch begin at -phi_max, so the
    // low end's value is subtracted. The tolerance excludes a crossing at that end, which the loop
    // accounts for.
    if (list.front().before == BS_INSIDE && list.front().phi > -phi_max + angle_tolerance) area = -g_low;
    for (size_t i = 0; i < list.size(); ++i) {
      const Crossing &c = list[i];
      // Angles times the tube radius are arc lengths, compared with g_resolution. At either end
      // the neighbouring crossing is consulted too, since the relation at the end itself may not
      // show the inside stretch.
      const bool at_low = std::fabs(c.phi + phi_max) * tube < g_resolution;
      const bool at_high = std::fabs(c.phi - phi_max) * tube < g_resolution;
      const bool low_case =
          at_low && (c.after == BS_INSIDE || (i + 1 < list.size() && list[i + 1].before == BS_INSIDE));
      const bool high_case = at_high && (c.before == BS_INSIDE || (i > 0 && list[i - 1].after == BS_INSIDE));
      const bool between = c.phi > -phi_max && c.phi < phi_max && !at_low && !at_high;
      if (!(low_case || high_case || between)) continue;
      if (c.before == BS_INSIDE || high_case)
        area += torus_band_area(major, r, c.phi);
      else if (c.after == BS_INSIDE || low_case)
        area -= torus_band_area(major, r, c.phi);
    }
    // The counterpart at the upper end: a stretch still open after the last crossing is closed at
    // phi_max, unless that crossing is already there.
    if (list.back().after == BS_INSIDE && list.back().phi < phi_max - angle_tolerance) area += g_high;
  } else if (!all_on) {
    // Without a true crossing the seam is on one side throughout, so its point on the outer
    // equator, at tube angle 0, stands for all of it. If the seam lies along the boundary, the
    // boundary form has already dealt with it through seam_angle.
    Point3 outer;
    point3_add_vec(outer, torus->centre, vec3_scale(offset, major + tube, frame.first_axis));
    if (hooked_point_in_face(&outer, face, nullptr, nullptr) == PIF_INSIDE) area += g_high - g_low;
  }
  return AreaMoments(area);
}

AreaMoments *face_area_sphere(AreaMoments *out, Face *face, const SphereDef *sphere, double tolerance,
                              double *error, Point3 *root, Vector3 *first_axis, Vector3 *second_axis) {
  const AreaFrame frame = sphere_frame(sphere);
  integrate_face_boundary(out, face, sphere, frame, sphere_closed_form, area_seam_cuts, area_sphere_integrand,
                          tolerance, error);
  // The seam term is computed without quadrature, so the error stays as the boundary integral left
  // it.
  out->add_assign(area_sphere_seam(face, sphere));
  trace_result("sphere", face, sphere, frame, *out, *error);
  write_frame(frame, root, first_axis, second_axis);
  return out;
}

AreaMoments *face_area_torus(AreaMoments *out, Face *face, const TorusDef *torus, double tolerance,
                             double *error, Point3 *root, Vector3 *first_axis, Vector3 *second_axis) {
  const AreaFrame frame = torus_frame(torus);
  integrate_face_boundary(out, face, torus, frame, torus_closed_form, area_seam_cuts, area_torus_integrand,
                          tolerance, error);
  out->add_assign(area_torus_seam(face, torus));
  trace_result("torus", face, torus, frame, *out, *error);
  write_frame(frame, root, first_axis, second_axis);
  return out;
}

// No closed form or cut finder is passed, so the integrand covers every edge. The frame is just
// the fixed axes at the origin, and the integrand does not use it.
AreaMoments *face_area_spline(AreaMoments *out, Face *face, const SurfaceDef *spline, double tolerance,
                              double *error, Point3 *root, Vector3 *first_axis, Vector3 *second_axis) {
  AreaFrame frame;
  frame.root = Point3(0.0, 0.0, 0.0);
  frame.first_axis = g_x_axis;
  frame.second_axis = g_y_axis;
  integrate_face_boundary(out, face, spline, frame, nullptr, nullptr, area_spline_integrand, tolerance, error);
  trace_result("spline", face, spline, frame, *out, *error);
  write_frame(frame, root, first_axis, second_axis);
  return out;
}
