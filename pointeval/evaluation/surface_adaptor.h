#pragma once
// SurfaceAdaptor: the point layer's view of one surface: its definition (not owned), the
// parameter box worked on, whether the surface closes on itself over that box, which sides of
// the box collapse to a point, and the tests that place a SurfacePoint against the domain's
// boundary. AnalyticSurfaceAdaptor serves the kinds whose domain has no boundary.

#include "runtime/values/param2.h"
#include "runtime/values/param_box.h"
#include "runtime/values/vector_types.h"

class SurfaceDef;
class SurfacePoint;
class SurfaceSplitNode;
class LinearParamMap;
struct Box3;

// Kinds of collapsed sides; the same numbers as the SurfacePoint status of a point on them.
constexpr int DEGENERATE_U_LOW = 2;
constexpr int DEGENERATE_U_HIGH = 3;
constexpr int DEGENERATE_V_LOW = 4;
constexpr int DEGENERATE_V_HIGH = 5;

// Bits of SurfaceAdaptor::periodic_flags.
constexpr int ADAPTOR_PERIODIC_U = 1;
constexpr int ADAPTOR_PERIODIC_V = 2;

// One collapsed side: its kind, the parameter of its middle and the point it collapses to.
struct DegenerateSide {
  int kind = 0;
  DegenerateSide *next = nullptr;
  Param2 param;
  Point3 point;
};

// The collapsed sides in the order found; owns its nodes.
struct DegenerateSideList {
  int count = 0;
  DegenerateSide *first = nullptr;

  DegenerateSideList() = default;
  DegenerateSideList(const DegenerateSideList &) = delete;
  DegenerateSideList &operator=(const DegenerateSideList &) = delete;
  ~DegenerateSideList();
  // A copy of the side at the end of the list.
  void append(int kind, const Param2 &param, const Point3 &point);
};

class SurfaceAdaptor {
 public:
  // Without surface, with an empty box.
  SurfaceAdaptor() = default;
  // Over surface's own box, or over box when given: a periodic direction stays periodic for the
  // adaptor only when the box spans one whole period (within g_resolution).
  SurfaceAdaptor(const SurfaceDef *surface, const ParamBox *box);
  SurfaceAdaptor(const SurfaceAdaptor &) = delete;
  // Takes surface and box; the split tree and the side list are dropped, to be made again on
  // demand.
  SurfaceAdaptor &operator=(const SurfaceAdaptor &other);
  virtual ~SurfaceAdaptor();

  // Makes and stores the root of the split tree over the part of the domain inside region
  // (null: no region); null when the surface cannot have one.
  virtual SurfaceSplitNode *build_split_tree(const Box3 *region) = 0;
  // Boundary sides of the domain and side i as a curve in the parameter plane (null: none).
  virtual int boundary_count() const = 0;
  virtual LinearParamMap *boundary(int i) = 0;
  // The parameter offsets from the point to the nearest v side and u side.
  virtual void boundary_offsets(ParamVec2 *to_v_side, ParamVec2 *to_u_side,
                                SurfacePoint *point) = 0;
  // The sides the point lies on within tol (-1 for none); the number found.
  virtual int boundary_of_point(int *first, int *second, SurfacePoint *point, double tol) = 0;
  virtual int on_boundary(int i, SurfacePoint *point, double tol) = 0;
  virtual int is_strictly_inside(SurfacePoint *point, double tol) = 0;
  virtual int is_outside(SurfacePoint *point, double tol) = 0;

  // Records the collapsed sides of the box, u.low, u.high, v.low, v.high in this order.
  void collect_degenerate_sides();
  int u_low_degenerate() const;
  int u_high_degenerate() const;
  int v_low_degenerate() const;
  int v_high_degenerate() const;

  const SurfaceDef *surface = nullptr;
  SurfaceSplitNode *split_tree = nullptr;  // owned
  ParamBox box;
  int sides_collected = 0;
  DegenerateSideList *degenerate_sides = nullptr;
  int periodic_flags = 0;
};

// Planes, cones, spheres, tori and the normal-ruled kind: a domain without boundary, every point
// strictly inside.
class AnalyticSurfaceAdaptor final : public SurfaceAdaptor {
 public:
  using SurfaceAdaptor::SurfaceAdaptor;
  using SurfaceAdaptor::operator=;

  // A tree over a bicubic interpolating the surface across its parameter box inside region,
  // its boxes grown by the interpolation's deviation; none for an unbounded surface without a
  // region that bounds it.
  SurfaceSplitNode *build_split_tree(const Box3 *region) override;
  int boundary_count() const override { return 0; }
  LinearParamMap *boundary(int) override { return nullptr; }
  void boundary_offsets(ParamVec2 *to_v_side, ParamVec2 *to_u_side, SurfacePoint *) override;
  int boundary_of_point(int *first, int *second, SurfacePoint *, double) override;
  int on_boundary(int, SurfacePoint *, double) override { return 0; }
  int is_strictly_inside(SurfacePoint *, double) override { return 1; }
  int is_outside(SurfacePoint *, double) override { return 0; }
};
