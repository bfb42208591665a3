#pragma once
// SplineSurfaceDef: the surface of kind SURF_SPLINE, a small handle over a shared
// SplineSurfaceImpl: every surface that is not a plane, cone, sphere, torus or normal-ruled
// surface. The handle holds one use of its implementation and its own sense: when reversed its
// normal is the opposite of the implementation's. Parameters are never mapped: handle and
// implementation share (u, v). A handle without implementation is a definition without surface:
// the accessors, the closure, period, range and degeneracy queries, reverse, transform, equals,
// save and debug print answer for it; every other operation needs an implementation.

#include "geometry/surfaces/surface_def.h"

class SplineSurfaceImpl;
struct SplineSurfaceData;
class TextReader;

extern const char *const SPLINE_SURFACE_DEF_KIND_NAME;
// The separator between the implementation's class name and the kind name in the kind name.
constexpr char SPLINE_SURFACE_KIND_NAME_SEPARATOR = '/';
// Bytes of the kind-name buffer, terminator included.
constexpr int SPLINE_SURFACE_KIND_NAME_BUFFER = 30;

class SplineSurfaceDef final : public SurfaceDef {
 public:
  // Without surface.
  SplineSurfaceDef() = default;
  // Shares the implementation (null: without surface).
  explicit SplineSurfaceDef(SplineSurfaceImpl *impl);
  // A new exact implementation that takes the spline over.
  explicit SplineSurfaceDef(SplineSurfaceData *spline);
  SplineSurfaceDef(const SplineSurfaceDef &other);
  SplineSurfaceDef &operator=(const SplineSurfaceDef &other);
  ~SplineSurfaceDef() override;

  // The implementation's spline, or null without one.
  SplineSurfaceData *spline() const;
  // The implementation's fit tolerance, or SPLINE_SURFACE_DEFAULT_TOLERANCE without one.
  double fit_tolerance() const;
  SplineSurfaceImpl *implementation() const { return impl; }
  bool is_reversed() const { return reversed != 0; }

  // Copy on write: a shared implementation is replaced by its clone; a private one drops its
  // cached transformed copies.
  void make_unique();
  SplineSurfaceDef *reversed_copy(SplineSurfaceDef *out) const;
  // Splits at u (v): the new heap handle holds the part before, this one keeps the part after.
  // A periodic surface comes back whole in this handle, open and starting at u, with an empty
  // piece.
  SplineSurfaceDef *split_u(double u);
  SplineSurfaceDef *split_v(double v);
  // A new heap handle of the part inside region (it may hold no implementation), or null when
  // the region misses an open surface.
  SplineSurfaceDef *restrict_to(const ParamBox *region) const;
  // box_over with the transform before the region.
  Box3 *box_over(Box3 *out, const Transform *t, const ParamBox *region) const;

  SurfaceDef *clone() const override;
  int equals(const SurfaceDef *other) const override;
  // Through the implementation's transformed-copy cache; a reflection toggles the sense. Nothing
  // without implementation.
  SurfaceDef *transform(const Transform *t) override;
  SurfaceDef *reverse() override;
  Box3 *box_within(Box3 *out, const Box3 *limit, const Transform *t) const override;
  Box3 *box_over(Box3 *out, const ParamBox *region, const Transform *t) const override;
  NormalCone *normal_cone(NormalCone *out, const ParamBox *region, int tag,
                          const Transform *t) const override;
  int needs_param_curves() const override { return 1; }
  UnitVector3 *normal_at_point(UnitVector3 *out, const Point3 *p,
                               const Param2 *guess) const override;
  // Where the normal vanishes (a pole), the unit mean of the normals of five samples nearby; the
  // pole is found from the guess, or from p's parameter without one.
  UnitVector3 *safe_normal_at_point(UnitVector3 *out, const Point3 *p,
                                    const Param2 *guess) const override;
  void curvatures_at_point(const Point3 *p, UnitVector3 *dir1, double *k1, UnitVector3 *dir2,
                           double *k2, const Param2 *guess) const override;
  double curvature_across_at_point(const Point3 *p, const UnitVector3 *d,
                                   const Param2 *guess) const override;
  void project_point(const Point3 *p, Point3 *foot, UnitVector3 *normal, CurvatureRecord *curvature,
                     const Param2 *guess, Param2 *param) const override;
  Param2 *param_of_point(Param2 *out, const Point3 *p, const Param2 *guess) const override;
  ParamVec2 *param_vector(ParamVec2 *out, const Vector3 *v, const Param2 *at) const override;
  void evaluate(const Param2 *uv, Point3 *point, Vector3 *d1, Vector3 *d2) const override;
  Point3 *point_at_param(Point3 *out, const Param2 *uv) const override;
  UnitVector3 *normal_at_param(UnitVector3 *out, const Param2 *uv) const override;
  void curvatures_at_param(const Param2 *uv, UnitVector3 *dir1, double *k1, UnitVector3 *dir2,
                           double *k2) const override;
  double curvature_across_at_param(const Param2 *uv, const UnitVector3 *d) const override;
  int is_periodic_u() const override;
  int is_periodic_v() const override;
  int is_closed_u() const override;
  int is_closed_v() const override;
  double period_u() const override;
  double period_v() const override;
  ParamBox *param_box(ParamBox *out, const Box3 *limit) const override;
  Interval *u_range(Interval *out, const Box3 *limit) const override;
  Interval *v_range(Interval *out, const Box3 *limit) const override;
  int is_degenerate_at_u(double u) const override;
  int is_degenerate_at_v(double v) const override;
  int is_left_handed() const override;
  CurveDef *iso_curve_at_v(double v) const override;
  CurveDef *iso_curve_at_u(double u) const override;
  int contains_point(const Point3 *p, double tol, const Param2 *guess,
                     Param2 *param) const override;
  SurfaceKind kind() const override { return SURF_SPLINE; }
  // The implementation's class name, the separator and the kind name (the class name alone, cut
  // to 29 characters, when both do not fit), in a static buffer that the next call overwrites.
  const char *kind_name() const override;
  // The kind tag, then the fields. Before version 103 the sense cannot be written: warning 32001
  // for a reversed handle.
  void save() const override;
  TextWriter *journal_write(TextWriter *writer) const override;
  void debug_print(const char *label, FILE *stream) const override;

  // The sense and the implementation, as saved after the kind tag (the SplineSurface entity
  // writes them directly); and their reading into this handle, replacing its implementation.
  void save_fields() const;
  void restore_fields();
  // The journal form without the kind name; and its reading into this handle.
  TextWriter *journal_write_fields(TextWriter *writer) const;
  void journal_read(TextReader *reader);

 private:
  // Replaces the implementation (taking a use of the new one first).
  void set_impl(SplineSurfaceImpl *new_impl);
  // split_u (in_v false) or split_v (in_v true).
  SplineSurfaceDef *split_along(bool in_v, double t);

  SplineSurfaceImpl *impl = nullptr;
  int reversed = 0;
};

// A copy of in transformed by t.
SplineSurfaceDef *spline_surface_def_transformed(SplineSurfaceDef *out, const SplineSurfaceDef *in,
                                                 const Transform *t);
// The kind's two restore functions: a new heap handle read from the current model stream / from
// journal text.
SurfaceDef *spline_surface_def_restore();
SurfaceDef *spline_surface_def_restore_text(TextReader *reader);
