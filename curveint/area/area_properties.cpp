/*
 * Measures area and moments to a relative accuracy. area_properties chooses by type code, and the
 * shell, region and body helpers walk down to the faces and add up their moments, with each error
 * weighted by area so that a final division makes it relative again. Each face goes through
 * face_area_properties, which guesses the area from the bounding box, integrates by surface kind
 * and repeats with a finer tolerance if the guess was far too large. face_principal_moments turns
 * one face's moments into a centroid and principal axes.
 */
#include "curveint/area/area_properties.h"

#include <cmath>
#include <memory>

#include "geometry/surfaces/cone_def.h"
#include "geometry/surfaces/plane_def.h"
#include "geometry/surfaces/sphere_def.h"
#include "geometry/surfaces/surface_def.h"
#include "geometry/surfaces/torus_def.h"
#include "model/objects/class_type_codes.h"
#include "model/objects/model_object.h"
#include "model/topology/body.h"
#include "model/topology/face.h"
#include "model/topology/region.h"
#include "model/topology/shell.h"
#include "model/topology/surface_entity.h"
#include "model/topology/topology_box.h"
#include "model/topology/transform_entity.h"
#include "curveint/area/face_area_curved.h"
#include "curveint/area/face_area_integration.h"
#include "runtime/values/box3.h"
#include "runtime/messages/debug_print.h"
#include "runtime/messages/error.h"
#include "runtime/messages/message_codes.h"
#include "runtime/settings/tolerance.h"
#include "runtime/settings/trace_option.h"

namespace {

// The absolute tolerance of a pass is the relative accuracy times this share of the area
// estimate; below 1, so that a face as large as its estimate meets the accuracy in one pass and
// the test for another pass (estimate times the factor not above the area) ends the loop once
// the estimate is the area itself.
constexpr double AREA_TOLERANCE_FACTOR = 0.5;
// A face whose integrations saturate, or whose area shrinks pass by pass, would never settle:
// after this many passes the last estimate is returned with its error.
constexpr int AREA_MAX_PASSES = 8;
constexpr unsigned TRACE_PASS_LEVEL = 30;
constexpr unsigned TRACE_MOMENTS_LEVEL = 40;

// Also checks that the trace file is open, so code guarded by this may print to it directly.
bool tracing(unsigned level) { return trace_area_properties.at(level) && g_debug_file != nullptr; }

// Turns an absolute error into a relative one, or -1 where the area is negative or too small to
// divide by. The length resolution is squared because it is compared with an area.
double undefined_unless_area(double error_sum, double area) {
  return area > g_resolution * g_resolution ? error_sum / area : -1.0;
}

// Adds one part's moments and its error weighted by its area.
void add_part(AreaMoments *total, double *weighted_error, const AreaMoments &part, double error) {
  // An undefined error of -1 is left out rather than subtracted. Parts of area 10 and 30 with
  // errors 0.001 and 0.002 give 0.01 + 0.06 = 0.07, which over the total of 40 is 0.00175.
  if (error > 0.0) *weighted_error += error * part.area();
  total->add_assign(part);
}

// Each face gets the same relative accuracy, so the area-weighted mean of their errors keeps to it
// as well when each face does. The frames are not asked for, as the sum mixes them.
void shell_area(AreaMoments *out, double *weighted_error, Shell *shell, double accuracy) {
  for (Face *face = shell->first_face(); face != nullptr; face = face->next_in_shell()) {
    AreaMoments part;
    double error = 0.0;
    face_area_properties(&part, face, accuracy, &error, nullptr, nullptr, nullptr);
    add_part(out, weighted_error, part, error);
  }
}

void region_area(AreaMoments *out, double *weighted_error, Region *region, double accuracy) {
  for (Shell *shell = region->first_shell; shell != nullptr; shell = shell->next) {
    AreaMoments part;
    double part_weighted = 0.0;
    shell_area(&part, &part_weighted, shell, accuracy);
    // The sum is divided by the part's area here and multiplied by it again in add_part; the
    // detour drops the error of a part whose area is too small or negative.
    add_part(out, weighted_error, part, undefined_unless_area(part_weighted, part.area()));
  }
}

void body_area(AreaMoments *out, double *weighted_error, Body *body, double accuracy) {
  for (Region *region = body->first_region; region != nullptr; region = region->next) {
    AreaMoments part;
    double part_weighted = 0.0;
    region_area(&part, &part_weighted, region, accuracy);
    add_part(out, weighted_error, part, undefined_unless_area(part_weighted, part.area()));
  }
}

// The kind decides the cast, so kind() must agree with the object's real class. A spline surface
// is passed on without a cast. The default branch returns nothing and relies on raise_error not
// coming back.
AreaMoments *integrate_by_kind(AreaMoments *out, Face *face, const SurfaceDef *surface,
                               double tolerance, double *error, Point3 *root, Vector3 *first_axis,
                               Vector3 *second_axis) {
  switch (surface->kind()) {
    case SURF_PLANE:
      return face_area_plane(out, face, static_cast<const PlaneDef *>(surface), tolerance, error,
                             root, first_axis, second_axis);
    case SURF_CONE:
      return face_area_cone(out, face, static_cast<const ConeDef *>(surface), tolerance, error,
                            root, first_axis, second_axis);
    case SURF_SPHERE:
      return face_area_sphere(out, face, static_cast<const SphereDef *>(surface), tolerance, error,
                              root, first_axis, second_axis);
    case SURF_TORUS:
      return face_area_torus(out, face, static_cast<const TorusDef *>(surface), tolerance, error,
                             root, first_axis, second_axis);
    case SURF_SPLINE:
      return face_area_spline(out, face, surface, tolerance, error, root, first_axis, second_axis);
    default:
      raise_error(MSG_AREA_SURFACE_KIND_UNSUPPORTED);
  }
}

}  // namespace

// A face is passed straight through and so keeps all its moments; the other types go through a
// sum. The error is written as -1 when the total area is too small to divide by.
AreaMoments *area_properties(AreaMoments *out, ModelObject *object, double relative_accuracy,
                             double *relative_error) {
  const int type = object->type_code(1);
  AreaMoments total;
  double weighted_error = 0.0;
  if (type == g_type_code_face) {
    return face_area_properties(out, static_cast<Face *>(object), relative_accuracy,
                                relative_error, nullptr, nullptr, nullptr);
  } else if (type == g_type_code_shell) {
    shell_area(&total, &weighted_error, static_cast<Shell *>(object), relative_accuracy);
  } else if (type == g_type_code_region) {
    region_area(&total, &weighted_error, static_cast<Region *>(object), relative_accuracy);
  } else if (type == g_type_code_body) {
    Body *body = static_cast<Body *>(object);
    body_area(&total, &weighted_error, body, relative_accuracy);
    // Faces are measured before the body's transform, so its scale is applied here: a scale of 2
    // makes the area four times as large. The weighted error grows by the same factor, which
    // leaves the relative error unchanged. Only this branch does so; a face, shell or region
    // passed by itself gets no scale.
    const double scale = body->transform != nullptr ? body->transform->transform()->scale : 1.0;
    total.m[0] *= scale * scale;
    weighted_error *= scale * scale;
  } else {
    raise_error(MSG_AREA_UNSUPPORTED_OBJECT);
  }
  *relative_error = undefined_unless_area(weighted_error, total.area());
  *out = total;
  return out;
}

// The result is negative when the loops run clockwise about the face normal.
double signed_area(ModelObject *object, double relative_accuracy, double *relative_error) {
  AreaMoments moments;
  return area_properties(&moments, object, relative_accuracy, relative_error)->area();
}

// Integration needs an absolute tolerance, but the caller gives a relative one, so the area has to
// be guessed first and the guess corrected by further passes. The last three outputs may be null
// when the caller has no use for the frame.
AreaMoments *face_area_properties(AreaMoments *out, Face *face, double relative_accuracy,
                                  double *relative_error, Point3 *root, Vector3 *first_axis,
                                  Vector3 *second_axis) {
  if (face->surface == nullptr) raise_error(MSG_AREA_FACE_WITHOUT_SURFACE);
  // The definition is a new object owned here for all passes. The flag carries the face's sense,
  // so that the surface is oriented as the face is.
  const std::unique_ptr<SurfaceDef> surface(
      face->surface->transformed_definition(nullptr, face->sense() == 1 ? 1 : 0));
  // An entity of a class the kernel does not know holds no definition, so no kind to integrate.
  if (surface == nullptr) raise_error(MSG_AREA_SURFACE_KIND_UNSUPPORTED);
  Box3 box;
  face_box(&box, face, nullptr);
  const double dx = box.x.length(), dy = box.y.length(), dz = box.z.length();
  // Half the surface of the box. A flat 4 x 3 face in a coordinate plane gives exactly 12; a full
  // sphere of radius 2 in a tight box gives 48 against a true 50.3, so one pass is enough for
  // either.
  double estimate = dx * dy + dy * dz + dz * dx;
  AreaMoments moments;
  double error = -1.0;
  for (int pass = 0; pass < AREA_MAX_PASSES; ++pass) {
    const double tolerance = relative_accuracy * estimate * AREA_TOLERANCE_FACTOR;
    if (tracing(TRACE_PASS_LEVEL)) {
      std::fprintf(g_debug_file, "face_area_properties: face ");
      debug_print_pointer(face, g_debug_file);
      std::fprintf(g_debug_file, " estimate %.15g accuracy %.6g tolerance %.6g\n", estimate,
                   relative_accuracy, tolerance);
    }
    double absolute_error = 0.0;
    integrate_by_kind(&moments, face, surface.get(), tolerance, &absolute_error, root, first_axis,
                      second_axis);
    error = undefined_unless_area(absolute_error, moments.area());
    if (tracing(TRACE_PASS_LEVEL))
      std::fprintf(g_debug_file, "face_area_properties: area %.15g relative error %.6g error %.6g\n",
                   moments.area(), error, absolute_error);
    // An undefined error (a tiny or negative area) gives no reason for another pass.
    if (error <= relative_accuracy || estimate * AREA_TOLERANCE_FACTOR <= moments.area()) break;
    // Reached only when the error is too large and the guess was more than twice the area. With a
    // guess of 100, an area of 12 and accuracy 1e-6, the tolerance drops from 5e-5 to 6e-6 for the
    // next pass.
    estimate = moments.area();
  }
  *relative_error = error;
  *out = moments;
  return out;
}

// Moves the moments to the centroid and turns the frame until the product moment vanishes. The two
// results are not sorted by size: each belongs to the axis of the same number.
void face_principal_moments(Face *face, double relative_accuracy, double *area, Point3 *centroid,
                            double *first_moment, double *second_moment, Vector3 *first_axis,
                            Vector3 *second_axis, double *relative_error) {
  AreaMoments moments;
  Point3 root;
  Vector3 axis1, axis2;
  face_area_properties(&moments, face, relative_accuracy, relative_error, &root, &axis1, &axis2);
  const double a = moments.area();
  *area = a;
  *first_axis = axis1;
  *second_axis = axis2;
  // Also catches a negative area. Dividing by such an area would give a meaningless centroid, so
  // the root point and zero moments are returned, with the frame's axes unturned.
  if (a < g_resolution) {
    raise_warning(MSG_AREA_TOO_SMALL);
    *centroid = root;
    *first_moment = 0.0;
    *second_moment = 0.0;
    return;
  }
  // For a 4 x 3 rectangle with the root at its corner, 24 / 12 = 2 and 18 / 12 = 1.5.
  const double xc = moments.m[2] / a, yc = moments.m[1] / a;
  Vector3 offset, along2;
  vec3_scale(offset, xc, axis1);
  vec3_add_in_place(offset, vec3_scale(along2, yc, axis2));
  point3_add_vec(*centroid, root, offset);
  // The parallel axis theorem takes the moments from the root to the centroid. The same rectangle
  // gives i1 = 36 - 27 = 9, i2 = 64 - 48 = 16 and j = 36 - 36 = 0.
  const double i1 = moments.m[3] - a * yc * yc;
  const double i2 = moments.m[4] - a * xc * xc;
  const double j = moments.m[5] - a * xc * yc;
  if (tracing(TRACE_MOMENTS_LEVEL))
    std::fprintf(g_debug_file, "face_principal_moments: I1 %.15g I2 %.15g J %.15g\n", i1, i2, j);
  *first_moment = i1;
  *second_moment = i2;
  // The product moment is judged against the geometric mean of the other two, so the test does not
  // depend on the face's size. The rectangle above stops here, its axes being principal already.
  if (std::fabs(j) < std::sqrt(std::fabs(i1 * i2)) * g_direction_tolerance) return;
  // One Jacobi rotation diagonalises the symmetric 2 x 2 inertia matrix.
  const double ratio = (i2 - i1) / (2.0 * j);
  // The smaller root of t * t + 2 * ratio * t - 1 = 0, so the turn is at most 45 degrees. For i1 =
  // i2 = 2 and j = 1 the ratio is 0 and t is 1, which gives moments 1 and 3.
  const double t = (ratio < 0.0 ? -1.0 : 1.0) / (std::fabs(ratio) + std::sqrt(ratio * ratio + 1.0));
  const double c = 1.0 / std::sqrt(t * t + 1.0);
  const double s = -t * c;
  *first_moment = i1 * c * c + i2 * s * s + 2.0 * j * s * c;
  *second_moment = i2 * c * c + i1 * s * s - 2.0 * j * s * c;
  Vector3 p, q;
  // Both results are built from the copies axis1 and axis2, so writing the first axis does not
  // disturb the second. Normalising afterwards removes the rounding left by the rotation.
  vec3_sub(*first_axis, vec3_scale(p, c, axis1), vec3_scale(q, s, axis2));
  vec3_add(*second_axis, vec3_scale(p, s, axis1), vec3_scale(q, c, axis2));
  *first_axis = UnitVector3(*first_axis);
  *second_axis = UnitVector3(*second_axis);
}
