// Sphere and torus. A sphere centred on the torus axis meets it in circles about the axis, and one
// centred on the spine circle with the tube's radius touches it along a meridian circle; both are
// answered in closed form. Spheres in other positions are answered only where they plainly miss
// the torus; the rest are not handled yet and raise 2001.
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "geometry/curves/ellipse_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/debug_print.h"
#include "runtime/error.h"
#include "runtime/message_codes.h"
#include "runtime/tolerance.h"
#include "runtime/trace_option.h"
#include "surfint/cone_pair_support.h"
#include "surfint/ssi_pair_routines.h"
#include "surfint/ssi_record_list.h"
#include "surfint/ssi_trim_results.h"
#include "surfint/torus_pair_circles.h"

namespace {

constexpr unsigned TRACE_CASES = 30;
// Differences of radii and dot products below this count as zero when only their sign matters.
constexpr double SIGN_THRESHOLD = 1e-12;

void trace_line(const char *text) {
  if (trace_surface_intersection.at(TRACE_CASES) && g_debug_file != nullptr) {
    std::fprintf(g_debug_file, "sphere-torus: %s\n", text);
  }
}

int code_if(bool condition, int yes, int no) { return condition ? yes : no; }

// Everything the cases of one call share.
struct SphereTorus {
  const SphereDef *sphere;
  const TorusDef *torus;
  int swapped;          // 1 when the sphere is the caller's B
  double v;             // axial offset of the sphere's centre from the torus centre
  Vector3 across;       // the part of that offset across the axis
  double d;             // its length
  double big_r;         // the torus's major radius
  double f, g;          // the tube's and the sphere's radii, unsigned
  bool sphere_negative() const { return sphere->radius < 0.0; }
  bool torus_negative() const { return torus->minor_radius < 0.0; }
  void set_codes(SurfaceIntersection *record, int sphere_code, int torus_code) const {
    if (swapped) {
      ssi_set_relation_codes(record, torus_code, sphere_code);
    } else {
      ssi_set_relation_codes(record, sphere_code, torus_code);
    }
  }
  void set_contact(SurfaceIntersection *record, const Point3 &root, const UnitVector3 &normal, int sphere_code,
                   int torus_code) const {
    const Vector3 n = normal;
    record->contact_surface = new PlaneDef(&root, &n);
    record->contact_codes[0] = swapped ? torus_code : sphere_code;
    record->contact_codes[1] = swapped ? sphere_code : torus_code;
  }
  Point3 on_axis(double offset) const {
    Point3 p;
    Vector3 shift;
    point3_add_vec(p, torus->centre, vec3_scale(shift, offset, torus->axis));
    return p;
  }
};

// One circle about the axis along which the surfaces touch, with its contact plane.
SurfaceIntersection *contact_circle(const SphereTorus &st, double offset, double radius, int sphere_code,
                                    int torus_code, int kind, int sphere_contact, int torus_contact) {
  const Point3 centre = st.on_axis(offset);
  Vector3 major;
  vec3_scale(major, radius, torus_across_axis(st.torus->axis));
  SurfaceIntersection *record =
      new SurfaceIntersection(torus_pair_circle(centre, st.torus->axis, major), nullptr, nullptr, nullptr);
  record->kind = kind;
  st.set_codes(record, sphere_code, torus_code);
  st.set_contact(record, centre, st.torus->axis, sphere_contact, torus_contact);
  return record;
}

// The sphere crosses the tube: two parallel circles, either of which may shrink to a point on the axis.
SurfaceIntersection *crossing_circles(const SphereTorus &st, double e) {
  trace_line("centred on the axis, crossing the tube in two circles");
  const double f2 = st.f * st.f, g2 = st.g * st.g, e2 = e * e;
  const double q = (e2 - f2 - g2) / 2.0;
  const double h = std::sqrt(std::fmax((f2 * g2 - q * q) / e2, 0.0));
  double nn = std::sqrt(std::fmax(g2 - h * h, 0.0));
  double o = std::sqrt(std::fmax(f2 - h * h, 0.0));
  if (g2 > f2 + e2) {
    o = -o;
  } else if (f2 > g2 + e2) {
    nn = -nn;
  }
  const double p = nn + o;
  const UnitVector3 across = torus_across_axis(st.torus->axis);
  UnitVector3 normal = st.torus->axis;
  if ((st.torus_negative() == st.sphere_negative()) == (st.swapped != 0)) unit3_neg(normal, normal);
  SsiRecordList result;
  for (double side : {1.0, -1.0}) {
    const double radius = nn * st.big_r / p - side * h * st.v / e;
    const double offset = st.v * o / p - side * h * st.big_r / e;
    const Point3 centre = st.on_axis(offset);
    if (std::fabs(radius) <= g_resolution) {
      Vector3 to_torus, to_sphere;
      point3_diff(to_torus, centre, st.torus->centre);
      point3_diff(to_sphere, centre, st.sphere->centre);
      const bool facing = vec3_dot(to_torus, to_sphere) > SIGN_THRESHOLD;
      const int sphere_code = code_if((st.big_r <= 0.0) != st.torus_negative(), REL_IN_FRONT, REL_BEHIND);
      const int torus_code = code_if(((st.big_r <= 0.0) == st.sphere_negative()) == facing, REL_IN_FRONT, REL_BEHIND);
      result.append(st.swapped ? ssi_touching_point_record(centre, SSI_ORDINARY, torus_code, sphere_code)
                               : ssi_touching_point_record(centre, SSI_ORDINARY, sphere_code, torus_code));
    } else {
      Vector3 major;
      vec3_scale(major, radius, across);
      result.append(new SurfaceIntersection(torus_pair_circle(centre, normal, major), nullptr, nullptr, nullptr));
    }
    unit3_neg(normal, normal);
  }
  return result.release();
}

SurfaceIntersection *coaxial(const SphereTorus &st) {
  const double e = std::hypot(st.big_r, st.v);  // from the sphere's centre to the spine circle
  const double f = st.f, g = st.g, big_r = st.big_r;
  if (f + g + g_resolution < e) {
    trace_line("centred on the axis, apart");
    return nullptr;
  }
  if (e > g + f - g_resolution) {
    if (big_r <= 0.0) return nullptr;
    trace_line("centred on the axis, touching the tube from outside");
    return contact_circle(st, st.v * f / (f + g), g * big_r / (f + g), code_if(st.torus_negative(), REL_BEHIND, REL_IN_FRONT),
                          code_if(st.sphere_negative(), REL_BEHIND, REL_IN_FRONT),
                          st.sphere_negative() == st.torus_negative() ? SSI_OPPOSITE_NORMALS : SSI_SAME_NORMALS,
                          code_if(st.sphere_negative(), 1, 2), code_if(st.torus_negative(), 2, 1));
  }
  const double gap = std::fabs(g - f);
  if (gap + g_resolution < e) return crossing_circles(st, e);
  if (gap - g_resolution >= e) {
    trace_line("centred on the axis, one inside the other");
    return nullptr;
  }
  if ((f > g + SIGN_THRESHOLD && big_r > 0.0 && f - g_resolution >= big_r) || (f < g && big_r <= 0.0)) {
    trace_line("centred on the axis, touching only where the tube reaches the axis");
    return nullptr;
  }
  if (gap <= SIGN_THRESHOLD) {
    // A torus without a hole whose tube is the sphere itself: the surfaces coincide.
    raise_error(MSG_SSI_DEGENERATE_BRANCHES);
  }
  trace_line("centred on the axis, touching the tube from inside");
  const bool no_hole = big_r <= 0.0;
  return contact_circle(st, -f * st.v / (g - f), big_r * g / (g - f),
                        code_if(no_hole == st.torus_negative(), REL_IN_FRONT, REL_BEHIND),
                        code_if(no_hole != st.sphere_negative(), REL_IN_FRONT, REL_BEHIND),
                        st.sphere_negative() != st.torus_negative() ? SSI_OPPOSITE_NORMALS : SSI_SAME_NORMALS,
                        code_if(st.sphere_negative(), 1, 2), code_if(st.torus_negative(), 1, 2));
}

// The sphere is centred on the spine circle and has the tube's radius: they touch along the
// meridian circle, which a tube reaching the axis cuts short at the apexes.
SurfaceIntersection *spine_centred(const SphereTorus &st) {
  const double big_r = st.big_r;
  if (big_r > 0.0 && st.g < st.f - g_resolution) {
    trace_line("centred on the spine, inside the tube");
    return nullptr;
  }
  trace_line("centred on the spine, touching along the meridian circle");
  UnitVector3 u, normal;
  vec3_normalise(u, st.across);
  Vector3 w, major;
  vec3_normalise(normal, vec3_cross(w, st.torus->axis, u));
  vec3_scale(major, st.g, u);
  EllipseDef *meridian = torus_pair_circle(st.sphere->centre, normal, major);
  SurfaceIntersection *record;
  if (st.f + g_resolution > big_r) {
    const double t = big_r <= 0.0 ? -st.torus->apex_height() : st.torus->apex_height();
    const Point3 high = st.on_axis(t), low = st.on_axis(-t);
    const HeldEndPoint top(&high), bottom(&low);
    record = new SurfaceIntersection(meridian, nullptr, top.point, bottom.point);
  } else {
    record = new SurfaceIntersection(meridian, nullptr, nullptr, nullptr);
  }
  const bool no_hole = big_r <= 0.0;
  record->kind = st.sphere_negative() != st.torus_negative() ? SSI_OPPOSITE_NORMALS : SSI_SAME_NORMALS;
  st.set_codes(record, code_if(no_hole != st.torus_negative(), REL_IN_FRONT, REL_BEHIND),
               code_if(no_hole == st.sphere_negative(), REL_IN_FRONT, REL_BEHIND));
  st.set_contact(record, st.sphere->centre, normal, code_if(st.sphere_negative(), 1, 2),
                 code_if(st.torus_negative(), 1, 2));
  return record;
}

// Positions off the axis where the surfaces cannot meet: the sphere clear of the tube, wholly
// inside a ring torus's tube, or holding the whole torus inside.
bool apart(const SphereTorus &st) {
  const double spine = std::fabs(st.big_r);
  const double nearest = std::hypot(st.d - spine, st.v), farthest = std::hypot(st.d + spine, st.v);
  if (st.f + st.g + g_resolution < nearest) {
    trace_line("off the axis, clear of the tube");
    return true;
  }
  if (st.f + g_resolution <= st.big_r && nearest + st.g + g_resolution < st.f) {
    trace_line("off the axis, inside the tube");
    return true;
  }
  if (farthest + st.f + g_resolution < st.g) {
    trace_line("off the axis, holding the torus");
    return true;
  }
  return false;
}

}  // namespace

SurfaceIntersection *ssi_sphere_torus(const SphereDef *sphere, const TorusDef *torus, int swapped, const Box3 *box) {
  SphereTorus st{sphere, torus, swapped, 0.0, Vector3(), 0.0, torus->major_radius, std::fabs(torus->minor_radius),
                 std::fabs(sphere->radius)};
  Vector3 offset, axial;
  point3_diff(offset, sphere->centre, torus->centre);
  st.v = vec3_dot(offset, torus->axis);
  vec3_sub(st.across, offset, vec3_scale(axial, st.v, torus->axis));
  st.d = vec3_length(st.across);
  SurfaceIntersection *result;
  if (st.d < g_resolution) {
    result = coaxial(st);
  } else if (std::fabs(st.v) < g_resolution && std::fabs(st.d - std::fabs(st.big_r)) < g_resolution &&
             st.g < st.f + g_resolution) {
    result = spine_centred(st);
  } else if (apart(st)) {
    result = nullptr;
  } else {
    trace_line("general position: not handled yet");
    raise_error(MSG_OPERATION_FAILED);
  }
  return ssi_trim_results(result, box);
}
