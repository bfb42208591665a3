#pragma once
// FacetTransform: the faceter's 4x4 homogeneous transform with its inverse, a type that says how
// general the matrix is, a uniform scale and an orientation flag, so that points, planes and
// boxes map forwards and backwards cheaply and affine matrices take the affine path.
// Matrices follow facet_matrix.h: row-major, points as row vectors.

#include <cstdint>

#include "runtime/values/vector_types.h"

struct FacetPool;
struct Transform;

enum FacetTransformType : uint8_t {
  FXFORM_IDENTITY = 0,
  FXFORM_TRANSLATION = 1,
  FXFORM_SIMILARITY = 2,  // rotation times a uniform positive scale, with or without translation
  FXFORM_AFFINE = 3,      // any other invertible affine map
  FXFORM_PROJECTIVE = 4,  // a non-zero fourth column, or a last element other than 1
  FXFORM_SINGULAR = 5,    // not invertible: every inverse operation refuses it
};

struct FacetTransform {
  double matrix[16];
  double inverse[16];
  double scale;      // uniform scale factor
  int16_t count;     // holders of a pooled record; -1 once freed
  uint8_t type;      // FacetTransformType
  uint8_t reversed;  // 1 when the transform reverses orientation
};
static_assert(sizeof(FacetTransform) == 272, "one pool element per record");

extern FacetPool *g_fxform_pool;
extern FacetTransform g_fxform_identity;
extern int g_fxform_compose_order;
// Filled by facet_transform_from_parts; overwritten by every call.
extern FacetTransform g_facet_static_transform;

// Tolerance of every classification test: a equals b when |a - b| < (|a| + |b| + 1) x this.
extern const double k_fxform_tolerance;
// Coordinate given to a projective point at infinity.
extern const double k_fxform_infinity;
// How far past the half turn a negative shear angle may open the sheared direction.
extern const double k_fxform_shear_limit;

void fxform_module_init();
void fxform_module_term();

// A pooled identity record held once (count 1); null when the pool gives none.
FacetTransform *fxform_create();
// A pooled copy held once; null for null or when the pool gives none.
FacetTransform *fxform_copy(const FacetTransform *t);
// One more holder of the record; 0 for null, a freed record or a full count.
int fxform_retain(FacetTransform *t);
// One holder fewer: the last holder returns a pooled record to the pool (count -1). The shared
// identity and static records are never freed; a freed record is left alone.
void fxform_release(FacetTransform *t);
FacetTransform *fxform_identity();
int fxform_is_identity(const FacetTransform *t);
// The record becomes the identity; the count is untouched.
void fxform_set_identity(FacetTransform *t);
// Copies m in and classifies it (type, inverse, scale, reversed); the count is untouched.
int fxform_set_matrix(const double m[16], FacetTransform *t);

// Classification of an upper 3x3 part (nine doubles, row-major): returns the type (0, 2, 3 or 5)
// with the 3x3 inverse, the determinant and the scale.
int fxform_classify_linear(const double a[9], double inverse[9], double *determinant, double *scale);
// Classifies t->matrix into t's type, inverse, scale and reversed flag.
void fxform_classify(FacetTransform *t);
// inverse = cofactor matrix of m over determinant; 0 (nothing written) when the determinant is
// zero.
int fxform_invert_general(const double m[16], double inverse[16], double determinant);
double fxform_determinant(const double m[16]);

// Constructors filling an existing record; the count is untouched. Angles in radians.
void fxform_make_translation(const double v[3], FacetTransform *t);
int fxform_make_scale(double sx, double sy, double sz, FacetTransform *t);
int fxform_make_rotation(double angle, const double axis[3], FacetTransform *t);
// Slides points parallel to b so that the direction a turns by angle towards b.
int fxform_make_shear(double angle, const double a[3], const double b[3], FacetTransform *t);
// Rows x, y, z; a rotation or a unit reflection frame, else the identity and 0.
int fxform_make_axes(const double x[3], const double y[3], const double z[3], FacetTransform *t);

// Combines t with the transform (m, inv, type, scale, reversed) in the compose order: order 1
// applies t first, order 0 the other first. Nothing for null or the identity record.
void fxform_compose(FacetTransform *t, const double m[16], const double inv[16], int type, double scale,
                    int reversed);
// Composes other into *tp, copying the identity record (or a null *tp) into a pooled record first.
// 0 when that record cannot be had (*tp is then unchanged), else 1.
int fxform_compose_into(FacetTransform **tp, const FacetTransform *other);
void fxform_set_compose_order(int order);
int fxform_get_compose_order();
// A pooled record of the inverse held once; null for null or a singular transform.
FacetTransform *fxform_inverse(const FacetTransform *t);
int fxform_equal(const FacetTransform *a, const FacetTransform *b, double tol);

// Application (out and in may not overlap). A null transform is the identity.
int fxform_apply_point(double out[3], const double p[3], const FacetTransform *t);
int fxform_apply_inverse_point(double out[3], const double p[3], const FacetTransform *t);
void fxform_apply_homogeneous(double out[4], const double in[4], const FacetTransform *t);
int fxform_apply_inverse_homogeneous(double out[4], const double in[4], const FacetTransform *t);
// The plane through p with normal n as (a, b, c, d) with a x + b y + c z + d = 0, mapped forwards
// (or backwards).
int fxform_apply_plane(double out[4], const double p[3], const double n[3], const FacetTransform *t);
int fxform_apply_inverse_plane(double out[4], const double p[3], const double n[3], const FacetTransform *t);
// box: low corner then high corner; becomes the smallest box of the eight mapped corners.
void fxform_apply_box(double box[6], const FacetTransform *t);
// x, y and z of in . m with w copied from in.
void fxform_linear_keep_w(double out[4], const double in[4], const double m[16]);
// The affine form of inverse . plane.
void fxform_plane_affine(double out[4], const double plane[4], const double inverse[16]);

// The faceter transform of a kernel transform given by its parts (3x3 matrix rows, scale,
// translation): fills and returns g_facet_static_transform.
FacetTransform *facet_transform_from_parts(const double matrix3[9], double scale,
                                           const double translation[3]);
// The faceter transform of a kernel Transform (p M s + t): g_facet_static_transform, overwritten by
// every call; null for a null transform.
FacetTransform *facet_transform_from(const Transform *t);

// The same operations on the kernel's value types.
inline int fxform_apply_point(Point3 *out, const Point3 *p, const FacetTransform *t) {
  const double in[3] = {p->x, p->y, p->z};
  double image[3];
  int result = fxform_apply_point(image, in, t);
  *out = Point3(image[0], image[1], image[2]);
  return result;
}
inline int fxform_apply_inverse_point(Point3 *out, const Point3 *p, const FacetTransform *t) {
  const double in[3] = {p->x, p->y, p->z};
  double image[3] = {0.0, 0.0, 0.0};
  int result = fxform_apply_inverse_point(image, in, t);
  if (t == nullptr || t->type != FXFORM_SINGULAR) *out = Point3(image[0], image[1], image[2]);
  return result;
}
inline int fxform_apply_plane(double out[4], const Point3 *p, const Vector3 *n, const FacetTransform *t) {
  const double point[3] = {p->x, p->y, p->z}, normal[3] = {n->x, n->y, n->z};
  return fxform_apply_plane(out, point, normal, t);
}
inline int fxform_apply_inverse_plane(double out[4], const Point3 *p, const Vector3 *n,
                                      const FacetTransform *t) {
  const double point[3] = {p->x, p->y, p->z}, normal[3] = {n->x, n->y, n->z};
  return fxform_apply_inverse_plane(out, point, normal, t);
}
inline void fxform_make_translation(const Vector3 &v, FacetTransform *t) {
  const double d[3] = {v.x, v.y, v.z};
  fxform_make_translation(d, t);
}
inline int fxform_make_rotation(double angle, const Vector3 &axis, FacetTransform *t) {
  const double d[3] = {axis.x, axis.y, axis.z};
  return fxform_make_rotation(angle, d, t);
}
inline int fxform_make_shear(double angle, const Vector3 &a, const Vector3 &b, FacetTransform *t) {
  const double da[3] = {a.x, a.y, a.z}, db[3] = {b.x, b.y, b.z};
  return fxform_make_shear(angle, da, db, t);
}
inline int fxform_make_axes(const Vector3 &x, const Vector3 &y, const Vector3 &z, FacetTransform *t) {
  const double dx[3] = {x.x, x.y, x.z}, dy[3] = {y.x, y.y, y.z}, dz[3] = {z.x, z.y, z.z};
  return fxform_make_axes(dx, dy, dz, t);
}
