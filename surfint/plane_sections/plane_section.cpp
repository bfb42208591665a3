// The entries and the dispatch of plane sections, and the closed forms of planes, spheres and
// cones.

#include "surfint/plane_sections/plane_section.h"

#include <cmath>
#include <cstdio>

#include "geometry/curves/ellipse_def.h"
#include "geometry/curves/line_def.h"
#include "geometry/spline/spline_surface_def.h"
#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/surface_intersection_record.h"
#include "geometry/surfaces/torus_def.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"
#include "surfint/marching/march_constants.h"
#include "surfint/records/ssi_record_list.h"

// Turns a view and a surface into the list of curves where the surface normal is perpendicular to
// the view vector. The entry functions build a SectionPlane on the stack and hand it to
// plane_section, which casts the surface by its kind tag and calls the matching routine. Spheres
// and cones first reduce the view to a unit direction w and an inverse distance p about their own
// centre, so one set of formulas serves parallel and central views. The closed forms clear *plane
// before any test, so an early return leaves it null.
TraceOption trace_plane_sections("plane_sections");

SectionPlane::SectionPlane(const UnitVector3 &normal_, double curvature_, const Point3 &root_)
    : normal(normal_), curvature(curvature_), root(root_) {
  // Flipping both signs negates V(X) everywhere, which leaves the zeros of N . V and the eye point
  // R + n / k where they were.
  if (curvature < 0.0) {
    unit3_neg(normal, normal);
    curvature = -curvature;
  }
}

SectionPlane::SectionPlane(const Vector3 &direction) : curvature(0.0), root(0.0, 0.0, 0.0) {
  vec3_normalise(normal, direction);
}

// With k = 1 and R = eye - n the view vector is n + (eye - n) - X = eye - X, so the choice of the
// x axis cancels out.
SectionPlane::SectionPlane(const Point3 &eye) : normal(g_x_axis), curvature(1.0) {
  point3_sub_vec(root, eye, normal);
}

// The result is not a unit vector: for a central view its length is k times the distance from x to
// the eye, and it vanishes at the eye itself.
Vector3 &SectionPlane::view_vector(Vector3 &out, const Point3 &x) const {
  Vector3 to_root;
  point3_diff(to_root, root, x);
  vec3_scale_in_place(to_root, curvature);
  return vec3_add(out, normal, to_root);
}

namespace {

bool tracing() { return trace_plane_sections.at(PLANE_SECTION_TRACE) && g_debug_file != nullptr; }

void set_plane(PlaneDef **plane, const Point3 &root, const Vector3 &normal) {
  if (plane == nullptr) return;
  UnitVector3 unit;
  vec3_normalise(unit, normal);
  const Vector3 n = unit;
  *plane = new PlaneDef(&root, &n);
}

// The common first step of spheres and cones about the centre C: w = n + k (R - C) made unit and
// p = k / |w| (1 / D for a central view from distance D, 0 for a parallel one); false when the eye
// is at the centre.
bool view_from_centre(const SectionPlane *view, const Point3 &centre, UnitVector3 *w, double *p) {
  Vector3 g;
  view->view_vector(g, centre);
  const double length = vec3_length(g);
  if (length < g_direction_tolerance) return false;
  *p = view->curvature / length;
  vec3_normalise(*w, g);
  return true;
}

// Holds one use of a shared end point while the records that take it are made, so that an end
// point no record took is freed.
struct EndPointHold {
  IntersectionEndPoint *point = nullptr;
  explicit EndPointHold(IntersectionEndPoint *p) : point(p) { intersection_end_point_hold(point); }
  // A copy would release the same hold a second time in its destructor, so copying is ruled out.
  EndPointHold(const EndPointHold &) = delete;
  EndPointHold &operator=(const EndPointHold &) = delete;
  ~EndPointHold() { intersection_end_point_release(point); }
};

}  // namespace

// Along a plane N . V is constant, so it is zero nowhere or everywhere and never singles out a
// curve.
SurfaceIntersection *plane_section_plane(PlaneDef **plane) {
  if (plane != nullptr) *plane = nullptr;
  return nullptr;
}

SurfaceIntersection *plane_section_sphere(const SphereDef *sphere, const SectionPlane *view, PlaneDef **plane) {
  if (plane != nullptr) *plane = nullptr;
  const double r = std::fabs(sphere->radius);
  UnitVector3 w;
  double p = 0.0;
  if (!view_from_centre(view, sphere->centre, &w, &p)) return nullptr;
  // The constructors keep k from being negative, so this applies only to a view whose fields were
  // changed afterwards; w then points away from the eye and is turned back.
  if (p < 0.0) {
    p = -p;
    unit3_neg(w, w);
  }
  if (r * p > SECTION_SPHERE_LIMIT) {
    const double D = 1.0 / p;
    // An eye nearer than the radius sees no outline, and one within g_resolution of the surface
    // gives the single point C + r w; a farther eye goes on to the circle.
    if (D < r - g_resolution) return nullptr;
    if (D <= r + g_resolution) {
      Point3 at;
      Vector3 offset;
      point3_add_vec(at, sphere->centre, vec3_scale(offset, r, w));
      return new SurfaceIntersection(&at, nullptr);
    }
  }
  // l = r / D is the cosine of the angle at the centre between w and a touching point. With r = 3
  // and D = 5, l is 0.6, the circle lies 1.8 from the centre towards the eye and its radius is
  // 2.4. A parallel view has l = 0 and gives a great circle.
  const double l = r * p;
  const double radius = r * std::sqrt(1.0 - l * l);
  Point3 centre;
  Vector3 offset;
  point3_add_vec(centre, sphere->centre, vec3_scale(offset, r * l, w));
  Vector3 across;
  vec3_cross(across, w, view->normal);
  // For a parallel view w equals n and the product vanishes, so an axis stands in; the y axis
  // serves when w also runs along x.
  if (vec3_length(across) < SECTION_AXIS_FALLBACK_LENGTH) {
    vec3_cross(across, w, g_x_axis);
    if (vec3_length(across) < SECTION_SPHERE_LIMIT) vec3_cross(across, w, g_y_axis);
  }
  UnitVector3 major_direction;
  vec3_normalise(major_direction, across);
  Vector3 major;
  vec3_scale(major, radius, major_direction);
  UnitVector3 normal = w;
  // A negative sphere radius reverses the sense of the circle, while the plane's normal below
  // stays -w either way.
  if (sphere->radius < 0.0) unit3_neg(normal, normal);
  auto *circle = new EllipseDef(&centre, &normal, &major, 1.0);
  SurfaceIntersection *record = new SurfaceIntersection(circle, nullptr, nullptr, nullptr);
  Vector3 back;
  set_plane(plane, centre, vec3_neg(back, w));
  return record;
}

// At the base point C + a g, with g a unit radial direction, the normal is along s2 g - s1 A and
// the view vector along w - p a g. Setting their product to zero gives s2 t cos(phi) = a s2 p + s1
// m = q, with phi measured from the part of w across the axis. The normal is constant along a
// generator, so a solution at the base circle holds for the whole line.
SurfaceIntersection *plane_section_cone(const ConeDef *cone, const SectionPlane *view, PlaneDef **plane) {
  if (plane != nullptr) *plane = nullptr;
  const EllipseDef &base = cone->base;
  const UnitVector3 &A = base.normal;
  const double a = vec3_length(base.major_axis), e = base.ratio;
  const double s1 = cone->sin_half_angle, s2 = cone->cos_half_angle;
  const bool elliptic = e != 1.0;
  UnitVector3 w;
  double p = 0.0;
  if (!view_from_centre(view, base.centre, &w, &p)) return nullptr;
  const double m = vec3_dot(A, w);
  Vector3 w_across, along;
  vec3_sub(w_across, w, vec3_scale(along, m, A));
  // On an elliptic cone the work is done where the base is a circle: e2 components divided by the
  // ratio on the way in, multiplied by it on the way out.
  UnitVector3 e1, e2;
  vec3_normalise(e1, base.major_axis);
  Vector3 cross;
  vec3_normalise(e2, vec3_cross(cross, A, e1));
  const auto to_frame = [&](Vector3 &v, double factor) {
    Vector3 p1, p2;
    vec3_scale(p1, vec3_dot(v, e1), e1);
    vec3_scale(p2, vec3_dot(v, e2) * factor, e2);
    vec3_add(v, p1, p2);
  };
  if (elliptic) to_frame(w_across, 1.0 / e);
  const double t = vec3_length(w_across);
  // Seen along the axis, no radial direction is preferred and u below could not be normalised.
  if (t < g_resolution) return nullptr;
  const double q = a * s2 * p + s1 * m;
  const double diff = std::fabs(s2 * t) - std::fabs(q);
  // Here |cos(phi)| would exceed 1, so no generator is touched. Central views scale the tolerance
  // by p because w / p is the eye's offset from the centre, which makes g_resolution a distance;
  // parallel views compare pure directions.
  if ((p == 0.0 && diff < -g_direction_tolerance) || (p != 0.0 && diff < -g_resolution * p)) return nullptr;
  double cos_phi = 0.0, sin_phi = 0.0;
  if ((p != 0.0 && diff < g_resolution * p) || (p == 0.0 && diff < g_direction_tolerance)) {
    // Within tolerance the two generators merge into one: cos(phi) is set to exactly 1 or -1 and
    // sin(phi) stays exactly 0, which later code tests, and the square root never sees a slightly
    // negative value.
    cos_phi = (s2 < 0.0) == (q < 0.0) ? 1.0 : -1.0;
  } else {
    // For a cylinder with s2 = 1, a = 3 and an eye 5 from the axis level with the base, q = 0.6
    // and t = 1, so cos(phi) is 0.6 and sin(phi) is 0.8.
    cos_phi = q / (s2 * t);
    sin_phi = std::sqrt(1.0 - cos_phi * cos_phi);
  }
  UnitVector3 u;
  vec3_normalise(u, w_across);
  Vector3 a1, b1;
  vec3_scale(a1, cos_phi, u);
  vec3_scale(b1, sin_phi, vec3_cross(cross, A, u));
  if (elliptic) {
    to_frame(a1, e);
    to_frame(b1, e);
  }
  IntersectionEndPoint *apex = nullptr;
  double h = 0.0;
  if (std::fabs(s1) >= g_direction_tolerance) {
    // The radius a + d s1 reaches zero at d = -a / s1 along the generator, which is d s2 along the
    // axis. With s1 = s2 and a = 2 the apex is at h = -2. A cylinder keeps a null apex.
    h = -a * s2 / s1;
    Point3 at;
    point3_add_vec(at, base.centre, vec3_scale(along, h, A));
    apex = new IntersectionEndPoint(at);
  }
  EndPointHold hold(apex);
  // The generator through the base point C + a g along s2 A + s1 g, reversed when asked, with the
  // apex as its start or its end.
  const auto generator = [&](const Vector3 &g, bool towards_axis, bool apex_first) {
    Vector3 direction, radial;
    vec3_add(direction, vec3_scale(along, s2, A), vec3_scale(radial, s1, g));
    if (towards_axis) vec3_neg(direction, direction);
    UnitVector3 unit;
    // On an elliptic cone g is not of unit length, so neither is the direction before this.
    vec3_normalise(unit, direction);
    Point3 start;
    point3_add_vec(start, base.centre, vec3_scale(radial, a, g));
    auto *line = new LineDef(&start, &unit, 1.0);
    if (apex == nullptr) return new SurfaceIntersection(line, nullptr, nullptr, nullptr);
    return apex_first ? new SurfaceIntersection(line, nullptr, apex, nullptr)
                      : new SurfaceIntersection(line, nullptr, nullptr, apex);
  };
  SsiRecordList records;
  Vector3 g;
  // The first line always runs with A and the second against it, whatever the sign of s2. The apex
  // is therefore the start of the first line when it lies below the base (h < 0), and the end of
  // the second.
  records.push_front(generator(vec3_add(g, a1, b1), s2 < 0.0, h < 0.0));
  if (sin_phi != 0.0) records.push_front(generator(vec3_sub(g, a1, b1), s2 >= 0.0, h >= 0.0));
  if (plane != nullptr) {
    Point3 root;
    Vector3 radial, direction, normal;
    // The root is midway between the two base points, and the direction is the mean of the two
    // generators, which differ from it only by multiples of b1; the plane through both therefore
    // spans direction and b1. With one generator b1 is zero, so a1 takes its place and the plane
    // contains the axis.
    point3_add_vec(root, base.centre, vec3_scale(radial, a, a1));
    vec3_add(direction, vec3_scale(along, s2, A), vec3_scale(radial, s1, a1));
    vec3_cross(normal, direction, sin_phi != 0.0 ? b1 : a1);
    set_plane(plane, root, normal);
  }
  return records.release();
}

SurfaceIntersection *plane_section(const SurfaceDef *surface, const SectionPlane *view, const Box3 *box,
                                   PlaneDef **plane) {
  if (tracing()) {
    std::fprintf(g_debug_file, "plane section of a %s (kind %d), view n (%g, %g, %g) k %g root (%g, %g, %g)\n",
                 surface->kind_name(), static_cast<int>(surface->kind()), view->normal.x, view->normal.y,
                 view->normal.z, view->curvature, view->root.x, view->root.y, view->root.z);
  }
  SurfaceIntersection *records = nullptr;
  // The kind tag is what makes the static casts valid; only tori and splines receive the box.
  switch (surface->kind()) {
    case SURF_PLANE:
      records = plane_section_plane(plane);
      break;
    case SURF_CONE:
      records = plane_section_cone(static_cast<const ConeDef *>(surface), view, plane);
      break;
    case SURF_SPHERE:
      records = plane_section_sphere(static_cast<const SphereDef *>(surface), view, plane);
      break;
    case SURF_TORUS:
      records = plane_section_torus(static_cast<const TorusDef *>(surface), view, box, plane);
      break;
    case SURF_SPLINE:
      records = plane_section_spline(static_cast<const SplineSurfaceDef *>(surface), view, box, plane);
      break;
    default:
      raise_error(MSG_SECTION_SURFACE_KIND_UNSUPPORTED);
  }
  if (tracing()) {
    if (records == nullptr) std::fprintf(g_debug_file, "plane section: none\n");
    for (const SurfaceIntersection *r = records; r != nullptr; r = r->next) r->debug_print(g_debug_file);
  }
  return records;
}

// The normal is used as given, so it must already be of unit length.
SurfaceIntersection *plane_section_by(const SurfaceDef *surface, const UnitVector3 *normal, double curvature,
                                      const Point3 *root, const Box3 *box, PlaneDef **plane) {
  const SectionPlane view(*normal, curvature, *root);
  return plane_section(surface, &view, box, plane);
}

SurfaceIntersection *plane_section_along_direction(const SurfaceDef *surface, const Vector3 *direction,
                                                   const Box3 *box, PlaneDef **plane) {
  const SectionPlane view(*direction);
  return plane_section(surface, &view, box, plane);
}

SurfaceIntersection *plane_section_from_eye(const SurfaceDef *surface, const Point3 *eye, const Box3 *box,
                                            PlaneDef **plane) {
  const SectionPlane view(*eye);
  return plane_section(surface, &view, box, plane);
}
