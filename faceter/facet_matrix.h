#pragma once
// 4x4 matrix functions of the faceter: row-major doubles, points as row vectors, so a point
// (x, y, z) maps to (x, y, z, 1) . M and the translation is the fourth row. Points and vectors
// are three doubles, homogeneous points and planes four.

// Fixed factors of the projections.
// Perspective angles are in degrees; the projection uses the tangent of the half angle.
extern const double k_mat4_angle_factor;
// A parallel window of size s spans s across the narrower side of the viewport.
extern const double k_mat4_parallel_factor;
// Depth of the near plane in the parallel projection's clip coordinates.
extern const double k_mat4_parallel_depth;
// The view's depth axis points away from the eye.
extern const double k_mat4_depth_flip;

void mat4_copy(double dst[16], const double src[16]);
void mat4_zero(double m[16]);
void mat4_identity(double m[16]);
void mat4_translation(double m[16], double tx, double ty, double tz);
void mat4_scale(double m[16], double sx, double sy, double sz);
// Right-handed rotation about the x (0), y (1) or z (2) axis; another axis leaves a zero matrix
// with m33 = 1.
void mat4_axis_rotation(double m[16], int axis, double angle);
// Rotation about an axis through the origin; the axis is normalised first (a zero axis leaves a
// zero matrix with m33 = 1). Angles in radians.
void mat4_rotation(double m[16], const double axis[3], double angle);
// out = a . b; out may be a or b.
void mat4_multiply(double out[16], const double a[16], const double b[16]);
// (p, 1) . m, first three components.
void mat4_apply_affine_point(double out[3], const double p[3], const double m[16]);
// (p, 1) . m, four components.
void fxform_point_homogeneous(double out[4], const double p[3], const double m[16]);
// v . m for a 4-vector.
void mat4_apply_row(double out[4], const double v[4], const double m[16]);
// v . (upper 3x3 of m).
void mat4_apply_direction(double out[3], const double v[3], const double m[16]);
// m . v for a 4-vector as a column.
void mat4_apply_column(double out[4], const double v[4], const double m[16]);

// Projections with their inverses; 1, or 0 (both left the identity) for a degenerate depth
// range, size, aspect or angle.
int mat4_perspective(double m[16], double inv[16], double angle, double aspect, double near_distance,
                     double far_distance);
int mat4_parallel(double m[16], double inv[16], double size, double aspect, double near_distance,
                  double far_distance);
// The view and view-projection matrices of a camera with their inverses: near plane at depth 0,
// far plane at depth 1 in clip coordinates. 1, or 0 (all four left the identity) when eye and
// target coincide, up is parallel to the view direction or the projection is degenerate.
int mat4_view(double view[16], double view_inv[16], double view_proj[16], double view_proj_inv[16],
              int parallel, const double eye[3], const double target[3], const double up[3], double size,
              double aspect, double near_distance, double far_distance);
