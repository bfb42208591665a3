#pragma once
// The adaptors of surfaces with a bounded domain: SplineSurfaceAdaptor over the rectangle of a
// spline surface's parameter box, PatchSurfaceAdaptor over the polygon of an n-sided patch.
// Both hand out the domain's sides as LinearParamMap records, one side at a time.

#include "pointeval/evaluation/curve_point.h"
#include "pointeval/evaluation/surface_adaptor.h"

class CurveDef;

// A side of a domain: its curve, and the line in the (u, v) plane its parameter maps onto.
class LinearParamMap {
 public:
  LinearParamMap() = default;
  LinearParamMap(CurveAdaptor *curve, SurfaceAdaptor *adaptor, const Param2 &start,
                 const Param2 &end, int forward);

  // (u, v) at the curve parameter t.
  Param2 eval(double t) const;
  ParamVec2 derivative() const;
  // The signed distance d0 of p from the side's line, and the same component of the first and
  // second derivatives when given; the number of derivative components filled.
  int signed_distance(const Param2 &p, const ParamVec2 *first, const ParamVec2 *second, double *d0,
                      double *d1, double *d2) const;

  CurveAdaptor *curve = nullptr;
  SurfaceAdaptor *adaptor = nullptr;
  Param2 start;
  Param2 end;
  int forward = 1;  // 1 along the domain's boundary loop, 0 against it
};

// The sides of a spline surface's box, before periodic and collapsed sides are dropped.
enum BoxSide : int { BOX_SIDE_V_LOW = 0, BOX_SIDE_V_HIGH = 1, BOX_SIDE_U_LOW = 2, BOX_SIDE_U_HIGH = 3 };

class SplineSurfaceAdaptor : public SurfaceAdaptor {
 public:
  using SurfaceAdaptor::SurfaceAdaptor;
  SplineSurfaceAdaptor(const SplineSurfaceAdaptor &) = delete;
  // The base parts; the current side is dropped.
  SplineSurfaceAdaptor &operator=(const SplineSurfaceAdaptor &other);
  ~SplineSurfaceAdaptor() override;

  SurfaceSplitNode *build_split_tree(const Box3 *region) override;
  int boundary_count() const override;
  // The side's record, valid until another side is asked for; the curve is the surface's
  // iso-parameter curve, null where the surface cannot make one.
  LinearParamMap *boundary(int i) override;
  void boundary_offsets(ParamVec2 *to_v_side, ParamVec2 *to_u_side, SurfacePoint *point) override;
  int boundary_of_point(int *first, int *second, SurfacePoint *point, double tol) override;
  int on_boundary(int i, SurfacePoint *point, double tol) override;
  int is_strictly_inside(SurfacePoint *point, double tol) override;
  int is_outside(SurfacePoint *point, double tol) override;

  // The box side of boundary index i, or -1; and the index of a box side, or -1 when it is not
  // a boundary.
  int side_of_index(int i) const;
  int index_of_side(int side) const;

  CurveAdaptor curve_adaptor;
  LinearParamMap boundary_record;
  CurveDef *boundary_curve = nullptr;  // owned
  int boundary_index = -1;

 protected:
  // The current side's curve goes.
  void drop_boundary();

 private:
  bool side_present(int side) const;
};

// What the n-sided patch offers its adaptor. Side i runs from side_end_point(i - 1) to
// side_end_point(i), the domain's corners in loop order.
class PatchDomain {
 public:
  virtual ~PatchDomain() = default;
  virtual int side_count() const = 0;
  // A new heap curve of side i with its parameter range.
  virtual CurveDef *side_curve(int i, Interval *range) = 0;
  // The domain corner where side i ends.
  virtual Param2 side_end_point(int i) const = 0;
  // The sides within tol of the point at uv with derivatives Su, Sv (-1 for none), and the
  // parameter offsets to the nearest sides; the number of sides found.
  virtual int locate_on_boundary(const Param2 &uv, const Vector3 &Su, const Vector3 &Sv,
                                 double tol, int *first, int *second, ParamVec2 *to_v_side,
                                 ParamVec2 *to_u_side) = 0;
  virtual int domain_contains(const Param2 &uv) const = 0;
  // The root of the patch's split tree over its whole domain.
  virtual SurfaceSplitNode *split_root(SurfaceAdaptor *adaptor) = 0;
};

class PatchSurfaceAdaptor final : public SplineSurfaceAdaptor {
 public:
  // The patch is the surface's implementation; not owned.
  PatchSurfaceAdaptor(const SurfaceDef *surface, PatchDomain *patch, const ParamBox *box);

  SurfaceSplitNode *build_split_tree(const Box3 *region) override;
  int boundary_count() const override;
  LinearParamMap *boundary(int i) override;
  void boundary_offsets(ParamVec2 *to_v_side, ParamVec2 *to_u_side, SurfacePoint *point) override;
  int boundary_of_point(int *first, int *second, SurfacePoint *point, double tol) override;
  int on_boundary(int i, SurfacePoint *point, double tol) override;
  int is_strictly_inside(SurfacePoint *point, double tol) override;
  int is_outside(SurfacePoint *point, double tol) override;

  PatchDomain *patch;
};

// The patch behind a spline surface, or null.
PatchDomain *surface_patch(const SurfaceDef *surface);
// 1 for a spline surface whose implementation is an n-sided patch.
int surface_is_patch(const SurfaceDef *surface);
// A new adaptor of the class the surface needs, owned by the caller: over box (null: the
// surface's own) for spline surfaces and patches; analytic adaptors ignore the box.
SurfaceAdaptor *make_surface_adaptor(const SurfaceDef *surface, const ParamBox *box);
