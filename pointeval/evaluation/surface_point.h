#pragma once
// SurfacePoint: the working point of everything that moves over a surface. It keeps (u, v), the
// position and the derivatives evaluated so far and computes more only when a query needs them;
// it classifies itself (regular, on a collapsed side, or without normal) and derives the unit
// normal and its derivatives, a tangent frame, principal directions, normal curvatures and the
// parameter direction of a space vector. The surface is reached through a SurfaceAdaptor, which
// the point does not own.

#include "pointeval/evaluation/unset_value.h"
#include "runtime/values/param2.h"
#include "runtime/values/vector_types.h"

class SurfaceAdaptor;
class SurfaceSplitNode;
struct DistanceHessian;

// Classification of a point (SurfacePoint::status).
constexpr int SURFACE_POINT_UNCLASSIFIED = 0;
constexpr int SURFACE_POINT_REGULAR = 1;
// Sv vanishes: the side u = u.low (u.high) collapses here; the normal is along Su x Suv.
constexpr int SURFACE_POINT_U_LOW_SIDE = 2;
constexpr int SURFACE_POINT_U_HIGH_SIDE = 3;
// Su vanishes: the side v = v.low (v.high) collapses here; the normal is along Suv x Sv.
constexpr int SURFACE_POINT_V_LOW_SIDE = 4;
constexpr int SURFACE_POINT_V_HIGH_SIDE = 5;
constexpr int SURFACE_POINT_NO_NORMAL = 6;
constexpr int SURFACE_POINT_UNSET = 7;

class SurfacePoint {
 public:
  SurfacePoint() = default;
  SurfacePoint(SurfaceAdaptor *adaptor, double u, double v);
  SurfacePoint(SurfaceAdaptor *adaptor, const Param2 &uv);
  // Known by its position (level 0), its parameters found on demand.
  SurfacePoint(SurfaceAdaptor *adaptor, const Point3 &position);
  SurfacePoint(const SurfacePoint &other);
  SurfacePoint &operator=(const SurfacePoint &other);
  ~SurfacePoint();

  void set_param(double u, double v);
  void set_param(const Param2 &uv);
  void set_position(const Point3 &p);
  // 1 when nothing is known of the point.
  int is_unset() const;
  // Evaluates to level (0..3) from the current parameters, always afresh.
  void evaluate(int level);
  // The classification, computed on first use after a move.
  int classify();
  // 1 when the point now lies at p within g_resolution: a point of a non-parametric surface
  // takes the parameters of p, one of a parametric surface searches the adaptor's split tree.
  int locate(const Point3 &p);
  // 1 when a start inside the node's subtree reaches p.
  int locate_in_tree(const Point3 &p, SurfaceSplitNode *node);
  // Moves the point to the foot of the perpendicular from p: in closed form on an analytic
  // surface, else by Newton iteration from the current parameters, falling back to the method
  // on the tangent frame. 0 when neither converged (the point stays where the last stopped).
  int foot_point_newton(const Point3 &p);
  // The Newton iteration on the residuals against the tangent frame, which exists at collapsed
  // sides too; 1 when the squared residual ends below g_resolution squared.
  int foot_point_frame_newton(const Point3 &p);
  // The foot point from the current parameters, or from the split tree's start for a point
  // without parameters; a failed search leaves the point at the tree's start for the next try.
  int relax_to(const Point3 &p);

  // The unit normal, or the zero vector where there is none.
  Vector3 &normal(Vector3 &out);
  // N, dN/du and dN/dv; 0 (outputs untouched) where the point has no normal.
  int normal_derivatives(Vector3 &n, Vector3 &dn_du, Vector3 &dn_dv);
  // The unit tangent t along the u lines (along Suv on a collapsed v side), b = N x t and their
  // derivatives; 0 when there is no such frame.
  int tangent_frame(Vector3 &t, Vector3 &dt_du, Vector3 &dt_dv, Vector3 &b, Vector3 &db_du,
                    Vector3 &db_dv);
  // The normal and two principal directions; 0 at umbilic or flat points (dir1 then along Su)
  // and at points that are not regular.
  int principal_directions(Vector3 &n, Vector3 &dir1, Vector3 &dir2);
  // The normal curvature along the tangent direction d (positive bending away from the normal
  // on a parametric surface).
  double normal_curvature(const Vector3 &d);
  // (du, dv) whose image du Su + dv Sv is nearest d; the unset pair where Su and Sv are nearly
  // parallel.
  Param2 &param_direction(Param2 &out, const Vector3 &d);
  // The parameter direction of the fixed vector w and its derivatives in u and v; 0 where Su
  // and Sv are nearly parallel.
  int param_direction_derivatives(const Vector3 &w, Param2 &duv, Param2 &duv_du,
                                  Param2 &duv_dv);
  // (u, v) brought into the adaptor's box in the periodic directions; the point is not moved.
  Param2 &param_in_range(Param2 &out);
  // With this point the foot of x: the signed distance *d of x along the unit normal, and in h
  // that normal and the derivative of the foot's normal with respect to x. A
  // DISTANCE_HESSIAN_* result (pointeval/distance_hessian.h).
  int distance_hessian(double *d, DistanceHessian *h, const Point3 *x);
  // On a collapsed side (status 2 to 5), moves the free parameter to where the non-vanishing
  // first derivative is parallel to d; without such a place, to the better of two samples.
  void orient_at_degenerate(const Vector3 &d);

  int status = SURFACE_POINT_UNCLASSIFIED;
  int level = -1;
  SurfaceAdaptor *adaptor = nullptr;
  Vector3 *third = nullptr;  // Suuu, Suuv, Suvv, Svvv once level 3 is reached; owned
  double cross_length = 0.0;
  Vector3 cross;  // the normal direction the classification chose, unnormalised
  Param2 uv = g_unset_param2;
  Point3 position;
  Vector3 Su, Sv;
  Vector3 Suu, Suv, Svv;

 private:
  bool is_parametric() const;
  // +1, or -1 when the normal runs against the chosen cross product.
  double normal_sign() const;
  void ensure(int wanted);
  void ensure_param();
  int locate_in_tree_at(const Point3 &p, SurfaceSplitNode *node, int depth);
  SurfaceSplitNode *tree_root();
};
