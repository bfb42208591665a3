#pragma once
// SurfacePointPair: a point of the intersection of two surfaces held as one SurfacePoint on each,
// with the differential geometry of the intersection curve there (unit tangent, curvature
// vector) and the Newton relaxation that pulls both points onto a common point. A tangent may be
// imposed on the pair (the override, owned); while it is stored the curvature vector is unset.

#include "pointeval/evaluation/surface_point.h"
#include "pointeval/evaluation/unset_value.h"
#include "runtime/values/vector_types.h"

class SurfaceDef;

// Vectors not yet computed: every component g_unset_double.
inline constexpr Vector3 g_unset_vector3 = Vector3(g_unset_double, g_unset_double, g_unset_double);
inline constexpr UnitVector3 g_unset_unit_vector3 =
    UnitVector3::from_unit_components(g_unset_double, g_unset_double, g_unset_double);
inline bool vector_is_unset(const Vector3 &v) { return v.x == g_unset_double; }

class SurfacePointPair {
 public:
  // Points without adaptors.
  SurfacePointPair() = default;
  // The first point on a, the second on b, both without parameters.
  SurfacePointPair(SurfaceAdaptor *a, SurfaceAdaptor *b);
  // Both points and an own copy of the override (null when it cannot be allocated).
  SurfacePointPair(const SurfacePointPair &other);
  SurfacePointPair &operator=(const SurfacePointPair &other);
  ~SurfacePointPair();

  // Fresh unset points on a and b; the override goes.
  void reset(SurfaceAdaptor *a, SurfaceAdaptor *b);
  // The mean of the two positions.
  Point3 midpoint();
  // Stores a copy of t as the override and returns it (null when it cannot be allocated).
  const UnitVector3 *set_tangent(const UnitVector3 &t);
  void clear_tangent();
  // The override, else the unit tangent of the intersection curve; unset where the surfaces
  // are tangent.
  UnitVector3 tangent();
  // The curvature vector of the intersection curve; unset while an override is stored and where
  // the surfaces touch (|N1 x N2|^2 below g_direction_tolerance^2).
  Vector3 curvature_vector();
  // Moves both points onto a common point near `near`, in the plane through it across the
  // curve; 1 when they end within g_resolution of each other (the one-parametric variant: the
  // parametric point within g_resolution of the other surface). The points stay where the
  // iteration ended, also on 0.
  int relax(const Point3 &near);

  SurfacePoint first;
  SurfacePoint second;
  UnitVector3 *tangent_override = nullptr;  // owned
};

// --- relaxation ---------------------------------------------------------------------------------

// Lengths of the u and v ranges of the first surface, then of the second, and the step limits
// made from them; rewritten by each relaxation, read only during it.
extern double g_relax_ranges[4];
extern double g_relax_step_limits[4];

// Most Newton steps of one relaxation.
extern const int g_relax_iteration_cap;
// Most shortenings of one step that made the residual worse.
extern const int g_relax_backtrack_cap;
// A parameter step limit as a fraction of the parameter's range length.
extern const double g_relax_step_fraction;
// The space-point step limit as a multiple of the larger first distance.
extern const double g_relax_space_step_factor;

// Fills the first two entries of both tables from a and, when b is given, the last two.
void relax_set_step_limits(const SurfaceDef *a, const SurfaceDef *b);
// The variants: both surfaces parametric; only a's (b follows as the foot of a); neither (a
// space point moves, both points are its feet).
int relax_both_parametric(SurfacePoint &a, SurfacePoint &b, const Point3 &near);
int relax_one_parametric(SurfacePoint &a, SurfacePoint &b, const Point3 &near);
int relax_neither_parametric(SurfacePoint &a, SurfacePoint &b, const Point3 &near);
